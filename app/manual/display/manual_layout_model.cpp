/*
 * Keeps the rules that arrange one manual display layout's controls and its three Rx rows. The
 * constructor creates an entry for each operating control and gauge, hides the ones only some
 * arrangements show and names the class radios. ArrangeForProtocolState then rearranges them for
 * each protocol state, remembering the state and GPRS layout it last arranged so that a repeat
 * updates only a few controls. Rx rows, class radios and stored-settings enabling have their own
 * methods, and each of them may be called alone.
 */
#include "manual/display/manual_layout_model.h"

#include <initializer_list>
#include <mutex>

#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

using namespace manual_ctl;

const StringEntry kLayoutStrings[] = {
    {kStrModeRegister, "Register"},
    {kStrModePageMobile, "Page Mobile"},
    {kStrModeTchTest, "TCH Test Mode"},
    {kStrModeHandoff, "Handoff"},
    {kStrModeClearDown, "Clear Down"},
    {kStrModeBcch, "BCCH"},
    {kStrAccessBurst, "Access burst"},
    {kStrModeShortMessage, "Short Message"},
    {kStrModeEnableEfr, "Enable EFR"},
    {kStrModeDisableEfr, "Disable EFR"},
    {kStrModeGprs, "GPRS"},
    {kStrModePacketOff, "Packet OFF"},
    {kStrModePacketOn, "Packet ON"},
};

// Hidden until an arrangement shows them.
constexpr int kHiddenAtStart[] = {kMode3, kStoredBox, kGroupLabel, kGroupCombo, kConfigLabel,
                                  kConfigCombo, kTestModeBox, kRadioAuto, kRadioA, kRadioB,
                                  1711, 1306, 1080, 1497, kModulationValue, 1712, 1722};
// Controls created at construction appear in Controls() before any arrangement.
constexpr int kOperating[] = {kMode1, kMode2, kShortMessage, kTchTestMode, kGprs, kTraceCombo,
                              1482, 1073, 1483, 1068, 1127, 1128, 1398, kTimingValue, 1052,
                              1606, 1126, 1059, 1093, 1188};
constexpr int kTchTestControls[] = {1306, 1080, 1497, kModulationValue, kStoredBox,
                                    kGroupLabel, kConfigLabel, kGroupCombo, kConfigCombo};
constexpr int kCallControls[] = {1606, 1126, 1482, 1073, 1483, 1068,
                                 1127, 1128, 1398, kTimingValue, 1052};
constexpr int kRxCallGauges[] = {1186, 1194, 1130, 1097, 1054};
constexpr int kTxCallGauges[] = {1397, 1031, 1056, 1399, 1403, 1055, 1047, 1048};
constexpr int kGprsOnlyControls[] = {1711, 1712, 1722, kTestModeBox};
constexpr int kRadios[] = {kRadioAuto, kRadioA, kRadioB};

}  // namespace

void RegisterManualLayoutStrings() {
  static std::once_flag once;
  // call_once lets both layouts' models and the view builder call this without adding the table
  // twice.
  std::call_once(once, [] { RegisterStrings(kLayoutStrings); });
}

ManualLayoutModel::ManualLayoutModel(ManualLayoutKind kind) : kind_(kind) {
  RegisterManualLayoutStrings();
  // operator[] inserts a default entry, which is shown, enabled and unchecked.
  for (int id : kOperating) controls_[id];
  for (int id : kRxCallGauges) controls_[id];
  for (int id : kTxCallGauges) controls_[id];
  for (int id : kHiddenAtStart) controls_[id].shown = false;
  controls_[kGprs].enabled = false;
  controls_[kRadioAuto].text = "Auto";
  controls_[kRadioA].text = "A";
  controls_[kRadioB].text = "B";
}

// Unknown ids get one shared default entry, and the map is never extended by a read.
const LayoutControl& ManualLayoutModel::Control(int id) const {
  static const LayoutControl kNone{};
  auto it = controls_.find(id);
  return it == controls_.end() ? kNone : it->second;
}

void ManualLayoutModel::SetText(int id, int stringId) {
  // A string id of 0 clears the text.
  controls_[id].text = stringId == 0 ? std::string() : LoadStr(stringId);
}

void ManualLayoutModel::ShowCallControls(bool shown) {
  for (int id : kCallControls) Show(id, shown);
  if (kind_ == ManualLayoutKind::kRxExpanded) {
    for (int id : kRxCallGauges) Show(id, shown);
  } else {
    for (int id : kTxCallGauges) Show(id, shown);
  }
}

void ManualLayoutModel::EfrButton(int state, const LayoutInputs& in) {
  SetText(kMode3, in.efrActive ? kStrModeDisableEfr : kStrModeEnableEfr);
  // The button appears only for testerType 0, protocol state 4 and tchMode 0. Its text still
  // follows efrActive in other states.
  Show(kMode3, in.testerType == 0 && state == 4 && in.tchMode == 0);
}

bool ManualLayoutModel::ArrangeForProtocolState(int state, int modulation,
                                                const LayoutInputs& in) {
  if (first_arrangement_) {
    // Setting the previous flag to the opposite of the current one makes the first call count as
    // changed whatever the state.
    previous_gprs_layout_ = !gprs_layout_;
    first_arrangement_ = false;
  }
  const bool changed = state != state_ || previous_gprs_layout_ != gprs_layout_;
  previous_gprs_layout_ = gprs_layout_;

  if (gprs_layout_) {
    // An unchanged GPRS arrangement is left exactly as it is.
    if (!changed) return false;
    for (int id : {1306, 1080, 1497, kModulationValue, kStoredBox, kGroupLabel, kGroupCombo,
                   kConfigCombo, kConfigLabel, 1606, 1126, kShortMessage, kGprs}) {
      Show(id, false);
    }
    SetText(kTchTestMode, 0);
    Show(kTchTestMode, false);
    for (int id : kGprsOnlyControls) Show(id, true);
    for (int id : {1482, 1073, 1483, 1068, 1127, 1398, kTimingValue, 1052}) Show(id, true);
    if (kind_ == ManualLayoutKind::kRxExpanded) {
      for (int id : {1186, 1194, 1097}) Show(id, true);
    } else {
      for (int id : {1397, 1031, 1056}) Show(id, false);
      for (int id : {1399, 1403, 1055, 1047, 1048}) Show(id, true);
    }
    ShowCodingSchemeControls(in);
    SetText(kMode1, kStrModeBcch);
    SetText(kMode2, state == 10 ? kStrModeHandoff : kStrModeRegister);
    SetText(kMode3, state == 10 ? kStrModePacketOff : kStrModePacketOn);
    // The class radios can be clicked in every state except 10.
    for (int id : kRadios) controls_[id].enabled = state != 10;
    for (int id : {kMode1, kMode2, kMode3, kRadioAuto, kRadioA, kRadioB}) Show(id, true);
    // ArrangeRxRows runs before state_ is updated, because it compares its argument with the state
    // last arranged.
    ArrangeRxRows(state);
    state_ = state;
    UpdateStoredSettingsEnable(in);
    return true;
  }

  if (!changed) {
    // When nothing changed, state 9 reshows the modulation only if it differs, states 4 to 6 redo
    // the EFR button, and other states refresh the GPRS button's enabling.
    if (state == 9) {
      if (modulation != modulation_shown_) ShowModulation(modulation);
    } else if (state >= 4 && state <= 6) {
      EfrButton(state, in);
    } else {
      controls_[kGprs].enabled = in.gprsNetworkEnabled;
    }
    return false;
  }

  // A change away from the GPRS layout hides its controls and radios and restores the three
  // controls that the coding scheme may have hidden.
  for (int id : kGprsOnlyControls) Show(id, false);
  for (int id : kRadios) Show(id, false);
  for (int id : {1059, 1093, 1188}) Show(id, true);
  const bool inCall = state >= 4 && state <= 6;
  if (inCall) {
    SetText(kMode1, kStrModeHandoff);
    Show(kMode1, true);
    SetText(kMode2, kStrModeClearDown);
    Show(kMode2, true);
    EfrButton(state, in);
  } else if (state == 7) {
    SetText(kMode1, 0);
    Show(kMode1, false);
    SetText(kMode2, kStrModeClearDown);
    Show(kMode2, true);
    Show(kMode3, false);
  } else if (state == 9) {
    SetText(kMode1, kStrModeBcch);
    Show(kMode1, true);
    Show(kMode2, false);
    Show(kMode3, false);
  } else {
    SetText(kMode1, kStrModeBcch);
    Show(kMode1, true);
    SetText(kMode2, kStrModeRegister);
    Show(kMode2, true);
    SetText(kMode3, kStrModePageMobile);
    Show(kMode3, true);
    SetText(kShortMessage, kStrModeShortMessage);
    SetText(kTchTestMode, kStrModeTchTest);
    SetText(kGprs, kStrModeGprs);
    controls_[kGprs].enabled = in.gprsNetworkEnabled;
  }
  // Idle means neither states 4 to 7 nor 9. For example, state 2 shows Short Message only for
  // testerType 0, together with TCH Test Mode and GPRS.
  const bool idle = !inCall && state != 7 && state != 9;
  Show(kShortMessage, idle && in.testerType == 0);
  if (inCall || state == 7) SetText(kTchTestMode, 0);
  Show(kTchTestMode, idle);
  Show(kGprs, idle);
  if (state == 9) {
    SetText(kTimingValue, 0);
    ShowModulation(modulation);
  }
  // Stored-settings controls appear only in state 9, and the call controls and gauges appear in
  // every other state.
  for (int id : kTchTestControls) Show(id, state == 9);
  ShowCallControls(state != 9);
  ArrangeRxRows(state);
  state_ = state;
  UpdateStoredSettingsEnable(in);
  return true;
}

void ManualLayoutModel::ShowCodingSchemeControls(const LayoutInputs& in) {
  // Outside the GPRS layout the coding scheme changes nothing. Inside it, these controls are shown
  // only for codingScheme 0.
  if (!gprs_layout_) return;
  const bool shown = in.codingScheme == 0;
  for (int id : {1059, 1093, 1188, 1128}) Show(id, shown);
  if (kind_ == ManualLayoutKind::kRxExpanded) {
    for (int id : {1130, 1054}) Show(id, shown);
  }
}

void ManualLayoutModel::UpdateStoredSettingsEnable(const LayoutInputs& in) {
  // In state 9, a group other than 0 enables the config combo. When both group and config are
  // non-zero, the trace combo is disabled. For example, group 2 with config 0 leaves the trace
  // enabled for testerType 0.
  if (state_ == 9) {
    controls_[kConfigCombo].enabled = in.storedGroup != 0;
    if (in.storedGroup != 0 && in.storedConfig != 0) {
      controls_[kTraceCombo].enabled = false;
      return;
    }
  }
  controls_[kTraceCombo].enabled = in.testerType == 0;
}

void ManualLayoutModel::RefreshSettingsEnable(const LayoutInputs& in) {
  UpdateStoredSettingsEnable(in);
  // The settings row hands the trace back to the operator even in a
  // recalled configuration: a new request 92 takes it away again.
  controls_[kTraceCombo].enabled = in.testerType == 0;
}

void ManualLayoutModel::SetGprsClassButtons(bool automatic, int mode) {
  LayoutControl& autoButton = controls_[kRadioAuto];
  LayoutControl& a = controls_[kRadioA];
  LayoutControl& b = controls_[kRadioB];
  autoButton.checked = automatic;
  // In automatic mode no letter is checked, and a star marks the mode in use. For example, mode 1
  // reads "A" and "B*".
  if (automatic) {
    a.checked = false;
    b.checked = false;
    a.text = mode == 0 ? "A*" : "A";
    b.text = mode == 1 ? "B*" : "B";
  } else {
    a.text = "A";
    b.text = "B";
    a.checked = mode == 0;
    b.checked = mode != 0;
  }
  gprs_test_mode_ = mode;
  // For any state other than 10 this returns without changes, since its argument equals state_.
  ArrangeRxRows(state_);
}

int ManualLayoutModel::ShowModulation(int modulation) {
  controls_[kModulationValue].text = modulation == 0 ? "Off" : "On";
  modulation_shown_ = modulation;
  ++modulation_shows_;
  return modulation;
}

bool ManualLayoutModel::ArrangeRxRows(int kind) {
  // Kind 10 is rearranged only when the GPRS test mode differs from the one its rows were built
  // for. Other kinds are rearranged only when they differ from state_.
  if (kind == 10 && gprs_test_mode_ == rows_gprs_mode_) return false;
  if (kind != 10 && kind == state_) return false;
  // Resetting to -1 outside kind 10 keeps a stale mode from skipping the next kind-10 arrangement.
  rows_gprs_mode_ = kind == 10 ? gprs_test_mode_ : -1;
  switch (kind) {
    case 5:
      rows_[0] = {"BER1", true};
      rows_[1] = {"BER2", true};
      rows_[2].shown = false;
      break;
    case 6:
      rows_[0] = {"RBER1b", true};
      rows_[1] = {"RBER2", true};
      rows_[2] = {"FER", true};
      break;
    case 10:
      // The BER row is shown only in test mode 1.
      rows_[0] = {"BER", gprs_test_mode_ == 1};
      rows_[1] = {"BLER", true};
      rows_[2].shown = false;
      break;
    default:
      for (RxRowLayout& row : rows_) row.shown = false;
      break;
  }
  return true;
}

}  // namespace kestrova
