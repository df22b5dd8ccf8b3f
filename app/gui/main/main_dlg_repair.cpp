// The main window's side of the repair tree: the root menu's commands come
// back here, entered data refreshes the command states, and the tree is
// loaded again for the current unit when its configuration or its maker
// changes.
#include "main_dlg_repair.h"

#include "core/bridge/core_strings.h"
#include "core/unit/current_unit.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "gui/results/details_page.h"
#include "main_dlg.h"
#include "repair/completion_claim_forms.h"
#include "repair/printing/report_print.h"
#include "gui/repair/printing_hooks.h"
#include "gui/repair/claim_forms_dlgs.h"
#include "gui/main/repair_hooks.h"
#include "gui/repair/repair_tree_ctrl.h"

namespace kestrova {

// The tree's own window commands come back here. Only these three ids go to the tree's
// OnWindowCommand and trigger a state refresh; any other id is ignored.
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
  // The completion object and the repair menu handlers below join the same menu_handlers_ map, so
  // the menu and the function keys both reach them.
  completion_ = std::make_unique<MainCompletion>(*this);
  // Done completes with the dialog (1).
  menu_handlers_[ID_DONE] = [this] { CompleteUnit(1); };
  menu_handlers_[ID_PRINT_SETUP_REPORTS] = [] { OnPrintSetup(false); };
  menu_handlers_[ID_PRINT_SETUP_FORMS] = [] { OnPrintSetup(true); };
  menu_handlers_[ID_SMALL_FONT] = [] { OnPrinterFont(0); };
  menu_handlers_[ID_NORMAL_FONT] = [] { OnPrinterFont(1); };
  menu_handlers_[ID_LARGE_FONT] = [] { OnPrinterFont(2); };
  menu_handlers_[ID_HUGE_FONT] = [] { OnPrinterFont(3); };
  menu_handlers_[ID_CONFIGURE_CLAIM_FORMS] = [] {
    CConfigureFormsDlg dialog(OwnerWindow());
    dialog.exec();
  };
}

void CMainDlg::CompleteUnit(int with_dialog) { completion_->CompleteUnit(with_dialog); }

// With no IMEI the tree is unloaded; otherwise it is loaded with a pointer to the member
// imei_text_.
void CMainDlg::ReloadRepairTree() {
  if (imei_text_.empty()) {
    repair_tree_->LoadUnit(nullptr, true);
    return;
  }
  repair_tree_->LoadUnit(&imei_text_, true);
}

// --- completion ----------------------------------------------------------

MainCompletion::MainCompletion(CMainDlg& main) : main_(main) {
  // Unit data is logged only while repair_hooks_ exists; RemoveCoreHooks resets it, and after that
  // logging does nothing.
  services_.log_unit_data = [this](const DatalogRecord& unit) {
    if (main_.repair_hooks_) main_.repair_hooks_->sources().LogUnitData(unit);
  };
  UseClaimFormEngine(&services_);
  // Printing counts as done only when PrintRunReport returns 1.
  services_.print_run_report = [](const RunRecord& run, bool ask_printer, bool progress) {
    return PrintRunReport(run, ask_printer, progress) == 1;
  };
}

void MainCompletion::UnitStarted() {
  // The visit and the current stretch both start now, and the earlier repair time is zeroed.
  unit_start_ = stretch_start_ = now();
  earlier_seconds_ = 0;
}

// Only the visit start and the earlier time change; stretch_start_ keeps its current value.
void MainCompletion::VisitTakenOver(int64_t session_start, int32_t repair_seconds) {
  unit_start_ = session_start;
  earlier_seconds_ = repair_seconds;
}

void MainCompletion::CompleteUnit(int with_dialog) {
  // Refused with a message while a run is active. Without an IMEI, nothing is done at all.
  if (main_.run_control_->RunActive()) {
    ShowMessage(27435, kStrKestrova, kMbOk | kMbIconExclamation, 0);
    return;
  }
  if (main_.imei_text_.empty()) return;
  const CRepairTreeCtrl& tree = *main_.repair_tree_;
  CompletionInputs in;
  in.job = main_.details_->model().job();
  in.imei = DigitsOnly(main_.imei_text_);
  in.unit_start = unit_start_;
  in.stretch_start = stretch_start_;
  in.earlier_seconds = earlier_seconds_;
  in.warranty_mode = tree.model().warranty_mode();
  // The warranty mode picks which forms list goes with the inputs.
  in.forms_list_path = in.warranty_mode != 0 ? tree.model().warranty_forms_path()
                                             : tree.model().non_warranty_forms_path();
  in.repair = tree.GetRepairData();
  in.runs = TestRuns().first_run();
  in.manufacturer = TheCurrentUnit().manufacturer();
  in.type = TheCurrentUnit().type();
  in.now = now;
  bool completed = false;
  if (with_dialog != 0) {
    CCompletedPhoneDlg dlg(in, services_, OwnerWindow());
    completed = dlg.DoModal() == kui::IDOK;
  } else {
    completed = CompleteWithoutDialog(in, services_);
  }
  // Only a completion that succeeds clears the unit and the status, then redraws the status lines.
  if (!completed) return;
  main_.ClearUnit();
  main_.UpdateCommandStates();
  main_.status_.Clear();
  main_.ShowStatusLines();
}

}  // namespace kestrova
