/*
 * Implements the step-test fixture. CallRecorder logs each test-set library call and can replace a
 * call's result from a per-name queue. WindowViews plays the main window and the execution warning
 * dialog on the window thread, and StepTest wires these together. The constructor switches to
 * simulation, opens set type 1 on port 0, installs the recorder, clears the unit and starts a run
 * named "test.seq" whose stop event is the fixture's. The destructor removes the window thread
 * before the views and resets the shared run, seam, results and unit state.
 */
#include "step_fixture.h"

#include <algorithm>

#include "cdlib.h"
#include "core/bridge/test_seams.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/ui_view_registry.h"
#include "kplatform/paths.h"

namespace kestrova::testing {

// Every call is logged first. With no queue for the name, or an empty one, nullopt lets the real
// call run; otherwise the front value is popped and returned as the result. With fail["X"] = {5,
// 0}, the first two X calls answer 5 and then 0, and the third runs normally.
std::optional<int> CallRecorder::BeforeCall(std::string_view name, std::string_view args) {
  calls.emplace_back(std::string(name), std::string(args));
  auto it = fail.find(std::string(name));
  if (it == fail.end() || it->second.empty()) return std::nullopt;
  const int result = it->second.front();
  it->second.erase(it->second.begin());
  return result;
}

int CallRecorder::Count(const std::string& name) const {
  int n = 0;
  // The comparison adds 1 for each call whose name matches.
  for (const auto& c : calls) n += c.first == name;
  return n;
}

std::string CallRecorder::ArgsOf(const std::string& name, int nth) const {
  for (const auto& c : calls) {
    // nth counts down only on matching names, so nth 1 gives the arguments of the second call of
    // that name.
    if (c.first == name && nth-- == 0) return c.second;
  }
  return "<not called>";
}

// The window's side of the requests the steps wait on: the execution
// warning answers in turn, and the current unit of requests 43 and 44.
class StepTest::WindowViews final : public AbsentMainWindowView,
                                    public AbsentExecutionWarningView {
 public:
  explicit WindowViews(StepTest& test) : test_(test) {}

  // Runs on the window thread while the step waits, so the record is taken under mu_. Null texts
  // become empty, joined by "|". Answers are popped in order, and once the list is empty every
  // further warning is answered kWarnAbort.
  int ExecutionWarning(int, const char* detail, const char* second_line, int) override {
    std::lock_guard lock(test_.mu_);
    test_.warnings_.push_back(std::string(detail ? detail : "") + "|" +
                              (second_line ? second_line : ""));
    int answer = kWarnAbort;
    if (!test_.warning_answers_.empty()) {
      answer = test_.warning_answers_.front();
      test_.warning_answers_.erase(test_.warning_answers_.begin());
    }
    return answer;
  }
  int SetCurrentMobile(const char* text, int imei_kind, int keep_last_run) override {
    // Any value of 0 or more is returned without touching the unit; a negative one passes the call
    // to the real current unit.
    return test_.set_mobile_answer_ >= 0
               ? test_.set_mobile_answer_
               : TheCurrentUnit().SetCurrentMobile(text, imei_kind, keep_last_run);
  }
  int GetCurrentImei(char* buffer, size_t size) override {
    const std::string digits = TheCurrentUnit().CurrentImeiDigits();
    // At most size-1 digits are copied and the terminator goes at min(length, size-1): with size 8
    // and 15 digits the buffer gets the first 7. It returns 1 only while an IMEI is current.
    digits.copy(buffer, size - 1);
    buffer[std::min(digits.size(), size - 1)] = '\0';
    return digits.empty() ? 0 : 1;
  }

 private:
  StepTest& test_;
  ScopedUiView<MainWindowView> main_{this};
  ScopedUiView<ExecutionWarningView> warning_{this};
};

StepTest::StepTest(SimulatedTestSet::Time time) : sim_(time) {
  // Simulation mode is set before OpenTestSet so that type 1 opens the simulated set; on failure
  // the last message box text is shown.
  SetSimulationMode(1);
  EXPECT_EQ(OpenTestSet(1, 0), 1) << boxes_.last().text;
  SetTestSetCallObserver(&recorder_);
  TheCurrentUnit().SetView(nullptr);
  TheCurrentUnit().Reset();
  TheUnitHandOver().Reset();
  TestRuns().DeleteAllRuns(nullptr, false);
  TestRuns().StartRun("test.seq", RunIdentity{});
  TheRun().stop_event = &stop_;
  views_ = std::make_unique<WindowViews>(*this);
  // Created last, after the views exist. Its handler logs each request's code and argument under
  // mu_, because Requests reads the same list from the test thread.
  window_ = std::make_unique<TestWindowThread>([this](const UiRequest& request) {
    std::lock_guard lock(mu_);
    requests_.emplace_back(request.code, request.arg);
  });
}

StepTest::~StepTest() {
  // The window thread goes first, so no request can reach views that have already been destroyed.
  window_.reset();
  views_.reset();
  TheRun().Reset();
  TestSeams().Reset();
  TestRuns().DeleteAllRuns(nullptr, false);
  TheCurrentUnit().Reset();
  TheUnitHandOver().Reset();
}

StepResult StepTest::Run(const std::string& text) {
  ScriptStepList steps;
  int line = 0;
  // The failing line number comes from ParseScript. The EXPECT does not stop the test, so a partly
  // parsed list is still run.
  EXPECT_EQ(ParseScript(text, &steps, &line), 1) << "line " << line << ": " << boxes_.last().text;
  return RunStepList(&stop_, steps.head(), 1, 1);
}

std::vector<ResultRecord> StepTest::Results() const {
  std::vector<ResultRecord> out;
  // The store lock is held while the linked list is walked. Each copy's next is set to null, so
  // the copies never point into the store's list after the lock is released.
  auto lock = TestRuns().Lock();
  const RunRecord* run = TestRuns().last_run();
  for (const ResultRecord* r = run ? run->results : nullptr; r != nullptr; r = r->next) {
    out.push_back(*r);
    out.back().next = nullptr;
  }
  return out;
}

std::vector<ResultRecord> StepTest::ResultsOf(int kind) const {
  std::vector<ResultRecord> out;
  for (const ResultRecord& r : Results()) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

std::vector<intptr_t> StepTest::Requests(UiRequestCode code) const {
  std::lock_guard lock(mu_);
  std::vector<intptr_t> out;
  for (const auto& r : requests_) {
    if (r.first == code) out.push_back(r.second);
  }
  return out;
}

void StepTest::RunShippedQuickTestCleanly() {
  const std::string path = kplatform::JoinPath(
      kplatform::JoinPath(KESTROVA_DIST_DIR, "Scripts"), "GSM 900 Quick Test.seq");
  cfg::FailMode = 0;
  // FailMode is set to 0 before the load. The boxes are cleared after it, so only boxes raised
  // during the run remain.
  ASSERT_EQ(LoadScriptFile(path), 1) << boxes_.last().text;
  boxes_.Clear();
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
  const RunRecord* run = TestRuns().last_run();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->complete, 1);
  EXPECT_EQ(run->aborted, 0);
  int results = 0;
  for (const ResultRecord* r = run->results; r != nullptr; r = r->next) {
    SCOPED_TRACE(::testing::Message() << "kind " << r->kind);
    EXPECT_EQ(r->error, 0);
    ++results;
  }
  // The run must give at least six results, each with error 0.
  EXPECT_GT(results, 5);
  EXPECT_EQ(run->failed, 0);
  EXPECT_TRUE(warnings_.empty());
}

}  // namespace kestrova::testing
