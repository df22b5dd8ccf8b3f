/*
 * Tests ManualLayoutModel, which keeps a table of controls by id (shown, enabled, checked, text)
 * and three receiver row layouts, and rearranges them from a protocol state, a second number and
 * LayoutInputs. ArrangeForProtocolState returns true when it lays the controls out anew and false
 * when the state repeats; a repeat only follows the inputs (EFR text, GPRS enable, modulation) and
 * blanks nothing. SetGprsMode chooses between the normal and GPRS layouts, and switching it makes
 * the next arrangement count as a change even in the same state. Stored-settings enables,
 * coding-scheme controls and GPRS class radios have their own calls between arrangements.
 */
#include "manual/display/manual_layout_model.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using namespace manual_ctl;

// Expected look of one button; text is compared only when given.
struct Button {
  bool shown;
  const char* text;  // nullptr: not checked
};

void ExpectButton(const ManualLayoutModel& m, int id, Button want) {
  SCOPED_TRACE(id);
  EXPECT_EQ(m.Control(id).shown, want.shown);
  // nullptr skips the text; an empty string checks that a hidden button's text was cleared.
  if (want.text) {
    EXPECT_EQ(m.Control(id).text, want.text);
  }
}

struct ModeCase {
  const char* name;
  int state;
  LayoutInputs in;
  Button mode1, mode2, mode3, sms, tch, gprs;
};

TEST(ManualLayoutModel, ModeColumnByProtocolState) {
  // Default inputs are the case the test names talkback: tester type 0, no EFR, TCH mode 0.
  const LayoutInputs talkback{};
  LayoutInputs tester1{};
  tester1.testerType = 1;
  LayoutInputs efr{};
  efr.efrActive = 1;
  LayoutInputs silence{};
  silence.tchMode = 3;
  // Idle shows the three call-setup buttons, and tester type 1 hides Short Message. The call and
  // loopback states swap in Handoff and Clear Down and clear the TCH button's text; the EFR button
  // appears only in a talkback call with tester type 0. Alerting hides the first button, TCH test
  // mode keeps only BCCH, and state 10 outside the GPRS layout arranges like idle.
  const ModeCase cases[] = {
      {"idle", 2, talkback, {true, "BCCH"}, {true, "Register"}, {true, "Page Mobile"},
       {true, "Short Message"}, {true, "TCH Test Mode"}, {true, "GPRS"}},
      {"idle, tester type 1", 2, tester1, {true, "BCCH"}, {true, "Register"},
       {true, "Page Mobile"}, {false, nullptr}, {true, "TCH Test Mode"}, {true, "GPRS"}},
      {"call, talkback", 4, talkback, {true, "Handoff"}, {true, "Clear Down"},
       {true, "Enable EFR"}, {false, nullptr}, {false, ""}, {false, nullptr}},
      {"call, EFR active", 4, efr, {true, "Handoff"}, {true, "Clear Down"},
       {true, "Disable EFR"}, {false, nullptr}, {false, ""}, {false, nullptr}},
      {"call, other TCH mode", 4, silence, {true, "Handoff"}, {true, "Clear Down"},
       {false, nullptr}, {false, nullptr}, {false, ""}, {false, nullptr}},
      {"call, tester type 1", 4, tester1, {true, "Handoff"}, {true, "Clear Down"},
       {false, nullptr}, {false, nullptr}, {false, ""}, {false, nullptr}},
      {"BER loopback", 5, talkback, {true, "Handoff"}, {true, "Clear Down"}, {false, nullptr},
       {false, nullptr}, {false, ""}, {false, nullptr}},
      {"RBER loopback", 6, talkback, {true, "Handoff"}, {true, "Clear Down"}, {false, nullptr},
       {false, nullptr}, {false, ""}, {false, nullptr}},
      {"alerting", 7, talkback, {false, ""}, {true, "Clear Down"}, {false, nullptr},
       {false, nullptr}, {false, ""}, {false, nullptr}},
      {"TCH test mode", 9, talkback, {true, "BCCH"}, {false, nullptr}, {false, nullptr},
       {false, nullptr}, {false, nullptr}, {false, nullptr}},
      {"state 10 outside the GPRS layout", 10, talkback, {true, "BCCH"}, {true, "Register"},
       {true, "Page Mobile"}, {true, "Short Message"}, {true, "TCH Test Mode"},
       {true, "GPRS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case, so each arrangement is a change and returns true.
    ManualLayoutModel m(ManualLayoutKind::kTxExpanded);
    EXPECT_TRUE(m.ArrangeForProtocolState(c.state, 0, c.in));
    ExpectButton(m, kMode1, c.mode1);
    ExpectButton(m, kMode2, c.mode2);
    ExpectButton(m, kMode3, c.mode3);
    ExpectButton(m, kShortMessage, c.sms);
    ExpectButton(m, kTchTestMode, c.tch);
    ExpectButton(m, kGprs, c.gprs);
    // The trace combo is enabled only for tester type 0, in every state.
    EXPECT_EQ(m.Control(kTraceCombo).enabled, c.in.testerType == 0);
  }
}

TEST(ManualLayoutModel, EfrButtonFollowsARepeatedState) {
  ManualLayoutModel m(ManualLayoutKind::kRxExpanded);
  LayoutInputs in;
  EXPECT_TRUE(m.ArrangeForProtocolState(4, 0, in));
  EXPECT_EQ(m.Control(kMode3).text, "Enable EFR");
  in.efrActive = 1;
  // A repeated state returns false yet the EFR button's text follows efrActive.
  EXPECT_FALSE(m.ArrangeForProtocolState(4, 0, in));  // nothing blanked
  EXPECT_EQ(m.Control(kMode3).text, "Disable EFR");
  EXPECT_TRUE(m.Control(kMode3).shown);
  in.tchMode = 1;
  // A TCH mode other than 0 hides the EFR button even in a repeated state.
  EXPECT_FALSE(m.ArrangeForProtocolState(4, 0, in));
  EXPECT_FALSE(m.Control(kMode3).shown);
}

TEST(ManualLayoutModel, GprsButtonFollowsTheNetworkInARepeatedIdleState) {
  ManualLayoutModel m(ManualLayoutKind::kTxExpanded);
  LayoutInputs in;
  m.ArrangeForProtocolState(2, 0, in);
  // With default inputs the GPRS button starts disabled; a repeat enables it once the network is.
  EXPECT_FALSE(m.Control(kGprs).enabled);
  in.gprsNetworkEnabled = true;
  EXPECT_FALSE(m.ArrangeForProtocolState(2, 0, in));
  EXPECT_TRUE(m.Control(kGprs).enabled);
}

struct GprsCase {
  const char* name;
  int state;
  const char* mode2;
  const char* mode3;
  bool radiosEnabled;
};

// The GPRS layout is the same in both layout kinds. In test mode (state 10) the buttons read
// Handoff and Packet OFF and the class radios are disabled; registered (state 3) gives Register
// and Packet ON with the radios enabled.
TEST(ManualLayoutModel, GprsLayoutModeButtons) {
  const GprsCase cases[] = {
      {"test mode", 10, "Handoff", "Packet OFF", false},
      {"registered", 3, "Register", "Packet ON", true},
  };
  for (ManualLayoutKind kind : {ManualLayoutKind::kTxExpanded, ManualLayoutKind::kRxExpanded}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ManualLayoutModel m(kind);
      m.SetGprsMode(true);
      EXPECT_TRUE(m.ArrangeForProtocolState(c.state, 0, LayoutInputs{}));
      ExpectButton(m, kMode1, {true, "BCCH"});
      ExpectButton(m, kMode2, {true, c.mode2});
      ExpectButton(m, kMode3, {true, c.mode3});
      ExpectButton(m, kShortMessage, {false, nullptr});
      ExpectButton(m, kTchTestMode, {false, ""});
      ExpectButton(m, kGprs, {false, nullptr});
      for (int id : {kRadioAuto, kRadioA, kRadioB}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(m.Control(id).shown);
        EXPECT_EQ(m.Control(id).enabled, c.radiosEnabled);
      }
      EXPECT_TRUE(m.Control(kTestModeBox).shown);
      EXPECT_FALSE(m.Control(kStoredBox).shown);
    }
  }
}

TEST(ManualLayoutModel, RepeatedStateInTheGprsLayoutBlanksNothing) {
  ManualLayoutModel m(ManualLayoutKind::kRxExpanded);
  m.SetGprsMode(true);
  EXPECT_TRUE(m.ArrangeForProtocolState(10, 0, LayoutInputs{}));
  // The whole control table is compared, so any control a repeat touched would show.
  auto before = m.Controls();
  EXPECT_FALSE(m.ArrangeForProtocolState(10, 0, LayoutInputs{}));
  EXPECT_EQ(m.Controls(), before);
  // Leaving the GPRS layout in the same state counts as a change.
  m.SetGprsMode(false);
  // Back in the normal layout, state 10 arranges like idle and the test-mode box goes.
  EXPECT_TRUE(m.ArrangeForProtocolState(10, 0, LayoutInputs{}));
  EXPECT_FALSE(m.Control(kTestModeBox).shown);
  EXPECT_EQ(m.Control(kMode3).text, "Page Mobile");
}

TEST(ManualLayoutModel, CodingSchemeHidesTheRxQualLineInTheGprsLayout) {
  ManualLayoutModel m(ManualLayoutKind::kRxExpanded);
  m.SetGprsMode(true);
  LayoutInputs cs4;
  // A coding scheme of 1 hides the six controls listed below in the GPRS layout.
  cs4.codingScheme = 1;
  m.ArrangeForProtocolState(10, 0, cs4);
  for (int id : {1059, 1093, 1188, 1128, 1130, 1054}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(m.Control(id).shown);
  }
  // The default inputs show them again without a new arrangement.
  m.ShowCodingSchemeControls(LayoutInputs{});
  EXPECT_TRUE(m.Control(1059).shown);
  EXPECT_TRUE(m.Control(1054).shown);
}

TEST(ManualLayoutModel, TchTestModeShowsTheStoredSettings) {
  ManualLayoutModel m(ManualLayoutKind::kTxExpanded);
  // The second argument drives the modulation text: 1 gives "On", 0 gives "Off".
  m.ArrangeForProtocolState(9, 1, LayoutInputs{});
  for (int id : {kStoredBox, kGroupCombo, kConfigCombo, kModulationValue, 1306, 1080}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(m.Control(id).shown);
  }
  for (int id : {1606, 1483, 1068, kTimingValue, 1055, 1031}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(m.Control(id).shown);
  }
  EXPECT_EQ(m.Control(kModulationValue).text, "On");
  // The config combo stays disabled until a stored group is chosen.
  EXPECT_FALSE(m.Control(kConfigCombo).enabled);  // no group yet
  // A repeated state 9 follows a new modulation.
  EXPECT_FALSE(m.ArrangeForProtocolState(9, 0, LayoutInputs{}));
  EXPECT_EQ(m.Control(kModulationValue).text, "Off");
  // Back on the BCCH the call controls return.
  m.ArrangeForProtocolState(2, 0, LayoutInputs{});
  EXPECT_FALSE(m.Control(kStoredBox).shown);
  EXPECT_TRUE(m.Control(1055).shown);
}

TEST(ManualLayoutModel, RecalledConfigurationLocksTheTraceUntilTheSettingsRow) {
  ManualLayoutModel m(ManualLayoutKind::kTxExpanded);
  LayoutInputs in;
  m.ArrangeForProtocolState(9, 0, in);
  EXPECT_TRUE(m.Control(kTraceCombo).enabled);
  in.storedGroup = 1;
  in.storedConfig = 2;
  // A recalled group and configuration lock the trace combo and enable the config combo.
  m.UpdateStoredSettingsEnable(in);  // request 92
  EXPECT_FALSE(m.Control(kTraceCombo).enabled);
  EXPECT_TRUE(m.Control(kConfigCombo).enabled);
  m.RefreshSettingsEnable(in);  // request 22
  // Refreshing the settings row unlocks the trace again, unless tester type is 1.
  EXPECT_TRUE(m.Control(kTraceCombo).enabled);
  in.testerType = 1;
  m.RefreshSettingsEnable(in);
  EXPECT_FALSE(m.Control(kTraceCombo).enabled);
}

TEST(ManualLayoutModel, GprsClassButtons) {
  ManualLayoutModel m(ManualLayoutKind::kRxExpanded);
  m.SetGprsMode(true);
  m.ArrangeForProtocolState(10, 0, LayoutInputs{});
  struct Row {
    bool automatic;
    int mode;
    const char* a;
    const char* b;
    bool autoOn, aOn, bOn;
  };
  // In automatic mode the Auto radio is checked and an asterisk marks the mode in use; otherwise A
  // or B is checked with plain labels.
  const Row rows[] = {
      {true, 0, "A*", "B", true, false, false},
      {true, 1, "A", "B*", true, false, false},
      {false, 0, "A", "B", false, true, false},
      {false, 1, "A", "B", false, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.automatic << "/" << r.mode);
    m.SetGprsClassButtons(r.automatic, r.mode);
    EXPECT_EQ(m.Control(kRadioA).text, r.a);
    EXPECT_EQ(m.Control(kRadioB).text, r.b);
    EXPECT_EQ(m.Control(kRadioAuto).checked, r.autoOn);
    EXPECT_EQ(m.Control(kRadioA).checked, r.aOn);
    EXPECT_EQ(m.Control(kRadioB).checked, r.bOn);
    // The BER row exists only in test mode B.
    EXPECT_EQ(m.RxRows()[0].shown, r.mode == 1);
  }
}

TEST(ManualLayoutModel, GprsRowsFollowTheModeKeptBeforeTheArrangement) {
  ManualLayoutModel m(ManualLayoutKind::kRxExpanded);
  m.SetGprsMode(true);
  // The class mode kept before the arrangement decides the rows it lays out.
  m.SetGprsClassButtons(false, 1);  // mode B before request 61
  m.ArrangeForProtocolState(10, 0, LayoutInputs{});
  // Mode B gives BER and BLER rows and hides the third.
  EXPECT_EQ(m.RxRows()[0], (RxRowLayout{"BER", true}));
  EXPECT_EQ(m.RxRows()[1], (RxRowLayout{"BLER", true}));
  EXPECT_FALSE(m.RxRows()[2].shown);
  // The same mode again rearranges nothing.
  EXPECT_FALSE(m.ArrangeRxRows(10));
}

struct RowCase {
  int state;
  const char* labels[3];
  bool shown[3];
};

TEST(ManualLayoutModel, RxRowsByState) {
  // State 5 shows two rows, state 6 three, and the call state 4 none, with empty labels.
  const RowCase cases[] = {
      {5, {"BER1", "BER2", ""}, {true, true, false}},
      {6, {"RBER1b", "RBER2", "FER"}, {true, true, true}},
      {4, {"", "", ""}, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    ManualLayoutModel m(ManualLayoutKind::kRxExpanded);
    m.ArrangeForProtocolState(c.state, 0, LayoutInputs{});
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(m.RxRows()[i].label, c.labels[i]);
      EXPECT_EQ(m.RxRows()[i].shown, c.shown[i]);
    }
  }
  // From state 6 to 5 the third row goes, its label stays.
  ManualLayoutModel m(ManualLayoutKind::kTxExpanded);
  // Rows are arranged in the Tx layout too; going from 6 to 5 hides the third row without clearing
  // its label.
  m.ArrangeForProtocolState(6, 0, LayoutInputs{});
  m.ArrangeForProtocolState(5, 0, LayoutInputs{});
  EXPECT_EQ(m.RxRows()[2], (RxRowLayout{"FER", false}));
}

}  // namespace
}  // namespace kestrova
