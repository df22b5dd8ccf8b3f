// Columns of fixed-pitch text: widths of letters, wide East Asian
// characters, marks and bytes that are not UTF-8, and where text may be cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/results/text_columns.h"

namespace kestrova {
namespace {

// Checks the fixed-pitch width functions against tables of cases and against generated texts.
// TextColumns gives the columns of a whole text, FitColumns the byte length of the longest
// beginning that fits a width plus the columns it uses, CutBefore moves a byte offset back to a
// place where text may be cut, and CharAt reads one character's byte count and columns. The
// generated test reads characters with CharAt from the front and uses those starts and widths as
// the rule that the cut and fit results must follow.
TEST(TextColumns, WidthsAsAReaderSeesThem) {
  struct Case {
    const char* why;
    std::string text;
    int columns;
  };
  // Worked example: the traditional Chinese case has six wide ideographs at two columns each plus
  // the digit 7 at one, so 13; in the jamo case only the leading consonant counts two. Bytes that
  // form no valid sequence count one column each, so a three-byte surrogate gives 3.
  const Case kCases[] = {
      {"empty", "", 0},
      {"ASCII", "Zoe Muller", 10},
      {"precomposed accents", "Zo\u00eb M\u00fcller", 10},
      {"an accent as a combining mark", "Zoe\u0308", 3},
      {"simplified Chinese", "\u5317\u4eac\u5e02", 6},
      {"traditional Chinese with digits", "\u4fe1\u7fa9\u8def\u4e94\u6bb57\u865f", 13},
      {"full-width parenthesis and colon", "\uff08\uff1a\uff09", 6},
      {"ideographic space", "\u3000", 2},
      {"Hangul syllables", "\ud55c\uad6d", 4},
      {"Hangul written as jamo", "\u1112\u1161\u11ab", 2},
      {"kana", "\u30ab\u30bf", 4},
      {"an emoji", "\U0001F600", 2},
      {"a CJK extension B ideograph", "\U00020000", 2},
      {"ambiguous width counts one", "\u00b0\u00b7", 2},
      {"zero width joiner and space", "a\u200d\u200bb", 2},
      {"Cyrillic and Greek", "\u0416\u03a9", 2},
      {"a TAB is one column", "a\tb", 3},
      {"Latin-1 bytes count one each", "Zo\xebM\xfcller", 9},
      {"a cut sequence: each byte", "\xe4\xb8", 2},
      {"an overlong slash", "\xc0\xaf", 2},
      {"a surrogate", "\xed\xa0\x80", 3},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 4},
      {"a stray continuation byte", "\x80", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TextColumns(c.text), c.columns);
  }
}

TEST(TextColumns, FitTakesWholeCharactersWithTheirMarks) {
  struct Case {
    const char* why;
    std::string text;
    int columns;
    size_t bytes;
    int used;
  };
  const Case kCases[] = {
      {"ASCII cut at the width", "abcdef", 4, 4, 4},
      {"all of a shorter text", "abc", 10, 3, 3},
      {"a wide character fits whole", "\u4e2d\u6587", 2, 3, 2},
      {"a wide character that would straddle the edge waits", "ab\u4e2d", 3, 2, 2},
      {"not even one wide character in one column", "\u4e2d", 1, 0, 0},
      {"a mark stays with its letter", "e\u0301x", 1, 3, 1},
      {"marks at the start take no room", "\u0301\u0302a", 0, 4, 0},
      {"a Latin-1 byte is one character", "\xe9t\xe9", 2, 2, 2},
      {"a cut sequence is taken a byte at a time", "\xe4\xb8", 1, 1, 1},
      {"a negative width takes nothing", "abc", -5, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Starting at -1 means a call that never writes the used count fails the check below.
    int used = -1;
    EXPECT_EQ(FitColumns(c.text, c.columns, &used), c.bytes);
    EXPECT_EQ(used, c.used);
  }
}

TEST(TextColumns, CutsFallBetweenCharacters) {
  struct Case {
    const char* why;
    std::string text;
    size_t at, cut;
  };
  const std::string chinese = "\u4e2d\u6587";  // 3 bytes each
  const Case kCases[] = {
      {"at a character", chinese, 3, 3},
      {"inside a character's bytes", chinese, 4, 3},
      {"inside the first", chinese, 2, 0},
      {"at the end", chinese, 6, 6},
      {"past the end", chinese, 99, 6},
      {"between a letter and its mark", "e\u0301x", 1, 0},
      {"inside the mark", "e\u0301x", 2, 0},
      {"after the mark", "e\u0301x", 3, 3},
      {"a stray continuation byte stands alone", "a\x80\x80", 2, 2},
      {"a Latin-1 byte stands alone", "\xe9\xe9", 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CutBefore(c.text, c.at), c.cut);
  }
}

// Random texts of letters, wide characters, marks and broken bytes: every
// cut lies on a character's start as reading from the front finds it, and
// every fit is the longest beginning within the width.
TEST(TextColumns, GeneratedTextsCutOnlyBetweenCharacters) {
  // The pieces mix valid characters with a cut three-byte sequence, a stray continuation byte,
  // 0xff and zero-width marks and joiners.
  const std::vector<std::string> kPieces = {
      "a", " ", "\u00e9", "\u4e2d", "\u0301", "\U0001F600", "\xe4\xb8", "\x80", "\xff",
      "\uff11", "\u200d"};
  std::mt19937 random(104);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Zero to eleven pieces, so the empty text is generated too.
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % kPieces.size()];
    SCOPED_TRACE(::testing::PrintToString(text));
    // The starts and widths of the characters, read from the front.
    std::vector<size_t> starts;
    std::vector<int> widths;
    for (size_t at = 0; at < text.size();) {
      const TextChar c = CharAt(text, at);
      ASSERT_GE(c.bytes, 1u);
      starts.push_back(at);
      widths.push_back(c.columns);
      at += c.bytes;
    }
    starts.push_back(text.size());
    widths.push_back(1);  // the end counts as a place to cut
    // An offset is a cut point when reading from the front reaches it as a character start and it
    // is either byte 0 or starts a character with nonzero columns, so a mark or joiner never
    // begins a piece.
    auto cut_here = [&](size_t at) {
      for (size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] == at) return at == 0 || widths[i] != 0;
      }
      return false;
    };
    for (size_t at = 0; at <= text.size(); ++at) {
      const size_t cut = CutBefore(text, at);
      EXPECT_LE(cut, at);
      EXPECT_TRUE(cut_here(cut)) << "cut at " << cut << " for " << at;
    }
    const int total = TextColumns(text);
    // Widths run one past the total so a width larger than the whole text is checked as well.
    for (int width = 0; width <= total + 1; ++width) {
      int used = 0;
      const size_t fit = FitColumns(text, width, &used);
      EXPECT_TRUE(fit == text.size() || cut_here(fit)) << "fit " << fit;
      EXPECT_EQ(used, TextColumns(text.substr(0, fit)));
      EXPECT_LE(used, width);
      // The fit must be the longest: the next character would overflow the width.
      if (fit < text.size()) {
        EXPECT_GT(used + CharAt(text, fit).columns, width) << "a longer beginning fits";
      }
    }
  }
}

}  // namespace
}  // namespace kestrova
