// The SQLite ODBC driver as the tests' data source. Once per test program,
// before the first ODBC call: odbcinst.ini names the driver's shared object
// (found at configure time), odbc.ini the data source "kxtest" on a database
// file in the program's temporary directory, and ODBCSYSINI and ODBCINI
// point there. Tables are made and rows read back through libsqlite3, beside
// the library under test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kxodbc::testing {

inline constexpr const char* kDataSource = "kxtest";
// The same database, the driver writing what it does to DriverTracePath():
// the text it hands SQLite follows "sqlite3_prepare_v2: " there.
inline constexpr const char* kTracedDataSource = "kxtrace";

const std::string& DatabasePath();
const std::string& DriverTracePath();
// A file in the program's temporary directory.
std::string WriteTestFile(const std::string& name, const std::string& text);

// Runs `statements` on the database; a failure fails the test.
void Sql(const std::string& statements);
// The rows of `query`, each row's columns joined by "|" (NULL as "NULL").
std::vector<std::string> Rows(const std::string& query);

// An exchange script on "kxtest" (index 1, user and password "u", "p")
// with section {S} and subsection <B> holding `body`.
std::string ScriptOn(const std::string& body, const std::string& password = "p");

}  // namespace kxodbc::testing
