/*
 * Lets tests read and change an SQLite database directly and point ODBC at it. SqliteRows opens
 * the file read-only and returns each row as text; SqliteExec runs statements and returns an error
 * message, empty on success. Errors in SqliteRows are recorded as non-fatal test failures with an
 * empty or partial result. UseSqliteDataSource sets ODBCSYSINI and ODBCINI for the whole process
 * and never restores them.
 */
#include "ktest/sqlite_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

namespace ktest {

std::vector<std::string> SqliteRows(const std::string& db_path, const std::string& query) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << db_path;
    // A failed open can still allocate a handle, so it is closed here too.
    sqlite3_close(db);
    return rows;
  }
  // Waits up to 2000 ms on a lock held by the code under test instead of failing at once.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << query << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        // A row of 1, NULL and 'x' gives "1|NULL|x", so an SQL NULL and the text "NULL" look the
        // same.
        row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

std::string SqliteExec(const std::string& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string error;
  // After a failed open the exec is skipped, but the handle is still closed.
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) error = "cannot open " + db_path;
  sqlite3_busy_timeout(db, 2000);
  char* message = nullptr;
  if (error.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : "sqlite3_exec failed";
  }
  sqlite3_free(message);
  sqlite3_close(db);
  return error;
}

void UseSqliteDataSource(const TempDir& dir, const std::string& name, const std::string& db_path,
                         const std::string& driver) {
  dir.Write("odbcinst.ini", "[SQLite3]\nDriver=" + driver + "\n");
  dir.Write("odbc.ini", "[" + name + "]\nDriver=SQLite3\nDatabase=" + db_path + "\nTimeout=2000\n");
  setenv("ODBCSYSINI", dir.path().c_str(), 1);
  setenv("ODBCINI", dir.Join("odbc.ini").c_str(), 1);
}

}  // namespace ktest
