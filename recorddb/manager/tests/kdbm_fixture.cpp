/*
 * Runs the built kdbm as a child process with its output captured, and resets the engine and
 * manager around each in-process test. RunKdbm forks, prepares the child's directory, files,
 * identity and environment, then execs KDBM_PATH. The parent waits for the child and reads back
 * the captured streams. ManagerTest's constructor and destructor restore the engine's global
 * state, so tests do not see each other's databases, hooks or host. Write puts records on disk
 * through the engine the way another program would.
 */
#include "kdbm_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kdbm::test {

// Standard output and error go to hidden files in cwd, so they are captured even if the program
// writes directly to file descriptors 1 and 2.
RunResult RunKdbm(const std::string& cwd, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env, int uid) {
  const std::string out_path = cwd + "/.kdbm-stdout", err_path = cwd + "/.kdbm-stderr";
  const std::string run_dir = cwd + "/.run";
  ::mkdir(run_dir.c_str(), 0700);
  // In the child branch, only async-signal-safe calls and _exit are used before exec. This keeps
  // the child from running the test process's atexit handlers or gtest teardown.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Exit codes 126, 125 and 127 mark a failed chdir, a failed identity switch and a failed exec;
    // the parent sees them as ordinary statuses.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Supplementary groups are cleared first and setuid comes last, because after setuid a
    // non-root process can no longer change its groups. The group id reuses the user number.
    if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 ||
                     ::setuid(uid_t(uid)) != 0)) {
      ::_exit(125);
    }
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("KDBASE");
    ::setenv("TZ", "UTC", 1);
    ::setenv("XDG_RUNTIME_DIR", run_dir.c_str(), 1);
    // Caller pairs are set after the scrubbed defaults, so a test can put a display back or
    // override TZ.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KDBM_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KDBM_PATH, argv.data());
    ::_exit(127);
  }
  RunResult result;
  int wstatus = 0;
  // The status stays -1 when fork or waitpid fails or when the child ends by a signal.
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  // The capture files are read and then removed, so a later run in the same directory starts from
  // nothing and Names() never sees them.
  result.out = ktest::ReadFile(out_path);
  result.err = ktest::ReadFile(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return result;
}

ManagerTest::ManagerTest() {
  // Resets the engine's globals before pointing it at the fresh temp directory, with flushing off.
  krecdb::EngineState() = krecdb::DatabaseEngineState();
  krecdb::DbDirectory(dir_.path().c_str());
  krecdb::DbSetFlush(0);
  ResetManager();
  SetOutputHost(&host_);
}

// host_ is destroyed after this body runs, so the manager's pointer to it and the hooks are
// cleared first. The engine is closed, unlocked and reset for the next test.
ManagerTest::~ManagerTest() {
  SetOutputHost(nullptr);
  SetProgressHook(nullptr);
  SetPassHook(nullptr);
  ResetManager();
  krecdb::DbClose(nullptr);
  krecdb::DbGlobalLock(0);
  krecdb::EngineState() = krecdb::DatabaseEngineState();
}

void ManagerTest::Write(const std::string& db, const std::string& key, const std::string& data,
                        int status, int type) {
  ASSERT_GE(krecdb::DbWriteRecord(db.c_str(), key.c_str(), data.data(), int(data.size()), status,
                                  type),
            0)
      << db << ":" << key;
  // Closing after each write means the engine holds no database open when the code under test
  // runs.
  krecdb::DbClose(nullptr);
}

}  // namespace kdbm::test
