// One QApplication for the charting library's tests.
#include "kui/testkit/app_environment.h"

namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("gswdll32_test"));

}  // namespace
