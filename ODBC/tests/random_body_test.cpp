// Random block bodies through the reader: whatever the bytes, a run ends
// with one of its results and a terminated error record, never a crash, a
// hang or an overrun. Seeded, so a failure repeats; the sanitizer build runs
// it too.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "fakes.h"

namespace kxodbc {
namespace {

using testing::BlockRunner;
using testing::Param;
using testing::Return;

// Lines of valid statements, damaged at random: a piece or a raw byte put
// in, or a character taken out, so that runs reach every part of the reader.
std::string RandomBody(std::mt19937& random) {
  static const char* const kLines[] = {
      "$ri = 1 + 2", "$x = 'a' + 'b'", "$rs = $ps", "[$pi = 3] $ri = 2", "[$rs = NULL] $x = 1.5",
      "1: $a, $b = SELECT x FROM t WHERE k = $pi", "2: SELECT '@ps' FROM @ps", "$ri = $pi / 1",
      "[$ps < 'b'][$pi >= -1] 1: UPDATE t SET a = $ps", "`comment", "", "  <End>"};
  static const char* const kPieces[] = {
      "$", "@", "=", "!", "<", "[", "]", "-", "'", "\\", "N", "S", "1: ", ".", "5.", "{",
      "\n", "\r", "\r\n", "\t", "\x1a", "\xff", "99999999999", "-2147483648"};
  std::uniform_int_distribution<size_t> line(0, std::size(kLines) - 1);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> count(1, 8);
  std::string body;
  for (int n = count(random); n > 0; --n) {
    std::string text = kLines[line(random)];
    while (percent(random) < 40) {
      std::uniform_int_distribution<size_t> at(0, text.size());
      const size_t where = at(random);
      const int what = percent(random);
      if (what < 45) {
        text.insert(where, kPieces[piece(random)]);
      } else if (what < 60) {
        text.insert(where, 1, static_cast<char>(byte(random)));  // NUL included
      } else if (where < text.size()) {
        text.erase(where, 1);
      }
    }
    body += text + "\n";
  }
  return body;
}

TEST(RandomBodies, EveryRunEndsWithAResultAndATerminatedRecord) {
  std::mt19937 random(27);
  int seen[7] = {};
  for (int i = 0; i < 400; ++i) {
    const std::string body = RandomBody(random);
    SCOPED_TRACE(::testing::PrintToString(body));
    BlockRunner run;
    run.params.push_back(Param("pi", int32_t{3}));
    run.params.push_back(Param("ps", "abc"));
    run.returns.push_back(Return("ri", OD_TYPE_INTEGER));
    run.returns.push_back(Return("rs", OD_TYPE_STRING));
    const RunResult got = run.RunBody(body);
    ++seen[got];
    EXPECT_TRUE(got == kRanStatements || got == kRanNothing || got == kRunError ||
                got == kNoRow);
    ASSERT_NE(std::memchr(run.error.message, '\0', sizeof run.error.message), nullptr);
    ASSERT_NE(std::memchr(run.error.item, '\0', sizeof run.error.item), nullptr);
    EXPECT_EQ(got == kRunError, run.error.code != 0);
    for (const testing::ExecutedCall& call : run.executor.calls)
      EXPECT_LE(call.text.size(), kMaxSqlText);
  }
  // The bodies reach past the first token: blocks that run, that run
  // nothing and that fail all occur.
  EXPECT_GT(seen[kRanStatements], 0);
  EXPECT_GT(seen[kRanNothing], 0);
  EXPECT_GT(seen[kRunError], 0);
}

}  // namespace
}  // namespace kxodbc
