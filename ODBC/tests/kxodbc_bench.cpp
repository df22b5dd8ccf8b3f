// The library's cost beside raw unixODBC calls on the same data source (the
// SQLite ODBC driver on a database in a temporary directory):
//   - a block of one parameterised INSERT and one keyed SELECT through
//     OD_ExecuteScript (the script file read at every run) beside the same
//     two statements through raw calls;
//   - a 100-row walk, one run per row, beside a raw fetch loop.
// Prints the time per block or walk and the ratios library / raw.
//   kxodbc_bench [blocks]        (default 2000; the walks are blocks / 20)
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "kxodbc.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string dir;

bool Check(SQLRETURN rc, const char* what) {
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return true;
  std::fprintf(stderr, "%s failed (%d)\n", what, rc);
  std::exit(1);
}

void WriteFile(const std::string& name, const std::string& text) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
  if (f == nullptr) std::exit(1);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

void SetUpDataSource() {
  char pattern[] = "/tmp/kxodbc_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  dir = pattern;
  WriteFile("odbcinst.ini", std::string("[SQLite3]\nDriver=") + KXODBC_SQLITE_DRIVER + "\n");
  WriteFile("odbc.ini", "[bench]\nDriver=SQLite3\nDatabase=" + dir + "/bench.db\n");
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/bench.db").c_str(), &db);
  std::string sql =
      "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); CREATE TABLE w (n INTEGER, v TEXT);"
      "BEGIN;";
  for (int i = 0; i < 100; ++i) sql += "INSERT INTO w VALUES (" + std::to_string(i) + ", 'row');";
  sql += "COMMIT;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  WriteFile("block.odbc",
            "1 = \"DSN=bench;UID=u;PWD=p\"\n{B}\n<IO>\n"
            "1: INSERT INTO t VALUES ($K, $V)\n"
            "1: $OUT = SELECT v FROM t WHERE k = $K\n"
            "<WALK>\n"
            "1: $OUT = SELECT v FROM w ORDER BY n\n");
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double LibraryBlocks(int blocks, int first_key) {
  const std::string path = dir + "/block.odbc";
  const auto start = Clock::now();
  for (int i = 0; i < blocks; ++i) {
    OD_Variable params[2], returns[1];
    OD_InitParamVariable(&params[0], "K", OD_TYPE_INTEGER, first_key + i);
    OD_InitParamVariable(&params[1], "V", OD_TYPE_STRING, "value");
    OD_InitReturnVariable(&returns[0], "OUT", OD_TYPE_STRING);
    OD_Error error;
    const int result = OD_ExecuteScript(path.c_str(), "B", "IO", 2, params, 1, returns, -1, &error);
    if (result != OD_RESULT_RAN) {
      std::fprintf(stderr, "block: %d, error %d %s %s\n", result, error.code, error.message,
                   error.item);
      std::exit(1);
    }
    OD_TidyUpVariables(2, params, 1, returns);
  }
  return Seconds(start);
}

double RawBlocks(SQLHDBC connection, int blocks, int first_key) {
  const auto start = Clock::now();
  for (int i = 0; i < blocks; ++i) {
    SQLINTEGER key = first_key + i;
    char value[] = "value";
    char out[256];
    SQLLEN indicator = 0;
    SQLHSTMT statement;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), "alloc");
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                     nullptr);
    SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof value, 0,
                     value, sizeof value, nullptr);
    Check(SQLExecDirect(statement, (SQLCHAR*)"INSERT INTO t VALUES (?, ?)", SQL_NTS), "insert");
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), "alloc");
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                     nullptr);
    Check(SQLExecDirect(statement, (SQLCHAR*)"SELECT v FROM t WHERE k = ?", SQL_NTS), "select");
    SQLBindCol(statement, 1, SQL_C_CHAR, out, sizeof out, &indicator);
    Check(SQLFetch(statement), "fetch");
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  return Seconds(start);
}

double LibraryWalks(int walks) {
  const std::string path = dir + "/block.odbc";
  const auto start = Clock::now();
  for (int w = 0; w < walks; ++w) {
    for (int row = 0; row < 100; ++row) {
      OD_Variable params[1], returns[1];
      OD_InitParamVariable(&params[0], "ROW", OD_TYPE_INTEGER, row);
      OD_InitReturnVariable(&returns[0], "OUT", OD_TYPE_STRING);
      OD_Error error;
      if (OD_ExecuteScript(path.c_str(), "B", "WALK", 1, params, 1, returns, 0, &error) !=
          OD_RESULT_RAN) {
        std::fprintf(stderr, "walk row %d: error %d\n", row, error.code);
        std::exit(1);
      }
      OD_TidyUpVariables(1, params, 1, returns);
    }
  }
  return Seconds(start);
}

double RawWalks(SQLHDBC connection, int walks) {
  const auto start = Clock::now();
  for (int w = 0; w < walks; ++w) {
    SQLHSTMT statement;
    char out[256];
    SQLLEN indicator = 0;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), "alloc");
    Check(SQLExecDirect(statement, (SQLCHAR*)"SELECT v FROM w ORDER BY n", SQL_NTS), "select");
    SQLBindCol(statement, 1, SQL_C_CHAR, out, sizeof out, &indicator);
    int rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) ++rows;
    if (rows != 100) std::exit(1);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  return Seconds(start);
}

}  // namespace

// A measurement, not a check: the driver manager's own leaks are not ours.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "detect_leaks=0";
}

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::max(20, std::atoi(argv[1])) : 2000;
  const int walks = blocks / 20;
  SetUpDataSource();

  SQLHENV environment;
  SQLHDBC connection;
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment), "environment");
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection), "connection");
  Check(SQLConnect(connection, (SQLCHAR*)"bench", SQL_NTS, (SQLCHAR*)"u", SQL_NTS,
                   (SQLCHAR*)"p", SQL_NTS),
        "connect");

  const double library_blocks = LibraryBlocks(blocks, 0);
  const double raw_blocks = RawBlocks(connection, blocks, blocks);
  const double library_walks = LibraryWalks(walks);
  const double raw_walks = RawWalks(connection, walks);
  OD_TidyUpSQL();
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);

  std::printf("INSERT+SELECT block: library %.1f us, raw %.1f us, ratio %.2f (%d blocks)\n",
              1e6 * library_blocks / blocks, 1e6 * raw_blocks / blocks,
              library_blocks / raw_blocks, blocks);
  std::printf("100-row walk:        library %.1f us, raw %.1f us, ratio %.2f (%d walks)\n",
              1e6 * library_walks / walks, 1e6 * raw_walks / walks, library_walks / raw_walks,
              walks);
  const std::string cleanup = "rm -rf '" + dir + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
