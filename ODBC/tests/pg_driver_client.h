// Straight to the PostgreSQL driver, past the library: a connection to one
// of the test server's data sources, and statements with parameters bound
// as the library binds them, for the tests that hold the driver's model
// against the driver itself.
#pragma once

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "pg_driver_model.h"

namespace kxodbc::testing {

// A parameter bound as the library binds one of its type.
struct BoundValue {
  PgValue kind;
  std::string text;  // kText
  SQLINTEGER integer = 0;
  double real = 0;
  SQL_TIMESTAMP_STRUCT timestamp{2026, 12, 14, 9, 30, 5, 0};

  // As the driver writes it in.
  std::string Written(bool backslash_escapes) const {
    const std::string quote = backslash_escapes ? "E'" : "'";
    switch (kind) {
      case PgValue::kText: {
        std::string out = quote;
        for (char c : text) {
          if (c == '\'' || (c == '\\' && backslash_escapes)) out.push_back(c);
          out.push_back(c);
        }
        return out + "'";
      }
      case PgValue::kInteger:
      case PgValue::kNegativeInteger:
        return integer < 0 ? "(" + std::to_string(integer) + ")" : std::to_string(integer);
      case PgValue::kReal: return quote + "2.5'::float8";
      case PgValue::kTimestamp: return quote + "2026-12-14 09:30:05'::timestamp";
    }
    return {};
  }
};

inline std::vector<BoundValue> TextValues(size_t count) {
  return std::vector<BoundValue>(count, BoundValue{PgValue::kText, "v"});
}

// Values of every type the library binds, each written in its own way.
// (A text holding a quote makes the driver ask the server to parse the
// statement with "$n" first, which the log shows in place of the text when
// that fails.)
inline std::vector<BoundValue> ValuesOfEveryType() {
  return {{PgValue::kText, "v"},         {PgValue::kInteger, "", 5},
          {PgValue::kNegativeInteger, "", -7}, {PgValue::kReal, "", 0, 2.5},
          {PgValue::kTimestamp, ""},        {PgValue::kText, "w"},
          {PgValue::kText, "a\\b"},         {PgValue::kInteger, "", 0}};
}

// The model's writing of `values`.
inline PgWriting WritingOf(const std::vector<BoundValue>& values, bool backslash_escapes,
                           PgDriverCharset charset = PgDriverCharset::kSingleBytes) {
  PgWriting writing{backslash_escapes, {}, charset};
  for (const BoundValue& v : values) writing.values.push_back(v.kind);
  return writing;
}

// The driver's split of characters for a client encoding, by the name it
// connects with: its own table's (names it does not know leave every byte
// alone).
inline PgDriverCharset DriverSplitOf(std::string encoding) {
  for (char& c : encoding) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<const char*, PgDriverCharset> kSplits[] = {
      {"SJIS", PgDriverCharset::kSjis},       {"SHIFT_JIS_2004", PgDriverCharset::kShiftJis2004},
      {"BIG5", PgDriverCharset::kBig5},       {"EUC_CN", PgDriverCharset::kBig5},
      {"EUC_KR", PgDriverCharset::kBig5},     {"JOHAB", PgDriverCharset::kBig5},
      {"GBK", PgDriverCharset::kGbk},         {"UHC", PgDriverCharset::kGbk},
      {"GB18030", PgDriverCharset::kGb18030}, {"EUC_JP", PgDriverCharset::kEucJp},
      {"EUC_JIS_2004", PgDriverCharset::kEucJp}, {"EUC_TW", PgDriverCharset::kEucTw},
  };
  for (const auto& [name, split] : kSplits) {
    if (encoding == name) return split;
  }
  return PgDriverCharset::kSingleBytes;
}

class PgDriverClient {
 public:
  // Connects to `source` as the test server's user, with the driver's
  // `attributes` ("CommLog=1;...") over the data source's where given.
  explicit PgDriverClient(std::string source, const std::string& attributes = "") {
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
    std::string user = "kestrova";
    if (attributes.empty()) {
      connected_ = SQL_SUCCEEDED(SQLConnect(dbc_, Chars(source), SQL_NTS, Chars(user), SQL_NTS,
                                            Chars(user), SQL_NTS));
    } else {
      std::string connection = "DSN=" + source + ";UID=" + user + ";PWD=" + user + ";" + attributes;
      connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, Chars(connection), SQL_NTS,
                                                  nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    EXPECT_TRUE(connected_) << source << " " << attributes;
  }

  // The parameters the driver finds in `text`, prepared only; -1 where it
  // does not tell.
  int ParametersFound(std::string text) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement))) return -1;
    SQLSMALLINT count = -1;
    if (!SQL_SUCCEEDED(SQLPrepare(statement, Chars(text), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLNumParams(statement, &count))) {
      count = -1;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return count;
  }
  ~PgDriverClient() {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  PgDriverClient(const PgDriverClient&) = delete;
  PgDriverClient& operator=(const PgDriverClient&) = delete;

  // Runs `text` with `values` bound in order; whether it ran.
  bool Execute(std::string text, std::vector<BoundValue> values) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement))) return false;
    SQLUSMALLINT number = 0;
    for (BoundValue& v : values) {
      ++number;
      switch (v.kind) {
        case PgValue::kText:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                           v.text.size() + 1, 0, v.text.data(),
                           static_cast<SQLLEN>(v.text.size() + 1), nullptr);
          break;
        case PgValue::kInteger:
        case PgValue::kNegativeInteger:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                           &v.integer, 0, nullptr);
          break;
        case PgValue::kReal:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 6,
                           &v.real, 0, nullptr);
          break;
        case PgValue::kTimestamp:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                           SQL_TYPE_TIMESTAMP, 0, 0, &v.timestamp, 0, nullptr);
          break;
      }
    }
    const bool ran = SQL_SUCCEEDED(SQLExecDirect(statement, Chars(text), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return ran;
  }

 private:
  static SQLCHAR* Chars(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

}  // namespace kxodbc::testing
