// Completing the current unit (Done, F4): the Completed Phone dialog (163)
// and the Go/NoGo completion without a dialog. Both build the unit's
// DatalogRecord, check and print its claim forms and test reports, and log
// it, through CompletionServices (repair/unit_completion.h). The main
// window fills CompletionInputs, runs one of them and clears the unit when
// it succeeds.
//
// OK's order: 27447 (a "P" without a passed run), then unless "U": the
// claim forms validated and the selected runs checked against them
// (27450), 27454, the forms printed, the selected runs' reports printed;
// then the log. A refusal keeps the dialog open with the choices intact.
#pragma once

#include <QListWidget>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kui/dialog.h"
#include "repair/unit_completion.h"

namespace kestrova {

inline constexpr int IDD_COMPLETED_PHONE = 163;
inline constexpr int IDC_COMPLETE_NOTES = 1006;
inline constexpr int IDC_COMPLETE_STATUS_LABEL = 1007;
inline constexpr int IDC_COMPLETE_STATUS = 1025;
inline constexpr int IDC_COMPLETE_PRINT_RESULTS = 1084;
inline constexpr int IDC_COMPLETE_NOTES_LABEL = 1176;
inline constexpr int IDC_COMPLETE_WARRANTY_FORM = 1228;
inline constexpr int IDC_COMPLETE_LOCAL_FORM = 1229;
inline constexpr int IDC_COMPLETE_LOG = 1233;
inline constexpr int IDC_COMPLETE_RUNS = 1235;
inline constexpr int IDC_COMPLETE_NEW_IMEI = 1381;
inline constexpr int IDC_COMPLETE_NEW_IMEI_LABEL = 1382;

// What the main window hands to a completion.
struct CompletionInputs {
  std::optional<JobRecord> job;
  std::string imei;  // digits
  int64_t unit_start = 0;
  int64_t stretch_start = 0;
  int32_t earlier_seconds = 0;
  int warranty_mode = 1;
  std::string forms_list_path;  // of the tree's mode; empty for none
  std::vector<RepairSection> repair;  // the tree's data, the completion's own
  const RunRecord* runs = nullptr;    // the unit's runs, borrowed
  std::string manufacturer, type;
  std::function<int64_t()> now = [] { return static_cast<int64_t>(std::time(nullptr)); };
};

// The unit's record: everything borrowed from `in` but the status, notes
// and replacement IMEI. ReleaseDatalogRecord hands the borrowed runs back
// before the record goes.
DatalogRecord BuildDatalogRecord(CompletionInputs& in, const std::string& status_code,
                                 const std::string& status_text, const std::string& notes,
                                 const std::string& replacement_imei);
void ReleaseDatalogRecord(DatalogRecord& unit, CompletionInputs& in);

// The forms of the inputs' Forms list, when the services can handle forms;
// none otherwise (no claim-form engine: no form file).
std::vector<std::string> PrepareForms(const CompletionInputs& in,
                                      const CompletionServices& services);

// The Go/NoGo completion: true when it succeeded.
bool CompleteWithoutDialog(CompletionInputs& in, const CompletionServices& services);

class CCompletedPhoneDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CCompletedPhoneDlg(CompletionInputs& in, const CompletionServices& services,
                     QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void UpdateControls();

  const std::vector<CompletionRow>& rows() const { return rows_; }
  const std::vector<std::string>& status_codes() const { return codes_; }
  int association() const { return association_; }
  QListWidget* run_list() const { return runs_; }

 private:
  std::optional<std::string> SelectedStatus() const;
  std::vector<bool> SelectedRows() const;
  bool ValidateForms(const DatalogRecord& unit);
  bool PrintForms(const DatalogRecord& unit);
  bool PrintResults();
  bool ClaimBoxTicked() const;

  CompletionInputs& in_;
  const CompletionServices& services_;
  std::vector<std::string> forms_;
  std::vector<std::string> codes_, texts_;
  std::vector<CompletionRow> rows_;
  int association_ = kAssocNone;
  QListWidget* runs_ = nullptr;
};

}  // namespace kestrova
