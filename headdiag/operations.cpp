// The core operations: control flow, calls, the data stack and variables,
// arithmetic, comparisons, logic, output, time, tracing and ABORT.
#include "operations.h"

#include <ctime>

#include "kplatform/clock.h"
#include "hot_operations.h"
#include "operation_families.h"

namespace headdiag {
namespace {

using hot::Next;
using hot::Pair;
using hot::PopPair;
using hot::Wrap;

// ---- control flow and calls --------------------------------------------

// Hands the function's result to the caller. Only a text that one of the
// callee's own argument slots owned becomes the caller's temporary; a
// reference to a text owned further down stays a reference, so nothing is
// ever owned twice.
void TakeResult(DataEntry& result, int first_arg, int saved) {
  // Only a reference can name a text owned elsewhere: a double, integer or temporary result
  // already stands on its own and is handed back unchanged.
  if (result.type != kStringLvar) return;
  for (int i = first_arg; i < saved; ++i) {
    DataEntry& slot = StackAt(i);
    if (slot.type == kStringTmp && slot.value.text == result.value.text) {
      // Clearing the slot stops the release loop in Subroutine from freeing the text that the
      // result now owns.
      slot = DataEntry{};
      result.type = kStringTmp;
      return;
    }
  }
}

// Runs a call: the arguments already on the stack become the callee's parameters. Two saved
// entries go above them, the caller's frame base and the caller itself; the body runs, the caller
// is restored, and the arguments plus everything above them are replaced by the single result.
int Subroutine(const VmInstruction& in, int index) {
  FunctionRecord* f = in.operand.function;
  if (in.operand_type != kFnptr || f == nullptr) FatalError("Data stack underflow\n");
  // A program file may call with fewer arguments than the function has.
  if (StackCount() < f->parameter_count) FatalError("Data stack underflow\n");
  // At the top level there is no caller, so 0 is saved as its frame base and a null function as
  // the caller.
  FunctionRecord* caller = CurrentFunction();
  const int saved = StackCount();
  const int first_arg = saved - f->parameter_count;
  DataEntry& base = PushEntry();
  base.type = kDest;
  base.value.integer = caller == nullptr ? 0 : caller->frame_base;
  DataEntry& fn = PushEntry();
  fn.type = kFnptr;
  fn.value.function = caller;

  SetCurrentFunction(f);
  // After the two pushes the count is saved + 2, so the base lands on the last argument's slot.
  // With 5 entries and two parameters, the arguments sit at 3 and 4, the saved entries at 5 and 6,
  // and the base is 7 - 3 = 4.
  f->frame_base = StackCount() - 3;
  RunCode(f->start);

  // A body from a damaged file may have eaten into the saved entries.
  if (StackCount() < saved + 3 || StackAt(saved).type != kDest ||
      StackAt(saved + 1).type != kFnptr)
    FatalError("Data stack underflow\n");
  // A recursive call reuses the same FunctionRecord and overwrites its frame_base, so the caller's
  // base must be put back from the saved entry, not kept in the record.
  FunctionRecord* restored = StackAt(saved + 1).value.function;
  SetCurrentFunction(restored);
  if (restored != nullptr) restored->frame_base = StackAt(saved).value.integer;

  // The top entry is copied and its slot cleared, so popping it below releases nothing the result
  // still holds.
  DataEntry result = StackAt(StackCount() - 1);
  StackAt(StackCount() - 1) = DataEntry{};
  TakeResult(result, first_arg, saved);
  while (StackCount() > first_arg) ReleaseEntry(PopEntry());
  PushEntry() = result;
  return Next(index);
}

// ---- data stack and variables ------------------------------------------

// The stack slot of a parameter of the running function.
DataEntry& ParameterSlot(const ParameterRecord* p) {
  // Slot = frame base + the parameter's offset. Outside a function the base is 0, and an offset
  // that leaves the stack is fatal.
  FunctionRecord* f = CurrentFunction();
  int at = (f == nullptr ? 0 : f->frame_base) + (p == nullptr ? 0 : p->offset);
  if (p == nullptr || at < 0 || at >= StackCount()) FatalError("Data stack underflow\n");
  return StackAt(at);
}

}  // namespace

int hot::LoadAny(const VmInstruction& in, int index) {
  if (in.operand_type == kLsym) {
    DataEntry copy = ParameterSlot(in.operand.parameter);
    // The slot keeps ownership of its temporary; the pushed copy is marked as a reference so
    // releasing it later does not free the slot's text.
    if (copy.type == kStringTmp) copy.type = kStringLvar;
    PushEntry() = copy;
    return Next(index);
  }
  if (in.operand_type != kVar || in.operand.symbol == nullptr)
    FatalError("Not a variable (type == %d)\n", {in.operand_type});
  const SymbolRecord& r = *in.operand.symbol;
  // A variable still waiting for text falls into the default case, so it is reported and loads as
  // 0 rather than its stale value.
  switch (r.waiting_for_text ? -1 : r.type) {
    case kNoType:
      // Loading an empty variable is reported but not fatal; 0 is pushed so the expression can go
      // on.
      ReportScriptError("Variable '%s' empty\n", {r.name});
      PushInt(0);
      break;
    case kDbl:
    case kStringConst:
    case kStringVar:
    case kStringLvar:
    case kInt: {
      // The entry carries the variable's own type and value, a text pointer included.
      DataEntry& e = PushEntry();
      e.type = r.type;
      e.value = r.value;
      break;
    }
    default:
      ReportScriptError("Variable '%s' contained unknown type %d\n", {r.name, r.type});
      PushInt(0);
  }
  return Next(index);
}

namespace {

DataEntry AssignVariable(SymbolRecord& r, DataEntry v) {
  // The old type and text are kept so the replaced text can be released only after the new value
  // is in place.
  int32_t old_type = r.type;
  char* old_text = r.value.text;
  DataEntry result = v;
  switch (v.type) {
    case kDbl: r.type = kDbl; r.value = v.value; break;
    case kStringConst:
    case kStringVar:
    case kStringLvar:
      r.type = kStringVar;
      // A constant, variable or reference text is copied, so the variable owns its text outright.
      r.value.text = NewText(TextOf(v));
      // A constant result still points at the constant. Any other text result points at the
      // variable's new copy, typed as a variable text.
      result.type = v.type == kStringConst ? kStringConst : kStringVar;
      if (v.type != kStringConst) result.value.text = r.value.text;
      break;
    case kStringTmp:
      // A temporary is taken over without a copy; from here the variable owns it.
      r.type = kStringVar;
      r.value.text = v.value.text;
      result.type = kStringVar;
      break;
    case kInt:
    case kUint:
    case kDest:
      // Unsigned and destination values are stored as plain integers.
      r.type = kInt;
      r.value.integer = v.value.integer;
      result.type = kInt;
      break;
    default: FatalError("Variable contained unknown type %d\n", {v.type});
  }
  r.waiting_for_text = false;
  // The old text is released only if it belonged to the variable and was not just handed back as
  // the new value.
  if (old_type == kStringVar && old_text != r.value.text) ReleaseText(old_text);
  return result;
}

// A slot keeps its own copy of every text but a temporary it takes over, so
// it never shares a text with another slot nor refers to a global that a
// later assignment replaces.
DataEntry AssignParameter(DataEntry& slot, DataEntry v) {
  // A constant, variable or reference text becomes a fresh temporary that the slot owns.
  if (IsText(v.type) && v.type != kStringTmp) {
    v.value.text = NewText(TextOf(v));
    v.type = kStringTmp;
  }
  if (slot.type == kStringTmp && slot.value.text != v.value.text) ReleaseText(slot.value.text);
  slot = v;
  // The value handed back is only a reference, so the slot stays the one owner of its text.
  if (v.type == kStringTmp) v.type = kStringLvar;
  return v;
}

}  // namespace

int hot::AssignAny(int index) {
  // The value is on top and the target just below it.
  DataEntry v = PopEntry();
  DataEntry t = PopEntry();
  DataEntry result;
  if (t.type == kVar && t.value.symbol != nullptr) {
    result = AssignVariable(*t.value.symbol, v);
  } else if (t.type == kLsym) {
    result = AssignParameter(ParameterSlot(t.value.parameter), v);
  } else {
    // Both entries are released before the fatal error.
    ReleaseEntry(v);
    ReleaseEntry(t);
    FatalError("Assignment to non variable\n");
  }
  PushEntry() = result;
  return Next(index);
}

int hot::LiteralOfVariableText(const VmInstruction& in, int index) {
  // The error is reported, but the literal is still pushed so the run continues.
  ReportScriptError("Cannot have variable string as parameter\n");
  DataEntry& e = PushEntry();
  e.type = in.operand_type;
  e.value = in.operand;
  // The instruction keeps its text: an entry owning it would free it.
  if (e.type == kStringTmp) e.type = kStringConst;
  return Next(index);
}

void hot::WarnDroppingTemporary() {
  ReportScriptError("Expression without effect: Dropping temporary string\n");
}

void hot::PopIntegers(uint32_t* a, uint32_t* b) {
  // Both operands are converted with ToInteger and read as unsigned, so shifts and bit operations
  // work on the raw 32-bit patterns.
  Pair p = PopPair();
  ToInteger(p.a);
  ToInteger(p.b);
  *a = p.a.value.unsigned_integer;
  *b = p.b.value.unsigned_integer;
}

namespace {

// Only a temporary gets its text duplicated, so each entry owns a separate text. Other entries,
// references included, are copied as they stand.
DataEntry CopyOf(const DataEntry& e) {
  DataEntry copy = e;
  if (e.type == kStringTmp) copy.value.text = NewText(TextOf(e));
  return copy;
}

int Dup(const VmInstruction&, int index) {
  if (StackCount() < 1) FatalError("Data stack underflow\n");
  // The push comes first, so the entry being copied is at count - 2, the old top. In Over it is at
  // count - 3, the entry below the old top.
  DataEntry& top = PushEntry();
  top = CopyOf(StackAt(StackCount() - 2));
  return Next(index);
}

int Over(const VmInstruction&, int index) {
  if (StackCount() < 2) FatalError("Data stack underflow\n");
  DataEntry& top = PushEntry();
  top = CopyOf(StackAt(StackCount() - 3));
  return Next(index);
}

// ---- arithmetic ---------------------------------------------------------

int Neg(const VmInstruction&, int index) {
  DataEntry e = PopEntry();
  if (e.type == kInt) {
    // An integer is negated in unsigned arithmetic, so 0u - 0x80000000 gives 0x80000000 again
    // instead of a signed overflow. Every other type, texts included, is converted to a double.
    PushInt(Wrap(0u - e.value.unsigned_integer));
  } else {
    ToDouble(e);
    PushDouble(-e.value.dbl);
  }
  return Next(index);
}

// ---- comparisons and logic ---------------------------------------------

// A text counts as its length for && and ||.
void TextAsLength(DataEntry& e) {
  // For example "abc" && 0 becomes 3 && 0, which gives 0; an empty text counts as false.
  if (!IsText(e.type)) return;
  int32_t length = static_cast<int32_t>(TextOf(e).size());
  ReleaseEntry(e);
  e.type = kInt;
  e.value.integer = length;
}

template <bool kAnd>
int Logical(const VmInstruction&, int index) {
  Pair p = PopPair();
  TextAsLength(p.a);
  TextAsLength(p.b);
  bool a, b;
  // Two integers are tested directly. Any other mix is converted to doubles first, so 0.5 counts
  // as true.
  if (p.a.type == kInt && p.b.type == kInt) {
    a = p.a.value.integer != 0;
    b = p.b.value.integer != 0;
  } else {
    ToDouble(p.a);
    ToDouble(p.b);
    a = p.a.value.dbl != 0.0;
    b = p.b.value.dbl != 0.0;
  }
  // Both operands were already evaluated and popped, so nothing is skipped; the result is 1 or 0.
  PushInt(kAnd ? (a && b) : (a || b));
  return Next(index);
}

int Cnot(const VmInstruction&, int index) {
  DataEntry e = PopEntry();
  int r = 0;
  // A text is true here when it is empty. Types other than text, integer and double give 0.
  if (IsText(e.type)) r = TextOf(e).empty();
  if (e.type == kInt) r = e.value.integer == 0;
  if (e.type == kDbl) r = e.value.dbl == 0.0;
  ReleaseEntry(e);
  PushInt(r);
  return Next(index);
}

int Lnot(const VmInstruction&, int index) {
  DataEntry e = PopEntry();
  ToInteger(e);
  // This is a bitwise complement, not a logical one: 0 gives 0xFFFFFFFF, that is -1.
  PushInt(Wrap(~e.value.unsigned_integer));
  return Next(index);
}

// ---- output -------------------------------------------------------------

void Write(std::string_view text) {
  if (OutputSelection() == Stream::kOutput)
    WriteOutputPane(text);
  else
    WriteStatusPane(text);
}

int SetOutput(const VmInstruction& in, int index) {
  // Operand 1 selects the status stream, and any other value selects output.
  OutputSelection() = in.operand.integer == 1 ? Stream::kStatus : Stream::kOutput;
  return Next(index);
}

int Tab(const VmInstruction&, int index) {
  Write("\t");
  return Next(index);
}

int Nl(const VmInstruction&, int index) {
  Write("\n");
  return Next(index);
}

int Print(const VmInstruction&, int index) {
  DataEntry e = PopEntry();
  std::string text;
  switch (e.type) {
    // Doubles keep ten significant digits, so 1/3 prints as 0.3333333333.
    case kDbl: text = FormatToText("%.10g", {e.value.dbl}); break;
    case kInt: text = FormatToText("%ld", {e.value.integer}); break;
    case kUint: text = FormatToText("%lu", {e.value.unsigned_integer}); break;
    case kDest: text = FormatToText("%d", {e.value.integer}); break;
    // A variable entry prints its name, not its value.
    case kVar: text = e.value.symbol ? e.value.symbol->name : ""; break;
    case kMessageTyp: {
      const DictionaryNode* n = e.value.node;
      if (n != nullptr && n->message != nullptr)
        text = FormatToText("%s(%c%c)", {n->name, n->message->first, n->message->second});
      break;
    }
    case kValueTyp: {
      const DictionaryNode* n = e.value.node;
      const ValueDescriptor* d = n == nullptr ? nullptr : n->value;
      if (d != nullptr && d->type != nullptr && d->type->format != nullptr)
        text = d->type->format(*d);
      break;
    }
    default: text = TextOf(e);
  }
  // The entry is released only after its text has been copied into the string that gets written.
  ReleaseEntry(e);
  Write(text);
  return Next(index);
}

// ---- time ---------------------------------------------------------------

kplatform::TimePoint& ProgramStart() {
  // This is set when it is first used; MarkProgramStart resets it at the start of a run.
  static kplatform::TimePoint start = kplatform::GetClock().Now();
  return start;
}
double& TimerBase() {
  static double base = 0;
  return base;
}
double SecondsSinceStart() {
  auto elapsed = kplatform::GetClock().Now() - ProgramStart();
  // The elapsed time is truncated to whole milliseconds before it becomes seconds.
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 0.001;
}

int ReadTimer(const VmInstruction&, int index) {
  PushDouble(SecondsSinceStart() - TimerBase());
  return Next(index);
}

int WriteTimer(const VmInstruction&, int index) {
  DataEntry x = PopEntry();
  ToDouble(x);
  // The base is now + x. For example, writing 2 at 10 s sets it to 12, so a read at 15 s gives 3.
  // The written value is pushed back as the result.
  TimerBase() = SecondsSinceStart() + x.value.dbl;
  PushDouble(x.value.dbl);
  return Next(index);
}

int TimeNow(const VmInstruction&, int index) {
  // Seconds since the epoch are cut to 32 bits before being pushed as an integer.
  PushInt(static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr))));
  return Next(index);
}

// One handler per formatting function: it pops a number, formats it as seconds, and pushes the
// text as a new temporary.
template <std::string (*kConvert)(int64_t)>
int Convert(const VmInstruction&, int index) {
  DataEntry t = PopEntry();
  ToInteger(t);
  std::string text = kConvert(t.value.integer);
  DataEntry& e = PushEntry();
  e.type = kStringTmp;
  e.value.text = NewText(text);
  return Next(index);
}

// ---- tracing and abort --------------------------------------------------

int SetTracing(const VmInstruction&, int index) {
  DataEntry n = PopEntry();
  ToInteger(n);
  // The flags are stored atomically. When no window exists, only the flags change.
  TraceFlags().store(n.value.integer);
  if (MachineWindow* window = GetMachineWindow()) window->ShowTraceFlags(n.value.integer);
  return Next(index);
}

int Abort(const VmInstruction&, int) {
  // The code is on top and the message below it. The message is copied before its entry is
  // released, because the report uses it afterwards.
  DataEntry code = PopEntry();
  DataEntry text = PopEntry();
  ToInteger(code);
  ToText(text);
  std::string message(TextOf(text));
  ReleaseEntry(text);
  ReportScriptError("User abort code %ld - %s\n", {code.value.integer, message});
  // The machine is reset before the code is pushed, so the code is what remains on the stack when
  // the script ends the run.
  ResetMachine();
  PushInt(code.value.integer);
  EndRunByScript();
}

// Used for both return and breakpoint: it only moves on to the next instruction.
int Nothing(const VmInstruction&, int index) { return Next(index); }

}  // namespace

// OpHandler indexes this table by position, so an entry's place is its operation number. peek_val
// appears twice, at 34 and 66.
const Operation kOperationTable[kOperationCount] = {
    {"subroutine", Subroutine},
    {"branch", hot::Branch},
    {"branch_if_true", hot::BranchIfTrue},
    {"branch_if_false", hot::BranchIfFalse},
    {"literal", hot::Literal},
    {"mult", hot::Arithmetic<'*'>},
    {"div", hot::Arithmetic<'/'>},
    {"add", hot::Arithmetic<'+'>},
    {"sub", hot::Arithmetic<'-'>},
    {"neg", Neg},
    {"assign", hot::Assign},
    {"load", hot::Load},
    {"dup", Dup},
    {"over", Over},
    {"drop", hot::Drop},
    {"tab", Tab},
    {"nl", Nl},
    {"print", Print},
    {"lessthan", hot::Compare<hot::Less>},
    {"gtthan", hot::Compare<hot::Greater>},
    {"ltequal", hot::Compare<hot::LessEqual>},
    {"gtequal", hot::Compare<hot::GreaterEqual>},
    {"equal", hot::Compare<hot::Equal>},
    {"notequal", hot::Compare<hot::NotEqual>},
    {"land", hot::Bitwise<'&'>},
    {"lor", hot::Bitwise<'|'>},
    {"cand", Logical<true>},
    {"cor", Logical<false>},
    {"cnot", Cnot},
    {"lxor", hot::Bitwise<'^'>},
    {"lnot", Lnot},
    {"shl", hot::Bitwise<'<'>},
    {"shr", hot::Bitwise<'>'>},
    {"read_value", ops::ReadValue},
    {"peek_val", ops::PeekValue},
    {"poke_val", ops::PokeValue},
    {"val_size", ops::ValueSize},
    {"write_value", ops::WriteValue},
    {"send_message", ops::SendMessage},
    {"rcvd_message", ops::ReceivedMessage},
    {"vtos", ops::ValueToText},
    {"set_output", SetOutput},
    {"val", ops::Val},
    {"asc", ops::Asc},
    {"chrindex", ops::ChrIndex},
    {"strindex", ops::StrIndex},
    {"grpindex", ops::GrpIndex},
    {"strreplace", ops::StrReplace},
    {"strtranslate", ops::StrTranslate},
    {"strlen", ops::StrLen},
    {"substring", ops::Substring},
    {"sprintf_prep", ops::SprintfPrep},
    {"sprintf_arg", ops::SprintfArg},
    {"sprintf_done", ops::SprintfDone},
    {"set_tracing", SetTracing},
    {"write_timer", WriteTimer},
    {"read_timer", ReadTimer},
    {"time_now", TimeNow},
    {"conv_date", Convert<FormatDate>},
    {"conv_time", Convert<FormatTime>},
    {"edit_dec", ops::EditDec},
    {"edit_hex", ops::EditHex},
    {"msgbox", ops::MessageBox},
    {"select_multiple", ops::SelectMultiple},
    {"select_one", ops::SelectOne},
    {"edit_string", ops::EditString},
    {"peek_val", ops::PeekValue},
    {"clr_rcv", ops::ClearReceived},
    {"return", Nothing},
    {"abort", Abort},
    {"errno", ops::Errno},
    {"strerror", ops::StrError},
    {"fopen", ops::FileOpen},
    {"fclose", ops::FileClose},
    {"fgets", ops::FileGets},
    {"fputs", ops::FilePuts},
    {"fseek", ops::FileSeek},
    {"freadchar", ops::FileReadChar},
    {"freadint", ops::FileReadInt},
    {"freadfloat", ops::FileReadFloat},
    {"freadstring", ops::FileReadString},
    {"fwritechar", ops::FileWriteChar},
    {"fwriteint", ops::FileWriteInt},
    {"fwritefloat", ops::FileWriteFloat},
    {"fwritestring", ops::FileWriteString},
    {"feof", ops::FileEof},
    {"ferror", ops::FileError},
    {"breakpoint", Nothing},
};

namespace {

struct tm LocalTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  // The result starts zeroed, so a time that localtime_r cannot convert gives zero fields instead
  // of garbage.
  struct tm out {};
  localtime_r(&t, &out);
  return out;
}

}  // namespace

const Operation* OpHandler(int index) {
  // Any index outside the table gives null.
  return index < 0 || index >= kOperationCount ? nullptr : &kOperationTable[index];
}

// Folds the second peek_val entry (66) onto the first (34).
int CanonicalOperation(int index) { return index == 66 ? 34 : index; }

void MarkProgramStart() {
  // main calls this before a run; it also clears any base set by a write to the timer.
  ProgramStart() = kplatform::GetClock().Now();
  TimerBase() = 0;
}

std::string FormatDate(int64_t seconds) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm t = LocalTime(seconds);
  // Gives the two-digit day, the month abbreviation and the four-digit year. tm_year counts from
  // 1900, and % 12 keeps the month index inside the table.
  return std::string(FormatToText("%02d-%s-%04d", {t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year + 1900}));
}

std::string FormatTime(int64_t seconds) {
  // 24-hour time with two digits for each field.
  struct tm t = LocalTime(seconds);
  return std::string(FormatToText("%02d:%02d:%02d", {t.tm_hour, t.tm_min, t.tm_sec}));
}

}  // namespace headdiag
