#include "step_fixture.h"

#include "cdlib.h"
#include "core/current_unit.h"
#include "core/script_engine.h"
#include "core/script_file.h"
#include "core/settings.h"
#include "core/step_failure.h"
#include "core/ui_requests.h"

namespace kestrova::testing {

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
  for (const auto& c : calls) n += c.first == name;
  return n;
}

std::string CallRecorder::ArgsOf(const std::string& name, int nth) const {
  for (const auto& c : calls) {
    if (c.first == name && nth-- == 0) return c.second;
  }
  return "<not called>";
}

StepTest::StepTest() {
  SetSimulationMode(1);
  EXPECT_EQ(OpenTestSet(1, 0), 1) << boxes_.last().text;
  SetTestSetCallObserver(&recorder_);
  TheCurrentUnit().SetView(nullptr);
  TheCurrentUnit().Reset();
  TestRuns().DeleteAllRuns(nullptr, false);
  TestRuns().StartRun("test.seq", RunIdentity{});
  g_runStopEvent = &stop_;
  window_ = std::make_unique<TestWindowThread>([this](const UiRequest& request) {
    {
      std::lock_guard lock(mu_);
      requests_.emplace_back(request.code, request.arg);
    }
    if (request.code == UIREQ_EXECUTION_WARNING) {
      auto* a = request.block<UiExecutionWarningArgs>();
      std::lock_guard lock(mu_);
      warnings_.push_back(std::string(a->detail ? a->detail : "") + "|" +
                          (a->second_line ? a->second_line : ""));
      a->result = kWarnAbort;
      if (!warning_answers_.empty()) {
        a->result = warning_answers_.front();
        warning_answers_.erase(warning_answers_.begin());
      }
    } else if (request.code == UIREQ_SET_MOBILE) {
      auto* a = request.block<UiSetMobileArgs>();
      a->result = set_mobile_answer_ >= 0
                      ? set_mobile_answer_
                      : TheCurrentUnit().SetCurrentMobile(a->imei, a->imei_kind, a->keep_last_run);
    } else if (request.code == UIREQ_GET_IMEI) {
      auto* a = request.block<UiGetImeiArgs>();
      const std::string digits = TheCurrentUnit().CurrentImeiDigits();
      digits.copy(a->buffer, kUiImeiBufferBytes - 1);
      a->buffer[std::min(digits.size(), kUiImeiBufferBytes - 1)] = '\0';
      a->result = digits.empty() ? 0 : 1;
    }
  });
}

StepTest::~StepTest() {
  window_.reset();
  g_runStopEvent = nullptr;
  SetTestSetCallObserver(nullptr);
  TestRuns().DeleteAllRuns(nullptr, false);
  TheCurrentUnit().Reset();
}

int StepTest::Run(const std::string& text) {
  ScriptStepList steps;
  int line = 0;
  EXPECT_EQ(ParseScript(text, &steps, &line), 1) << "line " << line << ": " << boxes_.last().text;
  return RunStepList(&stop_, steps.head(), 1, 1);
}

std::vector<ResultRecord> StepTest::Results() const {
  std::vector<ResultRecord> out;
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

}  // namespace kestrova::testing
