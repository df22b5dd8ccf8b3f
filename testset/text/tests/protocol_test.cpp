/*
 * These tests cover the text protocol helpers. They check how LineSplitter cuts a byte stream into
 * lines and drops over-long ones, and how HeaderMatches checks a line against alternatives
 * separated by \x01. They also cover the comma search in SymFields and the lenient number reading
 * of FieldInt and FieldDouble. Split wraps a splitter whose callbacks record each line and each
 * discard count. Its Feed hands over bytes no faster than the splitter has room for, as the link's
 * reader would.
 */
#include "protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cdlib::text {
namespace {

struct Split {
  std::vector<std::string> lines;
  std::vector<size_t> discarded;
  // The callbacks capture this, so a copied or moved Split would still write into the original.
  LineSplitter splitter{[this](std::string_view l) { lines.emplace_back(l); },
                        [this](size_t n) { discarded.push_back(n); }};
  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      // Feeding at most FreeBytes at a time keeps every call within the splitter's buffer.
      const size_t n = std::min(bytes.size(), splitter.FreeBytes());
      splitter.Feed(bytes.data(), n);
      bytes.remove_prefix(n);
    }
  }
};

TEST(LineSplitter, CutsLinesAtLineFeeds) {
  Split s;
  s.Feed("SYM:C:C 20\nSYM:C:");
  EXPECT_EQ(s.lines, std::vector<std::string>{"SYM:C:C 20"});
  // The unfinished "SYM:C:" stays held as 6 bytes until its line feed arrives.
  EXPECT_EQ(s.splitter.HeldBytes(), 6u);
  s.Feed("T 30\r\nTE SYSTEMS\n");
  // Only the LF is removed, so a CR before it stays in the line.
  EXPECT_EQ(s.lines, (std::vector<std::string>{"SYM:C:C 20", "SYM:C:T 30\r", "TE SYSTEMS"}));
  EXPECT_EQ(s.splitter.HeldBytes(), 0u);
  EXPECT_TRUE(s.discarded.empty());
}

// A line that fills the buffer without a line end must not leave the
// reader without room: it is dropped up to its LF and the next line counts.
TEST(LineSplitter, Issue56_DropsAnOverLongLineUpToItsLineFeed) {
  struct Case {
    const char* why;
    size_t long_bytes;
  };
  const Case kCases[] = {
      {"exactly the buffer", kLineBytes},
      {"just past the buffer", kLineBytes + 1},
      {"three buffers", 3 * kLineBytes + 17},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Split s;
    s.Feed(std::string(c.long_bytes, 'L') + "\nRFP N_DUPLEX\n");
    EXPECT_EQ(s.lines, std::vector<std::string>{"RFP N_DUPLEX"});
    ASSERT_EQ(s.discarded.size(), 1u);
    // The discard count includes the LF, for example kLineBytes + 1 for a line of exactly
    // kLineBytes bytes.
    EXPECT_EQ(s.discarded[0], c.long_bytes + 1);
    // After the drop the whole buffer is free again.
    EXPECT_EQ(s.splitter.FreeBytes(), kLineBytes);
  }
}

TEST(LineSplitter, KeepsALineOfMaximumLength) {
  Split s;
  // kLineBytes - 1 bytes plus the LF fill the buffer exactly, which is the longest line kept.
  const std::string longest(kLineBytes - 1, 'x');
  s.Feed(longest + "\n");
  EXPECT_EQ(s.lines, std::vector<std::string>{longest});
  EXPECT_TRUE(s.discarded.empty());
}

TEST(HeaderMatches, ComparesEachAlternativeOverItsLength) {
  struct Case {
    const char* line;
    const char* headers;
    bool want;
  };
  // "Zorvi" is shorter than "Zorvik" and differs from "ZQ" at its second byte, so neither
  // alternative matches.
  const Case kCases[] = {
      {"Zorvik,R770,1,10.00", "ZQ\x01Zorvik", true},
      {"ZQ,R760A,1,8.10", "ZQ\x01Zorvik", true},
      {"Zorvi", "ZQ\x01Zorvik", false},
      {"SYM:C:T 30", "SYM:C:C", false},
      {"SYM:MEA:B 1,0", "SYM:MEA:B", true},
      {"SYM:MES NORMAL", "SYM:MEA:B", false},
      {"XSTATUS 0,0", "SYM:P:S", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.headers);
    EXPECT_EQ(HeaderMatches(c.line, c.headers), c.want);
  }
}

TEST(SymFields, FindsEachCommaWithin24Characters) {
  const auto ok = SymFields("1,-80.5,23", 3);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ((*ok)[1], "-80.5");
  EXPECT_EQ((*ok)[2], "23");
  EXPECT_FALSE(SymFields("1,2", 3).has_value()) << "a missing field";
  // The comma after a 24-character field lies past the search.
  const std::string wide = "1," + std::string(24, '9') + ",3";
  // 24 nines put the second comma at offset 24 of its field, one past the search.
  EXPECT_FALSE(SymFields(wide, 3).has_value());
  const std::string fits = "1," + std::string(23, '9') + ",3";
  EXPECT_TRUE(SymFields(fits, 3).has_value());
}

TEST(Fields, ANonNumberReadsAsZero) {
  EXPECT_EQ(FieldInt("abc"), 0);
  // The leading space is skipped and reading stops at the x.
  EXPECT_EQ(FieldInt(" 42x"), 42);
  EXPECT_EQ(FieldDouble("--"), 0.0);
  EXPECT_EQ(FieldDouble("0.25"), 0.25);
}

}  // namespace
}  // namespace cdlib::text
