/*
 * Checks number formatting and parsing that must give the same text in any process locale.
 * FormatFixed and FormatShort are held byte for byte to printf's %f and %g, run in the "C" locale
 * as the reference. FormatRoundTrip text must parse back to the identical double. The ParseNumber
 * overloads accept only a complete decimal string and leave the output untouched on failure, while
 * LeadingInt and LeadingDouble read a prefix like atol and atof and report how many characters
 * they used. The last test installs a decimal-comma locale and checks that none of these functions
 * follow it.
 */
#include "kplatform/numbers.h"

#include <gtest/gtest.h>
#include "ktest/comma_locale.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kplatform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// printf in the process locale; the tests run it in "C" as the oracle.
std::string Printf(const char* format, int precision, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, precision, value);
  return buffer;
}

TEST(Numbers, FormatFixedIsPrintfF) {
  struct Case {
    double value;
    int decimals;
    const char* want;
  };
  // Several rows depend on the stored binary value: 2.675 is held slightly below 2.675, so it
  // prints "2.67", and 0.005 is held slightly above, so it prints "0.01". Exact ties round to
  // even: 0.5 gives "0", 2.5 gives "2", -3.25 gives "-3.2". The sign of a negative value that
  // rounds to zero is kept.
  const Case kCases[] = {
      {-80.5, 2, "-80.50"},
      {2.675, 2, "2.67"},
      {0.005, 2, "0.01"},
      {-0.001, 2, "-0.00"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {-3.25, 1, "-3.2"},
      {1.0, 3, "1.000"},
      {123.456, 0, "123"},
      {1e21, 0, "1000000000000000000000"},
      {kInf, 2, "inf"},
      {-kInf, 2, "-inf"},
      {kNan, 2, "nan"},
      {0.1, 20, "0.10000000000000000555"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.want);
    EXPECT_EQ(FormatFixed(c.value, c.decimals), Printf("%.*f", c.decimals, c.value));
  }
  // A negative decimal count is treated as zero, so no point and no decimals are printed.
  EXPECT_EQ(FormatFixed(1.0, -3), "1");  // clamped
  // The largest finite double has 309 integer digits, so 1 sign + 309 + 1 point + 2 decimals = 313
  // characters, which shows the output is not capped at a small buffer.
  EXPECT_EQ(FormatFixed(-1.7976931348623157e308, 2).size(), 313u);
}

TEST(Numbers, FormatShortIsPrintfG) {
  struct Case {
    double value;
    int precision;
    const char* want;
  };
  // With %g the exponent form appears below 1e-4 or from the precision's digit count upward. 0.15
  // is stored slightly below 0.15, so one digit gives "0.1". Precision 0 acts as 1, so 2.5 ties to
  // even as "2".
  const Case kCases[] = {
      {0.0001, 6, "0.0001"}, {1e-5, 6, "1e-05"}, {123456789.0, 6, "1.23457e+08"},
      {100.0, 6, "100"},     {1.5, 6, "1.5"},    {-0.0, 6, "-0"},
      {0.15, 1, "0.1"},      {2.5, 0, "2"},      {-80.5, 3, "-80.5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatShort(c.value, c.precision), c.want);
    EXPECT_EQ(FormatShort(c.value, c.precision), Printf("%.*g", c.precision, c.value));
  }
}

TEST(Numbers, RoundTripAndIntegers) {
  // The values include the smallest subnormal and a value near the top of the range. Each must
  // parse back to exactly the same double.
  for (double v : {0.1, -80.5, 1e300, 5e-324, 123456.789}) {
    double back = 0;
    ASSERT_TRUE(ParseNumber(FormatRoundTrip(v), &back)) << v;
    EXPECT_EQ(back, v);
  }
  EXPECT_EQ(FormatRoundTrip(0.1), "0.1");
  // The second argument is a minimum digit width, padded with zeros after the sign. A wider number
  // is never cut, and INT64_MIN is printed in full.
  EXPECT_EQ(FormatInt(5, 2), "05");
  EXPECT_EQ(FormatInt(-5, 3), "-005");
  EXPECT_EQ(FormatInt(123, 2), "123");
  EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(Numbers, ParseIntegersStrictly) {
  struct Case {
    const char* text;
    bool blanks;
    bool ok;
    int32_t want;
  };
  // Leading blanks are accepted only when the ParseOptions flag is set, and trailing blanks never
  // are. At most one sign is allowed. Hex, exponents and points are refused. "007" is read as
  // decimal 7. The int32 limits are exact, so 2147483648 is one past the maximum and fails.
  const Case kCases[] = {
      {"42", false, true, 42},
      {"+42", false, true, 42},
      {"-42", false, true, -42},
      {"2147483647", false, true, 2147483647},
      {"-2147483648", false, true, -2147483647 - 1},
      {"2147483648", false, false, 0},
      {"", false, false, 0},
      {" 42", false, false, 0},
      {" \t42", true, true, 42},
      {"42 ", false, false, 0},
      {"4 2", false, false, 0},
      {"0x1F", false, false, 0},
      {"1e3", false, false, 0},
      {"+-1", false, false, 0},
      {"--1", false, false, 0},
      {"+", false, false, 0},
      {"-", false, false, 0},
      {"1.0", false, false, 0},
      {"007", false, true, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    int32_t value = -999;
    EXPECT_EQ(ParseNumber(c.text, &value, ParseOptions{c.blanks}), c.ok);
    // The -999 seed shows that a failed parse does not write to the output.
    EXPECT_EQ(value, c.ok ? c.want : -999);  // untouched on failure
  }
  uint32_t u = 0;
  // An unsigned target refuses any minus sign, even for "-1", but accepts a leading '+'.
  EXPECT_FALSE(ParseNumber("-1", &u));
  EXPECT_TRUE(ParseNumber("4294967295", &u));
  EXPECT_EQ(u, 4294967295u);
  uint64_t u64 = 0;
  EXPECT_TRUE(ParseNumber("+18446744073709551615", &u64));
  int64_t i64 = 0;
  EXPECT_FALSE(ParseNumber("9223372036854775808", &i64));
}

TEST(Numbers, ParseDoublesStrictly) {
  struct Case {
    const char* text;
    bool blanks;
    bool ok;
    double want;
  };
  // A point may lead or trail the digits. inf, nan, hex floats, a bare point, an exponent without
  // digits, a comma decimal and an overflowing 1e400 are all refused.
  const Case kCases[] = {
      {"-80.50", false, true, -80.5},  {"1e-3", false, true, 0.001},  {".5", false, true, 0.5},
      {"-.5", false, true, -0.5},      {"+.5", false, true, 0.5},     {"2.", false, true, 2.0},
      {"+1.5E+01", false, true, 15.0}, {"\t\n 1.5", true, true, 1.5}, {" 1.5", false, false, 0},
      {"1.5 ", false, false, 0},       {"-80,50", false, false, 0},   {"inf", false, false, 0},
      {"-infinity", false, false, 0},  {"nan", false, false, 0},      {"0x1p3", false, false, 0},
      {"", false, false, 0},           {".", false, false, 0},        {"1e", false, false, 0},
      {"e5", false, false, 0},         {"-", false, false, 0},        {"1e400", false, false, 0},
      {"+-1", false, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    double value = -999;
    EXPECT_EQ(ParseNumber(c.text, &value, ParseOptions{c.blanks}), c.ok);
    EXPECT_EQ(value, c.ok ? c.want : -999);
  }
}

TEST(Numbers, LeadingNumbersAsAtolAndAtof) {
  struct IntCase {
    const char* text;
    int64_t want;
    size_t used;
  };
  // Leading blanks are skipped and counted in used, and reading stops at the first non-digit, so "
  // -12.7" gives -12 with 5 used. With no digits, even after a sign, the result is 0 with 0 used.
  // Overflow saturates at the int64 limit but still consumes every digit.
  const IntCase kInts[] = {
      {" 42abc", 42, 3},
      {"-7", -7, 2},
      {"abc", 0, 0},
      {"+", 0, 0},
      {"  -12.7", -12, 5},
      {"99999999999999999999", std::numeric_limits<int64_t>::max(), 20},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min(), 21},
  };
  for (const IntCase& c : kInts) {
    SCOPED_TRACE(c.text);
    size_t used = 99;
    EXPECT_EQ(LeadingInt(c.text, &used), c.want);
    EXPECT_EQ(used, c.used);
  }
  struct DoubleCase {
    const char* text;
    double want;
    size_t used;
  };
  // An exponent without digits is left unread, so "1e" uses 1 character. "0x10" reads only the
  // "0". Overflow gives ±infinity and underflow gives 0, both consuming the whole number. A comma
  // ends the number, so "-80,50" yields -80 from 3 characters.
  const DoubleCase kDoubles[] = {
      {" -80.5V", -80.5, 6}, {"1e5x", 1e5, 3},   {"1e", 1.0, 1},       {"inf", 0.0, 0},
      {"0x10", 0.0, 1},      {"1e400", kInf, 5}, {"-1e400", -kInf, 6}, {"1e-400", 0.0, 6},
      {".5", 0.5, 2},        {".", 0.0, 0},      {"+-1", 0.0, 0},      {"-80,50", -80.0, 3},
  };
  for (const DoubleCase& c : kDoubles) {
    SCOPED_TRACE(c.text);
    size_t used = 99;
    EXPECT_EQ(LeadingDouble(c.text, &used), c.want);
    EXPECT_EQ(used, c.used);
  }
}

// Qt puts the user's locale into the process; a German desktop must still
// send "-80.50" to an instrument and read "-80.50" back.
TEST(Numbers, IgnoreACommaLocale) {
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  // If printf still printed a point here, the checks below would prove nothing, so this line
  // confirms the comma locale really took effect.
  EXPECT_EQ(Printf("%.*f", 2, -80.5), "-80,50") << "the locale is not really in force";
  EXPECT_EQ(FormatFixed(-80.5, 2), "-80.50");
  EXPECT_EQ(FormatShort(-80.5, 6), "-80.5");
  EXPECT_EQ(FormatRoundTrip(-80.5), "-80.5");
  double value = 0;
  EXPECT_TRUE(ParseNumber("-80.50", &value));
  EXPECT_EQ(value, -80.5);
  EXPECT_FALSE(ParseNumber("-80,50", &value));
  EXPECT_EQ(LeadingDouble("1.5e3"), 1500.0);
  EXPECT_EQ(LeadingDouble("1e400"), kInf);
}

}  // namespace
}  // namespace kplatform
