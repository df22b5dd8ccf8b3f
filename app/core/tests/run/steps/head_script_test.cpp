// The sample quick test through the core against the emulated R740 head
// (emulators/r740) with its handset scenario on a pty, opened as test-set
// type 0 the way the main program opens it: "COM1" mapped to the pty by
// KESTROVA_COM1.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "head.h"
#include "kplatform/paths.h"
#include "kplatform/serial.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "core/tests/step_fixture.h"

namespace kestrova::testing {
namespace {

// The emulated head answers from its own thread in real time.
class HeadScriptRun : public StepTest {
 protected:
  HeadScriptRun() : StepTest(SimulatedTestSet::Time::kTickingForPeers) {}
};

TEST_F(HeadScriptRun, QuickTestRunsFromFirstToLastStep) {
  const std::string scenario = ktest::ReadFile(R740_SCENARIO_DIR "/handset.scenario");
  kplatform::PtyPair pty;
  std::unique_ptr<r740::R740Head> head;
  std::string error;
  ASSERT_TRUE(r740::StartOnPty(scenario, &pty, &head, &error)) << error;
  ktest::ScopedEnv port("KESTROVA_COM1", pty.device.c_str());

  CloseTestSet();
  cfg::SoftMode = 0;
  cfg::TesterType = 0;
  cfg::ComPort = 0;
  cfg::BaudRate = 2;
  ASSERT_EQ(OpenTestSet(1, 0), 1) << boxes_.last().text;

  RunShippedQuickTestCleanly();
  if (HasFatalFailure()) return;
  // The steps went over the head link, not to the simulation: the
  // registration's new LAC, the page, transmitter and error-rate reads,
  // the BER loop and the network's clear.
  const std::vector<std::string> letters = head->LettersReceived();
  for (const char* pair : {"IL", "CP", "DV", "ML", "DS", "CC"}) {
    EXPECT_NE(std::find(letters.begin(), letters.end(), pair), letters.end()) << pair;
  }
  FreeCurrentScript();
  CloseTestSet();
  head->Stop();
}

}  // namespace
}  // namespace kestrova::testing
