// KestrovaAdmin: exports the main program's configuration to a file and
// imports it back.
#include <QApplication>

#include "admin_dlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KestrovaAdmin"));
  kadmin::CAdminDlg dialog;
  dialog.DoModal();
  return 0;
}
