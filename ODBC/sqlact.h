// Statements over ODBC (unixODBC): the process's environment, its list of
// connections, its one open statement and the remembered statement that
// lets a caller walk the rows of a query one run at a time.
//
// NOTES
//   State: one Sqlact per process (ProcessSqlact), written only by the
//   exports, which the caller must not call from two threads at once; no
//   lock, nothing waits.
//   Bindings: no ODBC binding points into a caller's variable after a call.
//   Parameters are unbound right after execution, columns at the end of
//   every run (EndRun); a continuation binds its columns again.
//   Indicators: ODBC writes a 64-bit SQLLEN; the library keeps one per
//   column and copies it into the record's 32-bit field after each fetch.
//   Continuation: a remembered statement continues only for the same
//   connection, the same text, the next row and the same parameter values;
//   otherwise it is executed anew. Its result columns are described once
//   per execution (columns_); a continuation binds from that description
//   without asking the driver again.
//   Text columns: a string variable's buffer is column size + 1, but the
//   driver is handed at most kBoundTextBytes of it, since it pads the whole
//   bound length at every fetch; a longer text is fetched after the row
//   with SQLGetData, so the variable ends as if the whole buffer was bound.
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "kxodbc.h"
#include "statement.h"

namespace kxodbc {

class Sqlact : public ConnectionList, public StatementExecutor {
 public:
  Sqlact();
  ~Sqlact() override;
  Sqlact(const Sqlact&) = delete;
  Sqlact& operator=(const Sqlact&) = delete;

  void BeginLines() override;
  bool Connect(int index, const std::string& data_source, const std::string& user,
               const std::string& password) override;
  void EndLines() override;
  void CloseAll() override;

  ExecuteResult Execute(const SqlStatement& statement, int row, OD_Error* error) override;
  // Asked once per connection: by SQL_DBMS_NAME, only the databases known
  // to take a backslash in a literal as itself read no backslash escapes;
  // by SQL_DRIVER_NAME, the drivers whose search for escape clauses is
  // known here, and any other may take any brace for one's. A connection
  // that does not exist, whose statement fails anyway, gets the most
  // lenient readings. A PostgreSQL connection is asked its
  // standard_conforming_strings and client_encoding when a statement needs
  // them, and its driver, once, how it splits characters.
  SqlReaders ReadersOf(int connection) override;

  // After every run: the open statement's columns are unbound, since they
  // point into variables the run may free.
  void EndRun();
  // Frees the open statement, closes every connection, frees the
  // environment and forgets the remembered statement.
  void TidyUp();

  // How many times a statement was executed (not continued); for tests.
  long executions() const { return executions_; }

 private:
  struct Connection;
  struct Remembered;
  struct ParameterValue;
  // A result column as the driver described it.
  struct Column {
    SQLSMALLINT sql_type = 0;
    SQLULEN size = 0;
    std::string name;  // for messages
  };

  void CloseConnection(Connection& connection);
  void FreeStatement();
  void Forget();
  Connection* FindConnection(int index);
  bool Continues(const SqlStatement& statement, int row) const;
  ExecuteResult ExecuteAnew(const SqlStatement& statement, int row, OD_Error* error);
  bool BindParameters(const SqlStatement& statement, OD_Error* error);
  ExecuteResult BindColumns(const SqlStatement& statement, OD_Error* error);
  bool DescribeColumn(size_t index, OD_Error* error);
  // `fetches` counts past the largest row: row INT32_MAX is that many + 1.
  ExecuteResult Fetch(const SqlStatement& statement, int64_t fetches, bool to_last,
                      OD_Error* error);
  // Texts of the current row longer than what was bound are fetched into
  // their buffers; with `whole`, one longer than its buffer is read whole.
  bool CompleteTexts(const SqlStatement& statement, bool whole, OD_Error* error);
  bool FillText(const SqlStatement& statement, size_t index, OD_Error* error);
  bool ReadWholeText(const SqlStatement& statement, int column, OD_Error* error);
  void StatementError(int code, OD_Error* error, bool forget);
  std::optional<bool> ReadsBackslashEscapesNow(int index, std::string* why);
  std::optional<std::string> SettingNow(int index, const char* name, std::string* why);
  std::optional<PgDriverCharset> DriverCharset(int index, std::string* why);

  SQLHENV environment_ = SQL_NULL_HENV;
  std::vector<std::unique_ptr<Connection>> connections_;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  int statement_connection_ = -1;
  std::unique_ptr<Remembered> remembered_;
  std::vector<SQLLEN> indicators_;           // one per bound column
  std::vector<SQLLEN> parameter_indicators_;  // for parameters bound as NULL
  int column_count_ = -1;                    // of the open statement; -1 not asked yet
  std::vector<Column> columns_;              // described so far, in order
  long executions_ = 0;
};

// The one set of state of the process.
Sqlact& ProcessSqlact();

}  // namespace kxodbc
