// The common helpers: IMEI and IMSI layouts and checks, serial numbers,
// bands, ciphers, verdicts, tenths, dates.
#include <gtest/gtest.h>
#include "ktest/comma_locale.h"

#include <climits>
#include <clocale>

#include "core/results/helpers.h"
#include "core/config/language.h"
#include "core/config/settings.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

// 49015420323751 has the Luhn check digit 8.
constexpr const char* kImei14 = "49015420323751";

// Each level maps to a one-dB range whose low bound is level minus 111, so 40 gives -71..-70.
// Level 0 has no lower bound and 63 has no upper bound. A missing bound comes back as 0 for levels
// and as -1.0 for BER, which lets a caller tell an open end from a real limit.
TEST(RxRanges, OpenEndsAreMarked) {
  struct Case {
    int n, low, high;
  };
  for (const Case& c : {Case{0, 0, -110}, Case{1, -110, -109}, Case{40, -71, -70},
                        Case{63, -48, 0}}) {
    SCOPED_TRACE(c.n);
    // Both outputs start at 1, a value no case expects. A function that leaves an output untouched
    // therefore fails the check.
    int low = 1, high = 1;
    RxLevToDbmRange(c.n, &low, &high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
  struct QCase {
    int q;
    double low, high;
  };
  for (const QCase& c : {QCase{0, -1.0, 0.2}, QCase{3, 0.8, 1.6}, QCase{7, 12.8, -1.0}}) {
    SCOPED_TRACE(c.q);
    double low = 0, high = 0;
    RxQualToBerRange(c.q, &low, &high);
    EXPECT_DOUBLE_EQ(low, c.low);
    EXPECT_DOUBLE_EQ(high, c.high);
  }
}

// Without strict, a 15th digit of 0 passes as a spare digit, while strict mode demands the real
// check digit. A 16-digit input (14 digits plus software version) has no check digit to judge. A
// 17-digit input is judged on its 15th digit. Whatever the outcome, the computed check digit is
// written out for 15 to 17 digits, and '\0' is written for malformed input.
TEST(CheckImei, Cases) {
  struct Case {
    const char* why;
    const char* imei;
    int strict;
    int want;
    char expected;
  };
  const Case kCases[] = {
      {"15 digits, right check digit", "490154203237518", 0, kImeiValid, '8'},
      {"15 digits, right, strict", "490154203237518", 1, kImeiValid, '8'},
      {"spare digit 0 instead of the check digit", "490154203237510", 0, kImeiValid, '8'},
      {"spare digit 0, strict", "490154203237510", 1, kImeiCheckDigitWrong, '8'},
      {"wrong check digit", "490154203237517", 0, kImeiCheckDigitWrong, '8'},
      {"16 digits, software version", "4901542032375101", 1, kImeiValid, '8'},
      {"17 digits, right check digit", "49015420323751801", 1, kImeiValid, '8'},
      {"17 digits, wrong check digit", "49015420323751001", 0, kImeiCheckDigitWrong, '8'},
      {"14 digits", kImei14, 0, kImeiMalformed, '\0'},
      {"18 digits", "490154203237518012", 0, kImeiMalformed, '\0'},
      {"a letter", "49015420323751A", 0, kImeiMalformed, '\0'},
      {"laid out", "490154-20-323751-8", 0, kImeiMalformed, '\0'},
      {"empty", "", 0, kImeiMalformed, '\0'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // 'x' is a sentinel: every case overwrites it, malformed ones included, so a missed write
    // shows up.
    char expected = 'x';
    EXPECT_EQ(CheckImei(c.imei, &expected, c.strict), c.want);
    EXPECT_EQ(expected, c.expected);
  }
  // A null IMEI counts as malformed, and a null output pointer is simply not written.
  EXPECT_EQ(CheckImei(nullptr, nullptr, 0), kImeiMalformed);
  EXPECT_EQ(CheckImei("490154203237518", nullptr, 0), kImeiValid);
}

// Digits are laid out 6-2-6-1, with two more after a dash for the software version. Blanks and
// dashes are dropped first, so laid-out text comes back the same. Mode 0 keeps the given 15th
// digit, mode 2 computes it, and mode 1 puts 0 there for 16 digits. A given check digit in 17
// digits is kept even in mode 2. Short input still gets every dash, and input with more than 17
// digits is returned unchanged.
TEST(FormatImei, LayoutsByDigitCount) {
  struct Case {
    const char* why;
    const char* in;
    int mode;
    const char* want;
  };
  const Case kCases[] = {
      {"14 digits", kImei14, 0, "490154-20-323751-"},
      {"15 digits", "490154203237518", 0, "490154-20-323751-8"},
      {"15 digits, 15th kept", "490154203237510", 0, "490154-20-323751-0"},
      {"15 digits, mode 2 computes", "490154203237510", 2, "490154-20-323751-8"},
      {"16 digits", "4901542032375101", 2, "490154-20-323751-8-01"},
      {"16 digits, mode 1 gives 0", "4901542032375101", 1, "490154-20-323751-0-01"},
      {"17 digits", "49015420323751801", 0, "490154-20-323751-8-01"},
      {"17 digits, check kept", "49015420323751301", 2, "490154-20-323751-3-01"},
      {"laid out again", "490154-20-323751-8", 0, "490154-20-323751-8"},
      {"blanks and dashes", " 4901 5420-3237 518 ", 0, "490154-20-323751-8"},
      {"short", "1234", 0, "1234---"},
      {"seven digits", "1234567", 0, "123456-7--"},
      {"empty", "", 0, "---"},
      {"more than 17 digits", "490154203237518012345", 0, "490154203237518012345"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatImei(c.in, c.mode), c.want);
  }
}

// The country code takes three digits, the network code takes two or three depending on mnc3, and
// the rest is cut to ten digits. For example, 17 digits give 234-15 followed by the next ten
// digits. Short input keeps both dashes, and already laid-out input is laid out again identically.
TEST(FormatImsi, Layouts) {
  struct Case {
    const char* in;
    int mnc3;
    const char* want;
  };
  const Case kCases[] = {
      {"001010123456789", 0, "001-01-0123456789"},
      {"001010123456789", 1, "001-010-123456789"},
      {"001-01-0123456789", 0, "001-01-0123456789"},
      {"001-010-123456789", 1, "001-010-123456789"},
      {"23415123456789012", 0, "234-15-1234567890"},
      {"0010", 0, "001-0-"},
      {"", 0, "--"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FormatImsi(c.in, c.mnc3), c.want);
  }
  EXPECT_EQ(NormaliseImsi("001-01-0123 456789"), "001010123456789");
  // Letters, separators and the trailing non-ASCII bytes are all dropped, leaving only the ASCII
  // digits.
  EXPECT_EQ(DigitsOnly("a1-b2 c3\xC3\xA9"), "123");
}

// Eight or nine digits are split before the last three with a slash. An existing dash becomes the
// slash, even for "1-2". Any other length is returned unchanged.
TEST(FormatSerialNumber, Layouts) {
  struct Case {
    const char* in;
    const char* want;
  };
  for (const Case& c : {Case{"123456789", "123456/789"}, Case{"12345678", "12345/678"},
                        Case{"12345-678", "12345/678"}, Case{"1-2", "1/2"},
                        Case{"1234567", "1234567"}, Case{"1234567890", "1234567890"},
                        Case{"", ""}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FormatSerialNumber(c.in), c.want);
  }
}

// Codes 0 to 6 round-trip between name and code, and a code outside that range gives "Unknown".
TEST(Bands, NamesAndCodes) {
  const char* kNames[] = {"GSM 900",      "GSM 1800", "GSM 1900",    "GSM 900/1800",
                          "GSM 900/1900", "GSM 850",  "GSM 850/1900"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(BandName(i), kNames[i]);
    EXPECT_EQ(BandCode(kNames[i]), i);
  }
  EXPECT_STREQ(BandName(7), "Unknown");
  EXPECT_STREQ(BandName(-1), "Unknown");
  struct Case {
    const char* name;
    int code;
  };
  // Older band names map to codes too. Unknown text, text that differs only in case or spacing,
  // and empty text all give 0, which is the same code as the first band.
  for (const Case& c : {Case{"DCS-1800", 1}, Case{"MULTI DCS", 3}, Case{"PCS-1900", 2},
                        Case{"MULTI PCS", 4}, Case{"gsm 1800", 0}, Case{"GSM1800", 0},
                        Case{"", 0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BandCode(c.name), c.code);
  }
  EXPECT_EQ(BandCode(nullptr), 0);
  // Frequency band indices 0 to 8 have names, and 9 is already out of range.
  EXPECT_STREQ(FrequencyBandName(0), "GSM Primary");
  EXPECT_STREQ(FrequencyBandName(8), "GSM 700");
  EXPECT_STREQ(FrequencyBandName(9), "Unknown");
}

// Bit n-1 names A5/n, so 5 (bits 0 and 2) gives "A5/1/3". Bit 7 has no name, so 0x80 leaves the
// bare prefix.
TEST(CipherSets, TextsAndParsing) {
  EXPECT_EQ(CipherSetText(0), "");
  EXPECT_EQ(CipherSetText(5), "A5/1/3");
  EXPECT_EQ(CipherSetText(0x7F), "A5/1/2/3/4/5/6/7");
  EXPECT_EQ(CipherSetText(0x80), "A5") << "only bits 0-6 are named";
  EXPECT_EQ(GprsCipherSetText(2), "GEA/2");
  struct Case {
    const char* text;
    int want;
  };
  // Each field is a single digit, and parsing stops at the first character that is not a slash. So
  // "A5/13" yields only bit 0, and "A5/1/3x/2" stops before the 2.
  const Case kCases[] = {
      {"A5/1/3", 5},  {"A5/1/2/3/4/5/6/7", 0x7F}, {"A5/", 0},     {"A5", 0},
      {"B5/1", 0},    {"A5/1/", 1},              {"A5/13", 1},   {"A5/1/3x/2", 5},
      {"A5/0", static_cast<int>(0x80000000u)},  // a stray '0' sets the top bit, never UB
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCipherSet(c.text), c.want);
  }
  EXPECT_EQ(ParseCipherSet(nullptr), 0);
  EXPECT_EQ(ParseGprsCipherSet("GEA/1/2"), 3);
  EXPECT_EQ(ParseGprsCipherSet("A5/1"), 0);
  // Every one of the 128 seven-bit sets must round-trip for both the A5 and the GEA forms. ASSERT
  // stops at the first mismatch instead of flooding the output.
  for (int bits = 0; bits < 0x80; ++bits) {
    ASSERT_EQ(ParseCipherSet(CipherSetText(bits).c_str()), bits);
    ASSERT_EQ(ParseGprsCipherSet(GprsCipherSetText(bits).c_str()), bits);
  }
}

// When done is 0 the text is NOTDONE whatever valid holds. Parsing is case-sensitive, and unknown
// text sets both outputs to 0; the starting 9s show that both are written.
TEST(Validity, BothWays) {
  EXPECT_STREQ(ValidityText(0, 1), "NOTDONE");
  EXPECT_STREQ(ValidityText(1, 1), "VALID");
  EXPECT_STREQ(ValidityText(1, 0), "INVALID");
  struct Case {
    const char* text;
    int done, valid;
  };
  for (const Case& c : {Case{"VALID", 1, 1}, Case{"INVALID", 1, 0}, Case{"NOTDONE", 0, 0},
                        Case{"valid", 0, 0}}) {
    SCOPED_TRACE(c.text);
    int done = 9, valid = 9;
    ParseValidity(&done, &valid, c.text);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(valid, c.valid);
  }
}

// When the first field is false the verdict is P regardless of the rest. For step 23 a value
// strictly above the limit gives H and one at or below it gives L, and a nonzero error forces F.
// Every other step, 98 included, gives F.
TEST(Verdicts, Letters) {
  struct Case {
    const char* why;
    VerdictInput in;
    const char* want;
  };
  const Case kCases[] = {
      {"passed", {false, 23, 0, 40.0, 33.0}, "P"},
      {"power above the upper limit", {true, 23, 0, 35.1, 35.0}, "H"},
      {"power below", {true, 23, 0, 28.0, 35.0}, "L"},
      {"power at the limit counts low", {true, 23, 0, 35.0, 35.0}, "L"},
      {"power with a library error", {true, 23, 30, 99.0, 35.0}, "F"},
      {"other step", {true, 24, 0, 99.0, 35.0}, "F"},
      {"GPRS power is judged pass or fail only", {true, 98, 0, 99.0, 35.0}, "F"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_STREQ(ResultVerdictCode(c.in), c.want);
  }
  // Only H and F count as fails here; P, empty text and null do not.
  EXPECT_EQ(IsFailVerdict("P"), 0);
  EXPECT_EQ(IsFailVerdict(""), 0);
  EXPECT_EQ(IsFailVerdict(nullptr), 0);
  EXPECT_EQ(IsFailVerdict("H"), 1);
  EXPECT_EQ(IsFailVerdict("F"), 1);
}

// Negative values keep their sign even below one, as -5 gives "-0.5". INT_MIN formats without
// overflowing.
TEST(Tenths, FormatAndParse) {
  struct Case {
    int tenths;
    const char* text;
  };
  const Case kCases[] = {{-5, "-0.5"}, {123, "12.3"}, {0, "0.0"},       {-123, "-12.3"},
                         {70, "7.0"},  {-800, "-80.0"}, {INT_MAX, "214748364.7"},
                         {INT_MIN, "-214748364.8"}};
  // Every pair is checked both ways, so formatting and parsing must agree exactly.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatTenths(c.tenths), c.text);
    EXPECT_EQ(ParseTenths(c.text), c.tenths);
  }
  struct Parse {
    const char* text;
    int want;
  };
  // Extra decimals are cut rather than rounded (12.34 gives 123). A missing fraction counts as 0,
  // and parsing stops at the first non-digit after the point. A digit must come before the point,
  // no blank may follow the sign, and out-of-range input saturates at INT_MAX.
  const Parse kParses[] = {
      {"12.34", 123}, {"7", 70},      {"  -12.3", -123}, {"-0.5", -5},   {"+3.2", 32},
      {"1.", 10},     {"1.x", 10},    {"3.7dB", 37},     {"abc", 0},     {"", 0},
      {"-.5", 0},     {"- 5", 0},     {"99999999999", INT_MAX},
  };
  for (const Parse& p : kParses) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(ParseTenths(p.text), p.want);
  }
  EXPECT_EQ(ParseTenths(nullptr), 0);
}

// The helpers must write and read a decimal point even while the process locale uses a comma.
TEST(Tenths, IgnoreTheProcessLocale) {
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(FormatTenths(-805), "-80.5");
  EXPECT_EQ(ParseTenths("-80.5"), -805);
}

TEST(ModelNames, BothWays) {
  // The model name check is exact, so a trailing blank fails it. Note that coding scheme index 1
  // names CS4.
  EXPECT_STREQ(TestSetModelName(1), "R760/70");
  EXPECT_STREQ(TestSetModelName(0), "R740");
  EXPECT_EQ(IsR760ModelName("R760/70"), 1);
  EXPECT_EQ(IsR760ModelName("R760/70 "), 0);
  EXPECT_EQ(IsR760ModelName(nullptr), 0);
  EXPECT_STREQ(GprsModeName(0), "A");
  EXPECT_STREQ(GprsModeName(1), "B");
  EXPECT_STREQ(GprsModeName(2), "Unknown");
  EXPECT_STREQ(CodingSchemeName(0), "CS1");
  EXPECT_STREQ(CodingSchemeName(1), "CS4");
  EXPECT_STREQ(CodingSchemeName(-1), "Unknown");
}

// TZ is set to UTC for the fixture's life, and tzset makes the C library reread it before any date
// is formatted. The destructor resets the report and interface language, so a test's changes do
// not reach the next test.
class DateTextTest : public ::testing::Test {
 protected:
  DateTextTest() : tz_("TZ", "UTC") { tzset(); }
  ~DateTextTest() override {
    cfg::ReportLang = -1;
    TheLanguage().primary = kLangEnglish;
    TheLanguage().sub = 1;
  }
  testing::ScopedEnv tz_;
  // Tuesday 5 March 2024, 14:03:09 UTC.
  static constexpr std::time_t kWhen = 1709647389;
};

// Second argument 1 gives the long form, which has two blanks after the comma; 0 gives the short
// form. The last argument 0 means a screen text.
TEST_F(DateTextTest, EnglishForms) {
  TheLanguage().primary = kLangEnglish;
  EXPECT_EQ(FormatLongDateTime(kWhen, 1, 0), "Tuesday 5 March 2024,  14:03:09");
  EXPECT_EQ(FormatLongDateTime(kWhen, 0, 0), "Tue Mar 5 14:03:09 2024");
  EXPECT_EQ(FormatShortDate(kWhen, 0), "5 Mar 2024");
}

// With the report flag set, cfg::ReportLang picks the names. 3 and 4 give the same text here, and
// -1 falls back to the interface language.
TEST_F(DateTextTest, ReportLanguageChoosesTheNames) {
  TheLanguage().primary = kLangEnglish;
  struct Case {
    int report_lang;
    const char* long_form;
    const char* short_date;
  };
  const Case kCases[] = {
      {0, "Tuesday 5 March 2024,  14:03:09", "5 Mar 2024"},
      {1, "mardi 5 mars 2024,  14:03:09", "5 mars 2024"},
      {2, "Dienstag 5 M\u00e4rz 2024,  14:03:09", "5 Mrz 2024"},
      {3, "\u661f\u671f\u4e8c 5 \u4e09\u6708 2024,  14:03:09", "5 3\u6708 2024"},
      {4, "\u661f\u671f\u4e8c 5 \u4e09\u6708 2024,  14:03:09", "5 3\u6708 2024"},
      {-1, "Tuesday 5 March 2024,  14:03:09", "5 Mar 2024"},  // the interface language
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.report_lang);
    cfg::ReportLang = c.report_lang;
    EXPECT_EQ(FormatLongDateTime(kWhen, 1, 1), c.long_form);
    EXPECT_EQ(FormatShortDate(kWhen, 1), c.short_date);
  }
}

// Screen texts follow the interface language even while a report language is set. The sub-language
// changes the forms for the same primary, and an unknown primary falls back to English names.
TEST_F(DateTextTest, ScreenDatesUseTheInterfaceLanguage) {
  cfg::ReportLang = 1;  // French reports
  TheLanguage().primary = kLangGerman;
  EXPECT_EQ(FormatLongDateTime(kWhen, 0, 0), "Di Mrz 5 14:03:09 2024");
  TheLanguage().primary = kLangChinese;
  TheLanguage().sub = 1;
  EXPECT_EQ(FormatLongDateTime(kWhen, 0, 0), "\u9031\u4e8c 3\u6708 5 14:03:09 2024");
  TheLanguage().primary = 0x19;  // a language without names of ours: English
  EXPECT_EQ(FormatShortDate(kWhen, 0), "5 Mar 2024");
}

}  // namespace
}  // namespace kestrova
