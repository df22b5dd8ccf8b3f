// kmorv's driver; see driver.h.
#include "driver.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/krecdb.h"
#include "language/errors.h"
#include "kplatform/clock.h"
#include "language/pump.h"
#include "language/runtime.h"
#include "db/scratch_file.h"
#include "language/script_windows.h"
#include "outside/socket_slot.h"
#include "outside/telnet_console.h"

extern char** environ;

namespace kmorv {
namespace {

constexpr int kDefaultTelnetPort = 23;
constexpr uint32_t kCopyStartDelayMs = 2000;

// Like the run-time's fatal errors: standard error, then the box.
int FatalAtStart(const DriverIo& io, const std::string& message) {
  std::fprintf(io.err, "%s\n", message.c_str());
  std::fflush(io.err);
  if (io.window != nullptr) io.window->FatalBox(message);
  return -1;
}

void EnterIdle(const DriverIo& io, Runtime& rt) {
  rt.ClearInterrupt();
  io.window->EnterIdle();
}

void PrepareRuntime(Runtime& rt, const CommandLine& cl) {
  if (!cl.library.empty()) rt.library_names().current = cl.library;
}

RunOptions OptionsFor(const CommandLine& cl, const DriverIo& io, std::FILE* scratch) {
  RunOptions options;
  options.scratch = scratch;
  options.args = cl.args;
  options.function = cl.function;
  options.server_mode = cl.server_mode != 0;
  options.server_restarts = cl.server_mode == 2;
  options.error_stream = io.err;
  options.call_after_forms = true;
  if (io.window != nullptr) {
    options.pump = io.window->pump();
    options.fatal_box = [window = io.window](const std::string& message) { window->FatalBox(message); };
    options.windows = io.window->script_windows();
  }
  return options;
}

// Each run starts without the dialogs and menu items of the one before.
void StartRun(const DriverIo& io) {
  ScriptWindows* windows = io.window == nullptr ? nullptr : io.window->script_windows();
  if (windows == nullptr) return;
  windows->CloseAllDialogs();
  windows->DeleteAllMenuItems();
}

// Window mode once the function returned: each chosen script menu item runs
// its function from the idle window, and each event of a modeless dialog
// left open runs its handler, until the person quits or a fatal error or
// EXIT ends the program. A handler's own dialogs stay open after it; a menu
// function's go.
int ServeIdle(Runtime& rt, const DriverIo& io) {
  while (const std::optional<ChosenFunction> chosen = io.window->WaitForChoice()) {
    ScriptWindows* windows = io.window->script_windows();
    io.window->EnterRunning(rt, chosen->title);
    int code = 0;
    if (!chosen->dialog_event) {
      code = rt.RunMenuFunction(chosen->name, io.err);
    } else if (windows != nullptr) {
      code = rt.RunFromIdle([windows, &rt] { windows->ServeIdleEvent(rt); }, io.err);
    }
    EnterIdle(io, rt);
    if (windows != nullptr && !chosen->dialog_event) windows->CloseAllDialogs();
    if (code != 0 || rt.ended()) return code;
  }
  return 0;
}

// The run-time's loop with no forms: runs the pending function, if any.
int RunPending(Runtime& rt, const CommandLine& cl, const DriverIo& io) {
  if (cl.function.empty()) {
    rt.console().SelectConsoleDriver(2, cl.server_mode != 0);
    rt.console().CloseConsoleDriver(1);
    return 0;
  }
  return rt.RunTopLevel(nullptr, io.err);
}

int RunWindowMode(const CommandLine& cl, const DriverIo& io, std::FILE* scratch) {
  Runtime rt(OptionsFor(cl, io, scratch));
  PrepareRuntime(rt, cl);
  StreamConsole console(io.out, io.in);
  if (io.window == nullptr) {
    rt.console().set_window_row(console.Driver());
    return RunPending(rt, cl, io);
  }
  rt.console().set_window_row(io.window->console());
  StartRun(io);
  io.window->EnterRunning(rt, cl.function);
  const int code = RunPending(rt, cl, io);
  EnterIdle(io, rt);
  // A fatal error or EXIT ends the program; a function that returned leaves
  // the window open until the person quits.
  if (code != 0 || rt.ended()) return code;
  return ServeIdle(rt, io);
}

// One client's session. Returns the run-time's exit code, 0 also when the
// session ended early (SessionEnded).
int RunSession(SocketSlot& client, const CommandLine& cl, const DriverIo& io, std::FILE* scratch) {
  Runtime rt(OptionsFor(cl, io, scratch));
  PrepareRuntime(rt, cl);
  TelnetConsole console(client, &rt);
  client.set_idle_limit(cl.idle_limit_ms);
  client.set_waiter([&rt](int fd, short events, kplatform::TimePoint deadline) {
    return rt.WaitForSocket(fd, events, deadline);
  });
  rt.console().set_server_row(console.Driver());
  StartRun(io);
  if (io.window != nullptr) {
    io.window->ServerTitle(true);
    io.window->EnterRunning(rt, {});
  }
  int code = 0;
  try {
    code = RunPending(rt, cl, io);
  } catch (const SessionEnded&) {
  }
  client.set_waiter({});
  if (io.window != nullptr) {
    EnterIdle(io, rt);
    io.window->ServerTitle(false);
  }
  return code;
}

// Server mode 2: the copy listens for the next client while this process
// serves the current one. Not waited for.
void StartCopy(const std::vector<std::string>& words) {
  std::vector<std::string> argv_text = {"kmorv"};
  argv_text.insert(argv_text.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : argv_text) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
}

int RunServer(const CommandLine& cl, const std::vector<std::string>& words, const DriverIo& io,
              std::FILE* scratch) {
  SocketSlot listener, client;
  if (!listener.Listen(cl.port < 0 ? kDefaultTelnetPort : cl.port)) {
    return FatalAtStart(io, "Cannot start telnet listener");
  }
  if (io.listening != nullptr) io.listening(listener.LocalPort());
  if (io.window != nullptr) {
    io.window->ServerTitle(false);
    // Between sessions the window stays served; its Exit ends the server
    // through the pump's quit (FatalExit "$code").
    listener.set_waiter([pump = io.window->pump()](int fd, short events, kplatform::TimePoint deadline) {
      for (;;) {
        const SocketWait r = pump->WaitForSocket(fd, events, deadline);
        if (r != SocketWait::kServed) return r == SocketWait::kReady;
        pump->Drain();
      }
    });
  }
  for (;;) {
    bool accepted = false;
    try {
      accepted = client.AcceptFrom(listener);
    } catch (const FatalExit& exit) {
      return exit.message.starts_with("$") ? CInteger(exit.message.c_str() + 1) : FatalAtStart(io, exit.message);
    }
    if (!accepted) return FatalAtStart(io, "Cannot start telnet listener");
    if (cl.server_mode == 2) {
      listener.Close();
      kplatform::SleepMs(kCopyStartDelayMs);
      StartCopy(words);
      return RunSession(client, cl, io, scratch);
    }
    const int code = RunSession(client, cl, io, scratch);
    client.Close();
    if (code != 0) return code;  // a fatal error ends the server
  }
}

}  // namespace

int RunKmorv(const CommandLine& cl, const std::vector<std::string>& words, const DriverIo& io) {
  if (!cl.bad_option.empty()) return FatalAtStart(io, "Bad option: " + cl.bad_option);
  if (cl.no_flush) krecdb::DbSetFlush(0);
  if (cl.function.find('.') != std::string::npos) return FatalAtStart(io, "Script mode not supported");
  std::string scratch_name;
  std::FILE* scratch = CreateScratchFile(&scratch_name);
  if (scratch == nullptr) return FatalAtStart(io, "Cannot create temporary file: " + scratch_name);
  const int code = cl.server_mode == 0 ? RunWindowMode(cl, io, scratch) : RunServer(cl, words, io, scratch);
  std::fclose(scratch);
  std::remove(scratch_name.c_str());
  return code;
}

}  // namespace kmorv
