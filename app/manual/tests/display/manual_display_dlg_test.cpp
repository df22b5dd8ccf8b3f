// The manual display layouts (Tx-expanded and Rx-expanded) and the page
// that routes the loop's requests to them, offscreen.
#include "manual/display/manual_display_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/config/settings.h"
#include "kui/gauge.h"
#include "manual/display/manual_displays.h"

namespace kestrova {
namespace {

// One page with both layouts over the test's own state and record.
class ManualDisplayDlgTest : public ::testing::Test {
 protected:
  // The page takes the state and the record by reference. Members are built in declaration order,
  // so state_ and display_ exist before page_ is made here. TesterType is a process-wide setting,
  // so it is saved for the destructor and set to 0, the tester type under which the trace combo
  // (1087) is enabled.
  ManualDisplayDlgTest() {
    saved_tester_ = cfg::TesterType;
    cfg::TesterType = 0;
    page_ = std::make_unique<CManualDisplays>(nullptr, *state_, display_);
    // Both layouts get the same hooks: the GPRS check reads the fixture's gprs_network_, and each
    // call to disable the settings is counted in settings_disabled_, which
    // EachControlWritesItsRequest checks.
    for (CManualDisplayDlg* d : {Tx(), Rx()}) {
      d->gprs_network_enabled = [this] { return gprs_network_; };
      d->disable_settings = [this] { ++settings_disabled_; };
    }
    // Every test starts from the empty display record, so no values from one test reach another.
    display_.Reset(EmptyManualDisplay());
  }
  // Puts the global setting back so the next test starts at the saved tester type.
  ~ManualDisplayDlgTest() override { cfg::TesterType = saved_tester_; }

  CManualDisplayDlg* Tx() { return &page_->tx(); }
  CManualDisplayDlg* Rx() { return &page_->rx(); }
  static std::string Text(CManualDisplayDlg* d, int id) {
    return d->GetDlgItemText(id).toStdString();
  }
  // A control a layout does not have gives nullptr, which counts as not shown;
  // ExpandButtonsSwitchLayouts relies on this for the other layout's expand button.
  static bool Shown(CManualDisplayDlg* d, int id) {
    QWidget* w = d->GetDlgItem(id);
    return w && !w->isHidden();
  }
  static int Gauge(CManualDisplayDlg* d, int id) {
    return d->GetDlgItemAs<kui::CGauge>(id)->GetValue();
  }
  // The fail mark is a picture on a label, so it counts as shown exactly when the label holds a
  // non-null pixmap.
  static bool FailShown(CManualDisplayDlg* d, int id) {
    auto* label = d->GetDlgItemAs<QLabel>(id);
    return !label->pixmap().isNull();
  }
  // A measured call: every Tx and Rx block complete.
  void MeasureCall() {
    display_.SetTxPower(23.4, kVerdictPass, 2, 20.0, 30.0);
    display_.SetProfile(kProfilePassedText, kVerdictPass, 2, 1);
    display_.SetRmsPhase(3.0, kVerdictPass, 2, 5.0);
    display_.SetPeakPhase(12.0, kVerdictPass, 2, 20.0);
    display_.SetTiming(0.2, kVerdictPass, 2, -1.0, 1.0);
    display_.SetFreqError(-40.0, kVerdictFail, 2, 30.0);
    display_.SetRxLev(30, kVerdictPass, 1, 20, 40);
    display_.SetRxQual(3, kVerdictPass, 1, 4);
    display_.SetRxRow(1, 5.0, 99, kVerdictPass, 1, 2.4);
    display_.SetRxRow(2, 12.5, 100, kVerdictFail, 2, 10.0);
  }

  // The state is held by pointer so a case can swap in a fresh one; EachControlWritesItsRequest
  // then builds a new page over it.
  std::unique_ptr<ManualModeState> state_ = std::make_unique<ManualModeState>();
  ManualDisplayRecord display_;
  std::unique_ptr<CManualDisplays> page_;
  bool gprs_network_ = true;
  int settings_disabled_ = 0;
  int saved_tester_ = 0;
};

// Each case names a layout, the GPRS mode, a protocol state and a tester type. It lists the ids
// that must be shown, with the text each must carry, and the ids that must be hidden.
TEST_F(ManualDisplayDlgTest, ArrangementByProtocolState) {
  struct Case {
    const char* name;
    bool tx;
    bool gprs;
    int state;
    int tester;
    std::vector<std::pair<int, std::string>> shownTexts;
    std::vector<int> hidden;
  };
  const Case cases[] = {
      {"idle Tx", true, false, 3, 0,
       {{1015, "BCCH"}, {1020, "Register"}, {1474, "Page Mobile"}, {1623, "Short Message"},
        {1023, "TCH Test Mode"}, {1724, "GPRS"}, {1397, "Reported"}},
       {1509, 1511, 1513, 1725, 1708, 1080, 1064, 1067, 1070}},
      {"idle Tx, tester type 1", true, false, 3, 1,
       {{1015, "BCCH"}, {1023, "TCH Test Mode"}},
       {1623}},
      {"call Rx", false, false, 5, 0,
       {{1015, "Handoff"}, {1020, "Clear Down"}, {1107, "BER1"}, {1108, "BER2"},
        {1064, ""}, {1097, ""}},
       {1474, 1623, 1023, 1724, 1109, 1070, 1033, 1509}},
      {"call Rx with FER row", false, false, 6, 0,
       {{1107, "RBER1b"}, {1108, "RBER2"}, {1109, "FER"}, {1033, ""}},
       {1474}},
      {"alerting Tx", true, false, 7, 0, {{1020, "Clear Down"}}, {1015, 1474, 1023}},
      {"TCH test mode Rx", false, false, 9, 0,
       {{1015, "BCCH"}, {1509, ""}, {1511, ""}, {1513, ""}, {1080, ""}, {1607, "Off"}},
       {1020, 1474, 1606, 1051, 1097, 1054}},
      {"GPRS layout state 10 Tx", true, true, 10, 0,
       {{1015, "BCCH"}, {1020, "Handoff"}, {1474, "Packet OFF"}, {1725, ""}, {1722, ""},
        {1055, ""}, {1108, "BLER"}},
       {1623, 1724, 1023, 1397, 1031, 1056, 1064}},
      {"GPRS layout state 3 Rx", false, true, 3, 0,
       {{1015, "BCCH"}, {1020, "Register"}, {1474, "Packet ON"}, {1708, "Auto"}},
       {1623, 1724, 1606}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page for each case, so no earlier case's arrangement carries over.
    page_ = std::make_unique<CManualDisplays>(nullptr, *state_, display_);
    cfg::TesterType = c.tester;
    CManualDisplayDlg* d = c.tx ? Tx() : Rx();
    // The network is always reported up here, whatever the fixture's gprs_network_ holds.
    d->gprs_network_enabled = [] { return true; };
    d->SetGprsMode(c.gprs);
    d->ArrangeForProtocolState(c.state, 0);
    for (const auto& [id, text] : c.shownTexts) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(Shown(d, id));
      // An empty expected text only checks that the control is shown.
      if (!text.empty()) {
        EXPECT_EQ(Text(d, id), text);
      }
    }
    for (int id : c.hidden) EXPECT_FALSE(Shown(d, id)) << id;
    if (c.gprs) {
      // In the GPRS layout the three class radios are enabled in every state but 10.
      const bool radios_enabled = c.state != 10;
      for (int id : {1708, 1709, 1710}) EXPECT_EQ(d->IsControlEnabled(id), radios_enabled) << id;
    }
    EXPECT_EQ(d->IsControlEnabled(1087), c.tester == 0) << "trace combo";
  }
}

// Repeating state 4 still reevaluates the EFR button. Its text follows efrActive while tchMode is
// 0, and it is hidden once tchMode is another speech mode.
TEST_F(ManualDisplayDlgTest, EfrButtonFollowsTheCodecOnARepeatedState) {
  PutWord(state_->tchMode, 0);
  PutWord(state_->efrActive, 0);
  Tx()->ArrangeForProtocolState(4, 0);
  EXPECT_TRUE(Shown(Tx(), 1474));
  EXPECT_EQ(Text(Tx(), 1474), "Enable EFR");
  PutWord(state_->efrActive, 1);
  Tx()->ArrangeForProtocolState(4, 0);
  EXPECT_EQ(Text(Tx(), 1474), "Disable EFR");
  PutWord(state_->tchMode, 1);
  Tx()->ArrangeForProtocolState(4, 0);
  EXPECT_FALSE(Shown(Tx(), 1474)) << "another speech mode";
}

TEST_F(ManualDisplayDlgTest, TxValuesAsTheModelsGiveThem) {
  // Power level 7 is the commanded level that the reported level 5 is checked against below.
  page_->SetProtocolLayout(5, 0);
  PutWord(state_->msPowerLevel, 7);
  PutWord(state_->timingAdvance, 0);
  MeasureCall();
  display_.SetReportedPower(1, 5, 33.0);
  display_.SetReportedTiming(1, 0);
  page_->RefreshTxValues();
  CManualDisplayDlg* d = Tx();
  EXPECT_EQ(Text(d, 1035), "23.4dBm");
  EXPECT_EQ(Text(d, 1009), "20.0");
  EXPECT_EQ(Text(d, 1010), "30.0");
  EXPECT_EQ(Gauge(d, 1036), 41);  // 23.4 in the window 15..35: 41.99.. truncated
  EXPECT_EQ(Text(d, 1037), "3.0deg");
  // An RMS phase of 3.0 against the limit 5.0 gives 30, and 4.0 gives 40 later. That fits a scale
  // of twice the limit, as does the frequency error: 40 of 60 is 66.67, truncated to 66.
  EXPECT_EQ(Gauge(d, 1038), 30);
  EXPECT_EQ(Text(d, 1043), "-40.0Hz");
  EXPECT_EQ(Gauge(d, 1050), 66);
  // Colours are in the 0x00BBGGRR order, so 0x0000FF is red and 0x00FF00 is green. The fail
  // verdict on the frequency error turns its gauge red.
  EXPECT_EQ(d->GetDlgItemAs<kui::CGauge>(1050)->GetForeColor(), 0x0000FFu) << "pure red";
  EXPECT_EQ(d->GetDlgItemAs<kui::CGauge>(1038)->GetForeColor(), 0x00FF00u) << "pure green";
  EXPECT_TRUE(FailShown(d, 1049));
  EXPECT_FALSE(FailShown(d, 1018));
  // The reported level comes first, then its power in brackets.
  EXPECT_EQ(Text(d, 1031), "5(33.0dBm)");
  EXPECT_TRUE(FailShown(d, 1017)) << "reported level 5 against the commanded 7";
  EXPECT_EQ(Text(d, 1056), "0");
  EXPECT_EQ(Text(d, 1034), "Passed");
  EXPECT_EQ(Text(d, 1476), "");
  // The Rx side is untouched by a Tx refresh.
  EXPECT_EQ(Text(d, 1053), "");
}

// The page at its least size still gives every gauge of a call the room
// for its bar and pointer (a layout once squeezed them to nothing, leaving
// only the tick marks and limit texts).
TEST_F(ManualDisplayDlgTest, GaugesKeepRoomForTheirBarAtTheLeastSize) {
  // The page must be shown and its events run so that the layout places the gauges at the least
  // size before they are measured.
  page_->SetProtocolLayout(5, 0);
  for (bool tx_layout : {true, false}) {
    SCOPED_TRACE(tx_layout ? "Tx expanded" : "Rx expanded");
    page_->ShowLayout(tx_layout);
    page_->resize(page_->minimumSizeHint());
    page_->show();
    QApplication::processEvents();
    CManualDisplayDlg* d = tx_layout ? Tx() : Rx();
    const std::vector<int> ids = tx_layout ? std::vector<int>{1036, 1038, 1041, 1050, 1055}
                                           : std::vector<int>{1097, 1054, 1098, 1099, 1033};
    for (int id : ids) {
      SCOPED_TRACE(id);
      auto* gauge = d->GetDlgItemAs<kui::CGauge>(id);
      if (gauge->isHidden()) continue;  // a row the state leaves out
      EXPECT_GE(gauge->height(), gauge->minimumSizeHint().height());
      EXPECT_GE(gauge->width(), gauge->minimumSizeHint().width());
    }
    page_->hide();
  }
}

// The Rx layout is made the visible one first, since the values go only to the visible layout (see
// ALayoutSwitchBeforeTheFirstRefreshKeepsTheNewLayoutBlank).
TEST_F(ManualDisplayDlgTest, RxValuesAndProgressBars) {
  page_->ShowLayout(false);
  page_->SetProtocolLayout(5, 0);
  MeasureCall();
  page_->RefreshRxValues();
  CManualDisplayDlg* d = Rx();
  EXPECT_EQ(Text(d, 1053), "30");
  // RXLEV 30 is the GSM band -81..-80 dBm, and RXQUAL 3 the band 0.8..1.6 % BER.
  EXPECT_EQ(Text(d, 1187), "(-81..-80dBm)");
  EXPECT_EQ(Text(d, 1188), "(0.8..1.6%)");
  // RXLEV 30 in the window 20..40 lies halfway, so the gauge reads 50.
  EXPECT_EQ(Gauge(d, 1097), 50);
  EXPECT_EQ(Text(d, 1064), "[5.000%]");
  EXPECT_EQ(Text(d, 1067), "12.50%");
  EXPECT_TRUE(FailShown(d, 1095));
  auto* bar1 = d->GetDlgItemAs<QProgressBar>(1066);
  auto* bar2 = d->GetDlgItemAs<QProgressBar>(1069);
  auto* bar3 = d->GetDlgItemAs<QProgressBar>(1072);
  EXPECT_FALSE(bar1->isHidden());
  // The bar shows the row's third value (99).
  EXPECT_EQ(bar1->value(), 99);
  EXPECT_TRUE(bar2->isHidden()) << "100 % hides the bar";
  // Row 3 is not part of the state 5 layout, so its bar stays hidden even with a value of 10.
  // Raising row 1 to 100 hides its bar, as row 2's was hidden.
  display_.SetRxRow(3, 1.0, 10, kVerdictPass, 1, 2.0);
  display_.SetRxRow(1, 5.0, 100, kVerdictPass, 2, 2.4);
  page_->RefreshRxValues();
  EXPECT_TRUE(bar1->isHidden());
  EXPECT_TRUE(bar3->isHidden()) << "a hidden row never shows its bar";
}

// A NaN value leaves the gauge at 0. An infinite value, or any value against a zero limit, puts it
// at the full 100.
TEST_F(ManualDisplayDlgTest, BadValuesPutTheGaugeAtZero) {
  page_->SetProtocolLayout(5, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  display_.SetRmsPhase(nan, kVerdictFail, 2, 5.0);
  display_.SetPeakPhase(inf, kVerdictFail, 2, 0.0);
  display_.SetFreqError(10.0, kVerdictPass, 2, 0.0);
  page_->RefreshTxValues();
  EXPECT_EQ(Gauge(Tx(), 1038), 0);
  EXPECT_EQ(Gauge(Tx(), 1041), 100);
  EXPECT_EQ(Gauge(Tx(), 1050), 100) << "a zero limit";
}

// display_changes counts the writes to controls. Refreshing the same values again writes nothing,
// and a single changed value writes only the controls it feeds.
TEST_F(ManualDisplayDlgTest, ARepeatedRefreshChangesNothingAndAnUpdateOnlyWhatDiffers) {
  page_->SetProtocolLayout(5, 0);
  MeasureCall();
  page_->RefreshTxValues();
  page_->RefreshRxValues();
  const int after_first = Tx()->display_changes();
  ASSERT_GT(after_first, 0);
  page_->RefreshTxValues();
  page_->RefreshRxValues();
  EXPECT_EQ(Tx()->display_changes(), after_first);
  display_.SetRmsPhase(4.0, kVerdictPass, 2, 5.0);
  page_->RefreshTxValues();
  EXPECT_EQ(Tx()->display_changes(), after_first + 2) << "the text and the gauge value";
  EXPECT_EQ(Text(Tx(), 1037), "4.0deg");
  EXPECT_EQ(Gauge(Tx(), 1038), 40);
}

// Arranging the same protocol state again keeps the values shown and txShown at 1. A different
// state blanks every text and gauge and clears txShown.
TEST_F(ManualDisplayDlgTest, ARepeatedStateBlanksNothingAndANewStateBlanksAll) {
  page_->SetProtocolLayout(5, 0);
  MeasureCall();
  page_->RefreshTxValues();
  page_->SetProtocolLayout(5, 0);
  EXPECT_EQ(Text(Tx(), 1035), "23.4dBm");
  EXPECT_EQ(display_.Snapshot().txShown, 1);
  page_->SetProtocolLayout(6, 0);
  EXPECT_EQ(Text(Tx(), 1035), "");
  EXPECT_EQ(Gauge(Tx(), 1036), 0);
  EXPECT_EQ(Text(Tx(), 1009), "");
  EXPECT_EQ(display_.Snapshot().txShown, 0);

  // The same in the GPRS layout.
  page_->SetGprsMode(1);
  // GPRS state 10 is set, refreshed and then set again: the repeat must keep the value, as in the
  // circuit layout.
  page_->SetProtocolLayout(10, 0);
  page_->RefreshTxValues();
  page_->SetProtocolLayout(10, 0);
  EXPECT_EQ(Text(Tx(), 1035), "23.4dBm");
}

// Switching layouts before any refresh leaves the new layout blank. A refresh then writes only
// into the visible layout.
TEST_F(ManualDisplayDlgTest, ALayoutSwitchBeforeTheFirstRefreshKeepsTheNewLayoutBlank) {
  page_->SetProtocolLayout(5, 0);
  MeasureCall();
  page_->ShowLayout(false);
  EXPECT_EQ(Text(Rx(), 1035), "");
  EXPECT_EQ(Text(Rx(), 1053), "");
  page_->RefreshTxValues();  // the Rx layout is the visible one now
  EXPECT_EQ(Text(Rx(), 1035), "23.4dBm");
  EXPECT_EQ(Text(Tx(), 1035), "");
  // Switching back shows the values refreshed since the last clearing, so the Tx power appears.
  // The Rx level, never refreshed, stays blank.
  page_->ShowLayout(true);
  EXPECT_EQ(Text(Tx(), 1035), "23.4dBm") << "shown since the last clearing";
  EXPECT_EQ(Text(Tx(), 1053), "") << "the Rx values were never shown";
}

// Each layout has only its own expand button: 1077 on Tx goes to the Rx layout, and 1042 on Rx
// comes back.
TEST_F(ManualDisplayDlgTest, ExpandButtonsSwitchLayouts) {
  ASSERT_TRUE(page_->tx_layout());
  Tx()->GetDlgItemAs<QPushButton>(1077)->click();
  EXPECT_FALSE(page_->tx_layout());
  Rx()->GetDlgItemAs<QPushButton>(1042)->click();
  EXPECT_TRUE(page_->tx_layout());
  EXPECT_EQ(Tx()->GetDlgItem(1042), nullptr);
  EXPECT_EQ(Rx()->GetDlgItem(1077), nullptr);
}

// Each case presses one button and names the request field it must set to 1 and whether it
// disables the settings. 1015 disables them only outside GPRS and 1020 only in GPRS.
TEST_F(ManualDisplayDlgTest, EachControlWritesItsRequest) {
  struct Case {
    int id;
    bool gprs;
    std::atomic<int> ManualModeState::*field;
    int expected;
    bool disables;
  };
  const Case cases[] = {
      {1015, false, &ManualModeState::bcchHandoffRequest, 1, true},
      {1015, true, &ManualModeState::bcchHandoffRequest, 1, false},
      {1020, false, &ManualModeState::registerClearRequest, 1, false},
      {1020, true, &ManualModeState::registerClearRequest, 1, true},
      {1474, true, &ManualModeState::pageEfrPacketRequest, 1, true},
      {1474, false, &ManualModeState::pageEfrPacketRequest, 1, false},
      {1023, false, &ManualModeState::tchTestRequest, 1, true},
      {1623, false, &ManualModeState::smsRequest, 1, false},
      {1724, false, &ManualModeState::gprsRequest, 1, false},
      {1091, false, &ManualModeState::showSettingsRequest, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SCOPED_TRACE(c.gprs);
    // A fresh state and page for each case, so a request from an earlier click cannot satisfy a
    // later one.
    state_ = std::make_unique<ManualModeState>();
    page_ = std::make_unique<CManualDisplays>(nullptr, *state_, display_);
    settings_disabled_ = 0;
    CManualDisplayDlg* d = Rx();
    d->disable_settings = [this] { ++settings_disabled_; };
    d->SetGprsMode(c.gprs);
    d->EnableControl(c.id, true);  // GPRS waits for the network at first
    d->GetDlgItemAs<QPushButton>(c.id)->click();
    EXPECT_EQ(((*state_).*c.field).load(), c.expected);
    EXPECT_EQ(settings_disabled_, c.disables ? 1 : 0);
  }
}

// Activating trace kind 3 writes both its title and its index.
TEST_F(ManualDisplayDlgTest, CombosAndRadiosWriteTheirRequests) {
  CManualDisplayDlg* d = Tx();
  auto* trace = d->GetDlgItemAs<QComboBox>(1087);
  Q_EMIT trace->activated(3);
  EXPECT_EQ(state_->traceTitle.Get(), "Ramps");
  EXPECT_EQ(GetWord(state_->traceRequest), 3);

  // With gprsTestMode 1, the Auto radio (1708) sets mode, auto and the class request to 1. The
  // 1709 radio sets mode and auto to 0 and still raises the class request, which was reset to 0 in
  // between.
  PutWord(state_->gprsTestMode, 1);
  d->GetDlgItemAs<QRadioButton>(1708)->click();
  EXPECT_EQ(GetWord(state_->gprsClassRequestMode), 1);
  EXPECT_EQ(GetWord(state_->gprsClassRequestAuto), 1);
  EXPECT_EQ(GetWord(state_->gprsClassRequest), 1);
  PutWord(state_->gprsClassRequest, 0);
  d->GetDlgItemAs<QRadioButton>(1709)->click();
  EXPECT_EQ(GetWord(state_->gprsClassRequestMode), 0);
  EXPECT_EQ(GetWord(state_->gprsClassRequestAuto), 0);
  EXPECT_EQ(GetWord(state_->gprsClassRequest), 1);

  auto* groups = d->GetDlgItemAs<QComboBox>(1511);
  auto* configs = d->GetDlgItemAs<QComboBox>(1513);
  groups->addItem("G1");
  configs->addItem("C1");
  configs->addItem("C2");
  Q_EMIT groups->activated(1);
  Q_EMIT configs->activated(2);
  EXPECT_EQ(GetWord(state_->groupRequest), 1) << "entry i is index i";
  EXPECT_EQ(GetWord(state_->configRequest), 2);
}

// The call (1, 1) checks Auto and stars B, and the BER row is shown in mode B. The call (0, 0)
// checks 1709, leaves B unstarred and hides the BER row.
TEST_F(ManualDisplayDlgTest, GprsClassButtonsStarTheModeInUse) {
  CManualDisplayDlg* d = Rx();
  d->SetGprsMode(1);
  d->ArrangeForProtocolState(10, 0);
  d->SetGprsClassButtons(1, 1);
  EXPECT_TRUE(d->GetDlgItemAs<QRadioButton>(1708)->isChecked());
  EXPECT_EQ(Text(d, 1709), "A");
  EXPECT_EQ(Text(d, 1710), "B*");
  EXPECT_TRUE(Shown(d, 1064)) << "BER row in mode B";
  d->SetGprsClassButtons(0, 0);
  EXPECT_TRUE(d->GetDlgItemAs<QRadioButton>(1709)->isChecked());
  EXPECT_FALSE(d->GetDlgItemAs<QRadioButton>(1708)->isChecked());
  EXPECT_EQ(Text(d, 1710), "B");
  EXPECT_FALSE(Shown(d, 1064)) << "no BER row in mode A";
}

// A stored group and configuration disable the trace combo on both layouts while the configuration
// combo stays enabled. RefreshSettings enables the trace again on the visible layout, and with no
// stored group the configuration combo is disabled.
TEST_F(ManualDisplayDlgTest, StoredSettingsDisableTheTraceUntilTheSettingsRefresh) {
  page_->SetProtocolLayout(9, 0);
  PutWord(state_->storedGroup, 1);
  PutWord(state_->storedConfig, 2);
  page_->EnableStoredSettingsControls();
  EXPECT_FALSE(Tx()->IsControlEnabled(1087));
  EXPECT_FALSE(Rx()->IsControlEnabled(1087));
  EXPECT_TRUE(Tx()->IsControlEnabled(1513));
  page_->RefreshSettings(0);
  EXPECT_TRUE(Tx()->IsControlEnabled(1087)) << "the visible layout";
  PutWord(state_->storedGroup, 0);
  page_->EnableStoredSettingsControls();
  EXPECT_FALSE(Tx()->IsControlEnabled(1513)) << "no group selected";
}

TEST_F(ManualDisplayDlgTest, SettingsRowAndSelections) {
  PutWord(state_->bcchArfcn, 20);
  // The level is kept in tenths of a dB: -805 shows as -80.5, and a Tx offset of -5 as -0.5.
  PutWord(state_->rfGenLevel, -805);
  PutWord(state_->currentRxOffset, 12);
  PutWord(state_->currentTxOffset, -5);
  // The mode is shown as the name at that index of the hidden mode combo (1083). Index 9 lies past
  // its items, so the text is blank.
  PutWord(state_->tchMode, 2);
  PutWord(state_->traceKind, 4);
  page_->RefreshSettings(0);
  CManualDisplayDlg* d = Tx();
  EXPECT_EQ(Text(d, 1073), "20");
  EXPECT_EQ(Text(d, 1060), "-80.5*");
  EXPECT_EQ(Text(d, 1618), "-0.5");
  EXPECT_EQ(Text(d, 1606), "RBER");
  EXPECT_EQ(d->GetDlgItemAs<QComboBox>(1087)->currentIndex(), 4);
  auto* modes = d->GetDlgItemAs<QComboBox>(1083);
  EXPECT_TRUE(modes->isHidden());
  EXPECT_EQ(modes->itemText(2), "RBER");
  PutWord(state_->tchMode, 9);
  page_->RefreshSettings(0);
  EXPECT_EQ(Text(d, 1606), "") << "an unknown index";
  page_->SelectTraceKind(2);
  EXPECT_EQ(d->GetDlgItemAs<QComboBox>(1087)->currentIndex(), 2);
}

// The modulation shown is written back to the state. The same modulation again is not shown anew,
// so the 5 set by hand stays; a different one is shown and stored.
TEST_F(ManualDisplayDlgTest, ModulationShownIsKeptInTheState) {
  PutWord(state_->modulation, 0);
  page_->SetProtocolLayout(9, 1);
  EXPECT_EQ(Text(Rx(), 1607), "On");
  EXPECT_EQ(GetWord(state_->modulation), 1);
  PutWord(state_->modulation, 5);
  page_->SetProtocolLayout(9, 1);
  EXPECT_EQ(GetWord(state_->modulation), 5) << "the same modulation again: not shown anew";
  page_->SetProtocolLayout(9, 0);
  EXPECT_EQ(Text(Tx(), 1607), "Off");
  EXPECT_EQ(GetWord(state_->modulation), 0);
  Rx()->ShowModulation(1);  // request 63
  EXPECT_EQ(Text(Rx(), 1607), "On");
  EXPECT_EQ(GetWord(state_->modulation), 1);
}

// Removing the FFT traces leaves five trace kinds, with Phase Profile last.
TEST_F(ManualDisplayDlgTest, WithoutFftTracesTheLastTwoKindsGo) {
  Tx()->RemoveFftTraces();
  auto* trace = Tx()->GetDlgItemAs<QComboBox>(1087);
  ASSERT_EQ(trace->count(), 5);
  EXPECT_EQ(trace->itemText(4), "Phase Profile");
}

// The tooltip is built at the tooltip event from the current offsets in tenths of a dB (-5 gives
// -0.5, 12 gives 1.2). The same text comes on each of the three controls, and a changed offset
// shows at the next tip.
TEST_F(ManualDisplayDlgTest, CableTipIsBuiltWhenShown) {
  PutWord(state_->currentTxOffset, -5);
  PutWord(state_->currentRxOffset, 12);
  for (int id : {1060, 1531, 1035}) {
    SCOPED_TRACE(id);
    QWidget* w = Rx()->GetDlgItem(id);
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(w, &tip);
    EXPECT_EQ(w->toolTip().toStdString(), "RF CABLE GAIN/LOSS = Tx: -0.5dB, Rx: 1.2dB");
  }
  PutWord(state_->currentTxOffset, 0);
  QWidget* w = Rx()->GetDlgItem(1060);
  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(w, &tip);
  EXPECT_EQ(w->toolTip().toStdString(), "RF CABLE GAIN/LOSS = Tx: 0.0dB, Rx: 1.2dB");
}

// The function-key handler sees each key first. Returning true consumes it, so F5 on the 1015
// button does not press it.
TEST_F(ManualDisplayDlgTest, KeysGoToTheFunctionKeysFirst) {
  std::vector<int> keys;
  Tx()->function_key_handler = [&](QKeyEvent* key) {
    keys.push_back(key->key());
    return key->key() == Qt::Key_F5;
  };
  QWidget* button = Tx()->GetDlgItem(1015);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(button, &f5);
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_F5});
  EXPECT_EQ(GetWord(state_->bcchHandoffRequest), 0);
  // Any other key is the layout's own: Enter is "&Update" (the default
  // button of a layout on screen).
  page_->show();
  // Enter acts as the default button and sets showSettingsRequest, as clicking 1091 does; that
  // needs the page on screen. The handler still saw it first, hence the second key.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Tx(), &enter);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(GetWord(state_->showSettingsRequest), 1);
}

// The picture is 19 by 20 pixels, and one pixel is checked for each of the background, the mark
// and the triangle.
TEST_F(ManualDisplayDlgTest, FailPictureIsTheWarningTriangle) {
  const QImage image = FailPicture().toImage();
  ASSERT_EQ(image.size(), QSize(19, 20));
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(192, 192, 192)) << "grey background";
  EXPECT_EQ(QColor(image.pixel(9, 8)), QColor(Qt::black)) << "the mark";
  EXPECT_EQ(QColor(image.pixel(7, 15)), QColor(255, 255, 0)) << "yellow triangle";
}

}  // namespace
}  // namespace kestrova
