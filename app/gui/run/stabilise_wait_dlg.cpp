/*
 * Builds the stabilise-wait note: a label and a Cancel button in a frame with a title bar only.
 * The only result is the cancelled flag that OnCancel sets.
 */
#include "stabilise_wait_dlg.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrova {

CStabiliseWaitDlg::CStabiliseWaitDlg(QWidget* parent) : kui::Dialog(IDD_STABILISE_WAIT, parent) {
  setWindowTitle(QStringLiteral("Information"));
  // No system menu: only Cancel ends the wait.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* text = new QLabel(QStringLiteral("Waiting for Test Set to Stabilise ..."), this);
  RegisterControl(IDC_WAIT_TEXT, text);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(MakeButtonRow({kui::IDCANCEL}));
}

}  // namespace kestrova
