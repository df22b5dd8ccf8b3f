// The headless runner; see runner.h.
#include "runner.h"

#include "compiler.h"
#include "console.h"
#include "runtime.h"

namespace kmorv {

int RunScript(const ScriptRun& run) {
  RunOptions options;
  options.args = run.args;
  options.error_stream = run.err;
  Runtime rt(std::move(options));  // a run without a window counts as window mode
  StreamConsole console(run.out, run.in);
  rt.console().set_window_row(console.Driver());

  ValueNode* forms = nullptr;
  CompileError error;
  if (!CompileScript(run.text, rt.store().program_pool(), &forms, &error)) {
    std::fprintf(run.err, "%s:%d: %s\n", run.name.c_str(), error.line, error.message.c_str());
    return -1;
  }
  const int code = rt.RunTopLevel(forms, run.err);
  std::fflush(run.out);
  return code;
}

}  // namespace kmorv
