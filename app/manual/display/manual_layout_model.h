// The arrangement of a manual display layout without its window: for each
// operating control whether it is shown, enabled and what it reads, as the
// protocol state, the GPRS layout and the settings decide. The window keeps
// one model and copies every control's state to its widget after each
// request, so that the rules are tested without widgets.
//
// Two layouts share the rules: the Tx-expanded one and the Rx-expanded one;
// they differ only in which gauges and reported texts go with the call
// controls.
#pragma once

#include <array>
#include <map>
#include <string>

namespace kestrova {

enum class ManualLayoutKind { kTxExpanded, kRxExpanded };

// Operating controls by their ids.
namespace manual_ctl {
inline constexpr int kMode1 = 1015;  // "BCCH" or "Handoff"
inline constexpr int kMode2 = 1020;  // "Register", "Clear Down" or "Handoff"
inline constexpr int kMode3 = 1474;  // "Page Mobile", EFR, "Packet ON/OFF"
inline constexpr int kShortMessage = 1623;
inline constexpr int kTchTestMode = 1023;
inline constexpr int kGprs = 1724;
inline constexpr int kStoredBox = 1509;
inline constexpr int kGroupLabel = 1510;
inline constexpr int kGroupCombo = 1511;
inline constexpr int kConfigLabel = 1512;
inline constexpr int kConfigCombo = 1513;
inline constexpr int kTestModeBox = 1725;
inline constexpr int kRadioAuto = 1708;
inline constexpr int kRadioA = 1709;
inline constexpr int kRadioB = 1710;
inline constexpr int kTraceCombo = 1087;
inline constexpr int kModulationValue = 1607;
inline constexpr int kTimingValue = 1051;
}  // namespace manual_ctl

// Texts of the mode column and the test-mode radios.
inline constexpr int kStrModeRegister = 27109;
inline constexpr int kStrModePageMobile = 27110;
inline constexpr int kStrModeTchTest = 27111;
inline constexpr int kStrModeHandoff = 27112;
inline constexpr int kStrModeClearDown = 27113;
inline constexpr int kStrModeBcch = 27114;
inline constexpr int kStrAccessBurst = 27163;
inline constexpr int kStrModeShortMessage = 27170;
inline constexpr int kStrModeEnableEfr = 27179;
inline constexpr int kStrModeDisableEfr = 27180;
inline constexpr int kStrModeGprs = 61230;
inline constexpr int kStrModePacketOff = 61232;
inline constexpr int kStrModePacketOn = 61233;
// Adds the texts above to the string table (once).
void RegisterManualLayoutStrings();

struct LayoutControl {
  bool shown = true;
  bool enabled = true;
  bool checked = false;  // radio buttons
  std::string text;

  bool operator==(const LayoutControl&) const = default;
};

// What the arrangement reads besides the protocol state; the window fills
// it from the manual-mode state, the settings and the test set.
struct LayoutInputs {
  int testerType = 0;
  int tchMode = 0;  // 0 talkback
  int efrActive = 0;
  bool gprsNetworkEnabled = false;
  int storedGroup = 0;
  int storedConfig = 0;
  int codingScheme = 0;  // 0 CS1
};

struct RxRowLayout {
  std::string label;
  bool shown = false;

  bool operator==(const RxRowLayout&) const = default;
};

class ManualLayoutModel {
 public:
  explicit ManualLayoutModel(ManualLayoutKind kind);

  // Request 23: the flag alone changes nothing on screen.
  void SetGprsMode(bool gprsLayout) { gprs_layout_ = gprsLayout; }
  // Request 61. True when the state or the layout changed: every value
  // display must then be blanked and the shown flags cleared.
  bool ArrangeForProtocolState(int state, int modulation, const LayoutInputs& in);
  void ShowCodingSchemeControls(const LayoutInputs& in);
  void UpdateStoredSettingsEnable(const LayoutInputs& in);
  // The enabling part of request 22.
  void RefreshSettingsEnable(const LayoutInputs& in);
  // Request 25: the layout keeps the GPRS test mode (1 mode B) for its rows.
  void SetGprsClassButtons(bool automatic, int mode);
  // Returns the modulation to keep in the manual-mode state.
  int ShowModulation(int modulation);
  // The three Rx rows; false when nothing changed.
  bool ArrangeRxRows(int kind);

  const LayoutControl& Control(int id) const;
  const std::map<int, LayoutControl>& Controls() const { return controls_; }
  const std::array<RxRowLayout, 3>& RxRows() const { return rows_; }
  int ProtocolState() const { return state_; }
  // The modulation last shown, and how often it was shown: each showing
  // also writes the manual-mode state's modulation.
  int ModulationShown() const { return modulation_shown_; }
  int ModulationShows() const { return modulation_shows_; }

 private:
  void Show(int id, bool shown) { controls_[id].shown = shown; }
  void SetText(int id, int stringId);
  void ShowCallControls(bool shown);
  void EfrButton(int state, const LayoutInputs& in);

  ManualLayoutKind kind_;
  std::map<int, LayoutControl> controls_;
  std::array<RxRowLayout, 3> rows_;
  bool gprs_layout_ = false;
  bool first_arrangement_ = true;
  // Kept per layout: shared between the two, the layout arranged second
  // by a request would never see the GPRS layout change.
  bool previous_gprs_layout_ = false;
  int gprs_test_mode_ = 0;
  int state_ = -1;
  int modulation_shown_ = -1;
  int modulation_shows_ = 0;
  int rows_gprs_mode_ = -1;
};

}  // namespace kestrova
