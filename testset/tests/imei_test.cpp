// The IMEI check digit (3GPP TS 23.003 annex B, the Luhn formula). Expected
// digits were computed with the standard right-to-left Luhn over the IMEI.
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "imei.h"

namespace cdlib {
namespace {

struct KnownImei {
  const char* digits;
  int check;
};
// Worked example for the first entry: from the right, every second digit of 49015420323751 is
// doubled, with digit sums taken. The total is 52, so the check digit is 10 - 2 = 8.
const KnownImei kKnown[] = {
    {"49015420323751", 8}, {"35209900176148", 1}, {"00000000000000", 0},
    {"99999999999999", 4}, {"01234567890123", 7}, {"52601815908301", 0},
    {"66131860913909", 8}, {"96030824628194", 8}, {"82199351819093", 2},
    {"78657975432319", 7}, {"48757491186252", 8},
};

TEST(ImeiCheckDigit, MatchesKnownImeis) {
  for (const KnownImei& k : kKnown) {
    SCOPED_TRACE(k.digits);
    // -2 is never a valid result, so a call that writes nothing cannot pass.
    int digit = -2;
    EXPECT_EQ(GetImeiCheckDigit(k.digits, 2, &digit), TS_OK);
    EXPECT_EQ(digit, k.check);
  }
}

TEST(ImeiCheckDigit, SkipsSeparatorsAndLooksOnlyAtTheFirst14Digits) {
  struct Case {
    const char* why;
    std::string text;
  };
  // Every text holds the same 14 digits as 49015420323751, so each must give 8. Non-digits,
  // including bytes of multi-byte characters, are skipped, and any digit past the fourteenth is
  // ignored.
  const Case kCases[] = {
      {"blanks", "49 015420 323751"},
      {"dashes", "49-015420-323751"},
      {"with its check digit", "490154203237518"},
      {"with a wrong check digit and more", "4901542032375199999"},
      {"letters around", "IMEI:49015420323751/x"},
      {"multi-byte characters between", "49\xC3\xA9" "015420\xE7\xA0\x81" "323751"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    int digit = -2;
    EXPECT_EQ(GetImeiCheckDigit(c.text.c_str(), 2, &digit), TS_OK);
    EXPECT_EQ(digit, 8);
  }
}

TEST(ImeiCheckDigit, RefusesTextsWithoutFourteenDigits) {
  struct Case {
    const char* why;
    const char* text;
  };
  const Case kCases[] = {
      {"null", nullptr},
      {"empty", ""},
      {"13 digits", "4901542032375"},
      {"13 digits and letters", "4901542032375ABCDEF"},
      {"no digits", "abcdefghijklmnop"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    for (int mode : {1, 2}) {
      // Starting at 5 shows that a refusal writes -1 instead of leaving the output alone, in both
      // modes.
      int digit = 5;
      EXPECT_EQ(GetImeiCheckDigit(c.text, mode, &digit), TS_ERR_INVALID_IMEI);
      EXPECT_EQ(digit, -1);
    }
  }
}

TEST(ImeiCheckDigit, ModeOneOnlyChecksTheDigitCount) {
  int digit = -2;
  EXPECT_EQ(GetImeiCheckDigit("49015420323751", 1, &digit), TS_OK);
  // Mode 1 only checks that 14 digits are present and reports 0, not this IMEI's check digit of 8.
  EXPECT_EQ(digit, 0);
  // Any other mode computes the digit.
  for (int mode : {0, 2, 3, -1}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(GetImeiCheckDigit("35209900176148", mode, &digit), TS_OK);
    EXPECT_EQ(digit, 1);
  }
}

TEST(ImeiCheckDigit, PureFunction) {
  // Returns the digit directly, or std::nullopt when fewer than 14 digits are given.
  EXPECT_EQ(ImeiCheckDigit("49015420323751"), 8);
  EXPECT_EQ(ImeiCheckDigit("4901542032375"), std::nullopt);
}

}  // namespace
}  // namespace cdlib
