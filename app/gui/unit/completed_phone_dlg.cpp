/*
 * Completes a repaired unit: BuildDatalogRecord makes a record from CompletionInputs, claim forms
 * are validated and then printed, chosen run reports are printed, and the record is logged through
 * CompletionServices. CompleteWithoutDialog takes every choice from the last run, while
 * CCompletedPhoneDlg lets the operator choose a status, notes, a replacement IMEI, forms and runs.
 * Every BuildDatalogRecord is followed by ReleaseDatalogRecord on each path, because the record
 * borrows the inputs' runs and takes their repair data. A missing validation or print service
 * counts as a failure; a missing logging service only skips logging.
 */
#include "completed_phone_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/password.h"
#include "core/config/settings.h"
#include "kui/ddx.h"
#include "repair/reference_files.h"

namespace kestrova {
namespace {

// The second button is the default, so pressing Enter answers No; only an explicit Yes returns
// true.
bool AskYesNo(int text_id) {
  return ShowMessage(text_id, kStrKestrova, kMbYesNo | kMbIconExclamation | kMbDefButton2, 0) ==
         kIdYes;
}

// One kind per form, in the forms' order, for FormAssociation to combine; with no association
// service every form counts as kAssocAbsent.
std::vector<int> AssociationKinds(const std::vector<std::string>& forms,
                                  const CompletionServices& services) {
  std::vector<int> kinds;
  for (const std::string& form : forms) {
    kinds.push_back(services.claim_form_association ? services.claim_form_association(form)
                                                    : kAssocAbsent);
  }
  return kinds;
}

// Every form must validate (each reports its own errors); then the counted
// runs must fit the association, or the operator accepts them (27450).
bool ValidateFormsFor(const std::vector<std::string>& forms, const CompletionServices& services,
                      const DatalogRecord& unit, const std::vector<CompletionRow>& rows,
                      const std::vector<bool>& counted, int association) {
  // Stops at the first form that fails, so later forms go unchecked; a missing validator fails at
  // once.
  for (const std::string& form : forms) {
    if (!services.validate_claim_form || !services.validate_claim_form(form, unit)) return false;
  }
  if (RunsFitAssociation(rows, counted, association)) return true;
  return AskYesNo(kStrRunsDoNotFitForm);
}

bool PrintFormsFor(const std::vector<std::string>& forms, const CompletionServices& services,
                   const DatalogRecord& unit) {
  for (const std::string& form : forms) {
    // Forms before a failing one have already printed when false comes back.
    if (!services.print_claim_form || !services.print_claim_form(form, unit)) return false;
  }
  return true;
}

}  // namespace

DatalogRecord BuildDatalogRecord(CompletionInputs& in, const std::string& status_code,
                                 const std::string& status_text, const std::string& notes,
                                 const std::string& replacement_imei) {
  DatalogRecord unit;
  unit.imei = in.imei;
  unit.status_code = status_code;
  unit.status_text = status_text;
  unit.start_time = in.unit_start;
  unit.end_time = in.now();
  // Time from earlier stretches plus this one: earlier_seconds 120, stretch_start 1000 and
  // end_time 1300 give 420.
  unit.repair_seconds =
      in.earlier_seconds + static_cast<int32_t>(unit.end_time - in.stretch_start);
  unit.operator_name = TheStation().operator_name;
  unit.manufacturer = in.manufacturer;
  unit.type = in.type;
  // Borrowed: the results store keeps owning the runs.
  unit.runs.reset(const_cast<RunRecord*>(in.runs));
  unit.warranty_codes = in.warranty_mode;
  unit.notes = notes;
  unit.replacement_imei = replacement_imei;
  unit.repair = std::move(in.repair);
  unit.job = in.job;
  return unit;
}

void ReleaseDatalogRecord(DatalogRecord& unit, CompletionInputs& in) {
  (void)unit.runs.release();
  in.repair = std::move(unit.repair);
  unit = DatalogRecord{};
}

std::vector<std::string> PrepareForms(const CompletionInputs& in,
                                      const CompletionServices& services) {
  // Both services are needed; with either missing the list is empty, as if no form were
  // configured.
  if (!services.validate_claim_form || !services.print_claim_form) return {};
  return LoadFormList(in.forms_list_path);
}

bool CompleteWithoutDialog(CompletionInputs& in, const CompletionServices& services) {
  RegisterCompletionStrings();
  // The status, form, printing, logging and success choices all come from the last run.
  const GoNogoCompletion actions = GoNogoCompletionFor(LastRunOf(in.runs));
  const std::vector<std::string> forms = PrepareForms(in, services);
  const int association = FormAssociation(AssociationKinds(forms, services));
  DatalogRecord unit = BuildDatalogRecord(in, actions.status_code, actions.status_text, "", "");
  const std::vector<CompletionRow> rows = RunRows(in.runs);
  // Warranty mode selects which of the two form flags applies.
  const bool forms_wanted = in.warranty_mode != 0 ? actions.warranty_form : actions.local_form;
  bool ok = true;
  if (forms_wanted && forms.empty()) {
    // Asked for in the settings, so the operator is told rather than left
    // to find the form missing later.
    ShowMessage(kStrNoClaimFormListed, kStrKestrova, kMbOk | kMbIconExclamation, 0);
  } else if (forms_wanted) {
    // Without a dialog every run counts as selected when the runs are checked against the
    // association.
    ok = ValidateFormsFor(forms, services, unit, rows, std::vector<bool>(rows.size(), true),
                          association) &&
         PrintFormsFor(forms, services, unit);
  }
  // An unsuccessful last run makes the result false, yet results are still printed and the unit
  // still logged below.
  ok = ok && actions.success;
  if (actions.print_results) {
    for (const CompletionRow& row : rows) {
      // Stops at the first report that fails, or at once when there is no report service.
      if (!services.print_run_report || !services.print_run_report(*row.run, false, true)) {
        ok = false;
        break;
      }
    }
  }
  // Logging happens whatever ok is, before the record is released.
  if (actions.log && services.log_unit_data) services.log_unit_data(unit);
  ReleaseDatalogRecord(unit, in);
  // Clearing after the release empties the repair data the record handed back.
  in.repair.clear();
  return ok;
}

// --- the dialog --------------------------------------------------------------

CCompletedPhoneDlg::CCompletedPhoneDlg(CompletionInputs& in, const CompletionServices& services,
                                       QWidget* parent)
    : kui::Dialog(IDD_COMPLETED_PHONE, parent), in_(in), services_(services) {
  // Each control gets a registered id so the Dialog helpers such as CheckDlgButton and
  // EnableControl can reach it; contents are filled in OnInitDialog.
  RegisterCompletionStrings();
  setWindowTitle(QStringLiteral("Completed Phone"));
  auto* grid = new QGridLayout;
  auto add_label = [&](int id, const char* text, int row) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    RegisterControl(id, label);
    grid->addWidget(label, row, 0);
  };
  add_label(IDC_COMPLETE_STATUS_LABEL, "Status:", 0);
  auto* status = new QComboBox(this);
  RegisterControl(IDC_COMPLETE_STATUS, status);
  grid->addWidget(status, 0, 1);
  add_label(IDC_COMPLETE_NOTES_LABEL, "Notes:", 1);
  auto* notes = new QLineEdit(this);
  RegisterControl(IDC_COMPLETE_NOTES, notes);
  grid->addWidget(notes, 1, 1);
  add_label(IDC_COMPLETE_NEW_IMEI_LABEL, "Replaced with IMEI:", 2);
  auto* imei = new QLineEdit(this);
  RegisterControl(IDC_COMPLETE_NEW_IMEI, imei);
  grid->addWidget(imei, 2, 1);
  const std::pair<int, const char*> kChecks[] = {
      {IDC_COMPLETE_LOG, "Log test/repair data"},
      {IDC_COMPLETE_WARRANTY_FORM, "Print warranty claim form"},
      {IDC_COMPLETE_LOCAL_FORM, "Print local repair record form"},
      {IDC_COMPLETE_PRINT_RESULTS, "Print Test Results:"}};
  int row = 3;
  for (const auto& [id, text] : kChecks) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    RegisterControl(id, box);
    grid->addWidget(box, row++, 0, 1, 2);
    // The log box changes no other control's state, so only the other boxes recompute.
    if (id != IDC_COMPLETE_LOG) connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  }
  runs_ = new QListWidget(this);
  // Several runs can be chosen; SelectedRows reads one flag per list row.
  runs_->setSelectionMode(QAbstractItemView::MultiSelection);
  RegisterControl(IDC_COMPLETE_RUNS, runs_);
  grid->addWidget(runs_, row, 0, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  connect(status, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  setMinimumWidth(360);
}

bool CCompletedPhoneDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  forms_ = PrepareForms(in_, services_);
  const bool has_forms = !forms_.empty();
  // Only the box matching the warranty mode starts ticked, and neither is ticked when no form is
  // listed.
  CheckDlgButton(IDC_COMPLETE_WARRANTY_FORM, has_forms && in_.warranty_mode != 0);
  CheckDlgButton(IDC_COMPLETE_LOCAL_FORM, has_forms && in_.warranty_mode == 0);
  CheckDlgButton(IDC_COMPLETE_PRINT_RESULTS, 0);

  codes_.clear();
  texts_.clear();
  ReadStatusRef(&codes_, &texts_);
  auto* status = GetDlgItemAs<QComboBox>(IDC_COMPLETE_STATUS);
  {
    // Blocks currentIndexChanged while the list refills, so UpdateControls does not run before
    // rows_ and the run list are set; it runs once at the end.
    const QSignalBlocker block(status);
    status->clear();
    for (const std::string& text : texts_) status->addItem(QString::fromStdString(text));
    status->setCurrentIndex(texts_.empty() ? -1 : 0);
  }

  // The log box is ticked and usable only when some kind of logging is switched on in the
  // settings.
  const bool any_log = cfg::LogVardeni != 0 || cfg::LogODBC != 0 || cfg::LogCustom != 0;
  CheckDlgButton(IDC_COMPLETE_LOG, any_log);
  EnableControl(IDC_COMPLETE_LOG, any_log);

  rows_ = RunRows(in_.runs);
  runs_->clear();
  for (const CompletionRow& r : rows_) runs_->addItem(QString::fromStdString(r.text));
  association_ = FormAssociation(AssociationKinds(forms_, services_));
  // A preselected run also ticks Print Test Results, so results print unless the operator unticks
  // it.
  const std::vector<bool> preselected = PreselectedRows(rows_, association_);
  for (size_t i = 0; i < preselected.size(); ++i) {
    if (!preselected[i]) continue;
    runs_->item(static_cast<int>(i))->setSelected(true);
    CheckDlgButton(IDC_COMPLETE_PRINT_RESULTS, 1);
  }
  UpdateControls();
  return true;
}

std::optional<std::string> CCompletedPhoneDlg::SelectedStatus() const {
  const int index = GetDlgItemAs<QComboBox>(IDC_COMPLETE_STATUS)->currentIndex();
  // codes_ and texts_ run in parallel with the combo entries; index -1 from an empty list, or one
  // past codes_, gives no status.
  if (index < 0 || static_cast<size_t>(index) >= codes_.size()) return std::nullopt;
  return codes_[static_cast<size_t>(index)];
}

std::vector<bool> CCompletedPhoneDlg::SelectedRows() const {
  std::vector<bool> selected;
  for (int i = 0; i < runs_->count(); ++i) selected.push_back(runs_->item(i)->isSelected());
  return selected;
}

void CCompletedPhoneDlg::UpdateControls() {
  // All enabling rules live in CompletionControlStates; this method only applies them.
  const CompletionControls c =
      CompletionControlStates(SelectedStatus(), IsDlgButtonChecked(IDC_COMPLETE_PRINT_RESULTS) != 0,
                              !forms_.empty(), in_.warranty_mode);
  EnableControl(kui::IDOK, c.ok);
  EnableControl(IDC_COMPLETE_NEW_IMEI_LABEL, c.replacement_imei);
  EnableControl(IDC_COMPLETE_NEW_IMEI, c.replacement_imei);
  EnableControl(IDC_COMPLETE_NOTES_LABEL, c.notes);
  EnableControl(IDC_COMPLETE_NOTES, c.notes);
  EnableControl(IDC_COMPLETE_PRINT_RESULTS, c.print_results);
  EnableControl(IDC_COMPLETE_RUNS, c.run_list);
  EnableControl(IDC_COMPLETE_WARRANTY_FORM, c.warranty_form);
  EnableControl(IDC_COMPLETE_LOCAL_FORM, c.local_form);
}

bool CCompletedPhoneDlg::ClaimBoxTicked() const {
  // Only the box matching the warranty mode decides; the other is ignored even when ticked.
  return IsDlgButtonChecked(in_.warranty_mode != 0 ? IDC_COMPLETE_WARRANTY_FORM
                                                   : IDC_COMPLETE_LOCAL_FORM) != 0;
}

bool CCompletedPhoneDlg::ValidateForms(const DatalogRecord& unit) {
  if (!ClaimBoxTicked()) return true;
  return ValidateFormsFor(forms_, services_, unit, rows_, SelectedRows(), association_);
}

bool CCompletedPhoneDlg::PrintForms(const DatalogRecord& unit) {
  if (!ClaimBoxTicked()) return true;
  return PrintFormsFor(forms_, services_, unit);
}

bool CCompletedPhoneDlg::PrintResults() {
  const std::vector<bool> selected = SelectedRows();
  for (size_t i = 0; i < rows_.size(); ++i) {
    // selected has one entry per rows_ entry, since the list was filled from rows_.
    if (!selected[i]) continue;
    if (!services_.print_run_report || !services_.print_run_report(*rows_[i].run, false, false)) {
      return false;
    }
  }
  return true;
}

void CCompletedPhoneDlg::OnOK() {
  const std::optional<std::string> code = SelectedStatus();
  if (!code) return;
  const size_t index = static_cast<size_t>(GetDlgItemAs<QComboBox>(IDC_COMPLETE_STATUS)->currentIndex());
  // A disabled field gives empty text, even if something was typed before it was disabled.
  const std::string notes = IsControlEnabled(IDC_COMPLETE_NOTES)
                                ? GetDlgItemText(IDC_COMPLETE_NOTES).toStdString()
                                : std::string();
  const std::string new_imei = IsControlEnabled(IDC_COMPLETE_NEW_IMEI)
                                   ? GetDlgItemText(IDC_COMPLETE_NEW_IMEI).toStdString()
                                   : std::string();
  // Checked before the record is built, so this early return has nothing to release.
  if (PassWithoutPassedRun(*code, rows_, cfg::NoPassReqd)) {
    ShowMessage(kStrNoPassedRun, kStrKestrova, kMbOk | kMbIconExclamation, 0);
    return;
  }
  DatalogRecord unit = BuildDatalogRecord(in_, *code, texts_[index], notes, new_imei);
  // Status code U skips the form checks and printing and goes straight to logging.
  if (*code != "U") {
    const bool print_results = IsDlgButtonChecked(IDC_COMPLETE_PRINT_RESULTS) != 0;
    const std::vector<bool> selected = SelectedRows();
    const bool none_selected = std::find(selected.begin(), selected.end(), true) == selected.end();
    // Short-circuit order: validate forms, confirm printing with no run selected, print forms,
    // then print runs; the first false stops the rest, but forms already printed stay printed.
    const bool ready = ValidateForms(unit) &&
                       (!print_results || !none_selected || AskYesNo(kStrNoResultsSelected)) &&
                       PrintForms(unit) && (!print_results || PrintResults());
    if (!ready) {
      // The dialog stays open for another try, so the runs and repair data go back to the inputs
      // first.
      ReleaseDatalogRecord(unit, in_);
      activateWindow();
      return;
    }
  }
  // Logging needs the ticked box and a logging service; without either the dialog still closes
  // with IDOK.
  if (IsDlgButtonChecked(IDC_COMPLETE_LOG) != 0 && services_.log_unit_data) {
    services_.log_unit_data(unit);
  }
  ReleaseDatalogRecord(unit, in_);
  in_.repair.clear();
  EndDialog(kui::IDOK);
}

void CCompletedPhoneDlg::OnCancel() {
  in_.repair.clear();
  kui::Dialog::OnCancel();
}

}  // namespace kestrova
