// The main window's side of the repair tree: the root menu's commands come
// back here, entered data refreshes the command states, and the tree is
// loaded again for the current unit when its configuration or its maker
// changes.
#include "main_dlg.h"
#include "repair_tree_ctrl.h"

namespace kestrova {

void CMainDlg::WireRepairTree() {
  repair_tree_->window_command = [this](int id) {
    switch (id) {
      case ID_USE_WARRANTY_CODES:
      case ID_USE_NON_WARRANTY_CODES:
      case ID_CLEAR_ALL_DATA:
        repair_tree_->OnWindowCommand(id);
        UpdateCommandStates();
        break;
      default:
        break;
    }
  };
  repair_tree_->data_changed = [this] { UpdateCommandStates(); };
  repair_tree_->function_keys = [this](QKeyEvent* event) { return HandleFunctionKey(event); };
}

void CMainDlg::ReloadRepairTree() {
  if (imei_text_.empty()) {
    repair_tree_->LoadUnit(nullptr, true);
    return;
  }
  repair_tree_->LoadUnit(&imei_text_, true);
}

}  // namespace kestrova
