// Connection lines: the hand-made match of the scan pattern, and the
// reader's walk over the lines at the top of a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_line.h"
#include "fakes.h"

namespace kxodbc {
namespace {

using testing::BlockRunner;

// Flattens a match to "index data|user|password", or "no" when nothing matches, so each case is
// one string compare.
std::string Match(const std::string& line) {
  const std::optional<ConnectionLine> m = MatchConnectionLine(line);
  if (!m) return "no";
  return std::to_string(m->index) + " " + m->data_source + "|" + m->user + "|" + m->password;
}

// The index may carry a sign and blanks. "DSN=" must follow the quote at once and in upper case.
// Fields fill in order, and one that fails stays empty along with every field after it, yet the
// index is still returned. Without ";PWD=" the user runs to the line end, quote included. An index
// beyond 32 bits, or a NUL, rejects the whole line.
TEST(ConnectionLine, MatchesLikeTheScanPattern) {
  struct Case {
    const char* why;
    std::string line;
    std::string want;
  };
  // 99 characters is the longest value kept whole.
  const std::string v99(99, 'd');
  // The NUL row is built with an explicit length of 16, so the string keeps the byte a plain
  // literal would end at.
  const Case kCases[] = {
      {"whole line", R"(1="DSN=db;UID=me;PWD=pw")", "1 db|me|pw"},
      {"free blanks around =", "  -2 \t=   \"DSN=db;UID=me;PWD=pw\"", "-2 db|me|pw"},
      {"plus sign", R"(+3 = "DSN=a;UID=b;PWD=c")", "3 a|b|c"},
      {"password may hold ;", R"(1="DSN=a;UID=b;PWD=c;d")", "1 a|b|c;d"},
      {"closing quote missing", R"(1="DSN=a;UID=b;PWD=c)", "1 a|b|c"},
      {"text after the closing quote", R"(1="DSN=a;UID=b;PWD=c" junk)", "1 a|b|c"},
      {"value of 99 characters", "1=\"DSN=" + v99 + ";UID=u;PWD=p\"",
       "1 " + v99 + "|u|p"},
      {"index only", "7", "7 ||"},
      {"no =", "7 DSN", "7 ||"},
      {"blank before DSN= taken", R"(7 = " DSN=a")", "7 ||"},
      {"dsn= in lower case", R"(7="dsn=a;UID=b;PWD=c")", "7 ||"},
      {"empty data source", R"(7="DSN=;UID=b;PWD=c")", "7 ||"},
      {"empty user leaves the password empty", R"(7="DSN=a;UID=;PWD=c")", "7 a||"},
      {"no password: the user runs to the line end", R"(7="DSN=a;UID=b")", "7 a|b\"|"},
      {"empty password", R"(7="DSN=a;UID=b;PWD=")", "7 a|b|"},
      {"empty line", "", "no"},
      {"section line", "{Datalog}", "no"},
      {"sign without digits", "-", "no"},
      {"index beyond 32 bits", "4294967296=\"DSN=a;UID=b;PWD=c\"", "no"},
      {"NUL in the line", std::string("1=\"DSN=a\0;UID=b\"", 16), "no"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Match(c.line), c.want);
  }
}

// A longer value is not cut to 99 characters (it could name another data
// source): it fails its step and stays empty, and the connection fails.
TEST(ConnectionLine, Issue27_ValueOver99CharactersIsNeverCut) {
  // One character over the limit: that field and the ones after it are left empty, and earlier
  // fields stay filled.
  const std::string v100(100, 'd');
  EXPECT_EQ(Match("1=\"DSN=" + v100 + ";UID=u;PWD=p\""), "1 ||");
  EXPECT_EQ(Match("1=\"DSN=a;UID=" + v100 + ";PWD=p\""), "1 a||");
  EXPECT_EQ(Match("1=\"DSN=a;UID=u;PWD=" + v100 + "\""), "1 a|u|");
}

// The fake connections record "begin", then each handed line in Match's form, then "end" on
// success or "close all" on failure.
TEST(ConnectionLines, ReaderHandsThemOnAndGivesBackTheFirstOtherLine) {
  struct Case {
    const char* why;
    std::string file;
    RunResult want;
    std::vector<std::string> calls;
    int error_line;
  };
  const Case kCases[] = {
      {"two lines, then the section line",
       "1=\"DSN=a;UID=u;PWD=p\"\r\n2 = \"DSN=b;UID=v;PWD=q\"\r\n{S}\r\n<B>\r\n$x = 1\r\n",
       kRanStatements, {"begin", "1 a|u|p", "2 b|v|q", "end"}, 0},
      {"an empty line ends the connection lines",
       "1=\"DSN=a;UID=u;PWD=p\"\n\n2=\"DSN=b;UID=v;PWD=q\"\n{S}\n<B>\n",
       kRanNothing, {"begin", "1 a|u|p", "end"}, 0},
      {"no connection lines", "{S}\n<B>\n", kRanNothing, {"begin", "end"}, 0},
      {"partial line is handed on", "3\n{S}\n<B>\n", kRunError, {"begin", "3 ||", "close all"},
       1},
      {"failed connection: error 8 at its line, column 1",
       "1=\"DSN=a;UID=u;PWD=p\"\n2=\"DSN=down;UID=u;PWD=p\"\n{S}\n<B>\n$x = 1\n", kRunError,
       {"begin", "1 a|u|p", "2 down|u|p", "close all"}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    BlockRunner run;
    const RunResult got = run.RunFile(c.file);
    EXPECT_EQ(got, c.want);
    // An error_line of 0 marks a case that must end without error.
    if (c.error_line == 0) {
      EXPECT_EQ(run.error.code, 0);
    } else {
      // Each failing case here reports code 8 at column 1 of the connection line that failed.
      EXPECT_EQ(run.error.code, 8);
      EXPECT_EQ(run.error.line, c.error_line);
      EXPECT_EQ(run.error.column, 1);
      EXPECT_STREQ(run.error.message, "Bad connection string");
    }
    // The order matters: connections that already opened are all closed after a failure.
    EXPECT_EQ(run.connections.calls, c.calls);
  }
}

}  // namespace
}  // namespace kxodbc
