// r760-set: an emulated R760A/R770 text-command set.
//
//   r760-set --pty | --tcp <port> [--scenario FILE] [--log FILE]
//
// With --pty it prints the device path that the test-set library opens (as
// its port name, or through KESTROVA_COMn); with --tcp it serves one client
// at a time on 127.0.0.1:<port> (the VISA socket path). Every line it
// receives and sends goes to standard error (or FILE) with its exact bytes.
// Runs until interrupted.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kplatform/numbers.h"
#include "kplatform/serial.h"
#include "scenario.h"
#include "server.h"

namespace {

int Usage() {
  std::fputs("usage: r760-set --pty | --tcp <port> [--scenario FILE] [--log FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool pty = false;
  int tcp_port = -1;
  std::string scenario_path;
  std::string log_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pty") {
      pty = true;
    } else if (arg == "--tcp" && i + 1 < argc) {
      if (!kplatform::ParseNumber(argv[++i], &tcp_port) || tcp_port < 0 || tcp_port > 65535) {
        return Usage();
      }
    } else if (arg == "--scenario" && i + 1 < argc) {
      scenario_path = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else {
      return Usage();
    }
  }
  if (pty == (tcp_port >= 0)) return Usage();

  r760::Scenario scenario;
  std::string error;
  if (!scenario_path.empty() && !r760::LoadScenario(scenario_path, &scenario, &error)) {
    std::fprintf(stderr, "r760-set: %s: %s\n", scenario_path.c_str(), error.c_str());
    return 1;
  }
  std::FILE* log = stderr;
  if (!log_path.empty() && (log = std::fopen(log_path.c_str(), "a")) == nullptr) {
    std::fprintf(stderr, "r760-set: cannot open %s: %s\n", log_path.c_str(), std::strerror(errno));
    return 1;
  }

  // Signals are taken by sigwait below, never by a handler.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  r760::R760Server set(std::move(scenario));
  set.SetLogStream(log);
  kplatform::PtyPair line;
  if (pty) {
    if (!kplatform::PtyPair::Open(&line) || !set.Start(line.master_fd)) {
      std::fprintf(stderr, "r760-set: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    std::printf("%s\n", line.device.c_str());
  } else {
    uint16_t bound = 0;
    if (!set.StartTcp(static_cast<uint16_t>(tcp_port), &bound)) {
      std::fprintf(stderr, "r760-set: cannot listen on port %d: %s\n", tcp_port,
                   std::strerror(errno));
      return 1;
    }
    std::printf("127.0.0.1:%u\n", static_cast<unsigned>(bound));
  }
  std::fflush(stdout);

  int signal_number = 0;
  sigwait(&stop, &signal_number);
  set.Stop();
  if (log != stderr) std::fclose(log);
  return 0;
}
