// The "@" and "$" guard against a PostgreSQL server whose connection reads
// SJIS, GBK, BIG5 or GB18030, where a character's last byte may be a
// backslash, a brace or a bracket: the server's split of characters
// against the guard's, the issue's statements and their well-formed
// controls through the library (the guard's decision and what reached the
// server's statement log), a value the driver would write by another
// split than the server's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "at_guard_server.h"
#include "kxodbc.h"
#include "pg_characters.h"
#include "pg_driver_client.h"
#include "valgrind_errors.h"

namespace kxodbc::testing {
namespace {

// Characters of each encoding, as it writes them, ending in a backslash,
// "{", "}" and "[".
struct EncodedCharacters {
  const char* encoding;
  std::string backslash, open_brace, close_brace, bracket;
};
const EncodedCharacters kCharacters[] = {
    {"SJIS", "\x83\x5c", "\x95\x7b", "\x95\x7d", "\x83\x5b"},
    {"GBK", "\x81\x5c", "\x95\x7b", "\x95\x7d", "\x81\x5b"},
    {"BIG5", "\xa5\x5c", "\xa5\x7b", "\xa5\x7d", "\xa5\x5b"},
    {"GB18030", "\x81\x5c", "\x95\x7b", "\x95\x7d", "\x81\x5b"},
};

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// `text` with %B, %O, %C and %K replaced by the encoding's characters.
std::string Spelled(std::string text, const EncodedCharacters& e) {
  const std::map<std::string, std::string> marks = {
      {"%B", e.backslash}, {"%O", e.open_brace}, {"%C", e.close_brace}, {"%K", e.bracket}};
  for (const auto& [mark, bytes] : marks) {
    for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += bytes.size()) {
      text.replace(at, mark.size(), bytes);
    }
  }
  return text;
}

// A table of 'a', 'b' and each encoding's characters, once each.
void MakeCharsTable(const ktest::PostgresServer& server) {
  std::string values;
  for (const EncodedCharacters& e : kCharacters) {
    for (const std::string& c : {e.backslash, e.open_brace, e.close_brace, e.bracket}) {
      values += std::string(values.empty() ? "" : ", ") + "('" + Hex(c) + "', '" + e.encoding +
                "')";
    }
  }
  server.Query("DROP TABLE IF EXISTS chars; CREATE TABLE chars (name TEXT);"
               "INSERT INTO chars VALUES ('a'), ('b');"
               "INSERT INTO chars SELECT DISTINCT convert_from(decode(h, 'hex'), e) "
               "FROM (VALUES " + values + ") v(h, e)");
}

// Each encoding's data source, its connections closed after (the next
// round's read the server's settings anew).
template <typename Each>
void ForEachEncoding(const ktest::PostgresServer& server, Each each) {
  const std::vector<std::string> sources = server.EncodingDataSources();
  ASSERT_EQ(sources.size(), std::size(kCharacters));
  for (size_t k = 0; k < sources.size(); ++k) {
    SCOPED_TRACE(sources[k]);
    ASSERT_STREQ(ktest::PostgresServer::kClientEncodings[k], kCharacters[k].encoding);
    each(sources[k], kCharacters[k]);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(OD_TidyUpSQL(), 0);
}

std::string EncodingScript(const ktest::TempDir& dir, const std::string& source,
                           const std::vector<std::string>& bodies) {
  return dir.Write(source + ".odbc",
                   AtGuardBlocks("1 = \"DSN=" + source + ";UID=kestrova;PWD=kestrova\"", bodies));
}

// harden-14: the server splits each client encoding's text into
// characters as the guard's reading does: for every client encoding it
// converts to, every byte from 0x80 followed by a byte a reader could take
// for a quote, a backslash, a brace, a parenthesis, a comment's mark, a
// parameter or a line end (or by a digit, or any byte from 0x80 where the
// encoding has longer characters): where the server takes
// the pair, it counts one character where the guard reads one, and where
// the guard lets the driver write values in by its split, the driver too.
TEST_F(AtGuardServer, Harden14_TheServerSplitsCharactersAsTheGuardReadsThem) {
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "no driver here: the plain run holds it";
  // The characters the server counts in bytes it takes from a client (it
  // converts them), -1 where it refuses them.
  server_->Query(
      "CREATE OR REPLACE FUNCTION characters(b bytea, e text) RETURNS int LANGUAGE plpgsql AS "
      "$$ BEGIN PERFORM convert_from(b, e); RETURN length(b, e); "
      "EXCEPTION WHEN others THEN RETURN -1; END $$");
  const std::vector<std::string> encodings = server_->Query(
      "SELECT pg_encoding_to_char(contoencoding) FROM pg_conversion "
      "WHERE condefault AND pg_encoding_to_char(conforencoding) = 'UTF8' UNION SELECT 'UTF8'");
  ASSERT_GE(encodings.size(), 35u);
  const std::string seconds = "\\'{}()*/-?\"$\n,[`0a";
  std::string second_list;
  for (const char c : seconds) second_list += (second_list.empty() ? "" : ",") + std::to_string(c);
  size_t pairs = 0;
  for (const std::string& encoding : encodings) {
    SCOPED_TRACE(encoding);
    const PgClientEncoding* reading = PgClientEncodingNamed(encoding);
    ASSERT_NE(reading, nullptr);
    // Where the guard lets the driver write a value's bytes from 0x80 in
    // (its split for the encoding agreeing with the server's), the driver
    // takes each character the server takes whole, and nothing after it.
    const PgDriverCharset driver = DriverSplitOf(encoding);
    const bool agrees = PgDriverQuotesValuesFor(driver, *reading, true);
    // Of encodings with longer characters, every second byte from 0x80 too.
    const std::vector<std::string> rows = server_->Query(
        "SELECT l, s, characters(decode(lpad(to_hex(l), 2, '0') || lpad(to_hex(s), 2, '0'), "
        "'hex'), '" + encoding + "') FROM generate_series(128, 255) l, (SELECT unnest(ARRAY[" +
        second_list + "]) UNION SELECT generate_series(128, 255) WHERE pg_encoding_max_length("
        "pg_char_to_encoding('" + encoding + "')) > 1) s(s)");
    for (const std::string& row : rows) {
      int lead = 0, second = 0, count = 0;
      ASSERT_EQ(std::sscanf(row.c_str(), "%d|%d|%d", &lead, &second, &count), 3) << row;
      if (count < 0) continue;  // the server refuses the pair
      ++pairs;
      // Where ASCII bytes stand alone, the guard reads longer characters
      // byte by byte: their bytes from 0x80 make no quote either way.
      if (reading->split != PgClientEncoding::Split::kAsciiAlone || second < 0x80) {
        const std::string bytes{static_cast<char>(lead), static_cast<char>(second)};
        const size_t length = PgServerCharacterLength(reading->split, bytes, 0);
        EXPECT_EQ(length, count == 1 ? 2u : 1u) << lead << " " << second;
      }
      if (agrees) {
        PgDriverChars chars(driver);
        chars.PartOfCharacter(static_cast<unsigned char>(lead));
        const bool second_is_part = chars.PartOfCharacter(static_cast<unsigned char>(second));
        EXPECT_FALSE(chars.PartOfCharacter('\'')) << lead << " " << second;
        if (count == 1 || second < 0x80) {
          EXPECT_EQ(second_is_part, count == 1) << lead << " " << second;
        }
      }
    }
    // GB18030's four-byte form.
    if (reading->split == PgClientEncoding::Split::kGb18030) {
      EXPECT_EQ(server_->Query("SELECT characters('\\x81308130'::bytea, 'GB18030')"),
                std::vector<std::string>{"1"});
      EXPECT_EQ(PgServerCharacterLength(reading->split, "\x81\x30\x81\x30", 0), 4u);
    }
  }
  EXPECT_GT(pairs, 50000u);
}

struct TableRow {
  const char* where;  // %B, %O, %C, %K: the encoding's characters
  const char* v;
  int rows;           // counted, or -1: refused with code and item
  int code = 0;
  std::string item = {};
};

// harden-14: the issue's statements, and controls the driver and the
// server run right, through each encoding's data source with either
// standard_conforming_strings: the guard's decision, and what reached the
// server, by its statement log (each statement names its count "c<k>").
// On 4d7941a a literal ending in a character whose last byte is a
// backslash made a "$" beside it refused (with backslash escapes), and the
// clauses the driver faults on after such characters reached it.
TEST_F(AtGuardServer, Harden14_TheIssuesStatementsAndTheirControls) {
  MakeCharsTable(*server_);
  const std::string escape_130(130, '!');
  const std::string x127(127, 'x');
  const std::string fault = "{fn TIMESTAMPADD(SQL_TSI_DAY x)}";
  const TableRow kRows[] = {
      {"name <> '%B' AND name = $V", "a", 1},
      {"name <> '%B' AND name = '@V'", "a", 1},
      {"name = '%B' OR name = $V", "a", 2},
      {"name IN ('%O', '%C') OR name = '@V'", "a", 3},
      {"name = $V", "%B", 1},
      {"name = '@V'", "%B", 1},
      {"name = $V OR name = $W", "%O", 1},
      {"{fn LCASE(name)} = '%B' OR name = $V", "a", 2},
      {"name = {fn LCASE('%B')} OR name = '@V'", "a", 2},
      {"name = $V /* %B */", "a", 1},
      {"EXISTS (SELECT 1 AS %K) AND name = '@V'", "a", 1},
      {"name LIKE 'b%' {escape '!'} OR name = $V", "a", 2},
      {"{d '2026-12-17'} IS NOT NULL AND name = $V", "a", 1},
      {"name <> '%B' AND {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR name = '--'", "a", -1, 52,
       fault},
      {"name <> '%B' AND {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR name = $V", "a", -1, 60, "V"},
      {"name <> '%B' AND {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR name = '@V'", "a", -1, 58,
       "V"},
      {"1 = 1 AND %O IS NULL OR {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL", "a", -1, 52, fault},
      {"1 = 1 AND %O IS NULL OR {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR name = $V", "a", -1,
       60, "V"},
      {"{fn TIMESTAMPADD(SQL_TSI_DAY {fn CURDATE )} IS NULL", "a", -1, 52, "{fn CURDATE )"},
      {"{fn TIMESTAMPADD(SQL_TSI_DAY {fn CURDATE )} IS NULL OR name = $V", "a", -1, 60, "V"},
  };
  std::vector<TableRow> rows(std::begin(kRows), std::end(kRows));
  const std::string escape_where = "name LIKE 'b%' {escape '" + escape_130 + "'}";
  const std::string date_where = "{fn LCASE({d '" + x127 + ")')})} IS NULL";
  rows.push_back({escape_where.c_str(), "a", -1, 52, "{escape '" + escape_130.substr(0, 128)});
  rows.push_back({date_where.c_str(), "a", -1, 52, "{d '" + x127 + ")"});
  server_->Query("ALTER DATABASE postgres SET log_statement = 'all'");
  ForEachSetting([&](bool) {
    ForEachEncoding(*server_, [&](const std::string& source, const EncodedCharacters& e) {
      std::vector<std::string> bodies;
      for (size_t k = 0; k < rows.size(); ++k) {
        bodies.push_back("1: $C = SELECT count(*) AS c" + std::to_string(k) + " FROM chars WHERE " +
                         Spelled(rows[k].where, e) + "\n");
      }
      const std::string path = EncodingScript(dir_, source, bodies);
      std::ofstream(server_->LogPath(), std::ios::trunc).close();
      for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].where);
        AtGuardRun run;
        const std::string v = Spelled(rows[k].v, e);
        run.result = RunAtGuardBlock(path, "C" + std::to_string(k), v.c_str(), "x", "C", &run.rows,
                                     &run.error);
        if (rows[k].rows >= 0) {
          EXPECT_EQ(run.result, OD_RESULT_RAN)
              << run.error.code << " " << run.error.item << " " << run.error.message;
          EXPECT_EQ(run.rows, rows[k].rows);
        } else {
          EXPECT_EQ(run.result, OD_RESULT_ERROR) << "counted " << run.rows;
          EXPECT_EQ(run.error.code, rows[k].code);
          EXPECT_EQ(run.error.item, rows[k].item);
        }
      }
      // What reached the server: the statements that ran, no other.
      const std::string log = ServerLog();
      for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(log.find(" AS c" + std::to_string(k) + " FROM") != std::string::npos,
                  rows[k].rows >= 0)
            << rows[k].where;
      }
    });
  });
  server_->Query("ALTER DATABASE postgres RESET log_statement");
}

// harden-14: the driver fixes its split of characters when it connects; a
// script that then sets another client_encoding has the server read the
// text otherwise. A value holding a byte from 0x80 that the driver would
// write in by its split is refused where the server's reading could take
// its quote or backslash for another (there the driver's doubled
// backslash ended the literal on 4d7941a, and the value's text ran as
// SQL); without backslash escapes, or with an ASCII value, it runs. Where
// the server cannot tell its client_encoding, the refusal says why.
TEST_F(AtGuardServer, Harden14_AValueTheDriverWritesByAnotherSplitIsRefused) {
  MakeCharsTable(*server_);
  const std::vector<std::string> bodies = {
      "1: $C = SELECT count(*) FROM (SELECT set_config('client_encoding', 'SJIS', false)) AS s\n",
      "1: $C = SELECT count(*) FROM chars WHERE name = $V\n",
      "1: $C = SELECT count(*) FROM (SELECT set_config('client_encoding', 'UTF8', false)) AS s\n",
      "1: SELECT 1; BEGIN; SELECT 1/0\n",
  };
  const std::string injected = std::string("\x83\x5c") + "' OR 1=1 --";
  ForEachSetting([&](bool backslash_escapes) {
    const std::string path = EncodingScript(dir_, "kestrova_client", bodies);
    const auto run = [&](int block, const std::string& v) {
      AtGuardRun run;
      run.result = RunAtGuardBlock(path, "C" + std::to_string(block), v.c_str(), "", "C",
                                   &run.rows, &run.error);
      return run;
    };
    ASSERT_EQ(run(0, "").rows, 1);
    EXPECT_EQ(run(1, "a").rows, 1);
    const AtGuardRun value = run(1, injected);
    if (!backslash_escapes) {
      EXPECT_EQ(value.result, OD_RESULT_RAN) << value.error.code << " " << value.error.item;
      EXPECT_EQ(value.rows, 0);
    } else {
      EXPECT_EQ(value.result, OD_RESULT_ERROR) << "counted " << value.rows;
      EXPECT_EQ(value.error.code, 60);
      EXPECT_STREQ(value.error.item, "V");
    }
    ASSERT_EQ(run(2, "").rows, 1);
    EXPECT_EQ(OD_TidyUpSQL(), 0);
  });

  // The driver reads SJIS: the value is safe with the server reading SJIS
  // and no other, and an aborted transaction cannot tell which.
  const std::string path = EncodingScript(dir_, "kestrova_sjis", bodies);
  AtGuardRun refused;
  refused.result = RunAtGuardBlock(path, "C3", "", "", "C", &refused.rows, &refused.error);
  ASSERT_EQ(refused.error.code, 52);
  refused.result = RunAtGuardBlock(path, "C1", "\x83\x5c", "", "C", &refused.rows, &refused.error);
  EXPECT_EQ(refused.result, OD_RESULT_ERROR) << "counted " << refused.rows;
  EXPECT_EQ(refused.error.code, 60);
  const std::string why =
      "V: the server's client_encoding could not be read (ERROR: current transaction is aborted";
  EXPECT_EQ(std::string(refused.error.item).rfind(why, 0), 0u) << refused.error.item;
  EXPECT_EQ(OD_TidyUpSQL(), 0);
}

// harden-14: asking the driver its split and the server its client
// encoding and its reading of a backslash, between the rows of a walk,
// keeps the walk's cursor: rows 0, 1, 2 of one text, then none, and a row
// added after the first is not in it (a new execution would have it).
TEST_F(AtGuardServer, Harden14_AskingTheConnectionKeepsAWalksCursor) {
  server_->Query("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"
                 "INSERT INTO t VALUES ('a'), ('b'), ('c')");
  server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = off");
  const std::string path = dir_.Write(
      "walk.odbc", "1 = \"DSN=kestrova_sjis;UID=kestrova;PWD=kestrova\"\n{S}\n<Walk>\n"
                   "1: $N = SELECT name FROM t WHERE name <> '\x83\x5c' AND name > $V "
                   "ORDER BY name\n");
  EXPECT_EQ(WalkFourRows(*server_, path), "2a 2b 2c 1- ");
  EXPECT_EQ(OD_TidyUpSQL(), 0);
  server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
}

}  // namespace
}  // namespace kxodbc::testing
