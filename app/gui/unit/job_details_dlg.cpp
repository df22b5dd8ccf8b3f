/*
 * Builds the Job Details and Import Job Details dialogs from the field tables below. Each
 * TextField ties a control ID and a label to a JobRecord string through a pointer-to-member, so
 * the constructor, ToControls and FromControls walk the same kGroups table and stay in step.
 * CJobDetailsDlg keeps the job in job_ with the present_ flag. The controls are filled from job_
 * at OnInitDialog and read back into job_ only by OnOK. Imports go through
 * UnitServices::import_job, either into the controls of the open dialog or straight into job_.
 */
#include "job_details_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr StringEntry kJobStrings[] = {
    {27407, "Failed to import job details"},
};

// std::call_once registers the table on the first failed import only, and only once even if
// several threads get here.
void RegisterJobStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kJobStrings); });
}

// `id` names the edit control; a nonzero caption_id also registers the label under that ID so its
// text or state can be changed later.
struct TextField {
  int id;
  const char* label;  // nullptr: a user field with a caption control
  int caption_id;
  std::string JobRecord::*text;
};

// In the order of the four groups; the warranty check sits between
// Date Received and Warranty Ref.
constexpr TextField kCustomer[] = {
    {1366, "Name:", 0, &JobRecord::name},
    {1132, "Address:", 0, &JobRecord::address},
    {1368, "Tel:", 0, &JobRecord::telephone},
};
constexpr TextField kUnit[] = {
    {1019, "IMEI:", 0, &JobRecord::imei},
    {1416, "MSN:", 0, &JobRecord::msn},
    {1373, "Date Code:", 0, &JobRecord::datecode},
    {1417, "Purchase Date:", 0, &JobRecord::purchase_date},
    {1372, "Proof of purchase:", 0, &JobRecord::proof_of_purchase},
    {1370, "Problem:", 0, &JobRecord::problem},
};
// The Warranty Ref entry's id must equal IDC_JOB_WARRANTY_REF, because the constructor puts the
// Under Warranty check before the row with that ID.
constexpr TextField kJob[] = {
    {1377, "Job Number:", 0, &JobRecord::job_number},
    {1378, "Date Received:", 0, &JobRecord::date_received},
    {1374, "Warranty Ref:", IDC_JOB_WARRANTY_REF_LABEL, &JobRecord::warranty_ref},
    {1375, "Contract Ref:", 0, &JobRecord::contract_ref},
    {1376, "Service Centre Code:", 0, &JobRecord::centre_code},
};
// These labels are only defaults: OnInitDialog overwrites them through caption_id with cfg::Field1
// to Field4, in this table's order.
constexpr TextField kAdditional[] = {
    {1437, "Field #1", IDC_JOB_FIELD1_CAPTION, &JobRecord::user_field1},
    {1438, "Field #2", IDC_JOB_FIELD2_CAPTION, &JobRecord::user_field2},
    {1439, "Field #3", IDC_JOB_FIELD3_CAPTION, &JobRecord::user_field3},
    {1440, "Field #4", IDC_JOB_FIELD4_CAPTION, &JobRecord::user_field4},
};
// This order is the order of the group boxes and must match kTitles in the constructor.
constexpr std::span<const TextField> kGroups[] = {kCustomer, kUnit, kJob, kAdditional};

}  // namespace

// For example, DbJob 2 gives true whatever the customer state; DbJob 3 gives true only with the
// customer loaded; every other value gives false.
bool JobImportEnabled(int db_job, bool customer_loaded) {
  return db_job == 2 || (db_job == 3 && customer_loaded);
}

CImportJobDlg::CImportJobDlg(QWidget* parent) : kui::Dialog(IDD_IMPORT_JOB, parent) {
  setWindowTitle(QStringLiteral("Import Job Details"));
  kinds_ = new QComboBox(this);
  kinds_->addItems({QStringLiteral("Customer Name"), QStringLiteral("IMEI"), QStringLiteral("MSN"),
                    QStringLiteral("Job Number"), QStringLiteral("User-defined key")});
  RegisterControl(IDC_IMPORT_KEY_KIND, kinds_);
  auto* key = new QLineEdit(this);
  RegisterControl(IDC_IMPORT_KEY, key);
  auto* key_label = new QLabel(QStringLiteral("Database key:"), this);
  key_label->setBuddy(key);
  RegisterControl(IDC_IMPORT_KEY_LABEL, key_label);
  auto* edit = new QLineEdit(this);
  RegisterControl(IDC_IMPORT_VALUE, edit);
  // `activated` fires only on the operator's choice, not when OnInitDialog sets the index, so the
  // key controls follow a preset kind only after it is picked again.
  connect(kinds_, &QComboBox::activated, this, [this] { OnKeyKindSelected(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Database field:"), kinds_);
  form->addRow(key_label, key);
  form->addRow(QStringLiteral("Value:"), edit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
}

bool CImportJobDlg::OnInitDialog() {
  // A preset kind outside the list falls back to position 1, the "IMEI" entry.
  kinds_->setCurrentIndex(key_kind >= 0 && key_kind < kinds_->count() ? key_kind : 1);
  SetDlgItemText(IDC_IMPORT_KEY, QString::fromStdString(key_name));
  SetDlgItemText(IDC_IMPORT_VALUE, QString::fromStdString(value));
  EnableControl(IDC_IMPORT_KEY_LABEL, false);
  EnableControl(IDC_IMPORT_KEY, false);
  GetDlgItem(IDC_IMPORT_VALUE)->setFocus();
  return kui::Dialog::OnInitDialog();
}

void CImportJobDlg::OnKeyKindSelected() {
  key_kind = kinds_->currentIndex();
  const bool user = key_kind == static_cast<int>(JobKeyKind::kUser);
  EnableControl(IDC_IMPORT_KEY_LABEL, user);
  EnableControl(IDC_IMPORT_KEY, user);
}

void CImportJobDlg::OnOK() {
  // All three values are taken as they stand; an empty value is not refused here.
  key_kind = kinds_->currentIndex();
  key_name = GetDlgItemText(IDC_IMPORT_KEY).toStdString();
  value = GetDlgItemText(IDC_IMPORT_VALUE).toStdString();
  EndDialog(kui::IDOK);
}

// The three outputs are written only on OK; Cancel leaves the caller's values untouched.
bool AskJobKey(QWidget* owner, int* key_kind, std::string* key_name, std::string* value) {
  CImportJobDlg dlg(owner);
  dlg.key_kind = *key_kind;
  dlg.key_name = *key_name;
  dlg.value = *value;
  if (dlg.DoModal() != kui::IDOK) return false;
  *key_kind = dlg.key_kind;
  *key_name = dlg.key_name;
  *value = dlg.value;
  return true;
}

CJobDetailsDlg::CJobDetailsDlg(const UnitServices& services,
                               std::function<std::string()> current_imei,
                               std::function<bool()> customer_loaded, QWidget* parent)
    : kui::Dialog(IDD_JOB_DETAILS, parent),
      services_(services),
      current_imei_(std::move(current_imei)),
      customer_loaded_(std::move(customer_loaded)) {
  setWindowTitle(QStringLiteral("Job Details"));
  static const char* const kTitles[] = {"Customer", "Unit", "Job", "Additional data"};
  auto* layout = new QVBoxLayout(this);
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    auto* box = new QGroupBox(QString::fromLatin1(kTitles[g]), this);
    auto* form = new QFormLayout(box);
    for (const TextField& f : kGroups[g]) {
      // The check and its handler are created once, just before the Warranty Ref row of the Job
      // group.
      if (f.id == IDC_JOB_WARRANTY_REF) {
        auto* check = new QCheckBox(QStringLiteral("Under Warranty"), box);
        RegisterControl(IDC_JOB_UNDER_WARRANTY, check);
        connect(check, &QCheckBox::clicked, this, [this] { OnUnderWarranty(); });
        form->addRow(check);
      }
      auto* edit = new QLineEdit(box);
      RegisterControl(f.id, edit);
      auto* label = new QLabel(QString::fromLatin1(f.label), box);
      label->setBuddy(edit);
      if (f.caption_id != 0) RegisterControl(f.caption_id, label);
      form->addRow(label, edit);
    }
    layout->addWidget(box);
  }
  // The Import button goes in front of OK, Cancel and Help.
  auto* row = MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP});
  row->insertWidget(0, MakeButton(IDC_JOB_IMPORT, QStringLiteral("&Import...")));
  SetCommandHandler(IDC_JOB_IMPORT, [this] { OnImport(); });
  layout->addLayout(row);
}

void CJobDetailsDlg::ClearFields() {
  job_ = JobRecord{};
  present_ = false;
}

void CJobDetailsDlg::ToControls(const JobRecord& job) {
  for (std::span<const TextField> group : kGroups) {
    for (const TextField& f : group) SetDlgItemText(f.id, QString::fromStdString(job.*f.text));
  }
  // setChecked does not emit `clicked`, so OnUnderWarranty is called by hand to make the Warranty
  // Ref controls follow the box.
  GetDlgItemAs<QCheckBox>(IDC_JOB_UNDER_WARRANTY)->setChecked(job.warranty_status != 0);
  OnUnderWarranty();
}

JobRecord CJobDetailsDlg::FromControls() const {
  JobRecord job;
  for (std::span<const TextField> group : kGroups) {
    for (const TextField& f : group) job.*f.text = GetDlgItemText(f.id).toStdString();
  }
  // Only 0 or 1 comes back, so any other nonzero warranty_status read in by ToControls returns as
  // 1.
  job.warranty_status = GetDlgItemAs<QCheckBox>(IDC_JOB_UNDER_WARRANTY)->isChecked() ? 1 : 0;
  return job;
}

bool CJobDetailsDlg::OnInitDialog() {
  ToControls(job_);
  // The captions are read from the configuration at every opening.
  const std::string captions[] = {cfg::Field1, cfg::Field2, cfg::Field3, cfg::Field4};
  for (size_t i = 0; i < std::size(kAdditional); ++i) {
    SetDlgItemText(kAdditional[i].caption_id, QString::fromStdString(captions[i]));
  }
  // An empty customer_loaded_ counts as not loaded.
  EnableControl(IDC_JOB_IMPORT,
                JobImportEnabled(cfg::DbJob, customer_loaded_ && customer_loaded_()));
  return kui::Dialog::OnInitDialog();
}

void CJobDetailsDlg::OnUnderWarranty() {
  const bool on = GetDlgItemAs<QCheckBox>(IDC_JOB_UNDER_WARRANTY)->isChecked();
  EnableControl(IDC_JOB_WARRANTY_REF_LABEL, on);
  EnableControl(IDC_JOB_WARRANTY_REF, on);
}

void CJobDetailsDlg::OnOK() {
  // Only OK marks a job present, so a dialog shown and cancelled leaves the flag as it was.
  present_ = true;
  job_ = FromControls();
  EndDialog(kui::IDOK);
}

void CJobDetailsDlg::OnImport() {
  CImportJobDlg ask(this);
  // The Import dialog opens on the IMEI kind with the current IMEI as its value, if that callback
  // is set.
  ask.value = current_imei_ ? current_imei_() : std::string();
  ask.key_kind = static_cast<int>(JobKeyKind::kImei);
  if (ask.DoModal() != kui::IDOK) return;
  // The button stays disabled while the import runs, so it cannot be pressed again meanwhile.
  EnableControl(IDC_JOB_IMPORT, false);
  // Into the controls only; job_ changes only if the operator then presses OK.
  ImportJob(ask.key_kind, ask.key_name, ask.value, true);
  EnableControl(IDC_JOB_IMPORT, true);
}

bool CJobDetailsDlg::ImportJob(int key_kind, const std::string& key_name,
                               const std::string& value, bool into_controls) {
  JobRecord job;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A missing import_job counts the same as nothing found.
  const bool found = services_.import_job && services_.import_job(key_kind, key_name, value, &job);
  QApplication::restoreOverrideCursor();
  if (!found) {
    if (into_controls) {
      RegisterJobStrings();
      ShowMessage(kStrJobImportFailed, kStrJobImportCaption, kMbOk, 0);
      setFocus();
    }
    return false;
  }
  if (into_controls) {
    ToControls(job);
  } else {
    // The import goes into the stored values without touching the controls; the next OnInitDialog
    // shows it.
    job_ = std::move(job);
    present_ = true;
  }
  return true;
}

// job_ is copied even when the flag is false; after ClearFields that is an empty JobRecord.
bool CJobDetailsDlg::GetJobRecord(JobRecord* job) const {
  *job = job_;
  return present_;
}

void CJobDetailsDlg::SetJobRecord(const std::optional<JobRecord>& job) {
  if (!job) return;
  job_ = *job;
  present_ = true;
}

}  // namespace kestrova
