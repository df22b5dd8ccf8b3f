/*
 * Builds a throwaway PostgreSQL cluster inside the object's temporary tree and drives it for
 * tests. The constructor makes the cluster directory and, when running as root, gives it to the
 * server user. Create picks a free loopback port, runs initdb and then Start; Stop and the
 * destructor shut the server down. Every tool runs through Run, which forks and execs it and sends
 * output to commands.log or into a string. Psql, Query and RunFile connect to that port, and
 * UseDataSource writes ODBC ini files pointing there, so both need Create to have succeeded first.
 */
#include "ktest/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <sstream>

#include "ktest/free_port.h"

namespace ktest {
namespace {

// The account Run switches to for server commands when the process is root, since the server will
// not run as root.
constexpr const char* kServerUser = "postgres";

// Checks execute permission for the real user ID, not merely that the file exists.
bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

PostgresServer::PostgresServer()
    : bin_dir_(KTEST_PG_BIN_DIR), odbc_driver_(KTEST_PSQLODBC_DRIVER) {
  cluster_ = dir_.Join("pg");
  mkdir(cluster_.c_str(), 0700);
  // Only root looks up the server user; otherwise Run never switches user and runs every tool as
  // the caller.
  if (geteuid() == 0) {
    if (const passwd* pw = getpwnam(kServerUser)) {
      uid_ = static_cast<int>(pw->pw_uid);
      gid_ = static_cast<int>(pw->pw_gid);
      // The server's user passes through the tree to its own part only.
      chmod(dir_.path().c_str(), 0711);
      // If the hand-over fails, uid_ goes back to -1, so Unavailable reports the missing user and
      // Run does not switch.
      if (chown(cluster_.c_str(), pw->pw_uid, pw->pw_gid) != 0) uid_ = -1;
    }
  }
}

// An immediate stop, and only when Start succeeded and Stop has not run; the result is ignored.
PostgresServer::~PostgresServer() {
  if (running_) {
    Run({Bin("pg_ctl"), "-D", cluster_ + "/data", "-w", "-t", "30", "-m", "immediate", "stop"},
        nullptr, true);
  }
}

// Returns the first problem found, in this order: the tools, the driver, then the server user. An
// empty result means the server can be used; with bin_dir_ empty, the message names initdb.
std::string PostgresServer::Unavailable() const {
  for (const char* name : {"initdb", "pg_ctl", "psql"}) {
    if (bin_dir_.empty() || !Executable(Bin(name))) {
      return std::string("PostgreSQL's ") + name +
             " is not installed (Debian postgresql); the shared-database tests need a server";
    }
  }
  if (odbc_driver_.empty() || access(odbc_driver_.c_str(), R_OK) != 0) {
    return "the PostgreSQL ODBC driver is not installed (Debian odbc-postgresql)";
  }
  if (geteuid() == 0 && uid_ < 0) {
    return std::string("running as root, and there is no user \"") + kServerUser +
           "\" to run the server as";
  }
  return "";
}

// argv[0] must be a full path, because execv does not search PATH. Returns the exit status, or -1
// when the pipe or fork fails or the child dies from a signal. 126 means the user switch failed
// and 127 means exec failed.
int PostgresServer::Run(const std::vector<std::string>& argv, std::string* out,
                        bool as_server_user) const {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string log = dir_.Join("commands.log");
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int pipe_fd[2] = {-1, -1};
  // A pipe is made only when output is to be captured.
  if (out != nullptr && pipe2(pipe_fd, O_CLOEXEC) != 0) return -1;
  const bool switch_user = as_server_user && uid_ >= 0;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec: the test may have threads.
    const int to = out != nullptr ? pipe_fd[1] : log_fd;
    dup2(to, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    // Groups and gid are dropped before the uid, because once the uid is unprivileged they can no
    // longer be changed.
    if (switch_user && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)) {
      _exit(126);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  if (out != nullptr) {
    // The parent closes its copy of the write end, or read would never see end-of-file.
    close(pipe_fd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) out->append(buf, static_cast<size_t>(n));
    }
    close(pipe_fd[0]);
  }
  if (log_fd >= 0) close(log_fd);
  // This is checked only after the descriptors are closed, so a failed fork leaks none.
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PostgresServer::Create(std::string* why) {
  // The port is chosen first because Start, Psql and UseDataSource all read port_.
  port_ = FreeLoopbackPort();
  if (port_ == 0) {
    *why = "no free loopback port";
    return false;
  }
  // Trust on loopback only: the server listens nowhere else.
  const int rc = Run({Bin("initdb"), "-D", cluster_ + "/data", "-U", "kestrova", "--auth=trust",
                      "-E", "UTF8", "--no-locale", "--no-sync"},
                     nullptr, true);
  if (rc != 0) {
    *why = "initdb failed (" + std::to_string(rc) + "), see " + dir_.Join("commands.log");
    return false;
  }
  return Start(why);
}

bool PostgresServer::Start(std::string* why) {
  // No fsync: the cluster is thrown away, and the start must take seconds.
  const std::string options = "-p " + std::to_string(port_) + " -k " + cluster_ +
                              " -c listen_addresses=127.0.0.1 -F";
  const int rc = Run({Bin("pg_ctl"), "-D", cluster_ + "/data", "-l", cluster_ + "/server.log",
                      "-w", "-t", "60", "-o", options, "start"},
                     nullptr, true);
  if (rc != 0) {
    *why = "pg_ctl start failed (" + std::to_string(rc) + "), see " + cluster_ + "/server.log";
    return false;
  }
  // Set only on success, so the destructor stops only a server that really started.
  running_ = true;
  return true;
}

bool PostgresServer::Stop(std::string* why) {
  const int rc = Run({Bin("pg_ctl"), "-D", cluster_ + "/data", "-w", "-t", "60", "-m", "fast",
                      "stop"},
                     nullptr, true);
  if (rc != 0) {
    *why = "pg_ctl stop failed (" + std::to_string(rc) + ")";
    return false;
  }
  running_ = false;
  return true;
}

std::vector<std::string> PostgresServer::Psql(const std::vector<std::string>& extra) const {
  // -X skips any psqlrc and -A -t -F "|" prints bare rows with fields joined by "|". ON_ERROR_STOP
  // makes an SQL error end psql with a non-zero status.
  std::vector<std::string> argv = {Bin("psql"),      "-X", "-q", "-A", "-t", "-F", "|",
                                   "-v",             "ON_ERROR_STOP=1",
                                   "-h",             "127.0.0.1",
                                   "-p",             std::to_string(port_),
                                   "-U",             "kestrova",
                                   "-d",             "postgres"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  std::string out;
  // Runs as the calling user over TCP, which the trust setting in Create allows.
  const int rc = Run(argv, &out, false);
  // A failure is recorded without stopping the test, and the rows read so far are still returned;
  // extra must not be empty. For example, "SELECT 1, 'a'" gives {"1|a"}.
  EXPECT_EQ(rc, 0) << "psql " << extra.back() << " failed, see " << dir_.Join("commands.log");
  std::vector<std::string> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

std::vector<std::string> PostgresServer::Query(const std::string& sql) const {
  return Psql({"-c", sql});
}

void PostgresServer::RunFile(const std::string& path) const { Psql({"-f", path}); }

std::vector<std::string> PostgresServer::DataSources() const {
  // The ANSI name is offered only when the ANSI driver file is present, matching what
  // UseDataSource writes.
  std::vector<std::string> names = {"kestrova", "kestrova_client"};
  if (!AnsiDriver().empty()) names.push_back("kestrova_ansi");
  return names;
}

// The ANSI build of the driver, beside the Unicode one, when installed.
std::string PostgresServer::AnsiDriver() const {
  const std::string unicode = "psqlodbcw.so";
  if (!odbc_driver_.ends_with(unicode)) return {};
  // For example, ".../psqlodbcw.so" becomes ".../psqlodbca.so"; any other driver name, or an
  // unreadable file, gives an empty string.
  const std::string ansi = odbc_driver_.substr(0, odbc_driver_.size() - unicode.size()) + "psqlodbca.so";
  return access(ansi.c_str(), R_OK) == 0 ? ansi : std::string();
}

std::vector<std::string> PostgresServer::EncodingDataSources() const {
  std::vector<std::string> names;
  if (AnsiDriver().empty()) return names;
  // One name per kClientEncodings entry, in the same order, lowercased; an entry "WIN1252" would
  // give "kestrova_win1252".
  for (std::string encoding : kClientEncodings) {
    for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back("kestrova_" + encoding);
  }
  return names;
}

void PostgresServer::UseDataSource() {
  // The driver under Debian's own names for it, as sample odbc.ini files
  // use; its logs go to the tree.
  mkdir(DriverLogDir().c_str(), 0700);
  const std::string log_dir = "Logdir=" + DriverLogDir() + "\n";
  std::string drivers = "[PostgreSQL Unicode]\nDriver=" + odbc_driver_ + "\n" + log_dir;
  const std::string server =
      "Servername=127.0.0.1\nPort=" + std::to_string(port_) + "\nDatabase=postgres\n";
  std::string sources = "[kestrova]\nDriver=PostgreSQL Unicode\n" + server;
  // The driver writes parameters' values into the text itself.
  sources += "[kestrova_client]\nDriver=PostgreSQL Unicode\nUseServerSidePrepare=0\n" + server;
  if (const std::string ansi = AnsiDriver(); !ansi.empty()) {
    drivers += "[PostgreSQL ANSI]\nDriver=" + ansi + "\n" + log_dir;
    sources += "[kestrova_ansi]\nDriver=PostgreSQL ANSI\nUseServerSidePrepare=0\n" + server;
    const std::vector<std::string> names = EncodingDataSources();
    for (size_t k = 0; k < names.size(); ++k) {
      // names[k] belongs to kClientEncodings[k] only because EncodingDataSources builds names in
      // that same order.
      sources += "[" + names[k] + "]\nDriver=PostgreSQL ANSI\nUseServerSidePrepare=0\n" +
                 "ConnSettings=SET client_encoding TO '" + kClientEncodings[k] + "'\n" + server;
    }
  }
  dir_.Write("odbcinst.ini", drivers);
  dir_.Write("odbc.ini", sources);
  // The driver manager reads odbcinst.ini from the ODBCSYSINI directory and data sources from the
  // file named by ODBCINI. Both variables are put back when these objects go.
  sys_ini_ = std::make_unique<ScopedEnv>("ODBCSYSINI", dir_.path().c_str());
  ini_ = std::make_unique<ScopedEnv>("ODBCINI", dir_.Join("odbc.ini").c_str());
}

}  // namespace ktest
