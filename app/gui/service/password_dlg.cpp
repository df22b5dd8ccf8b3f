/*
 * Two small modal dialogs for the service menus: a password prompt whose text id the caller sets
 * before the run, and a user-name entry read back by data exchange. AskAdvancedPassword and
 * AskUserName each build their dialog on the stack, run it, and return only its outcome.
 */
#include "password_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/bridge/core_strings.h"
#include "core/config/password.h"
#include "core/bridge/string_table.h"
#include "kui/ddx.h"
#include "kui/message_box.h"
#include "kui/strings.h"

namespace kestrova {

CAdvancedPasswordPromptDlg::CAdvancedPasswordPromptDlg(QWidget* parent)
    : kui::Dialog(IDD_PASSWORD_PROMPT, parent) {
  setWindowTitle(QStringLiteral("Advanced Mode Password"));
  prompt_ = new QLabel(this);
  prompt_->setWordWrap(true);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  auto* label = new QLabel(QStringLiteral("&Password:"), this);
  label->setBuddy(password_);
  RegisterControl(IDC_PROMPT_TEXT, prompt_);
  RegisterControl(IDC_PASSWORD, password_);

  auto* entry = new QHBoxLayout;
  entry->addWidget(label);
  entry->addWidget(password_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addLayout(entry);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  setMinimumWidth(360);
}

bool CAdvancedPasswordPromptDlg::OnInitDialog() {
  // The text is loaded at each init, so a prompt_text_id assigned after construction takes effect.
  // Clearing the entry keeps an earlier attempt from showing on a later run.
  prompt_->setText(kui::LoadString(prompt_text_id));
  password_->clear();
  password_->setFocus();
  return kui::Dialog::OnInitDialog();
}

void CAdvancedPasswordPromptDlg::OnOK() {
  const std::string entry = password_->text().toStdString();
  // Only a result of exactly 1 is accepted; any other value from CheckUiPassword counts as a wrong
  // password.
  if (CheckUiPassword(entry) == 1) {
    EndDialog(kui::IDOK);
    return;
  }
  kui::MessageBox(this, kui::LoadString(kStrInvalidPassword), kui::LoadString(kStrKestrova),
                  kui::MB_OK | kui::MB_ICONEXCLAMATION);
  // After the box, the focus returns to the entry so the operator can try again without reaching
  // for the mouse.
  GotoDlgCtrl(IDC_PASSWORD);
}

CUserIdentificationDlg::CUserIdentificationDlg(QWidget* parent)
    : kui::Dialog(IDD_USER_IDENTIFICATION, parent) {
  setWindowTitle(QStringLiteral("User Identification"));
  auto* name = new QLineEdit(this);
  auto* label = new QLabel(QStringLiteral("&Enter User Name:"), this);
  label->setBuddy(name);
  RegisterControl(IDC_USER_NAME, name);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(name);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDHELP}));
  setMinimumWidth(300);
}

void CUserIdentificationDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_USER_NAME, user_name);
}

void CUserIdentificationDlg::OnCancel() {
  // UpdateData(true) copies the edit into user_name first, so ending by Esc or the close box still
  // yields the typed name.
  UpdateData(true);
  EndDialog(kui::IDCANCEL);
}

bool AskAdvancedPassword(QWidget* owner, int text_id) {
  CAdvancedPasswordPromptDlg dlg(owner);
  dlg.prompt_text_id = text_id;
  // True only for IDOK, which OnOK issues only after the password check passes.
  return dlg.DoModal() == kui::IDOK;
}

std::string AskUserName(QWidget* owner) {
  CUserIdentificationDlg dlg(owner);
  // The end code is ignored: whichever button ended the dialog, the caller gets the name, possibly
  // empty.
  dlg.DoModal();
  return dlg.user_name;
}

}  // namespace kestrova
