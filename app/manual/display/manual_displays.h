// The main window's manual display page: both layouts, one of them shown,
// and the requests of the manual mode loop routed to them. A request for
// the "visible" layout goes to the one the layout flag names; one for
// "both" goes to the Tx-expanded layout and then the Rx-expanded one, or
// the other way round for the stored-settings requests (90, 92).
#pragma once

#include <QWidget>
#include <functional>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "manual/display/manual_display_dlg.h"

class QStackedLayout;

namespace kestrova {

class CManualDisplays final : public QWidget, public ManualDisplayView {
 public:
  explicit CManualDisplays(QWidget* parent = nullptr, ManualModeState& state = ManualState(),
                           ManualDisplayRecord& display = ManualDisplay(),
                           TchTestStore* store = nullptr);
  ~CManualDisplays() override;

  // Switches the layout: flag, the values shown since the last clearing
  // (force 0) and the settings row, then the layout comes to the front.
  void ShowLayout(bool tx_layout);
  bool tx_layout() const { return tx_layout_; }
  CManualDisplayDlg& current() {
    return tx_layout_ ? static_cast<CManualDisplayDlg&>(tx_) : static_cast<CManualDisplayDlg&>(rx_);
  }
  CManualTxDlg& tx() { return tx_; }
  CManualRxDlg& rx() { return rx_; }

  // The Expand buttons ask for a layout (true: Tx-expanded); ShowLayout
  // unless the owner routes it through its own window.
  std::function<void(bool tx_layout)> expand;

  // --- ManualDisplayView ---
  void SelectTraceKind(int kind) override { current().SelectTraceKind(kind); }
  void RefreshTxValues() override { current().RefreshTxValues(true); }
  void RefreshRxValues() override { current().RefreshRxValues(true); }
  void RefreshSettings(int) override { current().RefreshSettings(); }
  void SetGprsMode(int flag) override;
  void SetGprsState(int word) override;
  void SetGprsClassMode(int auto_flag, int mode) override;
  void RefreshCodingScheme() override;
  void SetStateWord(int word) override;
  void SetProtocolLayout(int protocol_state, int modulation) override;
  void RefreshStoredSettingsLists(int reload_groups) override;
  void EnableStoredSettingsControls() override;

 private:
  template <class F>
  void Both(F f) {
    f(static_cast<CManualDisplayDlg&>(tx_));
    f(static_cast<CManualDisplayDlg&>(rx_));
  }
  template <class F>
  void BothRxFirst(F f) {
    f(static_cast<CManualDisplayDlg&>(rx_));
    f(static_cast<CManualDisplayDlg&>(tx_));
  }

  CManualTxDlg tx_;
  CManualRxDlg rx_;
  QStackedLayout* stack_;
  bool tx_layout_ = true;
  ScopedUiView<ManualDisplayView> view_{this};
};

}  // namespace kestrova
