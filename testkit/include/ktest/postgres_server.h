// A throwaway PostgreSQL server for one test program: its cluster, socket
// directory and log live in a temporary tree, it listens on a free loopback
// port only, and it is stopped when the object goes, a failed test
// included. An ODBC data source "kestrova" reaches it through the
// PostgreSQL ODBC driver, from a private odbc.ini in the same tree.
//
// The server refuses to run as root, so a root test runs the server's
// programs as the "postgres" user, which owns the cluster's part of the tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace ktest {

class PostgresServer {
 public:
  // The server programs and driver found when the build was configured;
  // nothing starts yet.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Empty when the server can be made here, else why not (for a skip).
  std::string Unavailable() const;

  // Makes the cluster and starts the server; false with `why` set.
  [[nodiscard]] bool Create(std::string* why);
  [[nodiscard]] bool Start(std::string* why);
  // A fast shut-down, as a machine that goes away would give.
  [[nodiscard]] bool Stop(std::string* why);

  // Runs SQL through psql; each row's columns joined by '|'. A failure
  // fails the test.
  std::vector<std::string> Query(const std::string& sql) const;
  void RunFile(const std::string& path) const;

  // Points the driver manager of this process (and of any child started
  // after) at the data source "kestrova", user and password "kestrova";
  // "kestrova_client" reaches it with the driver writing parameters'
  // values into the text, and "kestrova_ansi" the same through the
  // driver's ANSI build where that is installed. The ANSI build also
  // reaches it as "kestrova_" and the encoding's name in lower case with
  // each client encoding of kClientEncodings (set as the connection's
  // ConnSettings). The driver writes its logs (a data source's CommLog)
  // into DriverLogDir().
  void UseDataSource();
  // The data sources UseDataSource makes, the encodings' aside.
  std::vector<std::string> DataSources() const;
  // The client encodings whose characters may end in an ASCII byte, each
  // with a data source of its own through the ANSI build (none without it).
  static constexpr const char* kClientEncodings[] = {"SJIS", "GBK", "BIG5", "GB18030"};
  std::vector<std::string> EncodingDataSources() const;
  std::string DriverLogDir() const { return dir_.Join("driver-log"); }

  const TempDir& dir() const { return dir_; }
  // The server's own log (statements too, where log_statement asks).
  std::string LogPath() const { return cluster_ + "/server.log"; }
  int port() const { return port_; }

 private:
  std::string Bin(const char* name) const { return bin_dir_ + "/" + name; }
  // Runs a program (as the server's user when needed); its output goes to
  // `out` when given, else to the tree's log. The exit code, -1 when it
  // could not start.
  int Run(const std::vector<std::string>& argv, std::string* out, bool as_server_user) const;
  std::vector<std::string> Psql(const std::vector<std::string>& extra) const;
  std::string AnsiDriver() const;

  std::string bin_dir_;
  std::string odbc_driver_;
  TempDir dir_;
  std::string cluster_;  // the part of the tree the server's user owns
  int uid_ = -1, gid_ = -1;  // the server's user when the test runs as root
  int port_ = 0;
  bool running_ = false;
  std::unique_ptr<ScopedEnv> sys_ini_, ini_;
};

}  // namespace ktest
