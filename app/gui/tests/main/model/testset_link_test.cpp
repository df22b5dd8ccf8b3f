// The main window's link through the core's session, on the simulated test
// set: Halt then (Re)Initialise, and the port settings applied again.
#include "gui/main/model/testset_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cdlib.h"
#include "core/config/settings.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kestrova {
namespace {

class SessionLinkTest : public ::testing::Test {
 protected:
  SessionLinkTest() {
    ApplyTableDefaults(ConfigTable());
    ApplyTableDefaults(TestSettingsTable());
    sim_.emplace(testing::SimulatedTestSet::Time::kStill, "2.0");
  }

  ktest::TempDir dir_;
  ktest::ScopedEnv registry_env_{"KESTROVA_REGISTRY", dir_.path()};
  // After the defaults, which it changes.
  std::optional<testing::SimulatedTestSet> sim_;
};

TEST_F(SessionLinkTest, HaltThenReinitialiseClosesAndOpens) {
  SessionTestSetLink link;
  ASSERT_TRUE(link.Open(true, false));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_FALSE(TestSetSerialNumber().empty());

  link.Close();  // Halt Communications
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(TestSetSerialNumber(), "");

  ASSERT_TRUE(link.Open(true, true));  // (Re)Initialise Test Set
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(Session().opened_soft_mode, 1);
}

TEST_F(SessionLinkTest, ReconfigureClosesOnlyForANewPort) {
  SessionTestSetLink link;
  ASSERT_TRUE(link.Open(true, false));
  EXPECT_TRUE(link.Reconfigure());
  EXPECT_TRUE(link.IsOpen());  // same tester type and port
  cfg::ComPort += 1;
  EXPECT_TRUE(link.Reconfigure());
  EXPECT_FALSE(link.IsOpen());
  cfg::ComPort -= 1;
}

}  // namespace
}  // namespace kestrova
