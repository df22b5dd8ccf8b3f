// The scripts shipped in the installation tree run from their first step to
// their last on the simulated test set, as Run Script runs them: every
// measurement is recorded once and judged against the limits it carries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "kplatform/paths.h"
#include "core/tests/step_fixture.h"

namespace kestrova::testing {
namespace {

// The kinds each step records when it passes at once.
std::vector<int> KindsOfStep(StepId step_id) {
  static const std::map<StepId, std::vector<int>> kCombined = {
      {kMeasureAllTx,
       {kMeasureTxFreq, kMeasureRmsPhase, kMeasurePeakPhase, kMeasureTiming, kMeasurePower,
        kMeasurePowerProfile}},
      {kMeasureAllBer, {kMeasureRxBer1, kMeasureRxBer2}},
      {kMeasureAllRber, {kMeasureRxRber1b, kMeasureRxRber2, kMeasureRxFer}},
      {kGprsMeasureAllTx,
       {kGprsMeasureTxFreq, kGprsMeasureRmsPhase, kGprsMeasurePeakPhase, kGprsMeasureTiming,
        kGprsMeasurePower, kGprsMeasurePowerProfile}}};
  static const std::vector<StepId> kRecording = {
      kSystemType, kRegistration, kHandOff, kClearFromMs, kMeasurePowerProfile, kMeasureTiming,
      kMeasureRmsPhase, kMeasureTxFreq, kMeasureRxBer1, kMeasureRxBer2, kMeasureRxRber1b,
      kMeasureRxRber2, kMeasureRxFer, kPageMobile, kPlaceCall, kMeasureRxLev, kMeasureRxQual,
      kClearFromBs, kMeasurePower, kMeasurePeakPhase, kTestSpeechQuality, kMobileTerminatedSms,
      kMobileOriginatedSms, kPrintHeader, kPrintSummary, kGprsRegistration, kGprsHandoff,
      kGprsMeasurePower, kGprsMeasurePowerProfile, kGprsMeasureTiming, kGprsMeasureRmsPhase,
      kGprsMeasurePeakPhase, kGprsMeasureTxFreq, kGprsMeasureRxLev, kGprsMeasureRxQual,
      kGprsMeasureRxBer, kGprsMeasureRxBler, kGprsStartTestMode, kGprsStopTestMode};
  if (auto it = kCombined.find(step_id); it != kCombined.end()) return it->second;
  for (StepId id : kRecording) {
    if (id == step_id) return {step_id};
  }
  return {};
}

// Whether a measured value lies within its recorded limits (bounds count
// as inside, as the library judges).
bool WithinLimits(const ResultRecord& r) {
  if (IsIntegerResultKind(r.kind)) return r.int_lower <= r.int_value && r.int_value <= r.int_upper;
  return r.lower <= r.value && r.value <= r.upper;
}

bool HasLimits(int kind) {
  static const std::vector<StepId> kJudged = {
      kMeasureTiming, kMeasureRmsPhase, kMeasureTxFreq, kMeasureRxBer1, kMeasureRxBer2,
      kMeasureRxRber1b, kMeasureRxRber2, kMeasureRxFer, kMeasureRxLev, kMeasureRxQual,
      kMeasurePower, kMeasurePeakPhase};
  for (StepId k : kJudged) {
    if (k == kind) return true;
  }
  return false;
}

using SampleScriptRun = StepTest;

TEST_F(SampleScriptRun, ShippedScriptsRunToTheirLastStep) {
  const std::string dir = kplatform::JoinPath(KESTROVA_DIST_DIR, "Scripts");
  for (const char* name : {"GSM 900 Quick Test.seq", "GSM 900-1800 Full Test.seq"}) {
    SCOPED_TRACE(name);
    cfg::FailMode = 0;
    ASSERT_EQ(LoadScriptFile(kplatform::JoinPath(dir, name)), 1) << boxes_.last().text;
    std::vector<int> want;
    for (const ScriptStep* s = TheScript().steps.head(); s != nullptr; s = s->next) {
      for (int kind : KindsOfStep(s->def->step_id)) want.push_back(kind);
    }

    boxes_.Clear();
    EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
    const RunRecord* run = TestRuns().last_run();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->complete, 1);
    EXPECT_EQ(run->aborted, 0);
    EXPECT_EQ(run->script_name.value_or(""), name);

    std::vector<int> got;
    int passed = 0, failed = 0;
    for (const ResultRecord* r = run->results; r != nullptr; r = r->next) {
      if (r->kind == kResultCableGain) continue;
      got.push_back(r->kind);
      SCOPED_TRACE(::testing::Message() << "kind " << r->kind);
      EXPECT_EQ(r->error, 0);
      if (HasLimits(r->kind)) {
        EXPECT_EQ(r->failed, WithinLimits(*r) ? 0 : 1)
            << r->value << " in " << r->lower << ".." << r->upper << " / " << r->int_value
            << " in " << r->int_lower << ".." << r->int_upper;
      }
      if (r->kind != kResultHeader && r->kind != kResultSummary && r->kind != kResultSystemType) {
        (r->failed ? failed : passed) += 1;
      }
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(run->passed, passed);
    EXPECT_EQ(run->failed, failed);
    EXPECT_NE(run->results->kind, kResultHeader) << "the cable gain in force comes first";
    EXPECT_FALSE(TheCurrentUnit().imei_text().empty()) << "the registered handset is current";
    EXPECT_TRUE(warnings_.empty());
  }
  FreeCurrentScript();
}

// Issue 15: after the start-up download, the quick test's power step came
// right after the page, while the simulated call was still being set up; its
// reading was drawn at the RACH level and judged at the TCH level, so it
// mostly failed. Several runs (other random draws) must all read around the
// TCH level the limits stand for.
TEST_F(SampleScriptRun, Issue15_SampleScriptPowerReadsAtTheTchLevelAfterStartupDownload) {
  const std::string path =
      kplatform::JoinPath(kplatform::JoinPath(KESTROVA_DIST_DIR, "Scripts"), "GSM 900 Quick Test.seq");
  cfg::FailMode = 0;
  ASSERT_EQ(LoadScriptFile(path), 1) << boxes_.last().text;
  constexpr int kRuns = 5;
  double sum = 0;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(::testing::Message() << "run " << i);
    ProcessFakeClock().Advance(kplatform::Millis(137));
    ASSERT_EQ(RunScript(&stop_, 1), kStepGoOn);
    const RunRecord* run = TestRuns().last_run();
    ASSERT_NE(run, nullptr);
    const ResultRecord* power = nullptr;
    for (const ResultRecord* r = run->results; r != nullptr; r = r->next) {
      if (r->kind == kMeasurePower) power = r;
    }
    ASSERT_NE(power, nullptr);
    // Highest for the class 2 mobile: level 2, 39 dBm +-2 dB.
    EXPECT_DOUBLE_EQ(power->lower, 37.0);
    EXPECT_DOUBLE_EQ(power->upper, 41.0);
    // The simulation strays at most 1.25 widths from the middle.
    EXPECT_GE(power->value, 34.0);
    EXPECT_LE(power->value, 44.0);
    sum += power->value;
  }
  EXPECT_GT(sum / kRuns, 37.0) << "readings centre on the TCH level";
  FreeCurrentScript();
}

}  // namespace
}  // namespace kestrova::testing
