// download: loads a firmware image into the R740 head's flash.
//
//   download [/COMn] [/BAUDr] [image.app]
#include <QApplication>
#include <string>
#include <vector>

#include "download_dlg.h"
#include "kui/message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DownLoad"));
  kui::SetDefaultCaption(QStringLiteral("DownLoad"));
  download::CDownloadCommandLineInfo command_line;
  // Qt has taken its own options out of argv by now.
  std::vector<std::string> arguments;
  for (const QString& a : QApplication::arguments().mid(1)) arguments.push_back(a.toStdString());
  command_line.ParseArguments(arguments);
  download::CDownloadDlg window(command_line);
  window.DoModal();
  return 0;
}
