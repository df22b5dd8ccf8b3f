// Inserts and key lookups per second of the record engine beside SQLite,
// on the same records, one commit per record in both. Not a test: run it by
// hand and read the ratios (engine rate / SQLite rate).
//
//   recdb_sqlite_bench [RECORDS] [DIRECTORY] [on|off]
//
// RECORDS (default 100000) of an 8-byte key and 100 bytes of data. Run twice:
// flushAfterWrite on against PRAGMA synchronous=FULL (an fsync per commit),
// and off against synchronous=OFF (or only the one named). A lookup finds
// the key and reads its data.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db_reader.h"
#include "engine/krecdb.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Rates {
  double inserts = 0;
  double lookups = 0;
};

// Eight digits (the record count stays below 10^8).
std::string Key(int i) {
  const std::string digits = std::to_string(i % 100000000);
  return std::string(8 - digits.size(), '0') + digits;
}

std::string Data(int i) {
  std::string data(100, 'a');
  for (size_t j = 0; j < data.size(); ++j) data[j] = char('a' + (i + int(j)) % 26);
  return data;
}

double PerSecond(int n, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return seconds > 0 ? n / seconds : 0;
}

bool Engine(const std::string& dir, int n, bool flush, Rates* rates) {
  krecdb::DbDirectory(dir.c_str());
  krecdb::DbSetFlush(flush ? 1 : 0);
  if (krecdb::DbCreate("bench") != 0) return false;
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    const std::string key = Key(i), data = Data(i);
    if (krecdb::DbWriteRecord("bench", key.c_str(), data.data(), int(data.size()), 'U', 'T') < 0) {
      return false;
    }
  }
  rates->inserts = PerSecond(n, start);
  krecdb::DatabaseSlot* slot = krecdb::DbOpen("bench", 1);
  if (slot == nullptr) return false;
  start = Clock::now();
  size_t bytes = 0;
  for (int i = 0; i < n; ++i) {
    krecdb::Instance instance;
    if (krecdb::DbFindKey(slot, Key(i).c_str()) != 3 ||
        !krecdb::ReadInstance(*slot, slot->dataHead, &instance)) {
      return false;
    }
    bytes += instance.data.size();
  }
  rates->lookups = PerSecond(n, start);
  krecdb::DbClose(nullptr);
  return bytes == size_t(n) * 100;
}

bool Sqlite(const std::string& path, int n, bool full, Rates* rates) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  const std::string pragma = std::string("PRAGMA synchronous=") + (full ? "FULL" : "OFF");
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  bool ok = sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "CREATE TABLE t(k TEXT PRIMARY KEY, v BLOB)", nullptr, nullptr,
                         nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?", -1, &select, nullptr) ==
                SQLITE_OK;
  auto start = Clock::now();
  for (int i = 0; ok && i < n; ++i) {
    const std::string key = Key(i), data = Data(i);
    sqlite3_bind_text(insert, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, data.data(), int(data.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  rates->inserts = PerSecond(n, start);
  start = Clock::now();
  size_t bytes = 0;
  for (int i = 0; ok && i < n; ++i) {
    const std::string key = Key(i);
    sqlite3_bind_text(select, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(select) == SQLITE_ROW;
    if (ok) bytes += size_t(sqlite3_column_bytes(select, 0));
    sqlite3_reset(select);
  }
  rates->lookups = PerSecond(n, start);
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return ok && bytes == size_t(n) * 100;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string base = argc > 2 ? argv[2] : "";
  const std::string only = argc > 3 ? argv[3] : "";
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") +
                          "/recdb-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    base = pattern;
  }
  if (n <= 0) return 2;
  std::printf("%d records, 8-byte keys, 100 bytes of data, one commit each, in %s\n", n,
              base.c_str());
  for (const bool sync : {true, false}) {
    if ((only == "on" && !sync) || (only == "off" && sync)) continue;
    const std::string dir = base + (sync ? "/sync" : "/nosync");
    if (::mkdir(dir.c_str(), 0700) != 0) {
      std::perror(dir.c_str());
      return 2;
    }
    Rates engine, sqlite;
    if (!Engine(dir, n, sync, &engine) || !Sqlite(dir + "/bench.sqlite", n, sync, &sqlite)) {
      std::fprintf(stderr, "run failed in %s\n", dir.c_str());
      return 1;
    }
    std::printf("%s:\n", sync ? "flushAfterWrite on / synchronous=FULL"
                              : "flushAfterWrite off / synchronous=OFF");
    std::printf("  engine  %12.0f inserts/s %12.0f lookups/s\n", engine.inserts, engine.lookups);
    std::printf("  sqlite  %12.0f inserts/s %12.0f lookups/s\n", sqlite.inserts, sqlite.lookups);
    std::printf("  ratio engine/sqlite: inserts %.3f, lookups %.3f\n",
                engine.inserts / sqlite.inserts, engine.lookups / sqlite.lookups);
  }
  return 0;
}
