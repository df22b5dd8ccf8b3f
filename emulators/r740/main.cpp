// r740-head: an emulated R740 test head on a pseudo-terminal.
//
//   r740-head --pty [--scenario FILE] [--log FILE] [--flash FILE]
//
// Prints the device path that the test-set library opens (as its port name,
// or through KESTROVA_COMn), logs every frame it receives to standard error
// (or FILE), and runs until interrupted. With --flash, the loader's flash is
// written to FILE after every programmed sector, to compare with an image. Lines on standard input control it
// (control.h): "send CS 03 01 00", "raw 02 05", "reply DV 00 11", "list".
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "control.h"
#include "head.h"
#include "kplatform/serial.h"
#include "scenario.h"

namespace {

int Usage() {
  std::fputs("usage: r740-head --pty [--scenario FILE] [--log FILE] [--flash FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool pty = false;
  std::string scenario_path;
  std::string log_path;
  std::string flash_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pty") {
      pty = true;
    } else if (arg == "--scenario" && i + 1 < argc) {
      scenario_path = argv[++i];
    } else if (arg == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else if (arg == "--flash" && i + 1 < argc) {
      flash_path = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!pty) return Usage();

  r740::Scenario scenario;
  std::string error;
  if (!scenario_path.empty() && !r740::LoadScenario(scenario_path, &scenario, &error)) {
    std::fprintf(stderr, "r740-head: %s: %s\n", scenario_path.c_str(), error.c_str());
    return 1;
  }
  std::FILE* log = stderr;
  if (!log_path.empty() && (log = std::fopen(log_path.c_str(), "a")) == nullptr) {
    std::fprintf(stderr, "r740-head: cannot open %s: %s\n", log_path.c_str(), std::strerror(errno));
    return 1;
  }

  // Signals are taken by sigwait below, never by a handler.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  kplatform::PtyPair line;
  if (!kplatform::PtyPair::Open(&line)) {
    std::fprintf(stderr, "r740-head: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  r740::R740Head head(std::move(scenario));
  head.SetLogStream(log);
  if (!flash_path.empty()) head.SetFlashFile(flash_path);
  if (!head.Start(line.master_fd)) {
    std::fputs("r740-head: cannot start\n", stderr);
    return 1;
  }
  std::printf("%s\n", line.device.c_str());
  std::fflush(stdout);

  // Control lines until standard input ends; the head runs on either way.
  std::thread control([&head] {
    std::string text;
    std::string output;
    while (std::getline(std::cin, text)) {
      if (!r740::RunControlLine(head, text, &output)) {
        std::fprintf(stderr, "r740-head: %s\n", output.c_str());
      } else if (!output.empty()) {
        std::fputs(output.c_str(), stdout);
        std::fflush(stdout);
      }
    }
  });
  control.detach();  // a read of standard input cannot be interrupted

  int signal_number = 0;
  sigwait(&stop, &signal_number);
  head.Stop();
  if (log != stderr) std::fclose(log);
  return 0;
}
