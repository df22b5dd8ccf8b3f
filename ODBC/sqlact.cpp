#include "sqlact.h"

#include <sqlext.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "column_types.h"
#include "error_text.h"
#include "variables.h"

namespace kxodbc {
namespace {

static_assert(sizeof(OD_Timestamp) == sizeof(SQL_TIMESTAMP_STRUCT));

constexpr const char* kModule = "sqlact";
constexpr size_t kDiagnosticMax = 511;

SQLCHAR* Text(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// The first line of a message, for an item.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The driver's first diagnostic message, at most 511 characters.
std::string Diagnostic(SQLSMALLINT handle_type, SQLHANDLE handle) {
  if (handle == SQL_NULL_HANDLE) return {};
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[kDiagnosticMax + 1] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc =
      SQLGetDiagRec(handle_type, handle, 1, state, &native, text, sizeof text, &length);
  if (!SQL_SUCCEEDED(rc)) return {};
  const size_t n = std::min<size_t>(std::max<SQLSMALLINT>(length, 0), kDiagnosticMax);
  return std::string(reinterpret_cast<const char*>(text), n);
}

int32_t ToField(SQLLEN value) {
  return static_cast<int32_t>(std::clamp<SQLLEN>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A string variable's buffer becomes `bytes` long, holding the empty text;
// the old text is not kept, since a fetch overwrites it. Not zeroed whole:
// a long text column's buffer is 64 KiB, made anew for every run of a walk.
bool ResizeBuffer(OD_Variable* variable, int32_t bytes) {
  if (variable->string_value != nullptr && variable->buffer_size == bytes) return true;
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
  if (buffer == nullptr) return false;
  buffer[0] = '\0';
  std::free(variable->string_value);
  variable->string_value = buffer;
  variable->buffer_size = bytes;
  return true;
}

// Whether the variable of column `i` takes a later column too: a variable
// listed for several columns holds the last one's value, as the fetch
// leaves it.
bool ListedAgain(const std::vector<OD_Variable*>& results, size_t i) {
  return std::find(results.begin() + static_cast<std::ptrdiff_t>(i) + 1, results.end(),
                   results[i]) != results.end();
}

// What the driver is handed of a string variable's buffer: it pads the
// whole bound length at every fetch, and a 64 KiB buffer for a short text
// would cost more than the fetch itself.
constexpr int32_t kBoundTextBytes = 4096;

SQLLEN BoundBytes(const OD_Variable& variable) {
  return std::min(variable.buffer_size, kBoundTextBytes);
}

void LoseValues(const SqlStatement& statement) {
  for (OD_Variable* v : statement.results) v->has_value = 0;
}

}  // namespace

struct Sqlact::Connection {
  int index = 0;
  std::string data_source;
  std::string user;
  std::string password;
  bool used = false;
  SQLHDBC handle = SQL_NULL_HDBC;
  bool connected = false;
  std::optional<SqlReaders> readers;  // asked at the first statement
  // The PostgreSQL driver's split of characters, fixed when it connected;
  // asked at the first statement that needs it.
  bool charset_asked = false;
  std::optional<PgDriverCharset> charset;
  std::string charset_why;
};

// What a parameter held when its statement was executed.
struct Sqlact::ParameterValue {
  int32_t type = 0;
  int32_t has_value = 0;
  int32_t integer = 0;
  uint64_t real_bits = 0;  // bit for bit, so that a NaN equals itself
  bool has_text = false;
  std::string text;
  OD_Timestamp timestamp{};

  static ParameterValue Of(const OD_Variable& v) {
    ParameterValue p;
    p.type = v.type;
    p.has_value = v.has_value;
    p.integer = v.integer_value;
    p.real_bits = std::bit_cast<uint64_t>(v.real_value);
    p.has_text = v.string_value != nullptr;
    if (p.has_text) p.text = std::string(StringOf(v));
    p.timestamp = v.timestamp_value;
    return p;
  }

  bool operator==(const ParameterValue& o) const {
    return type == o.type && has_value == o.has_value && integer == o.integer &&
           real_bits == o.real_bits && has_text == o.has_text && text == o.text &&
           std::memcmp(&timestamp, &o.timestamp, sizeof timestamp) == 0;
  }
};

struct Sqlact::Remembered {
  int connection = -1;
  std::string text;
  int row = -1;
  std::vector<ParameterValue> parameters;
};

Sqlact::Sqlact() = default;

Sqlact::~Sqlact() { TidyUp(); }

void Sqlact::BeginLines() {
  for (auto& connection : connections_) connection->used = false;
}

bool Sqlact::Connect(int index, const std::string& data_source, const std::string& user,
                     const std::string& password) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    Connection& c = **it;
    if (c.index != index) continue;
    if (c.data_source == data_source && c.user == user && c.password == password) {
      c.used = true;
      return c.connected;
    }
    CloseConnection(c);
    connections_.erase(it);
    break;
  }
  if (environment_ == SQL_NULL_HENV) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
      environment_ = SQL_NULL_HENV;
      return false;
    }
    SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(SQL_OV_ODBC3)), 0);
  }
  auto entry = std::make_unique<Connection>();
  entry->index = index;
  entry->data_source = data_source;
  entry->user = user;
  entry->password = password;
  entry->used = true;
  Connection& c = *entry;
  connections_.push_back(std::move(entry));
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &c.handle))) {
    c.handle = SQL_NULL_HDBC;
    return false;
  }
  const SQLRETURN rc = SQLConnect(c.handle, Text(c.data_source), SQL_NTS, Text(c.user), SQL_NTS,
                                  Text(c.password), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    Diagnostic(SQL_HANDLE_DBC, c.handle);  // read and dropped: the run reports error 8
    return false;
  }
  c.connected = true;
  return true;
}

void Sqlact::EndLines() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if ((*it)->used) {
      ++it;
      continue;
    }
    CloseConnection(**it);
    it = connections_.erase(it);
  }
}

void Sqlact::CloseAll() {
  for (auto& connection : connections_) CloseConnection(*connection);
  connections_.clear();
}

void Sqlact::CloseConnection(Connection& connection) {
  if (statement_ != SQL_NULL_HSTMT && statement_connection_ == connection.index) {
    FreeStatement();
    Forget();
  }
  if (connection.handle == SQL_NULL_HDBC) return;
  if (connection.connected) SQLDisconnect(connection.handle);
  SQLFreeHandle(SQL_HANDLE_DBC, connection.handle);
  connection.handle = SQL_NULL_HDBC;
  connection.connected = false;
}

void Sqlact::FreeStatement() {
  if (statement_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  statement_ = SQL_NULL_HSTMT;
  statement_connection_ = -1;
  indicators_.clear();
  column_count_ = -1;
  columns_.clear();
}

void Sqlact::Forget() { remembered_.reset(); }

Sqlact::Connection* Sqlact::FindConnection(int index) {
  for (auto& connection : connections_) {
    if (connection->index == index && connection->connected) return connection.get();
  }
  return nullptr;
}

namespace {

// Databases whose quoted literals end only at a quote, whatever comes
// before it, by their SQL_DBMS_NAME. Any other, or one that does not say,
// may read a backslash as an escape.
constexpr std::string_view kPlainLiteralDatabases[] = {"SQLite", "Microsoft SQL Server",
                                                       "Oracle", "ACCESS"};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// An SQLGetInfo text, empty when the driver does not give it.
std::string InfoText(SQLHDBC handle, SQLUSMALLINT item) {
  SQLCHAR text[128] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(handle, item, text, sizeof text, &length))) return {};
  return reinterpret_cast<const char*>(text);
}

bool DbmsMayReadBackslashEscapes(SQLHDBC handle) {
  const std::string dbms = InfoText(handle, SQL_DBMS_NAME);
  if (dbms.empty()) return true;
  for (std::string_view plain : kPlainLiteralDatabases) {
    if (EqualsNoCase(dbms, plain)) return false;
  }
  return true;
}

// Drivers whose search for escape clauses was found by trying them, by the
// start of their SQL_DRIVER_NAME (the driver's library, with its platform's
// suffix): the SQLite driver reads only '...' and "..." as quoted, and
// skips no comment; the PostgreSQL driver reads literals, quoted names and
// comments as the server does.
struct KnownDriver {
  std::string_view name_start;
  EscapeScan scan;
};
constexpr KnownDriver kKnownDrivers[] = {
    {"sqlite3odbc", EscapeScan::kOutsideQuotes},
    {"psqlodbc", EscapeScan::kAsDatabase},
};

EscapeScan DriverEscapeScanOf(SQLHDBC handle) {
  const std::string driver = InfoText(handle, SQL_DRIVER_NAME);
  for (const KnownDriver& known : kKnownDrivers) {
    if (driver.size() >= known.name_start.size() &&
        EqualsNoCase(std::string_view(driver).substr(0, known.name_start.size()),
                     known.name_start)) {
      return known.scan;
    }
  }
  return EscapeScan::kAnywhere;
}

}  // namespace

SqlReaders Sqlact::ReadersOf(int index) {
  Connection* connection = FindConnection(index);
  if (connection == nullptr) return {false, EscapeScan::kAsDatabase};
  if (!connection->readers) {
    connection->readers = SqlReaders{DbmsMayReadBackslashEscapes(connection->handle),
                                     DriverEscapeScanOf(connection->handle)};
    if (connection->readers->escape_scan == EscapeScan::kAsDatabase) {
      connection->readers->backslash_escapes_now = [this, index](std::string* why) {
        return ReadsBackslashEscapesNow(index, why);
      };
      connection->readers->client_encoding_now = [this, index](std::string* why) {
        return SettingNow(index, "client_encoding", why);
      };
      connection->readers->driver_charset = [this, index](std::string* why) {
        return DriverCharset(index, why);
      };
    }
  }
  return *connection->readers;
}

// PostgreSQL's standard_conforming_strings as the connection has it now
// (a statement may have set it): off, every literal reads backslash
// escapes.
std::optional<bool> Sqlact::ReadsBackslashEscapesNow(int index, std::string* why) {
  const std::optional<std::string> setting = SettingNow(index, "standard_conforming_strings", why);
  if (!setting) return std::nullopt;
  if (*setting == "on") return false;
  if (*setting == "off") return true;
  *why = "standard_conforming_strings = " + *setting;
  return std::nullopt;
}

// A PostgreSQL setting as the connection has it now, asked on a statement
// of its own, beside the open one; where it cannot be read (an aborted
// transaction, a lost connection), `why` gets the first line of the
// driver's message.
std::optional<std::string> Sqlact::SettingNow(int index, const char* name, std::string* why) {
  Connection* connection = FindConnection(index);
  if (connection == nullptr) return std::nullopt;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection->handle, &statement))) {
    *why = FirstLine(Diagnostic(SQL_HANDLE_DBC, connection->handle));
    return std::nullopt;
  }
  std::string show = std::string("SHOW ") + name;
  SQLCHAR value[64] = {};
  SQLLEN length = 0;
  std::optional<std::string> setting;
  if (SQL_SUCCEEDED(SQLExecDirect(statement, Text(show), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLFetch(statement)) &&
      SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof value, &length))) {
    setting = reinterpret_cast<const char*>(value);
  } else {
    *why = FirstLine(Diagnostic(SQL_HANDLE_STMT, statement));
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return setting;
}

// The PostgreSQL driver's split of characters, as it tells by the
// parameters it finds in the probe statements (prepared only: no server
// sees them). It fixes its split when it connects, so it is asked once.
std::optional<PgDriverCharset> Sqlact::DriverCharset(int index, std::string* why) {
  Connection* connection = FindConnection(index);
  if (connection == nullptr) return std::nullopt;
  if (!connection->charset_asked) {
    connection->charset_asked = true;
    std::vector<int> counts;
    for (std::string probe : PgDriverCharsetProbes()) {
      SQLHSTMT statement = SQL_NULL_HSTMT;
      if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection->handle, &statement))) {
        connection->charset_why = FirstLine(Diagnostic(SQL_HANDLE_DBC, connection->handle));
        break;
      }
      SQLSMALLINT count = -1;
      if (SQL_SUCCEEDED(SQLPrepare(statement, Text(probe), SQL_NTS)) &&
          SQL_SUCCEEDED(SQLNumParams(statement, &count))) {
        counts.push_back(count);
      } else {
        connection->charset_why = FirstLine(Diagnostic(SQL_HANDLE_STMT, statement));
      }
      SQLFreeHandle(SQL_HANDLE_STMT, statement);
      if (!connection->charset_why.empty()) break;
    }
    connection->charset = PgDriverCharsetOf(counts);
    if (!connection->charset && connection->charset_why.empty()) {
      connection->charset_why = "parameters found:";
      for (const int count : counts) connection->charset_why += " " + std::to_string(count);
    }
  }
  *why = connection->charset_why;
  return connection->charset;
}

void Sqlact::EndRun() {
  if (statement_ != SQL_NULL_HSTMT) SQLFreeStmt(statement_, SQL_UNBIND);
}

void Sqlact::TidyUp() {
  FreeStatement();
  CloseAll();
  if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  environment_ = SQL_NULL_HENV;
  Forget();
}

void Sqlact::StatementError(int code, OD_Error* error, bool forget) {
  SetError(error, code, -1, -1, Diagnostic(SQL_HANDLE_STMT, statement_));
  if (forget) Forget();
}

bool Sqlact::Continues(const SqlStatement& statement, int row) const {
  if (!remembered_ || statement_ == SQL_NULL_HSTMT) return false;
  if (remembered_->connection != statement.connection || remembered_->text != statement.text ||
      int64_t{row} != int64_t{remembered_->row} + 1) {
    return false;
  }
  // Another parameter value is another query: its rows are not these.
  if (remembered_->parameters.size() != statement.parameters.size()) return false;
  for (size_t i = 0; i < statement.parameters.size(); ++i) {
    if (!(remembered_->parameters[i] == ParameterValue::Of(*statement.parameters[i]))) {
      return false;
    }
  }
  return true;
}

ExecuteResult Sqlact::Execute(const SqlStatement& statement, int row, OD_Error* error) {
  if (row < -1) {
    SetProgramError(error, "kxodbc");
    return ExecuteResult::kError;
  }
  if (!Continues(statement, row)) return ExecuteAnew(statement, row, error);
  remembered_->row = row;
  const ExecuteResult bound = BindColumns(statement, error);
  if (bound != ExecuteResult::kDone || indicators_.empty()) return bound;
  return Fetch(statement, 1, false, error);
}

ExecuteResult Sqlact::ExecuteAnew(const SqlStatement& statement, int row, OD_Error* error) {
  FreeStatement();
  remembered_ = std::make_unique<Remembered>();
  remembered_->connection = statement.connection;
  remembered_->text = statement.text;
  remembered_->row = row;
  for (const OD_Variable* v : statement.parameters) {
    remembered_->parameters.push_back(ParameterValue::Of(*v));
  }

  Connection* connection = FindConnection(statement.connection);
  if (connection == nullptr) {
    SetError(error, kBadConnection, -1, -1);
    Forget();
    return ExecuteResult::kError;
  }
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection->handle, &statement_))) {
    statement_ = SQL_NULL_HSTMT;
    SetError(error, 50, -1, -1, Diagnostic(SQL_HANDLE_DBC, connection->handle));
    Forget();
    return ExecuteResult::kError;
  }
  statement_connection_ = statement.connection;

  if (!BindParameters(statement, error)) {
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    return ExecuteResult::kError;
  }
  ++executions_;
  // The SQLite driver rewrites escape clauses inside the text it is handed,
  // in place: it gets a copy of its own.
  std::string text = statement.text;
  const SQLRETURN rc =
      SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  // SQL_NO_DATA: an UPDATE or DELETE that touched no row ran all the same.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    StatementError(52, error, true);
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
    return ExecuteResult::kError;
  }
  SQLFreeStmt(statement_, SQL_RESET_PARAMS);

  const ExecuteResult bound = BindColumns(statement, error);
  if (bound != ExecuteResult::kDone || indicators_.empty()) return bound;
  if (row == -1) return Fetch(statement, 0, true, error);
  return Fetch(statement, int64_t{row} + 1, false, error);
}

bool Sqlact::BindParameters(const SqlStatement& statement, OD_Error* error) {
  parameter_indicators_.assign(statement.parameters.size(), SQL_NULL_DATA);
  for (size_t i = 0; i < statement.parameters.size(); ++i) {
    OD_Variable* v = statement.parameters[i];
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_ERROR;
    switch (v->type) {
      case OD_TYPE_INTEGER:
        rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                              &v->integer_value, 0, nullptr);
        break;
      case OD_TYPE_REAL:
        rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 6,
                              &v->real_value, 0, nullptr);
        break;
      case OD_TYPE_STRING:
        if (v->string_value != nullptr) {
          rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                static_cast<SQLULEN>(std::max(v->buffer_size, 1)), 0,
                                v->string_value, std::max(v->buffer_size, 0), nullptr);
        } else {
          // A return without a text yet: no buffer to point at, so NULL.
          rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1,
                                0, nullptr, 0, &parameter_indicators_[i]);
        }
        break;
      case OD_TYPE_TIMESTAMP:
        rc = SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                              SQL_TYPE_TIMESTAMP, 0, 0, &v->timestamp_value, 0, nullptr);
        break;
      default:
        SetProgramError(error, kModule);
        return false;
    }
    if (!SQL_SUCCEEDED(rc)) {
      StatementError(56, error, true);
      return false;
    }
  }
  return true;
}

ExecuteResult Sqlact::BindColumns(const SqlStatement& statement, OD_Error* error) {
  indicators_.clear();
  if (column_count_ < 0) {
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_, &columns))) {
      StatementError(53, error, true);
      return ExecuteResult::kError;
    }
    column_count_ = std::max<SQLSMALLINT>(columns, 0);
  }
  const size_t wanted = static_cast<size_t>(column_count_);
  if (statement.results.size() != wanted) {
    SetError(error, statement.results.size() < wanted ? 17 : 18, -1, -1);
    Forget();
    return ExecuteResult::kError;
  }
  if (wanted == 0) return ExecuteResult::kDone;

  std::vector<SQLLEN> indicators(wanted, 0);
  for (size_t i = 0; i < wanted; ++i) {
    if (!DescribeColumn(i, error)) return ExecuteResult::kError;
    const Column& described = columns_[i];
    OD_Variable* v = statement.results[i];
    if (v->untyped) {
      const std::optional<int32_t> type = VariableTypeFor(described.sql_type);
      if (!type) {
        SetProgramError(error, kModule);
        return ExecuteResult::kError;
      }
      v->type = *type;
      v->untyped = 0;
    }
    if (v->type == OD_TYPE_STRING &&
        !ResizeBuffer(v, StringBufferFor(described.sql_type, described.size))) {
      SetError(error, kMemory, -1, -1);
      Forget();
      return ExecuteResult::kError;
    }
  }
  // Bound only once every column is typed, into the library's indicators.
  indicators_ = std::move(indicators);
  for (size_t i = 0; i < wanted; ++i) {
    OD_Variable* v = statement.results[i];
    const auto column = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_ERROR;
    switch (v->type) {
      case OD_TYPE_INTEGER:
        rc = SQLBindCol(statement_, column, SQL_C_SLONG, &v->integer_value, 4, &indicators_[i]);
        break;
      case OD_TYPE_REAL:
        rc = SQLBindCol(statement_, column, SQL_C_DOUBLE, &v->real_value, 8, &indicators_[i]);
        break;
      case OD_TYPE_STRING:
        rc = SQLBindCol(statement_, column, SQL_C_CHAR, v->string_value, BoundBytes(*v),
                        &indicators_[i]);
        break;
      case OD_TYPE_TIMESTAMP:
        rc = SQLBindCol(statement_, column, SQL_C_TYPE_TIMESTAMP, &v->timestamp_value, 16,
                        &indicators_[i]);
        break;
      default:
        SQLFreeStmt(statement_, SQL_UNBIND);
        indicators_.clear();
        SetProgramError(error, kModule);
        return ExecuteResult::kError;
    }
    if (!SQL_SUCCEEDED(rc)) {
      StatementError(56, error, true);
      SQLFreeStmt(statement_, SQL_UNBIND);
      indicators_.clear();
      return ExecuteResult::kError;
    }
  }
  return ExecuteResult::kDone;
}

// Column `index` of the open statement, asked of the driver only the first
// time after its execution.
bool Sqlact::DescribeColumn(size_t index, OD_Error* error) {
  if (index < columns_.size()) return true;
  SQLCHAR name[256] = {};
  SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (!SQL_SUCCEEDED(SQLDescribeCol(statement_, static_cast<SQLUSMALLINT>(index + 1), name,
                                    sizeof name, &name_length, &sql_type, &size, &digits,
                                    &nullable))) {
    StatementError(53, error, true);
    return false;
  }
  columns_.push_back({sql_type, size, reinterpret_cast<const char*>(name)});
  return true;
}

ExecuteResult Sqlact::Fetch(const SqlStatement& statement, int64_t fetches, bool to_last,
                            OD_Error* error) {
  SQLRETURN rc = SQL_NO_DATA;
  if (to_last) {
    // Which row is the last shows only when the cursor has left it, so
    // every row's long texts are read while it is current.
    int fetched = 0;
    while (SQL_SUCCEEDED(rc = SQLFetch(statement_))) {
      ++fetched;
      if (!CompleteTexts(statement, true, error)) {
        LoseValues(statement);
        return ExecuteResult::kError;
      }
    }
    if (fetched > 0) rc = SQL_SUCCESS;  // the buffers hold the last row
  } else {
    // A row passed over still leaves its texts in the buffers, cut to them,
    // as a fetch into the whole buffer would.
    for (int64_t k = 0; k < fetches; ++k) {
      rc = SQLFetch(statement_);
      if (!SQL_SUCCEEDED(rc)) break;
      if (!CompleteTexts(statement, k + 1 == fetches, error)) {
        LoseValues(statement);
        return ExecuteResult::kError;
      }
    }
  }
  if (rc == SQL_NO_DATA) {
    LoseValues(statement);
    return ExecuteResult::kNoRow;
  }
  if (!SQL_SUCCEEDED(rc)) {
    StatementError(55, error, false);
    LoseValues(statement);
    return ExecuteResult::kError;
  }
  for (size_t i = 0; i < statement.results.size(); ++i) {
    OD_Variable* v = statement.results[i];
    if (ListedAgain(statement.results, i)) continue;  // a later column has the last word
    const SQLLEN indicator = indicators_[i];
    v->has_value = 1;
    v->length_or_indicator = indicator == SQL_NULL_DATA ? -1 : ToField(indicator);
    if (indicator != SQL_NULL_DATA) continue;
    if (v->type == OD_TYPE_INTEGER) v->integer_value = 0;
    if (v->type == OD_TYPE_REAL) v->real_value = 0.0;
    if (v->type == OD_TYPE_STRING && v->string_value != nullptr) v->string_value[0] = '\0';
  }
  return ExecuteResult::kDone;
}

bool Sqlact::CompleteTexts(const SqlStatement& statement, bool whole, OD_Error* error) {
  const std::vector<OD_Variable*>& results = statement.results;
  for (size_t i = 0; i < results.size(); ++i) {
    OD_Variable* v = results[i];
    const SQLLEN indicator = indicators_[i];
    if (v->type != OD_TYPE_STRING || indicator == SQL_NULL_DATA) continue;
    if (indicator != SQL_NO_TOTAL && indicator < BoundBytes(*v)) continue;
    if (ListedAgain(results, i)) continue;
    const bool fits = indicator != SQL_NO_TOTAL && indicator < v->buffer_size;
    const bool ok = whole && !fits ? ReadWholeText(statement, static_cast<int>(i), error)
                                   : FillText(statement, i, error);
    if (!ok) return false;
  }
  return true;
}

// The text of column `index` into its variable's whole buffer, cut to it.
bool Sqlact::FillText(const SqlStatement& statement, size_t index, OD_Error* error) {
  OD_Variable* variable = statement.results[index];
  SQLLEN got = 0;
  const SQLRETURN rc = SQLGetData(statement_, static_cast<SQLUSMALLINT>(index + 1), SQL_C_CHAR,
                                  variable->string_value, variable->buffer_size, &got);
  if (!SQL_SUCCEEDED(rc) || got == SQL_NULL_DATA) {
    SetError(error, 55, -1, -1, columns_[index].name);
    return false;
  }
  return true;
}

// A text longer than its buffer: read whole (SQLGetData starts a bound
// column from its beginning) and every column bound to the variable bound
// again to the new buffer, since the old one is freed.
bool Sqlact::ReadWholeText(const SqlStatement& statement, int index, OD_Error* error) {
  OD_Variable* variable = statement.results[static_cast<size_t>(index)];
  const auto column = static_cast<SQLUSMALLINT>(index + 1);
  std::string text;
  char chunk[4096];
  for (;;) {
    SQLLEN got = 0;
    const SQLRETURN rc = SQLGetData(statement_, column, SQL_C_CHAR, chunk, sizeof chunk, &got);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc) || got == SQL_NULL_DATA) {
      SetError(error, 55, -1, -1, columns_[static_cast<size_t>(index)].name);
      return false;
    }
    const bool partial = got == SQL_NO_TOTAL || got >= static_cast<SQLLEN>(sizeof chunk);
    text.append(chunk, partial ? sizeof chunk - 1 : static_cast<size_t>(got));
    if (!partial) break;
  }
  if (!StoreString(variable, text)) {
    SetError(error, kMemory, -1, -1);
    return false;
  }
  for (size_t i = 0; i < statement.results.size(); ++i) {
    if (statement.results[i] != variable) continue;
    if (!SQL_SUCCEEDED(SQLBindCol(statement_, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR,
                                  variable->string_value, BoundBytes(*variable),
                                  &indicators_[i]))) {
      StatementError(56, error, true);
      return false;
    }
  }
  indicators_[static_cast<size_t>(index)] = static_cast<SQLLEN>(text.size());
  return true;
}

Sqlact& ProcessSqlact() {
  static Sqlact* const state = new Sqlact;  // never destroyed: the caller tidies up
  return *state;
}

}  // namespace kxodbc
