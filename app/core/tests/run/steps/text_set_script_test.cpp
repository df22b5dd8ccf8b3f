// The sample quick test through the core against the emulated R760A/R770
// text-command set (emulators/r760) on a pty, opened as test-set type 1 the
// way the main program opens it: "COM1" mapped to the pty by KESTROVA_COM1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "kplatform/paths.h"
#include "kplatform/serial.h"
#include "ktest/scoped_env.h"
#include "scenario.h"
#include "server.h"
#include "core/tests/step_fixture.h"

namespace kestrova::testing {
namespace {

// The emulated set answers from its own thread in real time.
class TextSetScriptRun : public StepTest {
 protected:
  TextSetScriptRun() : StepTest(SimulatedTestSet::Time::kTickingForPeers) {}
};

TEST_F(TextSetScriptRun, QuickTestRunsFromFirstToLastStep) {
  kplatform::PtyPair pty;
  ASSERT_TRUE(kplatform::PtyPair::Open(&pty));
  r760::R760Server set;
  ASSERT_TRUE(set.Start(pty.master_fd));
  ktest::ScopedEnv port("KESTROVA_COM1", pty.device.c_str());

  CloseTestSet();
  cfg::SoftMode = 0;
  cfg::TesterType = 1;
  cfg::ComPort = 0;
  cfg::BaudRate = 2;
  ASSERT_EQ(OpenTestSet(1, 0), 1) << boxes_.last().text;
  EXPECT_EQ(TestSetSerialNumber().empty(), false);

  RunShippedQuickTestCleanly();
  if (HasFatalFailure()) return;
  // The steps went over the text link, not to the simulation.
  const auto lines = set.LinesReceived();
  for (const char* line : {":SYM:MOD REGISTRATION\n", ":SYM:MOD PAGE\n", ":SYM:MEA:T?\n",
                           ":SYM:MOD BER\n", ":SYM:MEA:B?\n", ":SYM:MOD CLEARDOWN\n"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  FreeCurrentScript();
  CloseTestSet();
  set.Stop();
}

}  // namespace
}  // namespace kestrova::testing
