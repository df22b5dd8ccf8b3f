// The manual display layouts: the Tx-expanded one (dialog 103) and the
// Rx-expanded one (dialog 104). One implementation serves both; what sets
// them apart (which quantities get gauges, the Reported column and the
// access-burst label of the Tx side) is the layout kind and the tables in
// the .cpp. The window holds the models of manual_layout_model.h and
// manual_display_view.h and copies them to its widgets, changing a text,
// picture, colour or gauge value only when it differs, so a repeated
// refresh does not flicker.
//
// Everything runs on the window thread: the requests of the manual mode
// loop (through CManualDisplays) and the operator's clicks, which only
// write ManualModeState for the loop.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <map>

#include "kui/dialog.h"
#include "manual/display/manual_display_state.h"
#include "manual/display/manual_display_view.h"
#include "manual/display/manual_layout_model.h"
#include "manual/manual_mode_state.h"

class QKeyEvent;
class QPixmap;

namespace kui {
class CGauge;
}

namespace kestrova {

class TchTestStore;

inline constexpr int kManualTxDialogId = 103;
inline constexpr int kManualRxDialogId = 104;

// The fail picture: a yellow warning triangle with a black exclamation mark
// on grey, 19 x 20 pixels.
QPixmap FailPicture();

class CManualDisplayDlg : public kui::Dialog {
 public:
  CManualDisplayDlg(ManualLayoutKind kind, ManualModeState& state = ManualState(),
                    ManualDisplayRecord& display = ManualDisplay(),
                    TchTestStore* store = nullptr);
  ~CManualDisplayDlg() override;

  ManualLayoutKind kind() const { return kind_; }
  const ManualLayoutModel& model() const { return model_; }

  // Without FFT traces the last two trace kinds are taken off the list.
  void RemoveFftTraces();

  // --- requests of the loop ---
  void RefreshTxValues(bool force);                  // 20, layout switch
  void RefreshRxValues(bool force);                  // 21, layout switch
  void RefreshSettings();                            // 22, layout switch
  void SetGprsMode(int flag);                        // 23
  void SetGprsState(int word) { gprs_state_ = word; }  // 24: kept, read by nothing
  void SetGprsClassButtons(int automatic, int mode);   // 25
  void ShowCodingSchemeControls();                     // 26
  void SetStateWord(int word) { state_word_ = word; }  // 27: kept, read by nothing
  void ArrangeForProtocolState(int state, int modulation);  // 61
  void ShowModulation(int modulation);                      // 63
  void RefillStoredSettings(int reload_groups);             // 90
  void UpdateStoredSettingsEnable();                        // 92
  void SelectTraceKind(int kind);                           // 10

  void OnOK() override;        // Enter is "&Update" (the default button)
  void OnCancel() override {}  // Esc never closes a layout

  // The RF cable tip of 1060, 1531 and 1035, built each time it is shown.
  QString CableTipText() const;

  // Keys go to the main window's function keys first (outside context
  // help); true when used.
  std::function<bool(QKeyEvent*)> function_key_handler;
  // 1077 "E&xpand Rx" / 1042 "E&xpand Tx".
  std::function<void()> on_expand;
  // Whether the test set's GPRS network is enabled (the library's answer
  // by default); tests replace it.
  std::function<bool()> gprs_network_enabled;
  // Disables Apply and Store of the settings window before a mode
  // button's request (request 122 with 0 by default).
  std::function<void()> disable_settings;

  // How many widget properties the displays have changed so far.
  int display_changes() const { return display_changes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  void BuildTxGroup(QWidget* group);
  void BuildRxGroup(QWidget* group);
  QWidget* BuildOperating();
  void MakeFonts();
  void ConnectControls();
  void OnControl(int id, int index = 0, const QString& text = {});

  LayoutInputs Inputs() const;
  void ApplyModel();
  void ApplyRxRows();
  void BlankValues();

  // The compare-before-set primitives.
  void PutText(int id, const std::string& text);
  void PutPicture(int id, bool fail);
  void PutGauge(int id, int value, GaugeColour colour);
  void PutGauged(int value_id, int picture_id, int gauge_id, int lower_id, int upper_id,
                 const GaugedShow& show);
  void PutRx(int value_id, int picture_id, int range_id, int gauge_id, int lower_id,
             int upper_id, const RxShow& show);
  void PutProgress(int id, const RowProgress& progress);
  void ClearRxRow(size_t row);

  ManualLayoutKind kind_;
  ManualModeState& state_;
  ManualDisplayRecord& display_;
  TchTestStore* store_;
  ManualLayoutModel model_;
  std::map<int, kui::CGauge*> gauges_;
  std::array<RxRowLayout, 3> rows_applied_{};
  std::array<int, 3> row_show_state_{-1, -1, -1};
  int modulation_shows_applied_ = 0;
  bool gprs_layout_ = false;
  int gprs_state_ = 0;
  int state_word_ = 0;
  int display_changes_ = 0;
};

// The least size that holds a `kind` layout in every arrangement the loop
// can ask for (each protocol state, with and without the GPRS layout). A
// page given it at once is never squeezed by a later arrangement: gauges,
// limit texts, mode buttons and the stored-settings lists keep their height.
QSize LargestArrangementSize(ManualLayoutKind kind);

class CManualTxDlg final : public CManualDisplayDlg {
 public:
  explicit CManualTxDlg(ManualModeState& state = ManualState(),
                        ManualDisplayRecord& display = ManualDisplay(),
                        TchTestStore* store = nullptr)
      : CManualDisplayDlg(ManualLayoutKind::kTxExpanded, state, display, store) {}
};

class CManualRxDlg final : public CManualDisplayDlg {
 public:
  explicit CManualRxDlg(ManualModeState& state = ManualState(),
                        ManualDisplayRecord& display = ManualDisplay(),
                        TchTestStore* store = nullptr)
      : CManualDisplayDlg(ManualLayoutKind::kRxExpanded, state, display, store) {}
};

}  // namespace kestrova
