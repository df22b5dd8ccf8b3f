// The kmorv program started as a child process for a test: standard output
// read through a pipe, standard error kept in a file in the test's directory
// (KDBASE), under the offscreen platform. The child is killed and reaped
// when the object goes; every wait is bounded by ktest's Eventually bound.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace kmorv_test {

// A kmorv process in a process group of its own, so that the copies that
// server mode 2 starts end with it.
class KmorvProcess {
 public:
  // `env`: further environment variables of the program.
  KmorvProcess(const std::string& kdbase, const std::vector<std::string>& words,
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    err_path_ = kdbase + "/stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(out[1], 1);
      freopen(err_path_.c_str(), "w", stderr);
      setenv("KDBASE", kdbase.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(KMORV_PATH)};
      for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(nullptr);
      execv(KMORV_PATH, argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(out[1]);
    out_ = out[0];
  }
  ~KmorvProcess() {
    kill(-pid_, SIGKILL);
    if (!reaped_) waitpid(pid_, nullptr, 0);
    close(out_);
  }

  // The port from the program's "listening" line; -1 when it never came.
  int Port() {
    const std::string line = ReadLine();
    const size_t at = line.rfind(' ');
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 1);
  }
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + ktest::kEventuallyBound;
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(out_, &c, 1) != 1 || c == '\n') break;
      line.push_back(c);
    }
    return line;
  }
  // The exit status, or -1000 when the process did not end within the bound.
  int WaitExit() {
    int status = 0;
    const bool ended = ktest::Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1000;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stderr() const { return ktest::ReadFile(err_path_); }
  // Standard error while the process may not have opened it yet.
  std::string StderrSoFar() const { return access(err_path_.c_str(), R_OK) == 0 ? Stderr() : std::string(); }
  bool Running() { return !reaped_ && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string err_path_;
};

}  // namespace kmorv_test
