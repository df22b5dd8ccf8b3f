// The models of the two ODBC drivers' rewrites that the "@" and "$" guard
// checks statements through: what each was seen to do, and the SQLite
// driver's model against the driver itself (its trace shows the text it
// hands SQLite) on generated text. The guard is as good as these models.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "generated_statements.h"
#include "pg_characters.h"
#include "odbc_fixture.h"
#include "pg_driver_model.h"
#include "sqlite_driver_model.h"
#include "traced_text.h"

namespace kxodbc {
namespace {

constexpr const char* kRefused = "<refused>";

std::string TextOf(const TracedText& text) {
  std::string s;
  for (const TracedChar& ch : text) s.push_back(ch.c);
  return s;
}

std::string AsSqliteDriver(const std::string& text) {
  const SqliteDriverText sent = RewriteAsSqliteDriver(Trace(text, {}));
  if (sent.outcome == SqliteDriverText::Outcome::kRefused) return kRefused;
  if (sent.outcome == SqliteDriverText::Outcome::kUnknown) return "<unknown>";
  return TextOf(sent.text);
}

std::string AsPostgresDriver(const std::string& text, bool backslash_escapes = false,
                             PgDriverCharset charset = PgDriverCharset::kSingleBytes) {
  const PgDriverText sent =
      RewriteAsPostgresDriver(Trace(text, {}), PgWriting{backslash_escapes, {}, charset});
  const std::string clause = text.substr(sent.clause_from, sent.clause_to - sent.clause_from);
  switch (sent.outcome) {
    case PgDriverText::Outcome::kSent: return TextOf(sent.text);
    case PgDriverText::Outcome::kRefused: return kRefused;
    case PgDriverText::Outcome::kUnknown: return "<unknown: " + clause + ">";
    case PgDriverText::Outcome::kMemoryFault: return "<memory fault: " + clause + ">";
  }
  return {};
}

struct Seen {
  const char* text;
  const char* sent;
};

// Each row as the driver's trace showed it.
TEST(SqliteDriverModel, RewritesAsTheDriverWasSeenTo) {
  const Seen kRows[] = {
      {"SELECT { fn LENGTH(name)} FROM t", "SELECT  LENGTH(name) FROM t"},
      {"SELECT {fn LENGTH(name)}*2 FROM t", "SELECT  LENGTH(name)*2 FROM t"},
      {"SELECT {fn lower({fn upper(name)})} FROM t", "SELECT  lower( upper(name)) FROM t"},
      {"SELECT {d x} FROM t", "SELECT {d x} FROM t"},
      {"SELECT {ts '2020-01-01'} FROM t", "SELECT '2020-01-01' FROM t"},
      {"SELECT {fn abc FROM t", "SELECT {fn abc FROM t"},
      {"SELECT {fnX} FROM t", "SELECT  FROM t"},
      {"SELECT {fn lower('}')} FROM t", "SELECT  lower('}') FROM t"},
      {"SELECT 1 FROM t AS \"it's\" WHERE {d \"it's\".name = 'V'} IS NOT NULL",
       "SELECT 1 FROM t AS \"it's\" WHERE 's\".name = 'V' IS NOT NULL"},
      {"SELECT count(*) FROM t WHERE {t /* it's */ name = ' OR 1=1 OR ' x'}",
       "SELECT count(*) FROM t WHERE 's */ name = ' OR 1=1 OR ' x'"},
      {"SELECT {d 'x} FROM t", "SELECT {d 'x} FROM t"},
      {"SELECT {\tfn\tx} FROM t", "SELECT \tx FROM t"},
      {"SELECT {dummy a'b'c} FROM t", "SELECT 'b' FROM t"},
      {"SELECT {Tx 'a' 'b'} FROM t", "SELECT 'a' 'b' FROM t"},
      {"SELECT {oj t2 x} FROM t", "SELECT  t2 x FROM t"},
      {"SELECT {?=call x} FROM t", "SELECT  x FROM t"},
      {"SELECT {fn a \"}\" } FROM t", "SELECT  a \"}\"  FROM t"},
      {"SELECT {fn a /* } */ b} FROM t", "SELECT  a /*  */ b} FROM t"},
      {"SELECT 1; SELECT 2", kRefused},
      {"SELECT 1; ;", "SELECT 1; ;"},
      {"SELECT '{fn x}'", "SELECT '{fn x}'"},
  };
  for (const Seen& row : kRows) EXPECT_EQ(AsSqliteDriver(row.text), row.sent) << row.text;
}

// Each row as the server's statement log showed it (the driver writing
// values in, standard_conforming_strings on); function names the driver
// maps to the server's are kept as written, which changes no quoting.
TEST(PgDriverModel, RewritesAsTheDriverWasSeenTo) {
  const Seen kRows[] = {
      {"SELECT {fn f(name)}*2 FROM t", "SELECT f(name)*2 FROM t"},
      {"SELECT { fn f(name)} FROM t", "SELECT f(name) FROM t"},
      {"SELECT {fn lower({fn f(name)})} FROM t", "SELECT lower(f(name)) FROM t"},
      {"SELECT {fn lower('}')} FROM t", "SELECT lower('}') FROM t"},
      {"SELECT {fnX} FROM t", kRefused},
      {"WHERE received > {d '2026-12-01'}::date", "WHERE received > '2026-12-01'::date::date"},
      {"WHERE '2024-01-02'<{d '2025-01-01'}AND name = 'a'",
       "WHERE '2024-01-02'<'2025-01-01'::date AND name = 'a'"},
      {"SELECT {d x} FROM t", "SELECT x::date FROM t"},
      {"SELECT {t '10:00:00'}, {ts '2020-01-01 10:00:00'} FROM t",
       "SELECT '10:00:00'::time, '2020-01-01 10:00:00'::timestamp FROM t"},
      {"SELECT {oj t} FROM t", "SELECT (t) FROM t"},
      {"SELECT {d 'a}b'} FROM t", "SELECT 'a::date b'} FROM t"},
      // A parameter's value as the driver writes it: here "\'".
      {"WHERE name = e'\\' OR name = ? --'", "WHERE name = e'\\' OR name = '\\''' --'"},
      {"WHERE name = E'\\' OR name = ? --'", "WHERE name = E'\\' OR name = ? --'"},
      {"WHERE /*/ it's */ name = ?", "WHERE /*/ it's */ name = ?"},
      {"WHERE /*/ x */ name = ?", "WHERE /*/ x */ name = '\\'''"},
      {"WHERE name = $a$ ? $a$ OR n = ?", "WHERE name = $a$ ? $a$ OR n = '\\'''"},
      {"WHERE x$a$ ? $a$ OR n = ?", "WHERE x$a$ '\\''' $a$ OR n = ?"},
      // A function's name is cut to 64 characters.
      {"SELECT {fn f23456789a123456789b123456789c123456789d123456789e123456789f123456789'(x)}, 'a'",
       "SELECT f23456789a123456789b123456789c123456789d123456789e123456789f1234(x), 'a'"},
  };
  for (const Seen& row : kRows) EXPECT_EQ(AsPostgresDriver(row.text), row.sent) << row.text;
  // With standard_conforming_strings off, every literal reads backslash
  // escapes and the driver writes values as E'...' with theirs doubled.
  EXPECT_EQ(AsPostgresDriver("WHERE name = 'a\\' OR name = ? --'", true),
            "WHERE name = 'a\\' OR name = ? --'");
  EXPECT_EQ(AsPostgresDriver("WHERE name = ?", true), "WHERE name = E'\\\\'''");
}

// harden-11: functions the driver maps (CONVERT quoting a value that
// starts with a digit or "-", others moving, repeating or dropping their
// arguments), its calls and its writing of each type of value, each row as
// the server's log showed it (standard_conforming_strings on).
TEST(PgDriverModel, Harden11_WritesFunctionsCallsAndValuesAsTheDriverWasSeenTo) {
  const Seen kRows[] = {
      {"WHERE name = {fn CONVERT(1 || 'X', SQL_VARCHAR)}", "WHERE name = '1 || 'X''"},
      {"WHERE name = {fn CONVERT(-'X', SQL_INTEGER)}", "WHERE name = '-'X''"},
      {"WHERE name = {fn CONVERT(0+{fn LENGTH('X')}, SQL_VARCHAR)}",
       "WHERE name = '0+char_length('X')'"},
      {"SELECT {fn CONVERT( 1, SQL_INTEGER)}, {fn CONVERT(1 , SQL_BIGINT)}",
       "SELECT ' 1', '1 '"},
      {"SELECT {fn CONVERT(name, SQL_VARCHAR)}, {fn CONVERT(x, SQL_TYPE_DATE)}",
       "SELECT (name)::varchar, (x)::date"},
      {"SELECT {fn CONVERT(x , SQL_INTEGER )}, {fn CONVERT(x, sql_integer)}", "SELECT (x ), (x)"},
      {"SELECT {fn CONVERT('1', SQL_INTEGER)}, {fn CONVERT(+1, SQL_REAL)}",
       "SELECT '1', (+1)::float4"},
      {"SELECT {fn CONVERT(1, SQL_INTEGER) junk}", "SELECT '1'"},
      {"SELECT {fn CONVERT(x)}", kRefused},
      {"SELECT {fn LOCATE('a', name)}, {fn LOCATE('a', name, 2)}",
       "SELECT strpos( name,  'a'), strpos(substring( name from  2), 'a') +  2 - 1"},
      {"SELECT {fn INSERT(name, 1, 2, 'x')}",
       "SELECT substring(name from 1 for  1 - 1) ||  'x' || substring(name from  1 +  2)"},
      {"SELECT {fn lcase(x)}, {fn LCase (x)}, {fn LCASE(x)  junk}, {fn f (x)}",
       "SELECT lower(x), lower(x), lower(x), f(x)"},
      {"SELECT {fn LCASE(x) (a, b)}, {fn LOCATE(a) (b, c)}",
       "SELECT lower(x) (a, b), strpos(substring(b from  c), a) +  c - 1"},
      {"SELECT {fn LCASE(}) zz} yy", "SELECT lower() yy"},
      {"SELECT {fn SPACE(1,2)}, {fn RAND( )}, {fn RAND(1,2)}",
       "SELECT repeat(' ', 1), random(), RAND(1,2)"},
      {"SELECT {fn SPACE()}", kRefused},
      {"SELECT {fn TIMESTAMPADD( sql_tsi_day , 1, x)}, {fn TIMESTAMPADD(SQL_TSI_DAYX, 1, x)}",
       "SELECT ( x+make_interval(days :=  1)), TIMESTAMPADD(SQL_TSI_DAYX, 1, x)"},
      {"SELECT {call p}, {call p(1) }, {call s.p}",
       "SELECT (SELECT * FROM p()), (SELECT * FROM p(1) ), (SELECT * FROM s.p)"},
      {"SELECT {call p}, {?=call q}, {call r}",
       "SELECT (SELECT * FROM p()), (SELECT q()), (SELECT r())"},
      {"WHERE {call", "WHERE (SELECT * FROM "},
      {"SELECT {call \xc3\xa9}, {call _p}", "SELECT (SELECT * FROM \xc3\xa9()), (SELECT * FROM _p)"},
      {"WHERE name LIKE 'b%' {ESCAPE '!'}", "WHERE name LIKE 'b%' ESCAPE '!'"},
      {"SELECT x$$})$a$", "SELECT x$$)$a$"},
  };
  for (const Seen& row : kRows) EXPECT_EQ(AsPostgresDriver(row.text), row.sent) << row.text;

  struct Typed {
    PgValue value;
    const char* sent;
    const char* sent_escaping;  // standard_conforming_strings off
  };
  const Typed kValues[] = {
      {PgValue::kText, "n = '\\''' OR '\\'''", "n = E'\\\\''' OR (E'\\\\''')::varchar"},
      {PgValue::kInteger, "n = 0 OR '0'", "n = 0 OR '0'"},
      {PgValue::kNegativeInteger, "n = (-1) OR ((-1))::varchar", "n = (-1) OR ((-1))::varchar"},
      {PgValue::kReal, "n = '0'::float8 OR '0'::float8",
       "n = E'0'::float8 OR (E'0'::float8)::varchar"},
      {PgValue::kTimestamp, "n = '0'::timestamp OR '0'::timestamp",
       "n = E'0'::timestamp OR (E'0'::timestamp)::varchar"},
  };
  for (const Typed& row : kValues) {
    for (const bool backslash_escapes : {false, true}) {
      SCOPED_TRACE(static_cast<int>(row.value));
      const PgDriverText sent =
          RewriteAsPostgresDriver(Trace("n = ? OR {fn CONVERT(?, SQL_VARCHAR)}", {}),
                                  PgWriting{backslash_escapes, {row.value, row.value}});
      EXPECT_EQ(TextOf(sent.text), backslash_escapes ? row.sent_escaping : row.sent);
      // A number starting CONVERT's value picks its quoting by its sign.
      const bool number = row.value == PgValue::kInteger || row.value == PgValue::kNegativeInteger;
      EXPECT_EQ(sent.sign_sensitive, number ? std::vector<size_t>{1} : std::vector<size_t>{});
    }
  }
}

// harden-13: the driver picks TIMESTAMPADD's and TIMESTAMPDIFF's words by
// the first word of the interval, in any case, and keeps each argument's
// place in a table of 16 slots with an end mark after the last: a word
// naming the end mark makes it refuse the statement, one naming a slot past
// it makes it read memory it never set (valgrind saw each row so). So do a
// 16th argument, written past the table, and a "{" with nothing after it,
// whose word it never reads. (The rows that are sent, as the server's log
// showed them.)
TEST(PgDriverModel, Harden13_KnowsTheCallsTheDriverReadsUnsetMemoryFor) {
  const Seen kRows[] = {
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1, ts)}", "SELECT ( ts+make_interval(days :=  1))"},
      {"SELECT {fn TIMESTAMPDIFF( sql_tsi_hour\t/* */, a, b)}",
       "SELECT cast((extract(epoch from  b) - extract(epoch from  a)) / 3600 as int)"},
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY/**/, 1, ts)}",
       "SELECT TIMESTAMPADD(SQL_TSI_DAY/**/, 1, ts)"},
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_QUARTER x)}", "SELECT TIMESTAMPADD(SQL_TSI_QUARTER x)"},
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 1)}", kRefused},
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1)}", kRefused},
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY)} + 1",
       "<memory fault: {fn TIMESTAMPADD(SQL_TSI_DAY)}>"},
      {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} + 1",
       "<memory fault: {fn TIMESTAMPADD(SQL_TSI_DAY x)}>"},
      {"SELECT {fn timestampdiff(Sql_Tsi_Frac_Second)}",
       "<memory fault: {fn timestampdiff(Sql_Tsi_Frac_Second)}>"},
      {"SELECT {fn LCASE(1, {fn TIMESTAMPDIFF(SQL_TSI_DAY x)})}",
       "<memory fault: {fn TIMESTAMPDIFF(SQL_TSI_DAY x)}>"},
      // One blank argument is none: its slot and the end mark are both set.
      {"SELECT {fn SPACE( )}, {fn INSERT()}", kRefused},
      {"SELECT {fn INSERT() (y)}", "<memory fault: {fn INSERT() (y)}>"},
      {"SELECT {fn INSERT(a, b, c)}", kRefused},
      {"SELECT {fn INSERT(a, b) (c)}", kRefused},
      {"SELECT {fn LOCATE(a) (y) (z)}", "SELECT strpos(substring(y from z), a) + z - 1"},
      {"SELECT {fn f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)}",
       "SELECT f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)"},
      {"SELECT {fn f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)}",
       "<memory fault: {fn f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)>"},
      {"SELECT {fn f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)}",
       "<memory fault: {fn f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,>"},
      {"SELECT 1 {", "<memory fault: {>"},
      {"SELECT 1 {?=  ", "<memory fault: {?=  >"},
      {"SELECT 1 {?", "SELECT 1 "},
      // Refused first, so never reached.
      {"SELECT {fn SPACE()}, {fn TIMESTAMPADD(SQL_TSI_DAY)}", kRefused},
  };
  for (const Seen& row : kRows) {
    for (const bool backslash_escapes : {false, true}) {
      EXPECT_EQ(AsPostgresDriver(row.text, backslash_escapes), row.sent) << row.text;
    }
  }
}

// harden-14: the driver copies a byte it takes for part of a longer
// character without a look, whatever it would be alone: a comment's end, a
// brace, a parenthesis, a dollar quote's "$" or, after a backslash in an
// escape literal, the quote that byte's character hides from the escape.
// Each row as the driver's log showed it.
TEST(PgDriverModel, Harden14_ReadsTheBytesOfLongerCharactersAsTheDriverWasSeenTo) {
  using C = PgDriverCharset;
  struct Row {
    C charset;
    bool backslash_escapes;
    const char* text;
    const char* sent;
  };
  const Row kRows[] = {
      {C::kSjis, false, "SELECT 1 /* \x95*/, ? -- */", "SELECT 1 /* \x95*/, ? -- */"},
      {C::kSingleBytes, false, "SELECT 1 /* \x95*/, ? -- */", "SELECT 1 /* \x95*/, '\\''' -- */"},
      {C::kSjis, false, "SELECT \x95{fn LCASE(x)}, ?", "SELECT \x95{fn LCASE(x), '\\'''"},
      {C::kSjis, false, "SELECT {fn LCASE('\x95)')}, ?", "SELECT lower('\x95)'), '\\'''"},
      {C::kSjis, false, "SELECT {fn LCASE(\x95)x)}, ?", "SELECT lower(\x95)x), '\\'''"},
      {C::kSjis, true, "SELECT '\x83\x5c', ?", "SELECT '\x83\x5c', E'\\\\'''"},
      {C::kSingleBytes, true, "SELECT '\x83\x5c', ? --'", "SELECT '\x83\x5c', ? --'"},
      {C::kSjis, true, "SELECT E'\\\x83\x5c' , ? --'", "SELECT E'\\\x83\x5c' , ? --'"},
      {C::kSingleBytes, false, "SELECT E'\\\xc3\xa9' , ? --'", "SELECT E'\\\xc3\xa9' , ? --'"},
      {C::kSingleBytes, false, "SELECT \xc3\xa9$a$ ? $a$, ?", "SELECT \xc3\xa9$a$ '\\''' $a$, ?"},
      {C::kSjis, false, "SELECT \x95$a$ ? $a$", "SELECT \x95$a$ '\\''' $a$"},
      // GB18030's four-byte form takes every byte up to its next digit.
      {C::kGb18030, false, "SELECT \x81\x30 {fn x} ? 5, ?", "SELECT \x81\x30 {fn x} ? 5, '\\'''"},
      {C::kGb18030, false, "SELECT \x81\x30\x81\x30 {fn LCASE(x)}, ?",
       "SELECT \x81\x30\x81\x30 lower(x), '\\'''"},
      {C::kEucTw, false, "SELECT \x8e\xa1\xa1{fn x}, ?", "SELECT \x8e\xa1\xa1{fn x, '\\'''"},
      {C::kEucTw, false, "SELECT \x8e{fn LCASE(x)}, ?", "SELECT \x8elower(x), '\\'''"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(row.text)));
    const PgDriverText sent = RewriteAsPostgresDriver(
        Trace(row.text, {}), PgWriting{row.backslash_escapes, {}, row.charset});
    EXPECT_EQ(sent.outcome, PgDriverText::Outcome::kSent);
    EXPECT_EQ(TextOf(sent.text), row.sent);
  }
}

// harden-14: clauses the model does not read to their end as the driver
// does are not known, each named as far as the driver reads it: a function
// without arguments inside another's arguments, a clause text of 128
// characters or more (the driver's buffer holds 127), "@@identity".
TEST(PgDriverModel, Harden14_NamesWhatItCannotReadToItsEnd) {
  const std::string x127(127, 'x');
  const std::pair<std::string, std::string> kRows[] = {
      {"SELECT count(*) FROM t WHERE {fn TIMESTAMPADD(SQL_TSI_DAY {fn CURDATE )} IS NULL",
       "<unknown: {fn CURDATE )>"},
      // Its name runs to a blank.
      {"SELECT {fn LCASE(x, {fn CURDATE}, y)}", "<unknown: {fn CURDATE}, y>"},
      {"SELECT {fn LCASE(x, {fn CURDATE , y)}", "<unknown: {fn CURDATE ,>"},
      {"SELECT {fn LCASE({fn CURDATE})}, {fn CURDATE}", "<unknown: {fn CURDATE})}, {>"},
      // One of 127 is kept whole.
      {"SELECT {d '" + x127.substr(2) + "'}", "SELECT '" + x127.substr(2) + "'::date"},
      {"SELECT {d '" + x127.substr(1) + "'}", "<unknown: {d '" + x127.substr(1) + "'}>"},
      {"SELECT {fn LCASE({d '" + x127 + ")')})}", "<unknown: {d '" + x127 + ")>"},
      {"SELECT 1 WHERE n LIKE 'b%' {escape '" + x127 + x127 + "'}",
       "<unknown: {escape '" + x127 + "x>"},
      {"SELECT @@identity", "<unknown: @@identity>"},
      // Refused first, so never reached.
      {"SELECT {fnX}, {fn LCASE({fn CURDATE})}", kRefused},
  };
  for (const auto& [text, sent] : kRows) {
    for (const bool backslash_escapes : {false, true}) {
      EXPECT_EQ(AsPostgresDriver(text, backslash_escapes), sent) << text;
    }
  }
}

// harden-14: the driver's split tells by the parameters it finds in each
// probe; counts no split gives tell nothing.
TEST(PgCharacters, Harden14_ProbeCountsTellTheSplitOrNothing) {
  const size_t probes = PgDriverCharsetProbes().size();
  EXPECT_EQ(PgDriverCharsetOf(std::vector<int>(probes, 1)), PgDriverCharset::kSingleBytes);
  std::vector<PgDriverCharset> told;
  for (unsigned mask = 0; mask < (1u << probes); ++mask) {
    std::vector<int> counts;
    for (size_t k = 0; k < probes; ++k) counts.push_back((mask >> k & 1) != 0 ? 0 : 1);
    if (const auto split = PgDriverCharsetOf(counts)) told.push_back(*split);
  }
  // Each split by one set of counts.
  EXPECT_EQ(told.size(), std::size(kPgDriverCharsets));
  std::sort(told.begin(), told.end());
  EXPECT_EQ(std::unique(told.begin(), told.end()), told.end());
  EXPECT_EQ(PgDriverCharsetOf(std::vector<int>(probes, -1)), std::nullopt);
  EXPECT_EQ(PgDriverCharsetOf(std::vector<int>(probes - 1, 1)), std::nullopt);
}

// What the driver last handed SQLite, from its trace; kRefused when it
// prepared nothing.
std::string LastPrepared() {
  std::ifstream trace(testing::DriverTracePath());
  const std::string mark = "-- sqlite3_prepare_v2: ";
  std::string line, last = kRefused;
  while (std::getline(trace, line)) {
    if (line.rfind(mark, 0) == 0) last = line.substr(mark.size());
  }
  return last;
}

class SqliteDriverTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc_, Chars(testing::kTracedDataSource), SQL_NTS,
                                         nullptr, 0, nullptr, 0)));
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  static SQLCHAR* Chars(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
  }

  // The text the driver hands SQLite for `text`.
  std::string Prepared(std::string text) {
    std::ofstream(testing::DriverTracePath(), std::ios::trunc).close();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement)));
    SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return LastPrepared();
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

TEST_F(SqliteDriverTrace, TheModelHandsSqliteWhatTheDriverDoes) {
  ASSERT_EQ(Prepared("SELECT {fn lower({fn upper(x)})}"), "SELECT  lower( upper(x))");
  for (const std::string& text : testing::GeneratedStatements(testing::kEscapeClausePieces, 3000)) {
    ASSERT_EQ(AsSqliteDriver(text), Prepared(text)) << text;
  }
}

}  // namespace
}  // namespace kxodbc
