/*
 * Checks the texts built for the mobile-information and SMS fields: power class and band names,
 * small status fields, the multislot capability table and its up/down stepping, and the SMS
 * message and validity fields. Each function is called with plain values or raw records and
 * compared with the exact text or array it must produce.
 */
#include "manual/mobile_info/mobile_info_fields.h"

#include <gtest/gtest.h>


namespace kestrova {
namespace {

TEST(MobileInfoFieldsTest, PowerClassAndBandsAsShown) {
  struct Row {
    int power_class, low, high, bands;
    const char* power;
    const char* capability;
  };
  // In these rows the pair form appears when high is non-zero and the bands hold both a 850/900
  // band and a 1800/1900 band; otherwise only power_class is shown.
  const Row rows[] = {
      {4, 4, 1, kBandPgsm900 | kBandGsm1800, "4 (GSM 900), 1 (GSM 1800)", "P-GSM 900, GSM 1800"},
      {4, 4, 1, kBandEgsm900 | kBandGsm1800, "4 (GSM 900), 1 (GSM 1800)", "E-GSM 900, GSM 1800"},
      {4, 4, 1, kBandRgsm900 | kBandGsm1900, "4 (GSM 900), 1 (GSM 1900)", "R-GSM 900, GSM 1900"},
      {4, 4, 1, kBandGsm850 | kBandGsm1900, "4 (GSM 850), 1 (GSM 1900)", "GSM 850, GSM 1900"},
      // A 900 band wins over 850 for the pair's name.
      {4, 4, 1, kBandGsm850 | kBandPgsm900 | kBandGsm1900, "4 (GSM 900), 1 (GSM 1900)",
       "GSM 850, P-GSM 900, GSM 1900"},
      {4, 4, 0, kBandPgsm900 | kBandGsm1800, "4", "P-GSM 900, GSM 1800"},
      {4, 0, 0, kBandPgsm900, "4", "P-GSM 900"},
      {1, 4, 1, kBandGsm1800, "1", "GSM 1800"},
      {5, 5, 1, 0, "5", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.power);
    SCOPED_TRACE(row.bands);
    EXPECT_EQ(PowerClassText(row.power_class, row.low, row.high, row.bands), row.power);
    EXPECT_EQ(FrequencyCapabilityText(row.bands), row.capability);
  }
}

TEST(MobileInfoFieldsTest, SmallFieldTexts) {
  EXPECT_EQ(RevisionText(2), "Phase 2");
  EXPECT_EQ(SmsSupportText(0), "");
  EXPECT_EQ(SmsSupportText(1), "No");
  EXPECT_EQ(SmsSupportText(2), "Yes");
  // The response is printed as eight zero-padded lowercase hex digits, followed by Valid for 1 and
  // Invalid for 0.
  EXPECT_EQ(AuthResponseText(0x1a2bu, 1), "00001a2b (Valid)");
  EXPECT_EQ(AuthResponseText(0xdeadbeefu, 0), "deadbeef (Invalid)");
}

TEST(MobileInfoFieldsTest, Issue24_CapabilityCountIsHeldToTheRecordsPassed) {
  // Byte 3 of each record becomes its multislot class (10 + index), so the class of the last table
  // entry shows how many records were taken.
  unsigned char records[kMaxCapabilities][5] = {};
  for (int i = 0; i < kMaxCapabilities; ++i) {
    records[i][0] = static_cast<unsigned char>(i % 9);
    records[i][3] = static_cast<unsigned char>(10 + i);
  }
  struct Row {
    int count;
    size_t size;
  };
  // Counts above the array's size are held to it (12 and 255 give 9), and negative or zero counts
  // give an empty table.
  for (const Row& row : {Row{3, 3}, Row{9, 9}, Row{12, 9}, Row{255, 9}, Row{-4, 0}, Row{0, 0}}) {
    SCOPED_TRACE(row.count);
    const auto table = CapabilityTable(records, row.count);
    ASSERT_EQ(table.size(), row.size);
    if (!table.empty()) {
      EXPECT_EQ(table.back().multislot_class, 10 + static_cast<int>(row.size) - 1);
    }
  }
}

TEST(MobileInfoFieldsTest, UpDownWrapsAtBothEnds) {
  struct Row {
    int index, delta, count, expected;
  };
  // Stepping past either end wraps (2 + 1 of 3 gives 0, 0 - 1 gives 2), and a count of 0 or 1
  // always gives 0.
  for (const Row& row : {Row{2, 1, 3, 0}, Row{0, -1, 3, 2}, Row{1, 1, 3, 2}, Row{0, 1, 0, 0},
                         Row{0, -1, 0, 0}, Row{0, 1, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << row.index << " " << row.delta << " " << row.count);
    EXPECT_EQ(StepCapability(row.index, row.delta, row.count), row.expected);
  }
  EXPECT_EQ(CapabilityClassText({}, 0), "");
  EXPECT_EQ(CapabilityClassText({{3, 10}}, 0), "10");
}

TEST(SmsFieldsTest, MessageAndValidityFields) {
  // An empty text with alphabet 2 or 1 is replaced by a count of received UCS2 or 8-bit
  // characters; alphabet 0 shows the text itself.
  EXPECT_EQ(SmsMessageText("", 40, 2), "40 characters of UCS2 (16-bit) SMS data received from Mobile");
  EXPECT_EQ(SmsMessageText("", 12, 1), "12 characters of 8-bit SMS data received from Mobile");
  EXPECT_EQ(SmsMessageText("hello", 5, 0), "hello");
  // The first seven entries fill the validity array; -1 leaves a field empty and marks it not
  // present.
  const int relative[9] = {-1, -1, 2, 1, -1, 30, -1, 4, -1};
  SmsFields f = MakeSmsFields("hi", 2, 0, "+441234", 1, relative);
  EXPECT_EQ(f.alphabet, "Default (7-bit)");
  EXPECT_EQ(f.format, "Relative");
  EXPECT_EQ(f.validity, (std::array<std::string, 7>{"", "", "2", "1", "", "30", ""}));
  EXPECT_EQ(f.present, (std::array<bool, 7>{false, false, true, true, false, true, false}));
  // Entry 7, here 4, would be the time zone, but it is shown only for the absolute format.
  EXPECT_EQ(f.time_zone, "");  // never for a relative period
  // In the absolute format 0 is shown as "0", and entry 7 gives the time zone, negative values
  // included.
  const int absolute[9] = {26, 12, -1, 15, 10, 0, 5, -4, 0};
  f = MakeSmsFields("", 40, 2, "", 2, absolute);
  EXPECT_EQ(f.format, "Absolute");
  EXPECT_EQ(f.alphabet, "UCS2 (16-bit)");
  EXPECT_EQ(f.validity[0], "26");
  EXPECT_EQ(f.validity[5], "0");
  EXPECT_EQ(f.time_zone, "-4");
}

}  // namespace
}  // namespace kestrova
