// The Flow and Stack trace lines. Their wording is what users of the
// Windows program read in their logs, so each form is kept exactly.
#include <string>

#include "machine.h"
#include "operations.h"

namespace headdiag {
namespace {

// Copies the formatted text into a std::string, so the parts of a line can be joined before one
// WriteStatusPane call.
std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  return std::string(FormatToText(format, args));
}

// The Flow trace quotes the formatted value and reports '<no methods>' when the type is missing.
// The Stack trace prints it bare and reports '<no vtos method>' when any part is missing.
std::string ValueFormat(const DictionaryNode* node, bool flow) {
  const ValueDescriptor* d = node == nullptr ? nullptr : node->value;
  if (flow && (d == nullptr || d->type == nullptr))
    return Format("(value            ) %s", {"<no methods>"});
  if (d == nullptr || d->type == nullptr || d->type->format == nullptr)
    return Format("(value            ) %s", {"<no vtos method>"});
  std::string text(d->type->format(*d));
  if (flow) return "(value            ) \"" + text + "\"";
  return Format("(value            ) %s", {text});
}

// The operand part shared by both traces; `flow` quotes texts.
std::string OperandText(int32_t type, const Value& v, bool flow) {
  // "%p" prints the letter p and takes no argument, so the text fills "%s".
  const char* text_form = flow ? "%p) \"%s\"" : "%p) %s";
  // A null text prints as empty rather than being handed to the formatter.
  const char* text = v.text == nullptr ? "" : v.text;
  switch (type) {
    case kDbl: return Format("(dbl              ) %.10g", {v.dbl});
    case kVar: return Format("(var              ) %s", {v.symbol ? v.symbol->name : ""});
    case kLsym:
      return Format("(lsym             ) %s (offset %d)",
                    {v.parameter ? v.parameter->name : "", v.parameter ? v.parameter->offset : 0});
    case kStringConst: return Format(std::string("(string  ") + text_form, {text});
    case kStringVar: return Format(std::string("(stringV ") + text_form, {text});
    case kStringLvar: return Format(std::string("(stringL ") + text_form, {text});
    case kStringTmp: return Format(std::string("(stringT ") + text_form, {text});
    case kInt: return Format("(int              ) %ld", {v.integer});
    case kUint: return Format("(uint             ) %lu", {v.unsigned_integer});
    case kDest: return Format("(dest             ) %d", {v.integer});
    case kMessageTyp: {
      const DictionaryNode* n = v.node;
      const MessageRecord* m = n == nullptr ? nullptr : n->message;
      return Format("(message) %s (%c%c)", {n ? n->name : "", m ? m->first : ' ',
                                            m ? m->second : ' '});
    }
    case kValueTyp: return ValueFormat(v.node, flow);
    // A null function pointer prints as '<outer>'.
    case kFnptr: return Format("(funcptr          ) %s", {v.function ? v.function->name : "<outer>"});
    default: return {};
  }
}

}  // namespace

// An index outside 0..CodeCount() traces a default instruction. That instruction has no handler,
// so the name is empty and the identity is 0. Otherwise the identity is the canonical operation
// number plus one, printed as 8 hex digits.
void TraceInstruction(int index) {
  VmInstruction in;
  if (index >= 0 && index <= CodeCount()) in = CodeAt(index);
  const Operation* op = OpHandler(in.operation);
  int identity = op == nullptr ? 0 : CanonicalOperation(in.operation) + 1;
  std::string line = Format("[%5d] Function: %08lx ", {index, identity});
  line += Format("(%-16s) ", {op == nullptr ? "" : op->name});
  // Only instructions with an operand get the data part of the line.
  if (in.operand_type != kNoType) {
    line += Format("Data type %3d: ", {in.operand_type});
    line += OperandText(in.operand_type, in.operand, true);
  }
  WriteStatusPane(line + "\n");
}

// Writes one status line per entry, from the top of the stack down to index 0, with texts
// unquoted.
void TraceStack() {
  for (int i = StackCount() - 1; i >= 0; --i) {
    const DataEntry& e = StackAt(i);
    std::string line = Format("        <%5d> ", {i});
    line += Format("Data type %3d: ", {e.type});
    line += OperandText(e.type, e.value, false);
    WriteStatusPane(line + "\n");
  }
}

}  // namespace headdiag
