/*
 * Builds the TCH group-name dialog and the Advanced Mode Password dialog. Both register their
 * controls under IDs, so the kui data exchange (DDX_Text, DDX_Check) moves values between the
 * controls and the public fields. The password dialog's OnOK pulls the values with
 * UpdateData(true). It then checks, in order, the current password, the confirmation and the
 * deletion question, and it closes only when all three pass.
 */
#include "entry_dlgs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/password.h"
#include "kui/ddx.h"

namespace kestrova {
namespace {

constexpr int kStrPasswordMismatch = 30000;
constexpr int kStrPasswordDelete = 30001;

// Shared by the three password fields so each echoes masked characters.
QLineEdit* PasswordEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

CTchGroupNameDlg::CTchGroupNameDlg(QWidget* parent) : kui::Dialog(IDD_TCH_GROUP_NAME, parent) {
  setWindowTitle(QStringLiteral("Tch Test Mode Settings"));
  auto* edit = new QLineEdit(this);
  auto* label = new QLabel(QStringLiteral("Enter name of new group:"), this);
  label->setBuddy(edit);
  RegisterControl(IDC_TCH_GROUP_NAME, edit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  setMinimumWidth(300);
}

void CTchGroupNameDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_TCH_GROUP_NAME, group_name);
}

CAdvancedPasswordDlg::CAdvancedPasswordDlg(QWidget* parent)
    : kui::Dialog(IDD_ADVANCED_PASSWORD, parent) {
  setWindowTitle(QStringLiteral("Advanced Mode Password"));
  QLineEdit* current = PasswordEdit(this);
  QLineEdit* fresh = PasswordEdit(this);
  QLineEdit* confirm = PasswordEdit(this);
  auto* startup = new QCheckBox(QStringLiteral("Require password when starting Kestrova"), this);
  RegisterControl(IDC_CURRENT_PASSWORD, current);
  RegisterControl(IDC_NEW_PASSWORD, fresh);
  RegisterControl(IDC_CONFIRM_PASSWORD, confirm);
  RegisterControl(IDC_STARTUP_PASSWORD, startup);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Current  Password:"), current);
  form->addRow(QStringLiteral("New Password:"), fresh);
  form->addRow(QStringLiteral("Confirm:"), confirm);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(startup);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  setMinimumWidth(340);
}

void CAdvancedPasswordDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_NEW_PASSWORD, new_password);
  kui::DDX_Text(dx, IDC_CONFIRM_PASSWORD, confirmation);
  kui::DDX_Text(dx, IDC_CURRENT_PASSWORD, current_password);
  kui::DDX_Check(dx, IDC_STARTUP_PASSWORD, startup_password);
}

void CAdvancedPasswordDlg::OnOK() {
  // A failed exchange keeps the dialog open with nothing checked.
  if (!UpdateData(true)) return;
  // Only a result of exactly 1 counts as a match; on any other result the focus goes back to the
  // current-password field for another try.
  if (CheckUiPassword(current_password) != 1) {
    ShowMessage(kStrInvalidPassword, kStrKestrova, kMbIconExclamation, 0);
    GotoDlgCtrl(IDC_CURRENT_PASSWORD);
    return;
  }
  // This check comes before the deletion question, so a mismatched pair is never taken for a
  // removal.
  if (new_password != confirmation) {
    ShowMessage(kStrPasswordMismatch, kStrKestrova, kMbIconExclamation, 0);
    GotoDlgCtrl(IDC_NEW_PASSWORD);
    return;
  }
  // An empty new password with a non-empty current one removes the password, so the operator is
  // asked first and anything but Yes keeps the dialog open. The question appears only when both
  // earlier tests hold, so with both passwords empty there is no prompt.
  if (new_password.empty() && !current_password.empty() &&
      ShowMessage(kStrPasswordDelete, kStrKestrova, kMbYesNo | kMbIconQuestion, 0) != kIdYes) {
    return;
  }
  EndDialog(kui::IDOK);
}

}  // namespace kestrova
