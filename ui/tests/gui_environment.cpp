// One QApplication for the GUI tests, with the bundled help topics.
#include "kui/testkit/app_environment.h"

namespace {

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("kui_test", QStringLiteral(KUI_TEST_HELP_DIR)));

}  // namespace
