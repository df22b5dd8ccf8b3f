// "?", PRINT, EPRINT, FPRINT and SPRINT: each argument's text is collected (a
// string as it is, an integer as "%ld", a double as "%g" in the "C" locale, a
// failure as "<NIL>") and written out whenever more than 495 characters are
// held, then at the end.
#include <cstdio>
#include <string>

#include "outside/outside_commands.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"
#include "outside/script_files.h"

namespace kmorv {
namespace {

constexpr size_t kWriteOutAbove = 495;

// False when the text could not be sent (the service link is then closed)
// or the output file did not take it.
bool WriteOut(Runtime& rt, int op, const std::string& text) {
  ScriptFiles& files = Files(rt);
  switch (op) {
    case kOpEprint:
      std::fputs(text.c_str(), rt.options().error_stream);  // not flushed
      return true;
    case kOpFprint:
      if (files.output_target == OutputTarget::kFile) return files.output->Write(text) && files.output->Flush();
      break;
    case kOpSprint: {
      const std::string bytes = files.service_mode == kInteger ? text + "\n" : text;
      return files.service.Write(bytes.data(), bytes.size()) >= 0;
    }
    default: break;
  }
  rt.console().PutText(text.c_str());
  return true;
}

}  // namespace

int CmdPrint(Runtime& rt, ValueNode* args, int op) {
  if (op == kOpFprint && Files(rt).output_target == OutputTarget::kNone) return rt.Fail("File Closed");
  if (op == kOpSprint) {
    // Without arguments SPRINT sends the loaded record (CmdSprint).
    if (!Files(rt).service.open()) return rt.Fail("No SOCKET");
  }
  const char* failed = op == kOpSprint ? "Couldn't print to socket" : kFileUnwritable;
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
      if (!WriteOut(rt, op, collected)) return rt.Fail(failed);
      collected.clear();
    }
  }
  if (!collected.empty() && !WriteOut(rt, op, collected)) return rt.Fail(failed);
  return last;
}

}  // namespace kmorv
