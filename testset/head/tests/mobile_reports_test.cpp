// Decoding of the SMS validity period, checked against TS 23.040 9.2.3.12
// (relative, absolute and enhanced formats) and 9.2.3.11 (time zone).
#include "mobile_reports.h"

#include <gtest/gtest.h>

#include <vector>

namespace cdlib::head {
namespace {

// SmsValidity: year, month, weeks, day, hours, minutes, seconds, zone,
// single shot.
constexpr int N = -1;

TEST(SmsValidity, DecodesEveryFormat) {
  struct Case {
    const char *why;
    int format;  // bits 3-4 of the first octet
    std::vector<uint8_t> data;
    int want_format;
    SmsValidity want;
  };
  const Case kCases[] = {
      {"none", 0, {}, 0, {N, N, N, N, N, N, N, N, N}},
      {"relative 0: 5 minutes", 2, {0}, 1, {N, N, N, N, N, 5, N, N, N}},
      {"relative 143: 12 hours", 2, {143}, 1, {N, N, N, N, 12, 0, N, N, N}},
      {"relative 144: 12 hours 30 minutes", 2, {144}, 1, {N, N, N, N, 12, 30, N, N, N}},
      {"relative 167: 24 hours", 2, {167}, 1, {N, N, N, 1, 0, 0, N, N, N}},
      {"relative 168: 2 days", 2, {168}, 1, {N, N, N, 2, N, N, N, N, N}},
      {"relative 196: 30 days", 2, {196}, 1, {N, N, 4, 2, N, N, N, N, N}},
      {"relative 197: 5 weeks", 2, {197}, 1, {N, N, 5, N, N, N, N, N, N}},
      {"relative 255: 63 weeks", 2, {255}, 1, {N, N, 63, N, N, N, N, N, N}},
      // 24-12-31 23:59:00, zone +5:30 (22 quarters: tens 2 low, units 2 high).
      {"absolute, positive zone",
       3,
       {0x42, 0x21, 0x13, 0x32, 0x95, 0x00, 0x22},
       2,
       {24, 12, N, 31, 23, 59, 0, 22, N}},
      // Zone -2:00 is -8 quarters: tens 0 with the sign bit (0x8), units 8.
      // Taken as a plain semi-octet with a sign bit the zone would be -88.
      {"absolute, negative zone",
       3,
       {0x70, 0x60, 0x51, 0x80, 0x03, 0x54, 0x88},
       2,
       {7, 6, N, 15, 8, 30, 45, -8, N}},
      {"absolute, a nibble above 9 counts as 0",
       3,
       {0xF4, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00},
       2,
       {40, 1, N, 1, 0, 0, 0, 0, N}},
      {"enhanced relative", 1, {0x01, 143, 0, 0, 0, 0, 0}, 3, {N, N, N, N, 12, 0, N, N, N}},
      {"enhanced single shot, hh mm ss",
       1,
       {0x43, 0x21, 0x43, 0x65, 0, 0, 0},
       3,
       {N, N, N, N, 12, 34, 56, N, 1}},
      {"enhanced with an extension octet",
       1,
       {0x81, 0xFF, 0, 0, 0, 0, 0},
       3,
       {N, N, N, N, N, 5, N, N, N}},
      {"enhanced seconds", 1, {0x02, 90, 0, 0, 0, 0, 0}, 3, {N, N, N, N, N, 1, 30, N, N}},
      {"enhanced, no period", 1, {0x00, 0, 0, 0, 0, 0, 0}, 3, {N, N, N, N, N, N, N, N, N}},
      // 48 h 90 min 70 s (nibbles as they come) is 2 days 1 h 31 min 10 s.
      {"enhanced hh mm ss carried",
       1,
       {0x03, 0x84, 0x09, 0x07, 0, 0, 0},
       3,
       {N, N, N, 2, 1, 31, 10, N, N}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.why);
    MoSmsRecord sms;
    size_t used = 0;
    ASSERT_TRUE(DecodeValidityPeriod(c.format, c.data, &sms, &used));
    EXPECT_EQ(sms.validity_format, c.want_format);
    EXPECT_EQ(sms.validity, c.want);
  }
}

TEST(SmsValidity, PeriodsCutShortAreRefused) {
  struct Case {
    const char *why;
    int format;
    std::vector<uint8_t> data;
  };
  const Case kCases[] = {
      {"relative without its octet", 2, {}},
      {"absolute with six octets", 3, {0x42, 0x21, 0x13, 0x32, 0x95, 0x00}},
      {"enhanced without its first octet", 1, {}},
      {"enhanced relative without its octet", 1, {0x01}},
      {"enhanced extension without the octet", 1, {0x81}},
      {"enhanced hh mm ss with two octets", 1, {0x03, 0x12, 0x34}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.why);
    MoSmsRecord sms;
    size_t used = 0;
    EXPECT_FALSE(DecodeValidityPeriod(c.format, c.data, &sms, &used));
  }
}

}  // namespace
}  // namespace cdlib::head
