// The one QApplication a GUI test program needs, as a GoogleTest environment:
// made before the first test, deleted after the last together with the help
// window if a test opened one. Offscreen unless QT_QPA_PLATFORM names another
// platform. An offscreen screen is 800x800 unless a size is given, e.g.
// the 1400x1000 display on which operators' complaints were seen.
// Register it from the program's fixture:
//
//   [[maybe_unused]] const auto* const kEnvironment =
//       ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("gui_test"));
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <memory>

class QApplication;

namespace ktest {
class TempDir;
}

namespace kui::testing {

class AppEnvironment : public ::testing::Environment {
 public:
  // `program` is the application's name (the default caption of message
  // boxes); `help_dir`, when not empty, is where help topics are found.
  // `screen`, when valid, is the offscreen screen's size.
  explicit AppEnvironment(const char* program, QString help_dir = {}, QSize screen = {});
  ~AppEnvironment() override;
  void SetUp() override;
  void TearDown() override;

 private:
  const char* program_;
  QString help_dir_;
  QSize screen_;
  std::unique_ptr<ktest::TempDir> screen_config_;
  QApplication* app_ = nullptr;
};

}  // namespace kui::testing
