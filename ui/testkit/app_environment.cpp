#include "kui/testkit/app_environment.h"

#include <QApplication>

#include "kui/help.h"

namespace kui::testing {

AppEnvironment::AppEnvironment(const char* program, QString help_dir)
    : program_(program), help_dir_(std::move(help_dir)) {}

void AppEnvironment::SetUp() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps argc and argv for its whole life.
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program_), nullptr};
  app_ = new QApplication(argc, argv);
  if (!help_dir_.isEmpty()) SetHelpDirectory(help_dir_);
}

void AppEnvironment::TearDown() {
  delete HelpWindow::Instance(false);
  delete app_;
  app_ = nullptr;
}

}  // namespace kui::testing
