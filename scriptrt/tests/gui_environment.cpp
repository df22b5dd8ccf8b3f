// One QApplication for the window tests.
#include "kui/testkit/app_environment.h"

namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("scriptrt_gui_test"));

}  // namespace
