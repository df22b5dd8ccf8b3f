/*
 * Checks SettingsRowTexts, which maps one SettingsRowInputs to texts keyed by control id. Integers
 * come out as decimals, tenths come out with one decimal, the generator level is starred when
 * rxOffset is nonzero, and list indexes become names.
 */
#include "manual/settings/manual_settings_row.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(ManualSettingsRow, NumbersAndLevels) {
  SettingsRowInputs in;
  in.bcchArfcn = 20;
  in.tchArfcn = 62;
  in.tchTimeslot = 4;
  in.msPowerLevel = 5;
  in.timingAdvance = 63;
  in.tchFreqOffset = -1500;
  in.rfGenLevel = -805;
  in.txOffset = -5;
  in.rxOffset = 12;
  auto t = SettingsRowTexts(in);
  EXPECT_EQ(t[1073], "20");
  EXPECT_EQ(t[1075], "62");
  EXPECT_EQ(t[1076], "4");
  EXPECT_EQ(t[1079], "5");
  EXPECT_EQ(t[1068], "63");
  EXPECT_EQ(t[1080], "-1500");
  EXPECT_EQ(t[1060], "-80.5*");
  // txOffset -5 tenths gives "-0.5" and rxOffset 12 gives "1.2".
  EXPECT_EQ(t[1618], "-0.5");
  EXPECT_EQ(t[1608], "1.2");
  in.rxOffset = 0;
  EXPECT_EQ(SettingsRowTexts(in)[1060], "-80.5");
}

struct NameCase {
  int index;
  const char* tchMode;
  const char* modulation;
  const char* coding;
};

// The same index goes into all three name lists. An index past the end of a list, or a negative
// one, gives an empty text, so 4 names only a TCH mode.
TEST(ManualSettingsRow, NamesFromTheHiddenLists) {
  const NameCase cases[] = {
      {0, "Talkback", "Off", "CS1"},
      {1, "BER", "On", "CS4"},
      {4, "TestTone", "", ""},
      {5, "", "", ""},
      {-1, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    SettingsRowInputs in;
    in.tchMode = c.index;
    in.modulation = c.index;
    in.codingScheme = c.index;
    auto t = SettingsRowTexts(in);
    EXPECT_EQ(t[1606], c.tchMode);
    EXPECT_EQ(t[1607], c.modulation);
    EXPECT_EQ(t[1722], c.coding);
  }
}

}  // namespace
}  // namespace kestrova
