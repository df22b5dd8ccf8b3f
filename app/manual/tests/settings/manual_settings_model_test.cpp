/*
 * Checks the widget-free logic behind the settings window. It covers level texts in tenths of a dB
 * with their tooltip, the value texts read from ManualModeState, and writing entries into the
 * state's text buffers and request words. It also covers the length limit on the external
 * application line, the checks for unapplied entries before Store, the lists for each system type,
 * and the table that enables Apply and Store. Each case builds its own ManualModeState with
 * make_unique, so no case sees another's writes.
 */
#include "manual/settings/manual_settings_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrova {
namespace {

TEST(ManualSettingsModelTest, LevelTextsInTenths) {
  struct Row {
    int tenths, rx_offset;
    const char* level;
    const char* gen_level;
  };
  const Row rows[] = {
      {-805, 20, "-80.5", "-80.5*"},  // an Rx cable offset marks the level
      {-805, 0, "-80.5", "-80.5"},
      {-5, -3, "-0.5", "-0.5*"},  // below one dB the sign stays
      {5, 0, "0.5", "0.5"},
      {0, 0, "0.0", "0.0"},
      {-1200, 0, "-120.0", "-120.0"},
      {25, 0, "2.5", "2.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tenths);
    EXPECT_EQ(LevelText(row.tenths), row.level);
    EXPECT_EQ(GenLevelText(row.tenths, row.rx_offset), row.gen_level);
  }
}

TEST(ManualSettingsModelTest, GeneratorTooltipNamesBothCableOffsets) {
  EXPECT_EQ(GenLevelTooltip(-15, 0), "RF CABLE GAIN/LOSS = Tx: -1.5dB, Rx: 0.0dB");
  EXPECT_EQ(GenLevelTooltip(20, -5), "RF CABLE GAIN/LOSS = Tx: 2.0dB, Rx: -0.5dB");
}

TEST(ManualSettingsModelTest, ValueTextsFollowTheState) {
  auto state = std::make_unique<ManualModeState>();
  ManualModeState& s = *state;
  s.bcchArfcn = 20;
  s.tchArfcn = 62;
  s.tchTimeslot = 3;
  s.msPowerLevel = 7;
  s.timingAdvance = 63;
  s.tchFreqOffset = -67710;
  s.rfGenLevel = -805;
  s.currentRxOffset = 20;
  s.traceKind = 1;
  s.tchMode = 4;
  s.modulation = -1;
  s.includeGeneral = 1;
  const GeneralValues v = ReadGeneralValues(s);
  EXPECT_EQ(v.bcch, "20");
  EXPECT_EQ(v.tch, "62");
  EXPECT_EQ(v.timeslot, "3");
  EXPECT_EQ(v.power_level, "7");
  EXPECT_EQ(v.timing_advance, "63");
  EXPECT_EQ(v.freq_offset, "-67710");
  EXPECT_EQ(v.gen_level, "-80.5*");
  EXPECT_EQ(v.trace, TraceKindName(1));
  EXPECT_EQ(v.tch_mode, "TestTone");
  EXPECT_EQ(v.modulation, "");  // negative: nothing to name
  EXPECT_TRUE(v.include);

  s.loBandTxOffset = -15;
  s.loBandRxOffset = 20;
  s.hiBandTxOffset = 0;
  s.hiBandRxOffset = -25;
  const CableValues c = ReadCableValues(s);
  EXPECT_EQ(c.lo_tx, "-1.5");
  EXPECT_EQ(c.lo_rx, "2.0");  // the cable page never marks a value
  EXPECT_EQ(c.hi_tx, "0.0");
  EXPECT_EQ(c.hi_rx, "-2.5");
  EXPECT_FALSE(c.include);
}

TEST(ManualSettingsModelTest, ApplyWritesEveryEntryWhereTheLoopReadsIt) {
  auto state = std::make_unique<ManualModeState>();
  ManualModeState& s = *state;
  const GeneralEntries general{"20", "62", "3", "7", "63", "-67710", "-80.5", 1, 2};
  WriteGeneralEntries(s, general);
  EXPECT_EQ(s.bcchText.Get(), "20");
  EXPECT_EQ(s.tchText.Get(), "62");
  EXPECT_EQ(s.timeslotText.Get(), "3");
  EXPECT_EQ(s.powerLevelText.Get(), "7");
  EXPECT_EQ(s.timingAdvanceText.Get(), "63");
  EXPECT_EQ(s.freqOffsetText.Get(), "-67710");
  EXPECT_EQ(s.genLevelText.Get(), "-80.5");
  EXPECT_EQ(GetWord(s.modulationRequest), 1);
  EXPECT_EQ(GetWord(s.tchModeRequest), 2);
  EXPECT_EQ(ReadGeneralPending(s), general);

  const CableEntries cable{"1.5", "-2.0", "0.5", "3"};
  WriteCableEntries(s, cable);
  EXPECT_EQ(s.loBandTxText.Get(), "1.5");
  EXPECT_EQ(s.loBandRxText.Get(), "-2.0");
  EXPECT_EQ(s.hiBandTxText.Get(), "0.5");
  EXPECT_EQ(s.hiBandRxText.Get(), "3");
  EXPECT_EQ(ReadCablePending(s), cable);
}

TEST(ManualSettingsModelTest, ApplyCutsALongEntryToItsBuffer) {
  auto state = std::make_unique<ManualModeState>();
  WriteGeneralEntries(*state, {std::string(40, '7'), "", "", "", "", "", "", -1, -1});
  EXPECT_EQ(state->bcchText.Get(), std::string(31, '7'));
}

TEST(ManualSettingsModelTest, ExternalApplicationLineMustFit) {
  struct Row {
    size_t length;
    bool fits;
  };
  const Row rows[] = {{0, true}, {259, true}, {260, false}, {400, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    auto state = std::make_unique<ManualModeState>();
    state->extAppCommand.Set("/bin/true");
    const ExtAppEntries entries{std::string(row.length, 'x'), true, true, true};
    EXPECT_EQ(WriteExtAppEntries(*state, entries), row.fits);
    if (row.fits) {
      EXPECT_EQ(ReadExtAppEntries(*state), entries);
    } else {
      // Refused whole: neither the line nor the boxes change.
      EXPECT_EQ(state->extAppCommand.Get(), "/bin/true");
      EXPECT_EQ(GetWord(state->extAppWait), 0);
    }
  }
}

TEST(ManualSettingsModelTest, UnappliedEntriesForStore) {
  struct Row {
    const char* name;
    GeneralEntries entries;
    bool modulation_shown, tch_mode_shown, expected;
  };
  const Row rows[] = {
      {"empty", {}, true, true, false},
      {"one text", {"", "", "", "", "", "", "-80", -1, -1}, false, false, true},
      {"modulation shown", {"", "", "", "", "", "", "", 0, -1}, true, false, true},
      {"modulation hidden", {"", "", "", "", "", "", "", 0, -1}, false, true, false},
      {"TCH mode shown", {"", "", "", "", "", "", "", -1, 3}, false, true, true},
      {"TCH mode hidden", {"", "", "", "", "", "", "", -1, 3}, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GeneralHasEntries(row.entries, row.modulation_shown, row.tch_mode_shown),
              row.expected);
  }
  EXPECT_FALSE(CableHasEntries({}));
  EXPECT_TRUE(CableHasEntries({"", "", "", "0"}));
}

TEST(ManualSettingsModelTest, ListsAndCableFieldsBySystemType) {
  using List = std::vector<std::string>;
  struct Row {
    int type;
    List channels, levels;
    CableBands bands;
  };
  const List low = {"2", "5", "10", "15", "19"};
  const List dual = {"0", "5", "10", "15", "19"};
  const Row rows[] = {
      {0, {"1", "63", "124"}, low, {true, false}},
      {1, {"512", "699", "885"}, {"0", "5", "10", "15"}, {false, true}},
      {2, {"512", "661", "810"}, {"0", "5", "10", "15"}, {false, true}},
      {3, {"1", "63", "124", "512", "699", "885"}, dual, {true, true}},
      {4, {"1", "63", "124", "512", "661", "810"}, dual, {true, true}},
      {5, {"128", "190", "251"}, low, {true, false}},
      {6, {"128", "190", "251", "512", "661", "810"}, dual, {true, true}},
      {7, {}, {}, {false, false}},
      {-1, {}, {}, {false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(TchChannelList(row.type), row.channels);
    EXPECT_EQ(PowerLevelList(row.type), row.levels);
    EXPECT_EQ(CableBandsFor(row.type), row.bands);
  }
}

TEST(ManualSettingsModelTest, ApplyAndStoreEnabling) {
  struct Row {
    int state, flag, stored_config;
    ApplyButtons expected;
  };
  const Row rows[] = {
      {kTchTestState, 1, 0, {true, true}},    // "Manual Control" selected
      {kTchTestState, 1, 2, {false, false}},  // a stored configuration selected
      {kTchTestState, 0, 0, {false, false}},  // a mode button's action under way
      {6, 1, 0, {true, false}},               // Store only in TCH test mode
      {6, 1, 2, {true, false}},
      {6, 0, 0, {false, false}},
      {-1, 1, 0, {true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.state << "/" << row.flag << "/" << row.stored_config);
    EXPECT_EQ(ApplyButtonsFor(row.state, row.flag, row.stored_config), row.expected);
  }
}

}  // namespace
}  // namespace kestrova
