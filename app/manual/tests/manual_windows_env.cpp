// The one application object of the manual windows' test program.
#include <gtest/gtest.h>

#include "kui/testkit/app_environment.h"

namespace {

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("manual_windows_test"));

}  // namespace
