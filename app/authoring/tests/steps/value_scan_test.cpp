// The four token readers: grammar, where the rest begins, and the refusal
// box with the caller's message and the offending text.
#include "authoring/steps/value_scan.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "authoring/steps/authoring_strings.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

constexpr int kMsg = kMsgInvalidTimeslot;  // any message; the box must carry it
constexpr const char* kPrefix = "Invalid Time Slot range is 0 to 7 :- ";

template <typename T>
struct ScanCase {
  const char* text;
  T value;             // when accepted
  int rest_at;         // offset of *rest when accepted
  const char* detail;  // nullptr: accepted
};

class ScanTest : public ParserTest {
 protected:
  // Runs every case through one token reader: the value and where the rest
  // begins when accepted, else the one refusal box with the offending text.
  template <typename T, size_t N>
  void Check(bool (*read)(const char*, const char**, T*, int), const ScanCase<T> (&cases)[N]) {
    for (const ScanCase<T>& c : cases) {
      SCOPED_TRACE(std::string("text '") + c.text + "'");
      ClearBoxes();
      T value = static_cast<T>(-1234);  // never an expected value
      const char* rest = nullptr;
      const bool ok = read(c.text, &rest, &value, kMsg);
      if (c.detail == nullptr) {
        ASSERT_TRUE(ok);
        if constexpr (std::is_floating_point_v<T>) {
          EXPECT_DOUBLE_EQ(value, c.value);
        } else {
          EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(rest - c.text, c.rest_at);
        EXPECT_EQ(BoxCount(), 0u);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(OnlyBoxText(), std::string(kPrefix) + c.detail);
      }
    }
  }
};

TEST_F(ScanTest, ParseInteger) {
  const ScanCase<int> kCases[] = {
      {"7", 7, 1, nullptr},
      {"  42  more", 42, 4, nullptr},
      {"+5", 5, 2, nullptr},
      {"-5", -5, 2, nullptr},
      {"0007\t", 7, 4, nullptr},
      {"2147483647", INT_MAX, 10, nullptr},
      {"99999999999", INT_MAX, 11, nullptr},  // saturates
      {"-99999999999", INT_MIN, 12, nullptr},
      {"5.0", 0, 0, "5.0"},
      {"7x", 0, 0, "7x"},
      {"x7", 0, 0, "x7"},
      {"  x7", 0, 0, "x7"},
      {"+", 0, 0, "+"},
      {"-", 0, 0, "-"},
      {"+-5", 0, 0, "+-5"},
      {"", 0, 0, ""},
      {"   ", 0, 0, ""},
      {"0x10", 0, 0, "0x10"},
  };
  Check(ParseInteger, kCases);
}

TEST_F(ScanTest, ParseTenthsToken) {
  const ScanCase<int> kCases[] = {
      {"-62.5", -625, 5, nullptr},
      {"62", 620, 2, nullptr},
      {".5", 5, 2, nullptr},
      {"-0.5", -5, 4, nullptr},
      {"-.5", -5, 3, nullptr},
      {"", 0, 0, nullptr},  // an empty token is 0
      {"   ", 0, 3, nullptr},
      {"-", 0, 1, nullptr},
      {" 12.3 4", 123, 5, nullptr},
      {"99999999999", INT_MAX, 11, nullptr},  // saturates instead of wrapping
      {"-99999999999.9", INT_MIN, 14, nullptr},
      {"62.55", 0, 0, "62.55"},
      {"62.", 0, 0, "62."},
      {"-62.", 0, 0, "62."},  // the detail starts after the minus sign
      {"-6x", 0, 0, "6x"},
      {"+5", 0, 0, "+5"},
      {"6,5", 0, 0, "6,5"},
      {"1e2", 0, 0, "1e2"},
  };
  Check(ParseTenthsToken, kCases);
}

TEST_F(ScanTest, ParseReal) {
  using Case = ScanCase<double>;
  const Case kCases[] = {
      {"-0.5", -0.5, 4, nullptr},
      {"1e2", 100.0, 3, nullptr},
      {"1E+2 x", 100.0, 4, nullptr},
      {"2.5e-1", 0.25, 6, nullptr},
      {"  3.25\t", 3.25, 6, nullptr},
      {"5.", 5.0, 2, nullptr},
      {"-.5", -0.5, 3, nullptr},
      {"007", 7.0, 3, nullptr},
      {"+1", 0, 0, "+1"},
      {".5", 0, 0, ".5"},
      {"-", 0, 0, "-"},
      {"-.", 0, 0, "-."},
      {"1e", 0, 0, "1e"},
      {"1e+", 0, 0, "1e+"},
      {"1.5.2", 0, 0, "1.5.2"},
      {"2,5", 0, 0, "2,5"},
      {"inf", 0, 0, "inf"},
      {"-inf", 0, 0, "-inf"},
      {"nan", 0, 0, "nan"},
      {"-nan", 0, 0, "-nan"},
      {"-0x1p3", 0, 0, "-0x1p3"},
      {"1e999", 0, 0, "1e999"},  // would be an infinite limit
      {"-1e999", 0, 0, "-1e999"},
      {"", 0, 0, ""},
  };
  Check(ParseReal, kCases);
}

TEST_F(ScanTest, ParseHexToken) {
  using Case = ScanCase<uint32_t>;
  const Case kCases[] = {
      {"ffffffff", 0xffffffffu, 8, nullptr},
      {"DEADBEEF x", 0xdeadbeefu, 8, nullptr},
      {"00000000", 0, 8, nullptr},
      {"  1a2b", 0x1a2b, 6, nullptr},
      {"0x1234", 0x1234, 6, nullptr},
      {"0X123456", 0x123456, 8, nullptr},
      {"0", 0, 1, nullptr},
      // Eight characters at most, whatever their value; the prefix counts.
      {"000000001", 0, 0, "000000001"},
      {"123456789", 0, 0, "123456789"},
      {"0x1234567", 0, 0, "0x1234567"},
      {"0x", 0, 0, "0x"},
      {"g1", 0, 0, "g1"},
      {"12g", 0, 0, "12g"},
      {"-1", 0, 0, "-1"},
      {"", 0, 0, ""},
  };
  Check(ParseHexToken, kCases);
}

TEST_F(ScanTest, NullRestIsAllowed) {
  int value = 0;
  double real = 0;
  uint32_t word = 0;
  EXPECT_TRUE(ParseInteger("3", nullptr, &value, kMsg));
  EXPECT_TRUE(ParseTenthsToken("3.5", nullptr, &value, kMsg));
  EXPECT_TRUE(ParseReal("3.5", nullptr, &real, kMsg));
  EXPECT_TRUE(ParseHexToken("3f", nullptr, &word, kMsg));
  EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(ScanTest, WhiteSpaceIsTheCodePageBlanksOnly) {
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) EXPECT_TRUE(IsScriptBlank(c)) << int(c);
  // A CR left by a CR LF line ends the token like any blank.
  int value = 0;
  EXPECT_TRUE(ParseInteger("5\r", nullptr, &value, kMsg));
  EXPECT_EQ(value, 5);
  for (char c : {'\0', 'a', '_', '\xa0', '\x85'}) EXPECT_FALSE(IsScriptBlank(c)) << int(c);
}

TEST(NoCase, AsciiLettersOnly) {
  EXPECT_TRUE(EqualsNoCase("Set_MS_Power", "SET_ms_POWER"));
  EXPECT_FALSE(EqualsNoCase("Reset", "Rese"));
  EXPECT_FALSE(EqualsNoCase("caf\xe9", "CAF\xc9"));  // no code-page case folding
  EXPECT_TRUE(StartsWithNoCase("HIGHESTX", "Highest"));
  EXPECT_FALSE(StartsWithNoCase("High", "Highest"));
}

// Qt sets the process locale from the environment; a desk with a comma
// decimal point must read and write scripts the same way.
TEST_F(ScanTest, CommaLocaleChangesNothing) {
  double dot_value = 0, comma_value = 0;
  int tenths = 0;
  bool dot = false, comma = true, tenths_ok = false;
  {
    CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
    dot = ParseReal("2.5", nullptr, &dot_value, kMsg);
    tenths_ok = ParseTenthsToken("-62.5", nullptr, &tenths, kMsg);
    comma = ParseReal("2,5", nullptr, &comma_value, kMsg);
  }
  EXPECT_TRUE(dot);
  EXPECT_EQ(dot_value, 2.5);
  EXPECT_TRUE(tenths_ok);
  EXPECT_EQ(tenths, -625);
  EXPECT_FALSE(comma);
  EXPECT_EQ(OnlyBoxText(), std::string(kPrefix) + "2,5");
}

}  // namespace
}  // namespace kestrova::testing
