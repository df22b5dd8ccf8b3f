// What the script reader hands on: connection lines to the connection list
// and SQL statements to an executor. The ODBC layer implements both; tests
// plug in recording fakes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kxodbc.h"
#include "pg_characters.h"

namespace kxodbc {

// The process's connections, as the connection lines of one file name them.
class ConnectionList {
 public:
  virtual ~ConnectionList() = default;
  // Before the first connection line of a run: clears every used flag.
  virtual void BeginLines() = 0;
  // One connection line; true when `index` has an open connection afterwards.
  virtual bool Connect(int index, const std::string& data_source, const std::string& user,
                       const std::string& password) = 0;
  // After the last connection line: closes every entry not named this run.
  virtual void EndLines() = 0;
  // A connection line failed: every entry is closed before the run ends.
  virtual void CloseAll() = 0;
};

// One SQL statement of a block, ready to run.
struct SqlStatement {
  int connection = 0;
  std::string text;                      // after substitution, at most 511 characters
  std::vector<OD_Variable*> results;     // in column order
  std::vector<OD_Variable*> parameters;  // one per "?", in order
};

inline constexpr size_t kMaxSqlText = 511;

enum class ExecuteResult : int { kDone = 0, kNoRow = 1, kError = 2 };

// Where the ODBC driver looks for escape clauses ({fn ...}, {d '...'},
// {oj ...}) to rewrite before the database reads the text.
enum class EscapeScan {
  kAnywhere,       // not known: any brace may be one
  kAsDatabase,     // outside literals, quoted names and comments as the database reads them
  kOutsideQuotes,  // outside '...' and "..." only: comments are code to it
};

// How a statement's text is read on its way: by the ODBC driver, which
// rewrites escape clauses, then by the database.
struct SqlReaders {
  // The database may read a backslash in a quoted literal as an escape
  // (PostgreSQL's E'...' or with standard_conforming_strings off, MySQL and
  // MariaDB by default): then a backslash spliced into a literal by "@"
  // could end it.
  bool backslash_escapes = true;
  EscapeScan escape_scan = EscapeScan::kAnywhere;
  // Whether the database reads backslash escapes in every literal now
  // (PostgreSQL's standard_conforming_strings off), asked where a
  // statement is safe one way and not the other; empty, or nothing with
  // the reason in `why` (the database's message), when that cannot be told.
  std::function<std::optional<bool>(std::string* why)> backslash_escapes_now = {};
  // How the PostgreSQL driver splits a text into characters (it tells once
  // a connection), asked where a statement or a value holds a byte from
  // 0x80; nothing, with why, where it cannot tell.
  std::function<std::optional<PgDriverCharset>(std::string* why)> driver_charset = {};
  // The server's client_encoding now (a statement may have set it), asked
  // where a statement is safe with one and not with another.
  std::function<std::optional<std::string>(std::string* why)> client_encoding_now = {};
};

class StatementExecutor {
 public:
  virtual ~StatementExecutor() = default;
  // Runs the statement and fetches row `row` (-1 the last, 0 the first, n the
  // (n+1)-th) into the result variables. kError comes with code and item
  // filled in `error`; the statement loop then places the error at the
  // statement's line end (code 3 keeps its own position).
  virtual ExecuteResult Execute(const SqlStatement& statement, int row, OD_Error* error) = 0;
  // How the driver and the database behind `connection` read a
  // statement's text. An executor that cannot tell answers the strictest
  // readings, the defaults.
  virtual SqlReaders ReadersOf(int connection) {
    (void)connection;
    return {};
  }
};

}  // namespace kxodbc
