// "?", PRINT and EPRINT: each argument's text is collected (a string as it
// is, an integer as "%ld", a double as "%g" in the "C" locale, a failure as
// "<NIL>") and written out whenever more than 495 characters are held, then
// at the end. FPRINT and SPRINT need the output file and the service link.
#include <cstdio>
#include <string>

#include "keywords.h"
#include "kplatform/numbers.h"
#include "runtime.h"

namespace kmorv {
namespace {

constexpr size_t kWriteOutAbove = 495;

void WriteOut(Runtime& rt, int op, const std::string& text) {
  if (op == kOpEprint) {
    std::fputs(text.c_str(), rt.options().error_stream);  // not flushed
  } else {
    rt.console().PutText(text.c_str());
  }
}

}  // namespace

int CmdPrint(Runtime& rt, ValueNode* args, int op) {
  if (op == kOpFprint || op == kOpSprint) return CmdNotYet(rt, args, op);
  std::string collected;
  int last = kFailed;
  for (ValueNode* arg = args; arg != nullptr; arg = arg->next) {
    last = rt.Evaluate(arg);
    switch (last) {
      case kString: collected += rt.result().text; break;
      case kInteger: collected += std::to_string(rt.result().integer); break;
      case kDouble: collected += kplatform::FormatShort(rt.result().real, 6); break;
      default: collected += "<NIL>"; break;
    }
    if (collected.size() > kWriteOutAbove) {
      WriteOut(rt, op, collected);
      collected.clear();
    }
  }
  if (!collected.empty()) WriteOut(rt, op, collected);
  return last;
}

}  // namespace kmorv
