// The fixture of the step executor tests: the simulated test set opened
// through the connection (settings downloaded), a run in progress in the
// results store, the run's stop event, a recording observer of the library
// calls that can make a call answer an error, and a window thread that
// answers the bridge requests the steps send.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/results/results_store.h"
#include "core/bridge/test_window.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "kplatform/sync.h"
#include "test_registry.h"

namespace kestrova::testing {

class CallRecorder final : public TestSetCallObserver {
 public:
  std::optional<int> BeforeCall(std::string_view name, std::string_view args) override;
  int Count(const std::string& name) const;
  std::string ArgsOf(const std::string& name, int nth = 0) const;

  std::vector<std::pair<std::string, std::string>> calls;
  // Results given instead of the call, in turn.
  std::map<std::string, std::vector<int>> fail;
};

class StepTest : public CoreTest {
 protected:
  explicit StepTest(SimulatedTestSet::Time time = SimulatedTestSet::Time::kTicking);
  ~StepTest() override;

  // Parses the script text (one step a line) and walks it as a run does.
  StepResult Run(const std::string& text);
  // Copies of the results of the run in progress.
  std::vector<ResultRecord> Results() const;
  // The results of one kind.
  std::vector<ResultRecord> ResultsOf(int kind) const;
  // The bridge requests of a code carried out so far.
  std::vector<intptr_t> Requests(UiRequestCode code) const;
  // Loads the shipped "GSM 900 Quick Test.seq" and runs it on the open test
  // set: it must end complete, not aborted, with every result judged and
  // passed, and without an execution warning.
  void RunShippedQuickTestCleanly();

  // Answers of the execution warning dialog (request 72), in turn; default
  // Abort.
  std::vector<int> warning_answers_;
  std::vector<std::string> warnings_;  // detail + second line of each
  // Answer of request 43 (SetCurrentMobile); -1 runs the current unit.
  int set_mobile_answer_ = -1;

  SimulatedTestSet sim_;
  CallRecorder recorder_;
  kplatform::Event stop_{true, false};
  class WindowViews;
  std::unique_ptr<WindowViews> views_;
  std::unique_ptr<TestWindowThread> window_;
  mutable std::mutex mu_;
  std::vector<std::pair<UiRequestCode, intptr_t>> requests_;
};

}  // namespace kestrova::testing
