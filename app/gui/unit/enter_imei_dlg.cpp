/*
 * Runs the Enter IMEI dialog. It has a line edit preset from the public `imei`, an OK handler that
 * judges the text through JudgeImeiEntry, and an extract button. That button asks for a job key
 * and imports a job through the UnitServices callbacks, then copies the job's IMEI into the edit.
 * OnInitDialog enables extraction only when a job source is configured.
 */
#include "enter_imei_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "unit_dialog_rules.h"

namespace kestrova {

CEnterImeiDlg::CEnterImeiDlg(const UnitServices& services, QWidget* parent)
    : kui::Dialog(IDD_ENTER_IMEI, parent), services_(services) {
  setWindowTitle(QStringLiteral("Enter IMEI"));
  edit_ = new QLineEdit(this);
  auto* label = new QLabel(QStringLiteral("Enter IMEI:"), this);
  label->setBuddy(edit_);
  RegisterControl(IDC_IMEI_EDIT, edit_);
  QPushButton* extract =
      MakeButton(IDC_EXTRACT_IMEI, QStringLiteral("Extract &IMEI from Job Details"));
  SetCommandHandler(IDC_EXTRACT_IMEI, [this] { OnExtractImei(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(extract);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  setMinimumWidth(320);
}

bool CEnterImeiDlg::OnInitDialog() {
  edit_->setText(QString::fromStdString(imei));
  // cfg::DbJob is read once, when the dialog opens; zero leaves the extract button disabled for
  // the dialog's life.
  EnableControl(IDC_EXTRACT_IMEI, cfg::DbJob != 0);
  edit_->setFocus();
  return kui::Dialog::OnInitDialog();
}

void CEnterImeiDlg::OnOK() {
  const ImeiEntry entry = JudgeImeiEntry(edit_->text().toStdString());
  // The digits are stored before the acceptance check, so after a refusal `imei` still holds them
  // while the dialog stays open.
  imei = entry.digits;
  if (!entry.accepted) {
    ShowMessage(kStrInvalidImei, kStrKestrova, kMbOk, 0);
    edit_->setFocus();
    return;
  }
  // A warning does not stop OK: the message is shown and the dialog still ends with IDOK.
  if (entry.warning) ShowMessageText(entry.message.c_str(), kStrKestrova, kMbIconExclamation, 0);
  EndDialog(kui::IDOK);
}

void CEnterImeiDlg::OnExtractImei() {
  // The key kind and name start from the configured Field and UserKey; ask_job_key may change them
  // along with the value.
  int key_kind = cfg::Field;
  std::string key_name = cfg::UserKey;
  std::string value;
  // A missing callback or a cancelled prompt ends here with the edit untouched.
  if (!services_.ask_job_key || !services_.ask_job_key(&key_kind, &key_name, &value)) return;
  if (!services_.import_job) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  JobRecord job;
  const bool imported = services_.import_job(key_kind, key_name, value, &job);
  // The cursor is restored before the result is looked at, so a failed import also gets the normal
  // cursor back; failure leaves the edit as it was, with no message.
  QApplication::restoreOverrideCursor();
  if (imported) edit_->setText(QString::fromStdString(job.imei));
}

}  // namespace kestrova
