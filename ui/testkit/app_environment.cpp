#include "kui/testkit/app_environment.h"

#include <QApplication>
#include <string>

#include "kui/help.h"
#include "ktest/temp_dir.h"

namespace kui::testing {

AppEnvironment::AppEnvironment(const char* program, QString help_dir, QSize screen)
    : program_(program), help_dir_(std::move(help_dir)), screen_(screen) {}

AppEnvironment::~AppEnvironment() = default;

void AppEnvironment::SetUp() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform takes its screens from a file named in its
  // options; another platform keeps the screen it has.
  if (screen_.isValid() && qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    screen_config_ = std::make_unique<ktest::TempDir>();
    const std::string file = screen_config_->Write(
        "screens.json", "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " +
                            std::to_string(screen_.width()) + ", \"height\": " +
                            std::to_string(screen_.height()) +
                            ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray::fromStdString(file));
  }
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
  screen_config_.reset();
}

}  // namespace kui::testing
