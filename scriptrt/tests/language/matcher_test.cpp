// The MATCHES expression matcher: syntax, compile errors, back-references,
// and patterns that make a backtracking matcher take exponential time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "language/matcher.h"

namespace kmorv {
namespace {

TEST(Matcher, MatchesTheBasicExpressions) {
  struct Case {
    const char* re;
    const char* subject;
    bool match;
  };
  const Case kCases[] = {
      {"abc", "xxabcxx", true},
      {"abd", "abc", false},
      {"a.c", "abc", true},
      {"a.c", "ac", false},
      {"^ab", "abc", true},
      {"^bc", "abc", false},
      {"bc$", "abc", true},
      {"ab$", "abc", false},
      {"a^b", "a^b", true},   // ^ inside is ordinary
      {"a$b", "a$b", true},   // $ inside is ordinary
      {"*a", "*a", true},     // * at the start is ordinary
      {"^*a", "*a", true},
      {"ab*c", "ac", true},
      {"ab*c", "abbbc", true},
      {"ab*c", "abxc", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[^a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},
      {"[]a]", "]", true},
      {"[^]a]", "]", false},
      {"[-a]", "-", true},
      {"[a-]", "-", true},
      {"x[0-9]*y", "x123y", true},
      {"\\.", "a", false},
      {"\\.", ".", true},
      {"\\(ab\\)\\1", "abab", true},
      {"\\(ab\\)\\1", "abac", false},
      {"\\(a*\\)b\\1$", "aabaa", true},
      {"\\(a*\\)b\\1$", "aaba", true},  // the group may take fewer
      {"\\(a\\)\\(b\\)\\2\\1", "abba", true},
      {"\\(x\\)*", "x*", true},         // * after a group mark is ordinary
      {"\\(a\\)\\1*b", "aaaab", true},
      {"", "", true},
      {"$", "abc", true},
      {"a+b", "a+b", true},             // no GNU operators
      {"a\\+b", "aab", false},
      {"a?", "a?", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.re) + " against " + c.subject);
    CompiledPattern p;
    ASSERT_EQ(p.Compile(c.re), nullptr);
    EXPECT_EQ(p.Matches(c.subject), c.match);
  }
}

TEST(Matcher, CompileErrors) {
  struct Case {
    std::string re;
    const char* error;
  };
  const Case kCases[] = {
      {"[a", "missing ]"},
      {"[]", "missing ]"},
      {"\\(a", "unmatched \\("},
      {"a\\)", "unmatched \\)"},
      {"\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(a\\)\\)\\)\\)\\)\\)\\)\\)\\)\\)", "too many \\(\\) pairs"},
      {std::string(255, 'a'), nullptr},
      {std::string(256, 'a'), "Regular expression too long"},
      {std::string(30, '[') + "]", nullptr},
      {"[a]" + std::string(30, '.'), nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.re);
    CompiledPattern p;
    const char* error = p.Compile(c.re);
    if (c.error == nullptr) {
      EXPECT_EQ(error, nullptr);
    } else {
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(error, c.error);
    }
  }
}

// Counting the matcher's internal error as a match reported a failure as
// success: a group that has not matched cannot be referred to.
TEST(Matcher, Issue49_AReferenceToAGroupThatDidNotMatchDoesNotMatch) {
  const char* kPatterns[] = {"\\1a", "\\(\\1a\\)", "\\(a\\)*\\2", "x\\1*y"};
  for (const char* re : kPatterns) {
    SCOPED_TRACE(re);
    CompiledPattern p;
    ASSERT_EQ(p.Compile(re), nullptr);
    EXPECT_FALSE(p.Matches("aaaa xy"));
  }
}

// Many closures before a character that is missing: a backtracking matcher
// tries every split of the subject among them. Each row must answer at once.
TEST(Matcher, Issue49_PathologicalPatternsAnswerAtOnce) {
  struct Case {
    const char* why;
    std::string re;
    std::string subject;
    bool match;
  };
  std::string many_a_stars;
  for (int i = 0; i < 40; ++i) many_a_stars += "a*";
  std::string dots;
  for (int i = 0; i < 30; ++i) dots += ".*";
  const Case kCases[] = {
      {"a* x 40 then b", many_a_stars + "b", std::string(200, 'a'), false},
      {"a* x 40 then b, anchored", "^" + many_a_stars + "b$", std::string(200, 'a'), false},
      {".* x 30 then a missing letter", dots + "z", std::string(200, 'a'), false},
      {"a* x 40 then b, found", many_a_stars + "b", std::string(200, 'a') + "b", true},
      {"a group of a* with a back-reference", "\\(a*\\)\\(a*\\)\\(a*\\)\\1\\2\\3b", std::string(20, 'a'), false},
      {"a group before many a*", "\\(a\\)" + many_a_stars + "\\1b", std::string(30, 'a'), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    CompiledPattern p;
    ASSERT_EQ(p.Compile(c.re), nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.Matches(c.subject), c.match);
    const auto spent = std::chrono::steady_clock::now() - start;
    // Real time, bounded far above what the memory of failed states needs
    // (milliseconds) and far below an exponential search (years).
    EXPECT_LT(spent, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace kmorv
