// The emulated R740 head as a shop's newcomer starts it: the r740-head
// program with a scenario, on a pseudo-terminal of its own, logging every
// frame it receives to a file. It runs in a process group of its own and
// keeps its standard input open, so it serves until it is stopped.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace kestrova::station {

class HeadProcess {
 public:
  HeadProcess() = default;
  ~HeadProcess() { Stop(); }
  HeadProcess(const HeadProcess&) = delete;
  HeadProcess& operator=(const HeadProcess&) = delete;

  // Starts it; true once it has printed the device path.
  bool Start(const std::string& scenario_path, const std::string& log_path) {
    int out[2], in[2];
    if (pipe(out) != 0) return false;
    if (pipe(in) != 0) {
      close(out[0]);
      close(out[1]);
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test killed by its time limit
      dup2(out[1], 1);
      dup2(in[0], 0);
      close(out[0]);
      close(in[1]);
      execl(R740_HEAD_PATH, R740_HEAD_PATH, "--pty", "--scenario", scenario_path.c_str(), "--log",
            log_path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(out[1]);
    close(in[0]);
    control_ = in[1];
    std::string line;
    const bool printed = ktest::Eventually([&] {
      pollfd p{out[0], POLLIN, 0};
      char c;
      while (poll(&p, 1, 0) > 0 && read(out[0], &c, 1) == 1) {
        if (c == '\n') return true;
        line += c;
      }
      return false;
    });
    close(out[0]);
    if (printed && line.starts_with("/")) device_ = line;
    return !device_.empty();
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (control_ >= 0) close(control_);
    control_ = -1;
  }

  // The pty's device path, the port name the station opens.
  const std::string& device() const { return device_; }

 private:
  pid_t pid_ = -1;
  int control_ = -1;
  std::string device_;
};

}  // namespace kestrova::station
