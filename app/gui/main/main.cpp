// kestrova: the main program of the test and repair station.
#include <QApplication>
#include <string>
#include <vector>

#include "kestrova_app.h"
#include "gui/service/service_windows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  kestrova::InstallTraceHooks();
  kestrova::CKestrovaApp the_app;
  return the_app.Run(params);
}
