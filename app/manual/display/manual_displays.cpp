/*
 * Puts the Tx-expanded and Rx-expanded layouts, both built over the same manual-mode state,
 * display record and store, into one stacked page. Each layout's Expand button asks for the other
 * layout, through the expand callback when one is set. Per-layout requests go to current(), which
 * reads tx_layout_. Broadcast requests call each layout in turn.
 */
#include "manual/display/manual_displays.h"

#include <QStackedLayout>

namespace kestrova {

CManualDisplays::CManualDisplays(QWidget* parent, ManualModeState& state,
                                 ManualDisplayRecord& display, TchTestStore* store)
    : QWidget(parent), tx_(state, display, store), rx_(state, display, store) {
  setObjectName(QStringLiteral("page_manual"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Each layout becomes a plain child of the page and is given at least the size of its largest
  // arrangement.
  for (CManualDisplayDlg* layout : {static_cast<CManualDisplayDlg*>(&tx_),
                                    static_cast<CManualDisplayDlg*>(&rx_)}) {
    // Child windows of the page, not dialogs of their own.
    layout->setParent(this, Qt::Widget);
    layout->setMinimumSize(LargestArrangementSize(layout->kind()));
    stack_->addWidget(layout);
  }
  // The Tx-expanded layout's button asks for the Rx-expanded one (false), and the Rx-expanded
  // layout's button asks for the Tx-expanded one.
  tx_.on_expand = [this] { expand ? expand(false) : ShowLayout(false); };
  rx_.on_expand = [this] { expand ? expand(true) : ShowLayout(true); };
  // This matches tx_layout_'s starting value of true.
  stack_->setCurrentWidget(&tx_);
}

// The layouts are members: take them out of the widget tree before QWidget
// would delete its children.
CManualDisplays::~CManualDisplays() {
  tx_.setParent(nullptr);
  rx_.setParent(nullptr);
}

void CManualDisplays::ShowLayout(bool tx_layout) {
  // The flag is set first because current() picks the layout from it.
  tx_layout_ = tx_layout;
  CManualDisplayDlg& layout = current();
  layout.RefreshTxValues(false);
  layout.RefreshRxValues(false);
  layout.RefreshSettings();
  stack_->setCurrentWidget(&layout);
}

void CManualDisplays::SetGprsMode(int flag) {
  Both([&](CManualDisplayDlg& d) { d.SetGprsMode(flag); });
}
void CManualDisplays::SetGprsState(int word) {
  Both([&](CManualDisplayDlg& d) { d.SetGprsState(word); });
}
void CManualDisplays::SetGprsClassMode(int auto_flag, int mode) {
  Both([&](CManualDisplayDlg& d) { d.SetGprsClassButtons(auto_flag, mode); });
}
void CManualDisplays::RefreshCodingScheme() {
  Both([](CManualDisplayDlg& d) { d.ShowCodingSchemeControls(); });
}
void CManualDisplays::SetStateWord(int word) {
  Both([&](CManualDisplayDlg& d) { d.SetStateWord(word); });
}
void CManualDisplays::SetProtocolLayout(int protocol_state, int modulation) {
  Both([&](CManualDisplayDlg& d) { d.ArrangeForProtocolState(protocol_state, modulation); });
}
void CManualDisplays::RefreshStoredSettingsLists(int reload_groups) {
  BothRxFirst([&](CManualDisplayDlg& d) { d.RefillStoredSettings(reload_groups); });
}
void CManualDisplays::EnableStoredSettingsControls() {
  BothRxFirst([](CManualDisplayDlg& d) { d.UpdateStoredSettingsEnable(); });
}

}  // namespace kestrova
