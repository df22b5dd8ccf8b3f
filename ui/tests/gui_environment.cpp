// One QApplication for the GUI tests, on the offscreen platform unless the
// environment names another, with the bundled help topics.
#include <gtest/gtest.h>

#include <QApplication>

#include "kui/help.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kui_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    kui::SetHelpDirectory(QStringLiteral(KUI_TEST_HELP_DIR));
  }
  void TearDown() override {
    delete kui::HelpWindow::Instance(false);
    delete app_;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
