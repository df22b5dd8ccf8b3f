// A SQLite file beside the code under test: rows read back and statements
// run through libsqlite3, and an ODBC data source on the file for the
// exchange. Linked through ktestkit_sqlite.
#pragma once

#include <string>
#include <vector>

#include "ktest/temp_dir.h"

namespace ktest {

// The rows of `query`, each row's columns joined by "|" (NULL as "NULL"); a
// file or query that fails fails the test.
std::vector<std::string> SqliteRows(const std::string& db_path, const std::string& query);

// Runs `sql` on the file; the error, or "" when it went through.
std::string SqliteExec(const std::string& db_path, const std::string& sql);

// The data source `name` on `db_path` through the SQLite ODBC `driver`, for
// the rest of the process: odbcinst.ini and odbc.ini are written into `dir`
// and ODBCSYSINI and ODBCINI name them, because the driver manager reads its
// ini files once per process.
void UseSqliteDataSource(const TempDir& dir, const std::string& name, const std::string& db_path,
                         const std::string& driver);

}  // namespace ktest
