// Job Details (dialog 174) and Import Job Details (dialog 175): the
// nineteen job values of the current unit, edited by the operator or
// imported from the configured job source by a key the operator picks.
//
// A CJobDetailsDlg also holds the unit's job when it is not shown; its
// values and the job-present flag change only through OK, an import into
// the values, SetJobRecord and ClearFields, so Cancel (even after an import
// into the controls) leaves them as they were.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"
#include "unit_services.h"

class QComboBox;

namespace kestrova {

inline constexpr int IDD_JOB_DETAILS = 174;
inline constexpr int IDD_IMPORT_JOB = 175;
inline constexpr int IDC_JOB_IMPORT = 1113;
inline constexpr int IDC_JOB_UNDER_WARRANTY = 1371;
inline constexpr int IDC_JOB_WARRANTY_REF = 1374;
inline constexpr int IDC_JOB_WARRANTY_REF_LABEL = 1379;
inline constexpr int IDC_JOB_FIELD1_CAPTION = 1419;
inline constexpr int IDC_JOB_FIELD2_CAPTION = 1421;
inline constexpr int IDC_JOB_FIELD3_CAPTION = 1420;
inline constexpr int IDC_JOB_FIELD4_CAPTION = 1422;
inline constexpr int IDC_IMPORT_KEY_KIND = 1468;
inline constexpr int IDC_IMPORT_KEY_LABEL = 1473;
inline constexpr int IDC_IMPORT_KEY = 1462;
inline constexpr int IDC_IMPORT_VALUE = 1380;
// "Failed to import job details", captioned 27422 ("Kestrova").
inline constexpr int kStrJobImportFailed = 27407;
inline constexpr int kStrJobImportCaption = 27422;

// Import is offered for the exchange (DbJob 2) and for the customer library
// (3) when it is loaded; DbJob 1 never gives job details.
bool JobImportEnabled(int db_job, bool customer_loaded);

class CImportJobDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CImportJobDlg(QWidget* parent = nullptr);

  int key_kind = 1;  // JobKeyKind: the list position
  std::string value;
  std::string key_name;  // the database key of "User-defined key"

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnKeyKindSelected();

  QComboBox* kinds_ = nullptr;
};

class CJobDetailsDlg : public kui::Dialog {
  Q_OBJECT

 public:
  // `services` (import_job) lives as long as the dialog; `current_imei`
  // presets the Import dialog; `customer_loaded` tells whether DbJob 3 can
  // give a job.
  CJobDetailsDlg(const UnitServices& services, std::function<std::string()> current_imei,
                 std::function<bool()> customer_loaded, QWidget* parent = nullptr);

  void ClearFields();
  // Into the controls (the dialog shown): 27407 when nothing is found.
  // Into the values: the job and the job-present flag, silently nothing.
  bool ImportJob(int key_kind, const std::string& key_name, const std::string& value,
                 bool into_controls);
  // The values; the result is the job-present flag.
  bool GetJobRecord(JobRecord* job) const;
  // Copies the job in and sets the job-present flag; none does nothing.
  void SetJobRecord(const std::optional<JobRecord>& job);
  bool job_present() const { return present_; }

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnImport();
  void OnUnderWarranty();
  void ToControls(const JobRecord& job);
  JobRecord FromControls() const;

  const UnitServices& services_;
  std::function<std::string()> current_imei_;
  std::function<bool()> customer_loaded_;
  JobRecord job_;
  bool present_ = false;
};

// The Import Job Details dialog over `owner`, preset with the three values;
// true on OK with the values the operator entered.
bool AskJobKey(QWidget* owner, int* key_kind, std::string* key_name, std::string* value);

// The window side of request 93 (a worker asking for a job key),
// registered for this object's life.
class ImportJobPrompt final : public ImportJobView {
 public:
  int ImportJobDetails(int* key_kind, std::string* key, std::string* value) override {
    return AskJobKey(nullptr, key_kind, key, value) ? kui::IDOK : kui::IDCANCEL;
  }

 private:
  ScopedUiView<ImportJobView> view_{this};
};

}  // namespace kestrova
