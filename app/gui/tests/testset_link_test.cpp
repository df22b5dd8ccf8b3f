// The main window's link through the core's session, on the simulated test
// set: Halt then (Re)Initialise, and the port settings applied again.
#include "testset_link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cdlib.h"
#include "core/settings.h"
#include "core/testset_session.h"
#include "kplatform/clock.h"

namespace kestrova {
namespace {

// The simulated test set's thread outlives each test and may still wait on
// the clock a test installed, so the fake clock lives as long as the process.
kplatform::FakeClock& ProcessFakeClock() {
  static auto* clock = new kplatform::FakeClock;
  return *clock;
}

class SessionLinkTest : public ::testing::Test {
 protected:
  SessionLinkTest() : clock_(&ProcessFakeClock()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kgui-link-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    setenv("KESTROVA_REGISTRY", dir_.c_str(), 1);
    ApplyTableDefaults(ConfigTable());
    ApplyTableDefaults(TestSettingsTable());
    // As the start-up load seeds them from the single band offsets.
    cfg::LoBandTxOffset = cfg::LoBandRxOffset = cfg::LoBandOffset;
    cfg::HiBandTxOffset = cfg::HiBandRxOffset = cfg::HiBandOffset;
    cfg::SoftMode = 1;
    SetTestSetProgramInfo("2.0", 0);
    Session() = TestSetSession{};
  }
  ~SessionLinkTest() override {
    if (IsTestSetOpen()) CloseTestSet();
    SetSimulationMode(0);
    cfg::SoftMode = 0;
    unsetenv("KESTROVA_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  kplatform::ScopedClock clock_;
  std::string dir_;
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
