// Command lines split into argument vectors without any shell.
#include "kplatform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kplatform {
namespace {

TEST(CommandLine, SplitsAsProgramsReadTheirCommandLine) {
  struct Case {
    const char* why;
    const char* line;
    std::vector<std::string> argv;
  };
  const Case kCases[] = {
      {"blanks only", " \t ", {}},
      {"quotes inside a word join its parts", "a\"b c\"d e", {"ab cd", "e"}},
      {"an open quote runs to the end", "a \"b c", {"a", "b c"}},
      {"shell syntax stays bytes",
       "echo a;rm -rf x $(id) `id` |x",
       {"echo", "a;rm", "-rf", "x", "$(id)", "`id`", "|x"}},
      {"three backslashes and a quote", "a\\\\\\\"b", {"a\\\"b"}},
      {"backslashes before a blank stay", "a\\\\ b", {"a\\\\", "b"}},
      {"an empty quoted word between others", "a \"\" b", {"a", "", "b"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SplitCommandLine(c.line), c.argv);
  }
}

// The round trip holds only if JoinCommandLine quotes empty words and words with blanks or tabs.
TEST(CommandLine, JoinedWordsWithBlanksSplitBackUnchanged) {
  const std::vector<std::string> argv = {"/opt/my tools/run", "", "two words", "plain",
                                         "tab\there"};
  EXPECT_EQ(SplitCommandLine(JoinCommandLine(argv)), argv);
}

}  // namespace
}  // namespace kplatform
