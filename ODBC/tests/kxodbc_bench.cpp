// The library's cost beside raw unixODBC calls on the same data source (the
// SQLite ODBC driver), measured with the script and the database in each
// of several places (a file system may make reading the script cheap or
// dear):
//   - a block of one parameterised INSERT and one keyed SELECT through
//     OD_ExecuteScript beside the same two statements through raw calls;
//   - a 100-row walk, one run per row, beside a raw fetch loop.
// Library and raw runs take turns for several rounds; printed are the
// medians per block or walk and the median of the rounds' ratios.
//   kxodbc_bench [blocks] [--in DIR]...
// blocks: per round (default 2000; the walks are blocks / 20). Each --in
// names a place; by default a private directory under $TMPDIR (or /tmp)
// and one under the current directory. Each place gets a fresh directory
// of its own, removed at the end.
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kxodbc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr long kTmpfsMagic = 0x01021994;

// One place: its private directory, its data source and its scripts.
struct Place {
  std::string dir;
  std::string data_source;
  std::string script;
};

bool Check(SQLRETURN rc, const char* what) {
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return true;
  std::fprintf(stderr, "%s failed (%d)\n", what, rc);
  std::exit(1);
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

std::string MakePrivateDirectory(const std::string& parent) {
  std::string pattern = parent + "/kxodbc_bench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(parent.c_str());
    std::exit(1);
  }
  return pattern;
}

std::string FileSystemOf(const std::string& dir) {
  struct statfs fs;
  if (statfs(dir.c_str(), &fs) != 0) return "?";
  return static_cast<long>(fs.f_type) == kTmpfsMagic ? "tmpfs" : "disk";
}

Place SetUpPlace(const std::string& parent, int number) {
  Place place;
  place.dir = MakePrivateDirectory(parent);
  place.data_source = "bench" + std::to_string(number);
  const std::string database = place.dir + "/bench.db";
  sqlite3* db = nullptr;
  sqlite3_open(database.c_str(), &db);
  std::string sql =
      "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); CREATE TABLE w (n INTEGER, v TEXT);"
      "BEGIN;";
  for (int i = 0; i < 100; ++i) sql += "INSERT INTO w VALUES (" + std::to_string(i) + ", 'row');";
  sql += "COMMIT;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  place.script = place.dir + "/block.odbc";
  WriteFile(place.script, "1 = \"DSN=" + place.data_source + ";UID=u;PWD=p\"\n{B}\n<IO>\n"
                          "1: INSERT INTO t VALUES ($K, $V)\n"
                          "1: $OUT = SELECT v FROM t WHERE k = $K\n"
                          "<WALK>\n"
                          "1: $OUT = SELECT v FROM w ORDER BY n\n");
  return place;
}

// The driver manager's settings name every place's data source; they live
// in the first place's directory.
void WriteSettings(const std::vector<Place>& places) {
  const std::string& dir = places.front().dir;
  WriteFile(dir + "/odbcinst.ini", std::string("[SQLite3]\nDriver=") + KXODBC_SQLITE_DRIVER + "\n");
  std::string ini;
  for (const Place& place : places) {
    ini += "[" + place.data_source + "]\nDriver=SQLite3\nDatabase=" + place.dir + "/bench.db\n";
  }
  WriteFile(dir + "/odbc.ini", ini);
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double LibraryBlocks(const std::string& path, int blocks, int first_key) {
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

double LibraryWalks(const std::string& path, int walks) {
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Pairs {
  std::vector<double> library, raw, ratio;
  void Add(double l, double r) {
    library.push_back(l);
    raw.push_back(r);
    ratio.push_back(l / r);
  }
};

void MeasurePlace(const Place& place, int blocks, int walks) {
  SQLHENV environment;
  SQLHDBC connection;
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment), "environment");
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection), "connection");
  Check(SQLConnect(connection, (SQLCHAR*)place.data_source.c_str(), SQL_NTS, (SQLCHAR*)"u",
                   SQL_NTS, (SQLCHAR*)"p", SQL_NTS),
        "connect");

  Pairs block_pairs, walk_pairs;
  int key = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double library_blocks = LibraryBlocks(place.script, blocks, key);
    key += blocks;
    const double raw_blocks = RawBlocks(connection, blocks, key);
    key += blocks;
    block_pairs.Add(library_blocks / blocks, raw_blocks / blocks);
    const double library_walks = LibraryWalks(place.script, walks);
    const double raw_walks = RawWalks(connection, walks);
    walk_pairs.Add(library_walks / walks, raw_walks / walks);
  }
  OD_TidyUpSQL();
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);

  std::printf("in %s (%s), medians of %d rounds:\n", place.dir.c_str(),
              FileSystemOf(place.dir).c_str(), kRounds);
  std::printf("  INSERT+SELECT block: library %.1f us, raw %.1f us, ratio %.2f (%d blocks a round)\n",
              1e6 * Median(block_pairs.library), 1e6 * Median(block_pairs.raw),
              Median(block_pairs.ratio), blocks);
  std::printf("  100-row walk:        library %.1f us, raw %.1f us, ratio %.2f (%d walks a round)\n",
              1e6 * Median(walk_pairs.library), 1e6 * Median(walk_pairs.raw),
              Median(walk_pairs.ratio), walks);
}

}  // namespace

// A measurement, not a check: the driver manager's own leaks are not ours.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "detect_leaks=0";
}

int main(int argc, char** argv) {
  int blocks = 2000;
  std::vector<std::string> parents;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--in") == 0 && i + 1 < argc) {
      parents.push_back(argv[++i]);
    } else {
      blocks = std::max(20, std::atoi(argv[i]));
    }
  }
  if (parents.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    parents.push_back(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    parents.push_back(".");
  }
  const int walks = std::max(1, blocks / 20);

  std::vector<Place> places;
  for (const std::string& parent : parents) {
    places.push_back(SetUpPlace(parent, static_cast<int>(places.size())));
  }
  WriteSettings(places);
  // A station's exchange script was written long before its runs: the
  // measuring starts once the scripts are old enough for the library to
  // keep what it read of them (their times two seconds back).
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (const Place& place : places) MeasurePlace(place, blocks, walks);

  int status = 0;
  for (const Place& place : places) {
    std::error_code error;
    std::filesystem::remove_all(place.dir, error);
    if (error) status = 1;
  }
  return status;
}
