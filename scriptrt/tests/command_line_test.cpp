// kmorv's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "kplatform/clock.h"

namespace kmorv {
namespace {

// Each row gives the words and the fields expected. As the rows show, -W counts only as the exact
// first word, a +word before the function names the library, a leading dash is stripped and sets
// mode 1, a port follows a colon with its leading digits taken (81z gives 81, x keeps -1), a
// trailing colon sets mode 2, and words after the function become arguments, even +lib.
TEST(CommandLine, ReadsFlagsLibraryFunctionAndMode) {
  struct Case {
    const char* why;
    std::vector<std::string> words;
    bool no_flush;
    std::string library;
    bool given;
    std::string function;
    int mode;
    int port;
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {"nothing", {}, false, "", false, "", 0, -1, {}},
      {"flag, library, function and arguments", {"-W", "+mylib", "report", "5", "x"},
       true, "mylib", true, "report", 0, -1, {"5", "x"}},
      {"-W only counts first", {"+mylib", "-W"}, false, "mylib", true, "W", 1, -1, {}},
      {"-W is compared exactly", {"-w"}, false, "", true, "w", 1, -1, {}},
      {"server on port 23", {"-srv"}, false, "", true, "srv", 1, -1, {}},
      {"server on a port", {"-srv:2323", "a"}, false, "", true, "srv", 1, 2323, {"a"}},
      {"restart copies", {"-srv:2323:"}, false, "", true, "srv", 2, 2323, {}},
      {"restart copies, no port", {"-srv::"}, false, "", true, "srv", 2, -1, {}},
      {"a port that is not a number", {"-srv:x"}, false, "", true, "srv", 1, -1, {}},
      {"the C conversion of the port", {"-srv:81z"}, false, "", true, "srv", 1, 81, {}},
      {"an empty server name", {"-:4000"}, false, "", true, "", 1, 4000, {}},
      {"a name with a dot is kept for the driver", {"test.mrv"}, false, "", true, "test.mrv", 0, -1, {}},
      {"a library argument after the function is an argument", {"f", "+lib"}, false, "", true, "f", 0, -1, {"+lib"}},
  };
  for (const Case& c : kCases) {
    // The case's why labels any failure below it.
    SCOPED_TRACE(c.why);
    const CommandLine cl = ParseCommandLine(c.words);
    EXPECT_EQ(cl.no_flush, c.no_flush);
    EXPECT_EQ(cl.library, c.library);
    EXPECT_EQ(cl.function_given, c.given);
    EXPECT_EQ(cl.function, c.function);
    EXPECT_EQ(cl.server_mode, c.mode);
    EXPECT_EQ(cl.port, c.port);
    EXPECT_EQ(cl.args, c.args);
  }
}

// 250 characters in, the first 200 kept as the function name.
TEST(CommandLine, KeepsAtMost200CharactersOfTheName) {
  EXPECT_EQ(ParseCommandLine({std::string(250, 'f')}).function, std::string(200, 'f'));
}

// The server's idle limit comes before the specified arguments, so that "-W"
// still counts only as the first of those.
TEST(CommandLine, Harden3_TakesTheIdleLimitFirst) {
  // The value is seconds, possibly fractional, stored as milliseconds: 90 gives 90000, 0.25 gives
  // 250, 0 waits without limit. 4294968 seconds is 4294968000 ms, above the 4294967295 a uint32_t
  // holds, so it is refused like 5m and -1: bad_option keeps the word and the default limit stays.
  // After -W the word is the function, one dash stripped.
  struct Case {
    const char* why;
    std::vector<std::string> words;
    uint32_t idle_limit_ms;
    std::string bad_option;
    bool no_flush;
    std::string function;
    std::vector<std::string> args;
  };
  // The last of several limits wins; one after the function is just an argument.
  const Case kCases[] = {
      {"minutes by default", {"-srv"}, kDefaultIdleLimitMs, "", false, "srv", {}},
      {"seconds", {"--idle-timeout=90", "-srv"}, 90000, "", false, "srv", {}},
      {"a fraction, then -W", {"--idle-timeout=0.25", "-W", "-srv"}, 250, "", true, "srv", {}},
      {"0 waits for ever", {"--idle-timeout=0", "-srv"}, kplatform::kInfinite, "", false, "srv", {}},
      {"the last one counts", {"--idle-timeout=1", "--idle-timeout=2", "-srv"}, 2000, "", false, "srv", {}},
      {"not a number", {"--idle-timeout=5m", "-srv"}, kDefaultIdleLimitMs, "--idle-timeout=5m", false, "srv", {}},
      {"negative", {"--idle-timeout=-1", "-srv"}, kDefaultIdleLimitMs, "--idle-timeout=-1", false, "srv", {}},
      {"more than a millisecond count holds", {"--idle-timeout=4294968", "-srv"}, kDefaultIdleLimitMs,
       "--idle-timeout=4294968", false, "srv", {}},
      {"after -W it is the function argument", {"-W", "--idle-timeout=5"}, kDefaultIdleLimitMs, "", true,
       "-idle-timeout=5", {}},
      {"after the function it is an argument", {"-srv", "--idle-timeout=5"}, kDefaultIdleLimitMs, "", false, "srv",
       {"--idle-timeout=5"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case parses its words afresh, so nothing carries over between rows.
    const CommandLine cl = ParseCommandLine(c.words);
    EXPECT_EQ(cl.idle_limit_ms, c.idle_limit_ms);
    EXPECT_EQ(cl.bad_option, c.bad_option);
    EXPECT_EQ(cl.no_flush, c.no_flush);
    EXPECT_EQ(cl.function, c.function);
    EXPECT_EQ(cl.args, c.args);
  }
}

}  // namespace
}  // namespace kmorv
