// The "@" and "$" guard and the models of the drivers' rewrites on
// statements cut at every character: whatever the state a cut leaves them
// in (inside a clause's word, a literal, a comment, a call's name), they
// read the text to its end and no further. The sanitizer build catches a
// read past it (the traced text is allocated to its length); both builds
// check that what a model sends comes from the text before the cut.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "generated_statements.h"
#include "pg_driver_model.h"
#include "splice_check.h"
#include "sqlite_driver_model.h"
#include "traced_text.h"

namespace kxodbc {
namespace {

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

void CheckEveryCut(const std::string& statement) {
  for (size_t cut = 0; cut <= statement.size(); ++cut) {
    const std::string text = statement.substr(0, cut);
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::vector<Splice> splices = ParametersOf(text);
    for (const bool backslash_escapes : {false, true}) {
      ExpectFromTheTextOnly(RewriteAsPostgresDriver(Trace(text, splices), backslash_escapes).text,
                            cut);
    }
    ExpectFromTheTextOnly(RewriteAsSqliteDriver(Trace(text, splices)).text, cut);
    for (const EscapeScan scan : {EscapeScan::kOutsideQuotes, EscapeScan::kAsDatabase}) {
      const auto refusal = CheckAsTheDriverSends({true, scan}, text, splices);
      if (refusal && !splices.empty()) {
        EXPECT_EQ(refusal->code, 60);
        EXPECT_EQ(refusal->item, "P");
      } else if (refusal) {
        // Without a value only a clause the driver faults on is refused,
        // named as the text has it.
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

}  // namespace
}  // namespace kxodbc
