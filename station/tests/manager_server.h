// kmorv serving a manager function on a loopback port for the station
// tests: the function is stored with kmorv-mklib in a library of its own in
// `dir` (the server's KDBASE, so its databases land there too), and the
// server runs in a process group of its own so that it ends with everything
// it started.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ktest/command_output.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace kestrova::station {

class ManagerServer {
 public:
  // `functions` is the script text; "manager" is the function served.
  ManagerServer(const ktest::TempDir& dir, const std::string& functions) : dir_(dir) {
    const std::string kmv = dir_.Write("manager.kmv", functions);
    const std::string cmd =
        "KDBASE=" + dir_.path() + " " + KMORV_MKLIB_PATH + " managerlib " + kmv + " >/dev/null";
    stored_ = std::system(cmd.c_str()) == 0;
  }
  ~ManagerServer() { Stop(); }
  ManagerServer(const ManagerServer&) = delete;
  ManagerServer& operator=(const ManagerServer&) = delete;

  bool stored() const { return stored_; }
  // The kmorv process while it runs, else -1.
  pid_t pid() const { return pid_; }
  // What kmorv wrote to standard error, for a failure's message.
  std::string Errors() const {
    const std::string path = dir_.Join("kmorv-stderr.txt");
    return access(path.c_str(), R_OK) == 0 ? ktest::ReadFile(path) : std::string();
  }

  // Starts it on `port`, with kmorv's own `options` first; true once it
  // says it listens.
  bool Start(int port, const std::vector<std::string>& options = {}) {
    int out[2];
    if (pipe(out) != 0) return false;
    const std::string kdbase = dir_.path();
    const std::string serve = "-manager:" + std::to_string(port);
    const std::string err = dir_.Join("kmorv-stderr.txt");
    std::vector<std::string> words = {KMORV_PATH};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {"+managerlib", serve});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(out[1], 1);
      if (!freopen(err.c_str(), "a", stderr)) _exit(126);
      setenv("KDBASE", kdbase.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execv(KMORV_PATH, argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(out[1]);
    std::string line;
    const bool listening = ktest::Eventually([&] {
      pollfd p{out[0], POLLIN, 0};
      char c;
      while (poll(&p, 1, 0) > 0 && read(out[0], &c, 1) == 1) {
        if (c == '\n') return line.find("listening") != std::string::npos;
        line += c;
      }
      return false;
    });
    close(out[0]);
    return listening;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  const ktest::TempDir& dir_;
  bool stored_ = false;
  pid_t pid_ = -1;
};

#ifdef KMORV_RUN_PATH
// Whether the database of units in the server's `dir` holds the key `key`,
// byte for byte (kdbm's listing shows long keys cut).
inline bool KeptUnder(const ktest::TempDir& dir, const std::string& key) {
  const std::string script =
      dir.Write("kept.kmv", "(IF (ENTRY \"units\" \"" + key + "\") (PRINT \"kept\") (PRINT \"none\"))");
  return ktest::CommandOutput("KDBASE=" + dir.path() + " " + KMORV_RUN_PATH + " " + script + " 2>&1") == "kept";
}
#endif

#ifdef KDBM_PATH
// What `kdbm -l` lists of the database of units in the server's `kdbase`.
inline std::string KdbmUnits(const std::string& kdbase) {
  return ktest::CommandOutput(std::string(KDBM_PATH) + " -n" + kdbase + " -l units 2>&1");
}
#endif

}  // namespace kestrova::station
