// The headless runner; see runner.h.
#include "runner.h"

#include "language/compiler.h"
#include "language/console.h"
#include "language/runtime.h"
#include "db/scratch_file.h"

#include <atomic>
#include <cstdio>

namespace kmorv {
namespace {

std::atomic<Runtime*> g_running{nullptr};

}  // namespace

void InterruptRunningScript() {
  if (Runtime* rt = g_running.load()) rt->RequestInterrupt();
}

int RunScript(const ScriptRun& run) {
  RunOptions options;
  options.args = run.args;
  options.error_stream = run.err;
  options.function = run.call;
  options.call_after_forms = !run.call.empty();
  options.open_library = run.open_library;
  options.pump = run.pump;
  // Made at start as kmorv makes it, so a database script fails before it
  // runs rather than half-way.
  std::string scratch_name;
  std::FILE* scratch = CreateScratchFile(&scratch_name);
  if (scratch == nullptr) {
    std::fprintf(run.err, "Cannot create temporary file: %s\n", scratch_name.c_str());
    return -1;
  }
  struct ScratchCloser {
    std::FILE* f;
    std::string name;
    ~ScratchCloser() {
      std::fclose(f);
      std::remove(name.c_str());
    }
  } closer{scratch, scratch_name};
  options.scratch = scratch;
  options.windows = run.windows;
  options.pool_blocks = run.pool_blocks;
  Runtime rt(std::move(options));  // a run without a window counts as window mode
  StreamConsole console(run.out, run.in);
  rt.console().set_window_row(console.Driver());

  ValueNode* forms = nullptr;
  CompileError error;
  if (!CompileScript(run.text, rt.store().program_pool(), &forms, &error)) {
    std::fprintf(run.err, "%s:%d: %s\n", run.name.c_str(), error.line, error.message.c_str());
    return -1;
  }
  g_running = &rt;
  const int code = rt.RunTopLevel(forms, run.err);
  g_running = nullptr;
  std::fflush(run.out);
  return code;
}

}  // namespace kmorv
