/*
 * Builds a prompt label and a multi-line edit under their resource ids, so the kui::Dialog
 * item-text calls reach them by number. OnInitDialog empties `text` and the edit, shows the
 * caller's `prompt` and focuses the edit. OK copies the edit into `text` before ending the dialog;
 * Cancel leaves `text` empty.
 */
#include "claim_form_data_dlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrova {

CClaimFormDataDlg::CClaimFormDataDlg(QWidget* parent) : kui::Dialog(IDD_CLAIM_FORM_DATA, parent) {
  setWindowTitle(QStringLiteral("Claim Form Data"));
  auto* label = new QLabel(this);
  label->setWordWrap(true);
  RegisterControl(IDC_CLAIM_PROMPT, label);
  auto* edit = new QPlainTextEdit(this);  // takes Enter as a new line
  edit->setTabChangesFocus(true);
  RegisterControl(IDC_CLAIM_TEXT, edit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit, 1);
  layout->addLayout(MakeButtonRow({kui::IDOK}));
  setMinimumSize(360, 200);
}

bool CClaimFormDataDlg::OnInitDialog() {
  // Emptying `text` here means a dialog run a second time never hands back the previous run's
  // entry.
  text.clear();
  SetDlgItemText(IDC_CLAIM_PROMPT, QString::fromStdString(prompt));
  SetDlgItemText(IDC_CLAIM_TEXT, QString());
  GetDlgItem(IDC_CLAIM_TEXT)->setFocus();
  return kui::Dialog::OnInitDialog();
}

void CClaimFormDataDlg::OnOK() {
  QString entered = GetDlgItemText(IDC_CLAIM_TEXT);
  // QPlainTextEdit gives bare LF line ends; each becomes CR LF, so "a\nb" is stored as "a\r\nb".
  entered.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  text = entered.toStdString();
  EndDialog(kui::IDOK);
}

void CClaimFormDataDlg::OnCancel() {
  text.clear();
  EndDialog(kui::IDCANCEL);
}

}  // namespace kestrova
