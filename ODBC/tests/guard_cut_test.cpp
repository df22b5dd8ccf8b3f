// The "@" and "$" guard and the models of the drivers' rewrites on
// statements cut at every character: whatever the state a cut leaves them
// in (inside a clause's word, a literal, a comment, a call's name), they
// read the text to its end and no further. The sanitizer build catches a
// read past it (the traced text is allocated to its length); both builds
// check that what a model sends comes from the text before the cut.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generated_statements.h"
#include "pg_characters.h"
#include "pg_driver_model.h"
#include "splice_check.h"
#include "sqlite_driver_model.h"
#include "traced_text.h"

namespace kxodbc {
namespace {

constexpr PgDriverCharset kSingleBytesOnly[] = {PgDriverCharset::kSingleBytes};

// Characters of two and four bytes, whole and cut, ending in bytes the
// readers would take for a quote, a backslash, a brace or a parenthesis.
constexpr std::string_view kCharacterPieces[] = {
    "\x95\x5c", "\x95\x7b", "\x95\x7d", "\x95'",   "\x95)",  "\xa5\x5c", "\x81\x30",
    "\x81\x30\x81\x30", "\x8e\xa1\xa1", "\x8f\xa1", "\xc3\xa9", "\x95", "\xe5"};

// Clauses the PostgreSQL driver knows by their word, cut anywhere.
constexpr std::string_view kClauseWordPieces[] = {
    "{call",  "{call ", "{?=call", "{?=call ", "{ ? = call p(", "{call p", "{call \"p",
    "{fn",    "{fn ",   "{fn CONVERT(", "{fn LOCATE(", "{fn TIMESTAMPADD(SQL_TSI_DAY,",
    "{oj",    "{d",     "{escape", "{?",      "{?=",      " ",       "?",
    "'a'",    ")",      ",",       "}",       "/* x */",  "-- c",    "$q$"};

// Every "?" of the text a parameter.
std::vector<Splice> ParametersOf(std::string_view text) {
  std::vector<Splice> splices;
  for (uint32_t i = 0; i < text.size(); ++i) {
    if (text[i] == '?') splices.push_back({TextSource::kParameter, i, i + 1, "P"});
  }
  return splices;
}

// Each character sent stands for one of the text before the cut.
void ExpectFromTheTextOnly(const TracedText& sent, size_t cut) {
  for (const TracedChar& ch : sent) {
    ASSERT_LE(ch.at, cut) << "the model wrote from past the text's end";
    if (ch.source == TextSource::kScript) {
      ASSERT_LT(ch.at, cut);
    }
  }
}

// With `charsets`, the PostgreSQL driver's model and the guard read the
// text with each of those splits of characters, and the server with each
// client encoding's.
void CheckEveryCut(const std::string& statement,
                   std::span<const PgDriverCharset> charsets = kSingleBytesOnly) {
  for (size_t cut = 0; cut <= statement.size(); ++cut) {
    const std::string text = statement.substr(0, cut);
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::vector<Splice> splices = ParametersOf(text);
    for (const bool backslash_escapes : {false, true}) {
      for (const PgDriverCharset charset : charsets) {
        ExpectFromTheTextOnly(
            RewriteAsPostgresDriver(Trace(text, splices), PgWriting{backslash_escapes, {}, charset})
                .text,
            cut);
      }
    }
    ExpectFromTheTextOnly(RewriteAsSqliteDriver(Trace(text, splices)).text, cut);
    std::vector<SqlReaders> readers = {{true, EscapeScan::kOutsideQuotes}};
    for (const PgDriverCharset charset : charsets) {
      for (const char* encoding : {"UTF8", "SJIS", "BIG5", "GBK", "GB18030"}) {
        SqlReaders pg{true, EscapeScan::kAsDatabase};
        pg.driver_charset = [charset](std::string*) { return std::optional(charset); };
        pg.client_encoding_now = [encoding](std::string*) {
          return std::optional<std::string>(encoding);
        };
        readers.push_back(pg);
        if (!HasNonAscii(text)) break;
      }
    }
    for (const SqlReaders& reader : readers) {
      const auto refusal = CheckAsTheDriverSends(reader, text, splices);
      if (refusal && !splices.empty()) {
        EXPECT_EQ(refusal->code, 60);
        EXPECT_EQ(refusal->item, "P");
      } else if (refusal) {
        // Without a value only a clause the driver faults on is refused,
        // named as the text has it.
        // (or "@@identity", which no script's text holds).
        EXPECT_EQ(refusal->code, 52);
        EXPECT_EQ(refusal->item.front(), '{');
        EXPECT_NE(text.find(refusal->item), std::string::npos);
      }
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// harden-11: a statement ending in "{call" made the PostgreSQL driver's
// model read past the end of its text.
TEST(GuardCuts, Harden11_TheIssuesStatementsCutAnywhere) {
  for (const char* statement :
       {"SELECT count(*) FROM t WHERE {call", "SELECT count(*) FROM t WHERE {call ",
        "SELECT count(*) FROM t WHERE {?=call", "SELECT count(*) FROM t WHERE {?=call p(?)}"}) {
    CheckEveryCut(statement);
  }
}

TEST(GuardCuts, Harden11_GeneratedStatementsCutAnywhere) {
  for (const std::string& s : testing::GeneratedStatements(kClauseWordPieces, 300)) {
    CheckEveryCut(s);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const std::string& s : testing::GeneratedStatements(testing::kPgDriverPieces, 200)) {
    CheckEveryCut(s);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const std::string& s : testing::GeneratedStatements(testing::kEscapeClausePieces, 200)) {
    CheckEveryCut(s);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// harden-14: with characters of every split, whole or cut at the text's
// end, each split of the driver and each client encoding of the server.
TEST(GuardCuts, Harden14_StatementsOfLongerCharactersCutAnywhere) {
  std::vector<std::string_view> pieces(std::begin(kClauseWordPieces), std::end(kClauseWordPieces));
  pieces.insert(pieces.end(), std::begin(kCharacterPieces), std::end(kCharacterPieces));
  pieces.insert(pieces.end(), std::begin(kCharacterPieces), std::end(kCharacterPieces));
  for (const std::string& s : testing::GeneratedStatements(pieces, 60)) {
    CheckEveryCut(s, kPgDriverCharsets);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kxodbc
