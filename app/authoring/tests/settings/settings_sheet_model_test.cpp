// The settings sheets' OK and Reset without windows: the check order across
// pages (pages never opened too), nothing applied after a refusal, the
// stored settings read back from the registry, and Reset's question.
#include "authoring/settings/settings_sheet_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "authoring/settings/gprs_page_model.h"
#include "authoring/settings/limits_pages_model.h"
#include "authoring/settings/settings_sheet_strings.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kestrova {
namespace {

// Exercises the sheet-level OK and Reset over three page models (Tx limits, Rx limits and GPRS)
// whose hosts only count control reads and writes. The fixture points KESTROVA_REGISTRY at a
// temporary directory, so an Initial OK stores there and ReadConfigTable reads the stored values
// back. SettingsSheetOk is expected to check every page before applying any of them, including
// pages whose controls were never created, and to show one box for the first refusal.
// SettingsSheetReset asks first and, on Yes, returns each page's values to its defaults without
// storing them.
struct CountingHost : SettingsPageHost {
  int reads = 0;
  int writes = 0;
  bool ReadControls() override {
    ++reads;
    return true;
  }
  void WriteControls() override { ++writes; }
};

class SettingsSheet : public ::testing::Test {
 protected:
  SettingsSheet() : registry_env_("KESTROVA_REGISTRY", registry_dir_.path().c_str()) {
    ApplyTableDefaults(TestSettingsTable());
  }
  ~SettingsSheet() override { ApplyTableDefaults(TestSettingsTable()); }

  std::vector<SheetPage> Pages() {
    // Pages are checked in this order, which is why a Tx refusal wins over the others.
    return {{&tx_, &tx_host_}, {&rx_, &rx_host_}, {&gprs_, &gprs_host_}};
  }

  ktest::TempDir registry_dir_;
  ktest::ScopedEnv registry_env_;
  MessageBoxRecorder boxes_;
  InitialTxLimitsPage tx_;
  InitialRxLimitsPage rx_;
  InitialGprsPage gprs_;
  CountingHost tx_host_, rx_host_, gprs_host_;
};

TEST_F(SettingsSheet, TextsAreInTheProgramsTable) {
  EXPECT_TRUE(RegisterSettingsSheetStrings());
  for (const StringEntry& e : SettingsSheetStrings()) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(LoadStr(e.id), e.text);
  }
  EXPECT_EQ(LoadStr(kStrInitialSettingsCaption), "Kestrova Initial Settings");
  EXPECT_EQ(LoadStr(kStrCurrentSettingsCaption), "Kestrova Current Settings");
}

TEST_F(SettingsSheet, ARefusalOnAnyPageAppliesNothingAndTheFirstPageWins) {
  struct Case {
    const char* why;
    bool bad_tx, bad_rx, bad_gprs;
    int message;
  };
  const Case kCases[] = {
      {"never-opened last page", false, false, true, kMsgInvalidGprsAttachTimeout},
      {"middle page", false, true, false, kMsgInvalidRxQualLimit},
      {"first page before the others", true, true, true, kMsgInvalidTxFreqBursts},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    tx_.values = DefaultTxLimits();
    rx_.values = DefaultRxLimits();
    gprs_.values = DefaultGprsPage();
    // Only an applied OK would store this change, so PeakLimit still reading 20.0 afterwards shows
    // that nothing was applied.
    tx_.values.peak_limit = 10;  // would be stored by an OK that went through
    if (c.bad_tx) tx_.values.freq_bursts = 0;
    if (c.bad_rx) rx_.values.rxqual_limit = 8;
    if (c.bad_gprs) gprs_.values.attach_timeout = 0;
    EXPECT_FALSE(SettingsSheetOk(Pages(), SettingsSheetKind::kInitial));
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    EXPECT_EQ(cfg::PeakLimit, 20.0);
  }
}

TEST_F(SettingsSheet, OkOnTheInitialSheetStoresEveryPageInTheRegistry) {
  tx_.values.power_hi[kTxPowerMid] = 3.5;
  // Only the Rx page counts as opened. Its host's counts are cleared so that the reads below come
  // from OK alone.
  rx_.SetCreated();
  rx_host_ = {};
  rx_.values.rber2_samples = 9100;
  gprs_.values.ra_code = 8;
  ASSERT_TRUE(SettingsSheetOk(Pages(), SettingsSheetKind::kInitial));
  // A page that was never created does not touch its host.
  EXPECT_EQ(tx_host_.reads, 0);
  EXPECT_EQ(rx_host_.reads, 2) << "an opened page reads its controls to check and to apply";
  EXPECT_EQ(boxes_.count(), 0u);

  // cfg returns to the table's defaults and then reads the registry, so every value checked below
  // came back from what OK stored.
  ApplyTableDefaults(TestSettingsTable());
  ReadConfigTable(TestSettingsTable(), 0);
  EXPECT_EQ(cfg::MidPowerHi, 3.5);
  EXPECT_EQ(cfg::Rber2Samples, 9100);
  EXPECT_EQ(cfg::GPRS_RoutingAreaCode, 8);
  // A value that no page changed reads back as its default.
  EXPECT_EQ(cfg::StdPowerLo, -3.0);
}

TEST_F(SettingsSheet, OkOnTheCurrentSheetStoresNothing) {
  tx_.values.timing_limit = 0.5;
  ASSERT_TRUE(SettingsSheetOk(Pages(), SettingsSheetKind::kCurrent));
  EXPECT_EQ(cfg::TimingLimit, 0.5) << "the pages applied";
  ApplyTableDefaults(TestSettingsTable());
  ReadConfigTable(TestSettingsTable(), 0);
  // The Current sheet changed cfg, but reading the registry back gives the default again.
  EXPECT_EQ(cfg::TimingLimit, 1.0) << "nothing written to the registry";
}

TEST_F(SettingsSheet, ResetAsksFirstAndNoLeavesEveryPage) {
  tx_.values.rms_limit = 9;
  gprs_.values.bler_limit = "50.00";
  gprs_.SetCreated();
  // After No to Reset's question nothing changes, and the created GPRS page's controls are neither
  // read nor written.
  boxes_.Answer({kIdNo});
  EXPECT_FALSE(SettingsSheetReset(Pages()));
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(kStrResetAllAsk));
  EXPECT_EQ(boxes_.last().caption, LoadStr(kStrKestrova));
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconQuestion | kMbDefButton2);
  EXPECT_EQ(tx_.values.rms_limit, 9);
  EXPECT_EQ(gprs_host_.reads + gprs_host_.writes, 0);

  boxes_.Answer({kIdYes});
  EXPECT_TRUE(SettingsSheetReset(Pages()));
  EXPECT_EQ(tx_.values, DefaultTxLimits());
  EXPECT_EQ(gprs_.values, DefaultGprsPage());
  // After Yes, only the created GPRS page writes its controls, once. The Tx page only has its
  // values reset.
  EXPECT_EQ(gprs_host_.writes, 1);
  EXPECT_EQ(cfg::RMSLimit, 5.0);
  EXPECT_EQ(cfg::GPRS_BLER_Limit, 10.0) << "nothing stored until OK";
}

}  // namespace
}  // namespace kestrova
