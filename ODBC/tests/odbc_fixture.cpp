/*
 * Keeps the fixture's state in one global gtest environment: its SetUp writes both ini files into
 * a new temporary directory and points ODBCSYSINI and ODBCINI at it, and its TearDown undoes that.
 * DatabasePath, DriverTracePath and WriteTestFile read that environment's members, and
 * WriteTestFile needs dir_, which exists only between SetUp and TearDown. Sql and Rows each open
 * their own short-lived libsqlite3 connection to the same database file, so tests make and check
 * data without the driver.
 */
#include "odbc_fixture.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <memory>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kxodbc::testing {
namespace {

class OdbcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The driver manager unloads the driver, and the driver its settings
    // library, at each disconnect; kept loaded, what they leak is named (and
    // suppressed) by their files.
    dlopen(KXODBC_SQLITE_DRIVER, RTLD_NOW | RTLD_NODELETE);
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    dir_ = std::make_unique<ktest::TempDir>();
    database_ = dir_->Join("kxtest.db");
    dir_->Write("odbcinst.ini", std::string("[SQLite3]\nDriver=") + KXODBC_SQLITE_DRIVER + "\n");
    trace_ = dir_->Join("driver-trace.log");
    // Both data sources name the same file; only kxtrace adds Tracefile, so a test chooses tracing
    // without changing the data it sees.
    dir_->Write("odbc.ini", std::string("[") + kDataSource + "]\nDriver=SQLite3\nDatabase=" +
                                database_ + "\nTimeout=2000\n[" + kTracedDataSource +
                                "]\nDriver=SQLite3\nDatabase=" + database_ +
                                "\nTimeout=2000\nTracefile=" + trace_ + "\n");
    // Set only once the files exist; TearDown resets them before removing dir_, the reverse of
    // this order.
    sys_ini_ = std::make_unique<ktest::ScopedEnv>("ODBCSYSINI", dir_->path().c_str());
    ini_ = std::make_unique<ktest::ScopedEnv>("ODBCINI", dir_->Join("odbc.ini").c_str());
  }
  void TearDown() override {
    ini_.reset();
    sys_ini_.reset();
    dir_.reset();
  }

  std::unique_ptr<ktest::TempDir> dir_;
  std::string database_;
  std::string trace_;
  std::unique_ptr<ktest::ScopedEnv> sys_ini_;
  std::unique_ptr<ktest::ScopedEnv> ini_;
};

// Registered during static initialisation, before RUN_ALL_TESTS; gtest owns the environment, and
// the cast only recovers its type for the accessors.
OdbcEnvironment* const environment = static_cast<OdbcEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new OdbcEnvironment));

struct Database {
  Database() {
    if (sqlite3_open(DatabasePath().c_str(), &db) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << DatabasePath();
    }
    // Waits up to 2000 ms on a lock, like the data sources' Timeout=2000, so a helper and an open
    // driver connection wait for each other rather than fail at once.
    sqlite3_busy_timeout(db, 2000);
  }
  ~Database() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

}  // namespace

const std::string& DatabasePath() { return environment->database_; }

const std::string& DriverTracePath() { return environment->trace_; }

std::string WriteTestFile(const std::string& name, const std::string& text) {
  return environment->dir_->Write(name, text);
}

void Sql(const std::string& statements) {
  // An empty KXODBC_SQLITE_DRIVER means configure found no driver; this fails the test but the
  // statements still run.
  EXPECT_STRNE(KXODBC_SQLITE_DRIVER, "") << "the SQLite ODBC driver (libsqliteodbc) is missing";
  Database database;
  char* message = nullptr;
  if (sqlite3_exec(database.db, statements.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << statements << ": " << (message != nullptr ? message : "?");
  }
  sqlite3_free(message);
}

std::vector<std::string> Rows(const std::string& query) {
  Database database;
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database.db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << query << ": " << sqlite3_errmsg(database.db);
    return rows;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (i > 0) row += "|";
      const unsigned char* text = sqlite3_column_text(statement, i);
      // A NULL column gives a null pointer, written "NULL": columns 1 and NULL make the row
      // "1|NULL".
      row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  return rows;
}

std::string ScriptOn(const std::string& body, const std::string& password) {
  // ScriptOn("x", "q") gives 1 = "DSN=kxtest;UID=u;PWD=q", then {S}, <B> and x, one per line.
  return std::string("1 = \"DSN=") + kDataSource + ";UID=u;PWD=" + password + "\"\n{S}\n<B>\n" +
         body;
}

}  // namespace kxodbc::testing

// The driver's settings library keeps its parsed ini files past the
// disconnect; that is unixODBC's, not ours, and must not hide a leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  // Each line drops leaks whose stack passes through a module matching the pattern.
  return "leak:libodbcinst.so\nleak:libsqlite3odbc\n";
}
