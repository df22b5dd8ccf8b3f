#include "main_window.h"
#include <gtest/gtest.h>
#include "kui/testkit/app_environment.h"
namespace {
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("kdbm_window_test", QString()));
TEST(KdbmWindowBuild, Builds) { kdbm::KdbmWindow w; EXPECT_TRUE(w.Action(114) != nullptr); }
}
