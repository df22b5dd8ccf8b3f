// The step executors against the simulated test set: step text in, result
// records out. The simulation draws its readings around the limits, so a
// measurement's pass flag is asserted only where a limit makes it certain;
// failures of the test set are made with the call recorder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "cdlib.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/results/helpers.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/tests/step_fixture.h"

namespace kestrova::testing {
namespace {

// The kinds recorded, without the cable-gain results that precede them.
std::vector<int> Kinds(const std::vector<ResultRecord>& results) {
  std::vector<int> kinds;
  for (const ResultRecord& r : results) {
    if (r.kind != kResultCableGain) kinds.push_back(r.kind);
  }
  return kinds;
}

std::string ErrorText(int code) {
  char text[CDLIB_ERROR_TEXT_BYTES + 1] = {};
  GetErrorString(code, text);
  return text;
}

using StepExecutors = StepTest;

// Every executor family on the simulation, in an order the test set
// accepts (registered, on a traffic channel, then GPRS).
TEST_F(StepExecutors, EachStepRecordsItsResultsOnTheSimulation) {
  SetSimulationTAC("490154", 0, "20323751");
  struct Case {
    const char* step;
    StepResult result;
    std::vector<int> kinds;
  };
  const Case kCases[] = {
      {"Print_Header", kStepGoOn, {31}},
      {"Registration", kStepGoOn, {3}},
      {"Page_Mobile 62 2", kStepGoOn, {15}},
      {"Measure_Power", kStepGoOn, {23}},
      {"Measure_Power_Profile", kStepGoOn, {6}},
      {"Measure_Timing", kStepGoOn, {7}},
      {"Measure_RMS_Phase", kStepGoOn, {8}},
      {"Measure_Peak_Phase", kStepGoOn, {24}},
      {"Measure_Tx_Freq", kStepGoOn, {9}},
      {"Measure_All_Tx", kStepGoOn, {9, 8, 24, 7, 23, 6}},
      {"Set_TCH_Mode BER", kStepGoOn, {}},
      {"Measure_Rx_BER1", kStepGoOn, {10}},
      {"Measure_Rx_BER2", kStepGoOn, {11}},
      {"Measure_All_BER", kStepGoOn, {10, 11}},
      {"Set_TCH_Mode RBER", kStepGoOn, {}},
      {"Measure_Rx_RBER1b", kStepGoOn, {12}},
      {"Measure_Rx_RBER2", kStepGoOn, {13}},
      {"Measure_Rx_FER", kStepGoOn, {14}},
      {"Measure_All_RBER", kStepGoOn, {12, 13, 14}},
      {"Set_TCH_Mode TalkBack", kStepGoOn, {}},
      {"Measure_RxLEV", kStepGoOn, {17}},
      {"Measure_RxQUAL", kStepGoOn, {18}},
      {"Test_Speech_Quality", kStepGoOn, {25}},
      {"HandOff 124 4", kStepGoOn, {4}},
      {"Clear_From_BS", kStepGoOn, {19}},
      {"Place_Call 62 2", kStepGoOn, {16}},
      {"Clear_From_MS", kStepGoOn, {5}},
      {"Mobile_Terminated_SMS NoConfirm", kStepGoOn, {27}},
      {"Mobile_Originated_SMS", kStepGoOn, {28}},
      {"System_Type GSM900", kStepGoOn, {1}},
      {"Set_RF_Cable_Gain -1.0 -1.5", kStepGoOn, {}},
      {"GPRS_Registration", kStepGoOn, {94}},
      {"GPRS_Attach", kStepGoOn, {}},
      {"GPRS_Start_Test_Mode 62 2", kStepGoOn, {116}},
      {"GPRS_Measure_Power", kStepGoOn, {98}},
      {"GPRS_Measure_Power_Profile", kStepGoOn, {99}},
      {"GPRS_Measure_Timing", kStepGoOn, {100}},
      {"GPRS_Measure_RMS_Phase", kStepGoOn, {101}},
      {"GPRS_Measure_Peak_Phase", kStepGoOn, {102}},
      {"GPRS_Measure_Tx_Freq", kStepGoOn, {103}},
      {"GPRS_Measure_RxLev", kStepGoOn, {104}},
      {"GPRS_Measure_RxQual", kStepGoOn, {105}},
      {"GPRS_Measure_RxBER", kStepGoOn, {106}},
      {"GPRS_Measure_RxBLER", kStepGoOn, {107}},
      {"GPRS_Measure_All_Tx", kStepGoOn, {103, 101, 102, 100, 98, 99}},
      {"GPRS_Handoff 124 4", kStepGoOn, {96}},
      {"GPRS_Stop_Test_Mode", kStepGoOn, {117}},
      {"Print_Summary", kStepGoOn, {32}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.step);
    const size_t before = Results().size();
    EXPECT_EQ(Run(c.step), c.result);
    const std::vector<ResultRecord> all = Results();
    const std::vector<ResultRecord> added(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(Kinds(added), c.kinds);
    for (const ResultRecord& r : added) EXPECT_EQ(r.error, 0) << "kind " << r.kind;
  }
  EXPECT_EQ(boxes_.count(), 1u) << "the speech question is the only box";
  EXPECT_TRUE(warnings_.empty());

  // What the results carry beside the value.
  const ResultRecord reg = ResultsOf(kResultRegistration).at(0);
  EXPECT_FALSE(reg.registration.imei.empty());
  EXPECT_TRUE(TheCurrentUnit().CurrentImeiDigits().starts_with("490154"))
      << TheCurrentUnit().CurrentImeiDigits();
  EXPECT_EQ(TheCurrentUnit().CurrentImeiDigits(), DigitsOnly(reg.registration.imei).substr(0, 15));
  const ResultRecord handoff = ResultsOf(4).at(0);
  EXPECT_EQ(handoff.arfcn, 124);
  EXPECT_EQ(handoff.timeslot, 4);
  EXPECT_GT(ResultsOf(10).at(0).count, 0) << "the sample count is read back";
  EXPECT_EQ(ResultsOf(kResultSystemType).at(0).int_value, 0);
  EXPECT_GE(ResultsOf(kResultCableGain).size(), 2u) << "before the first result and after a change";
  EXPECT_EQ(ResultsOf(kResultCableGain).back().int_upper, -10);
  EXPECT_EQ(TestRuns().last_run()->passed + TestRuns().last_run()->failed,
            TestRuns().passed_count() + TestRuns().failed_count());
}

// A record reads the GPRS coding scheme in force when its kind shows one
// (the GPRS receiver kinds); every other kind leaves the word 0.
TEST_F(StepExecutors, OnlyKindsThatShowTheCodingSchemeReadIt) {
  cfg::FailMode = 0;
  ASSERT_EQ(Run("GPRS_Registration\nGPRS_Start_Test_Mode 62 2\nGPRS_Channel_Coding CS4\n"
                "GPRS_Measure_Power\nGPRS_Measure_RxBER\nGPRS_Measure_RxBLER"),
            kStepGoOn);
  struct Case {
    int kind;
    int32_t coding_scheme;
  };
  for (const Case& c : {Case{98, 0}, Case{116, 0}, Case{106, 1}, Case{107, 1}}) {
    SCOPED_TRACE(c.kind);
    const std::vector<ResultRecord> results = ResultsOf(c.kind);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().coding_scheme, c.coding_scheme);
  }
}

TEST_F(StepExecutors, SettingsReachTheTestSet) {
  ASSERT_EQ(Run("Set_LAC 12\nSet_MCC 234\nSet_MNC 15\nSet_BCC 3\nSet_NCC 2\nSet_TchTsc 6\n"
                "Set_Default_Imsi 001019876543210\nSet_RxQUAL_Limit 5\nSet_RxLEV_Limits 3 7\n"
                "Set_TxPower_Limits LOW -4.5 4.0\nSet_BER1_Limit 0.5\nSet_RxBER1_Samples 1000\n"
                "Set_TxFreq_Bursts 10\nSet_MS_Timing 9\nSet_RF_Gen_Level -85.5\n"
                "Set_Registration_TimeOut 17\nSet_Protocol_TimeOut 9\nGPRS_Set_Attach_Timeout 21\n"
                "GPRS_Set_RaCode 7\nGPRS_Set_BER_Limit 1.5\nGPRS_Channel_Coding CS4\n"),
            kStepGoOn);
  int v = 0, w = 0;
  GetLac(&v);
  EXPECT_EQ(v, 12);
  GetMcc(&v);
  EXPECT_EQ(v, 234);
  GetMnc(&v);
  EXPECT_EQ(v, 15);
  GetTchTsc(&v);
  EXPECT_EQ(v, 6);
  GetRxQualLimits(&v);
  EXPECT_EQ(v, 5);
  GetRxLevLimits(&v, &w);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(w, 7);
  double upper = 0, lower = 0;
  GetTxPowerLimits(3, &upper, &lower);
  EXPECT_EQ(upper, 4.0);
  EXPECT_EQ(lower, -4.5);
  GetRxber1Samples(&v);
  EXPECT_EQ(v, 1000);
  GetMsTiming(&v);
  EXPECT_EQ(v, 9);
  GetRfgenLevel(&v);
  EXPECT_EQ(v, -855);
  GetRegistrationTimeOut(&v);
  EXPECT_EQ(v, 17);
  GetProtocolTimeOut(&v);
  EXPECT_EQ(v, 9);
  GPRS_GetAttachTimeOut(&v);
  EXPECT_EQ(v, 21);
  GPRS_GetRacode(&v);
  EXPECT_EQ(v, 7);
  char imsi[CDLIB_IMSI_BYTES] = {};
  GetImsi(imsi);
  EXPECT_STREQ(imsi, "001019876543210");
  EXPECT_EQ(Results().size(), 0u) << "settings record nothing";
}

// A library result of 3 (the run was stopped) ends the step with 0, no
// message and no record, whatever the family.
TEST_F(StepExecutors, StoppedLibraryCallEndsTheStepQuietly) {
  struct Case {
    const char* step;
    const char* call;
  };
  const Case kCases[] = {
      {"Measure_Power", "TestTxPower"},
      {"Measure_All_BER", "TestAllBer"},
      {"Measure_RxLEV", "TestRxLev"},
      {"Registration", "Register"},
      {"HandOff 1 3", "Handoff"},
      {"Set_LAC 4", "SetLac"},
      {"Set_TCH_Mode BER", "SetTchMode"},
      {"Mobile_Originated_SMS", "MoSms"},
      {"Set_CallingPartyNumber 123", "SetCliData"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.step);
    recorder_.fail[c.call] = {3};
    const size_t before = Results().size();
    EXPECT_EQ(Run(c.step), kStepAbort);
    EXPECT_EQ(Results().size(), before);
  }
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_TRUE(warnings_.empty());
}

// A failure recorded and judged by FailMode: Continue goes on without a
// prompt, Pause asks (here Continue), Abort stops as failed.
TEST_F(StepExecutors, MeasurementErrorFollowsFailMode) {
  struct Case {
    int fail_mode;
    std::vector<int> answers;
    StepResult result;
    size_t warnings;
  };
  const Case kCases[] = {
      {0, {}, kStepGoOn, 0},
      {1, {kWarnContinue}, kStepGoOn, 1},
      {1, {kWarnManualMode}, kStepPause, 1},
      {1, {kWarnAbort}, kStepFailedStopped, 1},
      {2, {}, kStepFailedStopped, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "FailMode " << c.fail_mode);
    cfg::FailMode = c.fail_mode;
    warnings_.clear();
    warning_answers_ = c.answers;
    recorder_.fail["TestTxTiming"] = {30};
    const size_t before = ResultsOf(7).size();
    EXPECT_EQ(Run("Measure_Timing"), c.result);
    EXPECT_EQ(warnings_.size(), c.warnings);
    const std::vector<ResultRecord> timing = ResultsOf(7);
    ASSERT_EQ(timing.size(), before + 1);
    EXPECT_EQ(timing.back().failed, 1);
    EXPECT_EQ(timing.back().error, 30);
    EXPECT_EQ(timing.back().value, 0.0) << "no value words with an error";
    EXPECT_EQ(timing.back().upper, 0.0);
    if (c.warnings > 0) {
      EXPECT_EQ(warnings_.back(), "|" + ErrorText(30)) << "the library's text, no value detail";
    }
  }
}

// The simulation draws its readings around the limits, so the failing
// limit is the library's verdict given through the call recorder: no error,
// pass flag clear.
TEST_F(StepExecutors, FailingLimitGivesAFailedResult) {
  ASSERT_EQ(Run("Registration\nPage_Mobile 62 2"), kStepGoOn);
  for (int fail_mode : {0, 1, 2}) {
    SCOPED_TRACE(fail_mode);
    cfg::FailMode = fail_mode;
    warnings_.clear();
    warning_answers_ = {kWarnContinue};
    recorder_.fail["TestTxFreq"] = {0};
    const StepResult result = Run("Measure_Tx_Freq");
    EXPECT_EQ(result, fail_mode == 2 ? kStepFailedStopped : kStepGoOn);
    EXPECT_EQ(warnings_.size(), fail_mode == 1 ? 1u : 0u);
    const ResultRecord freq = ResultsOf(9).back();
    EXPECT_EQ(freq.failed, 1);
    EXPECT_EQ(freq.error, 0);
    EXPECT_GT(freq.count, 0) << "the burst count is read back";
    if (fail_mode == 1) {
      EXPECT_EQ(warnings_.back(), "|[0.0]") << "the value in brackets, no library text";
    }
  }
  EXPECT_EQ(TestRuns().failed_count(), 3);
}

// The simulated RMS phase error lies above its limit about once in a hundred
// draws (and again for every draw in the same millisecond), so the operator
// retries until a reading passes; each retry that fails asks once more.
TEST_F(StepExecutors, RetryThatPassesLeavesBothResults) {
  cfg::FailMode = 1;
  ASSERT_EQ(Run("Registration\nPage_Mobile 62 2"), kStepGoOn);
  recorder_.fail["TestRmsPhase"] = {30};
  warning_answers_.assign(200, kWarnRetry);
  EXPECT_EQ(Run("Measure_RMS_Phase"), kStepGoOn);
  const std::vector<ResultRecord> phase = ResultsOf(8);
  ASSERT_EQ(phase.size(), 2u) << "the failure and the passing retry, no failed retry";
  EXPECT_EQ(phase[0].failed, 1);
  EXPECT_EQ(phase[0].error, 30);
  EXPECT_EQ(phase[1].failed, 0);
  EXPECT_EQ(phase[1].error, 0);
  const int calls = recorder_.Count("TestRmsPhase");
  ASSERT_GE(calls, 2);
  EXPECT_EQ(warnings_.size(), static_cast<size_t>(calls - 1)) << "every call but the passing one";
  EXPECT_EQ(warnings_.front(), "|" + ErrorText(30));

  // A retry that fails again is not recorded and asks again.
  const size_t warned = warnings_.size();
  recorder_.fail["TestRmsPhase"] = {30, 30};
  warning_answers_ = {kWarnRetry, kWarnContinue};
  EXPECT_EQ(Run("Measure_RMS_Phase"), kStepGoOn);
  EXPECT_EQ(ResultsOf(8).size(), 3u);
  EXPECT_EQ(warnings_.size(), warned + 2);
  EXPECT_EQ(recorder_.Count("TestRmsPhase"), calls + 2) << "Continue reads no more";
}

TEST_F(StepExecutors, RefusedSettingOffersOnlyAbort) {
  cfg::FailMode = 0;
  recorder_.fail["SetLac"] = {27};
  warning_answers_ = {kWarnAbort};
  EXPECT_EQ(Run("Set_LAC 1\nSet_MCC 2"), kStepAbort);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "[00001]|" + ErrorText(27));
  EXPECT_EQ(recorder_.Count("SetMcc"), 0) << "the run ended";

  struct Case {
    const char* step;
    const char* call;
    const char* detail;
  };
  const Case kCases[] = {
      {"Set_MS_Power Highest", "SetMsPower", "[Highest]"},
      {"Set_MS_Power Lowest", "SetMsPower", "[Lowest]"},
      {"Set_MS_Power 7", "SetMsPower", "[  7]"},
      {"Set_BCCH_Arfcn 20", "SetBcchArfcn", "[0020]"},
      {"Set_RF_Cable_Gain -1.0 2.5", "SetRfOffset", "[-1.0, 2.5]"},
      {"Set_BER1_Limit 0.5", "SetRxber1Limits", "[0.500000]"},
      {"Set_Authentication_Response 1A2B", "SetAuthentResponse", "[1a2b]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.step);
    warnings_.clear();
    recorder_.fail[c.call] = {27};
    EXPECT_EQ(Run(c.step), kStepAbort);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], std::string(c.detail) + "|" + ErrorText(27));
  }
}

TEST_F(StepExecutors, RegistrationRules) {
  // An authentication mismatch is recorded as failed and the unit still
  // becomes current (the handset registered before its response was
  // judged, so the library holds its identity).
  ASSERT_EQ(Run("Registration"), kStepGoOn);
  const std::string imei = TheCurrentUnit().imei_text();
  ASSERT_FALSE(imei.empty());
  TheCurrentUnit().SetCurrentMobile(nullptr, 0, 1);
  recorder_.fail["Register"] = {40};
  EXPECT_EQ(Run("Registration"), kStepGoOn);
  ASSERT_EQ(ResultsOf(3).size(), 2u);
  EXPECT_EQ(ResultsOf(3)[1].failed, 1);
  EXPECT_EQ(ResultsOf(3)[1].error, 40);
  EXPECT_EQ(TheCurrentUnit().imei_text(), imei);

  // Disabled: nothing is asked of the test set or recorded.
  const int registers = recorder_.Count("Register");
  EXPECT_EQ(Run("Disable_Register\nRegistration"), kStepGoOn);
  EXPECT_EQ(recorder_.Count("Register"), registers);
  EXPECT_EQ(ResultsOf(3).size(), 2u);
  TheRun().disable_register = 0;

  // In a control script a failed registration tries the next script.
  TheRun().control_script_mode = 1;
  recorder_.fail["Register"] = {30};
  EXPECT_EQ(Run("Registration"), kStepNextControlScript);
  TheRun().control_script_mode = 0;
  EXPECT_TRUE(warnings_.empty());

  // The operator kept the previous unit: the step stops the run.
  set_mobile_answer_ = 0;
  EXPECT_EQ(Run("Registration"), kStepStopKeepOpen);
}

TEST_F(StepExecutors, StepsThatNeverPrompt) {
  // Seven digits among blanks, brackets and a plus sign: nine bytes.
  EXPECT_EQ(Run("Set_CallingPartyNumber +(123) 45-67"), kStepGoOn);
  EXPECT_EQ(recorder_.ArgsOf("SetCliData"), std::string("\"\x08\x80") + "1234567\"");

  recorder_.fail["SetRegistrationTimeOut"] = {27};
  EXPECT_EQ(Run("Set_Registration_TimeOut 5"), kStepGoOn);

  cfg::CurrentImsiMNC3 = 0;
  EXPECT_EQ(Run("Set_Imsi_MNC3 ON"), kStepGoOn);
  EXPECT_EQ(cfg::CurrentImsiMNC3, 1);
  EXPECT_EQ(cfg::DisplayImsiMNC3, 0) << "the stored setting stays";

  // GPRS receive tests that do not apply to the mode record nothing.
  GPRS_SetTestMode(0);
  EXPECT_EQ(Run("GPRS_Measure_RxBER_IF_B"), kStepGoOn);
  GPRS_SetTestMode(1);
  EXPECT_EQ(Run("GPRS_Measure_RxBLER_IF_A"), kStepGoOn);
  EXPECT_EQ(Results().size(), 0u);

  const size_t sleepers = recorder_.calls.size();
  EXPECT_EQ(Run("Wait 0"), kStepGoOn);
  EXPECT_EQ(recorder_.calls.size(), sleepers);
  stop_.Set();
  EXPECT_EQ(Run("Wait 3"), kStepAbort) << "the stop is seen after the first second";
  stop_.Reset();

  EXPECT_EQ(Run("Prompt Switch the handset on."), kStepGoOn);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Switch the handset on.");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
}

TEST_F(StepExecutors, MtSmsConfirmAsksAboutTheText) {
  boxes_.Answer({kIdNo});
  cfg::FailMode = 0;
  ASSERT_EQ(Run("Registration\nSet_MT_SMS_Message Hello there\nMobile_Terminated_SMS Confirm"),
            kStepGoOn);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "Please check SMS message on Mobile display:\n\nHello there\n\n Is it correct ?");
  EXPECT_EQ(recorder_.ArgsOf("MtSms").substr(recorder_.ArgsOf("MtSms").rfind(',') + 1),
            "\"Hello there\"");
  ASSERT_EQ(ResultsOf(27).size(), 1u);
  EXPECT_EQ(ResultsOf(27)[0].failed, 1) << "No fails the step";

  // A full message memory is a pass with Yes.
  recorder_.fail["MtSms"] = {66};
  boxes_.Answer({kIdYes});
  EXPECT_EQ(Run("Mobile_Terminated_SMS Confirm"), kStepGoOn);
  EXPECT_EQ(ResultsOf(27).back().failed, 0);
  EXPECT_EQ(ResultsOf(27).back().error, 0);
}

TEST_F(StepExecutors, CalledScripts) {
  TempDir dir;
  cfg::ScriptDir = dir.path();
  std::ofstream(dir.Join("empty.seq")).close();
  std::ofstream(dir.Join("inner.seq")) << "Print_Header\r\n";
  EXPECT_EQ(Run("Call_Script empty.seq\nPrint_Summary"), kStepGoOn);
  EXPECT_EQ(Kinds(Results()), std::vector<int>{32}) << "an empty script goes on";
  EXPECT_EQ(Run("Call_Script inner.seq"), kStepGoOn);
  EXPECT_EQ(Kinds(Results()), (std::vector<int>{32, 31}));
  EXPECT_EQ(Run("Call_Script missing.seq\nPrint_Summary"), kStepAbort);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "No such file: :- missing.seq");
  cfg::ScriptDir.clear();
}

// A script that calls itself, directly or through another, once nested
// until the run thread's stack overflowed.
TEST_F(StepExecutors, Issue53_CalledScriptsNestOnlyToTheBound) {
  TempDir dir;
  cfg::ScriptDir = dir.path();
  std::ofstream(dir.Join("self.seq")) << "Call_Script self.seq\r\nPrint_Header\r\n";
  std::ofstream(dir.Join("a.seq")) << "Call_Script b.seq\r\nPrint_Header\r\n";
  std::ofstream(dir.Join("b.seq")) << "Call_Script a.seq\r\n";
  // chain<i>.seq calls chain<i+1>.seq, then reports; the last one reports.
  const int last = kMaxCallDepth + 1;
  auto chain = [](int i) { return "chain" + std::to_string(i) + ".seq"; };
  for (int i = 1; i <= last; ++i) {
    std::ofstream out(dir.Join(chain(i)));
    if (i < last) out << "Call_Script " << chain(i + 1) << "\r\n";
    out << "Print_Header\r\n";
  }

  struct Case {
    const char* why;
    std::string script;
    StepResult result;
    std::string refused;  // the script the message names; "" for no message
    size_t headers;       // Print_Header steps that ran
  };
  const Case kCases[] = {
      {"calls itself", "Call_Script self.seq\nPrint_Header", kStepAbort, "self.seq", 0},
      {"two scripts call each other", "Call_Script a.seq", kStepAbort, "a.seq", 0},
      {"one call past the bound", "Call_Script " + chain(1), kStepAbort, chain(last), 0},
      // After the refusals: a later walk starts at depth 0 again.
      {"calls nested to the bound", "Call_Script " + chain(2), kStepGoOn, "",
       static_cast<size_t>(kMaxCallDepth)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    const size_t before = Kinds(Results()).size();
    EXPECT_EQ(Run(c.script), c.result);
    if (c.refused.empty()) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u) << "one message, not one per level";
      EXPECT_EQ(boxes_.last().text,
                "Called scripts nested too deeply (a script calls itself) :- " + c.refused);
      EXPECT_EQ(boxes_.last().caption, "Kestrova");
    }
    EXPECT_EQ(Kinds(Results()).size() - before, c.headers)
        << "no step after a refused call runs";
  }
  cfg::ScriptDir.clear();
}

TEST_F(StepExecutors, ApplicationStartsWithoutAShell) {
  TempDir dir;
  const std::string marker = dir.Join("ran; echo $HOME");
  // The quoted word is one argument, taken as it stands: no shell splits it
  // at ';' or expands the variable.
  EXPECT_EQ(Run("Application touch \"" + marker + "\""), kStepGoOn);
  EXPECT_TRUE(std::ifstream(marker).good());

  cfg::FailMode = 0;
  EXPECT_EQ(Run("Application /nonexistent/program"), kStepGoOn);
  cfg::FailMode = 1;
  warning_answers_ = {kWarnManualMode};
  EXPECT_EQ(Run("Application /nonexistent/program"), kStepPause);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "|/nonexistent/program");
}

}  // namespace
}  // namespace kestrova::testing

namespace kestrova::testing {
namespace {

TEST_F(StepExecutors, ProceduresShowAndCloseTheirPrompts) {
  ASSERT_EQ(Run("Registration\nPage_Mobile 62 2\nClear_From_MS\nPlace_Call 62 2\nClear_From_BS"),
            kStepGoOn);
  // Power up, answer (shown by the library's alert), clear, place; each
  // closed again. Clear_From_BS asks nothing of the operator.
  const std::vector<intptr_t> prompts = Requests(UIREQ_USER_ACTION);
  EXPECT_EQ(prompts, (std::vector<intptr_t>{180, -1, 182, -1, 181, -1, 179, -1}));
  EXPECT_FALSE(ResultsOf(16).at(0).dialled_digits.empty()) << "the digits the mobile dialled";
}

TEST_F(StepExecutors, ResetTurnsTheGprsNetworkOffUnlessTheScriptSetsIt) {
  GPRS_SetEnableGprsNetwork(1);
  EXPECT_EQ(Run("Reset\nGPRS_Network ON"), kStepGoOn);
  int on = 0;
  GPRS_GetEnableGprsNetwork(&on);
  EXPECT_EQ(on, 1) << "the script decides";
  EXPECT_EQ(Run("Reset"), kStepGoOn);
  GPRS_GetEnableGprsNetwork(&on);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(recorder_.Count("SetTchMode"), 2) << "each Reset re-initialises the test set";
}

TEST_F(StepExecutors, GeneratorLevelByPowerClass) {
  ASSERT_EQ(Run("System_Type GSM900\nRegistration"), kStepGoOn);
  const RegistrationFields reg = ResultsOf(kResultRegistration).at(0).registration;
  ASSERT_EQ(Run("Set_RF_Gen_Level_By_Class -90.0 -95.0"), kStepGoOn);
  int level = 0;
  GetRfgenLevel(&level);
  EXPECT_EQ(level, reg.power_class > 3 ? -950 : -900) << "class " << reg.power_class;
}

TEST_F(StepExecutors, LookupsNeedARegistration) {
  for (const char* step : {"Lookup_Cable_Gain x", "Lookup_Script x", "Enable_Auto_Cable_Gain x"}) {
    SCOPED_TRACE(step);
    boxes_.Clear();
    EXPECT_EQ(Run(step), kStepAbort);
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, "Cannot lookup data without prior Registration test");
  }
  EXPECT_EQ(TheRun().auto_cable_gain, 1);
  EXPECT_EQ(TheRun().auto_cable_gain_text, "x");
  EXPECT_EQ(Run("Disable_Auto_Cable_Gain"), kStepGoOn);
  EXPECT_EQ(TheRun().auto_cable_gain, 0);
}

TEST_F(StepExecutors, GprsTestModeAutoAsksTheModeFile) {
  // The simulation reports the handset registered a little after it
  // registered (its own thread), so the test waits for that first.
  ASSERT_EQ(Run("Registration"), kStepGoOn);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int registered = 0; registered == 0;) {
    int state = 0, event = 0, detail = 0, no_bursts = 0;
    GetProtocolState(&state, &event, &detail, &no_bursts, &registered);
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "never reported registered";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Run("GPRS_Set_Test_Mode A"), kStepGoOn);
  EXPECT_EQ(recorder_.ArgsOf("GPRS_SetTestMode"), "0");
  EXPECT_EQ(cfg::CurrentGprsTestMode, 0);
  // No reference file: an unknown handset is tested in mode B.
  EXPECT_EQ(Run("GPRS_Set_Test_Mode Auto"), kStepGoOn);
  EXPECT_EQ(recorder_.ArgsOf("GPRS_SetTestMode", 1), "1");
  EXPECT_EQ(cfg::CurrentGprsTestMode, 2) << "the mode in effect stays Auto";
}

TEST_F(StepExecutors, ExecScriptReplacesTheScriptAndRestarts) {
  TempDir dir;
  cfg::ScriptDir = dir.path();
  std::ofstream(dir.Join("next.seq")) << "Print_Summary\r\n";
  EXPECT_EQ(Run("Exec_Script next.seq\nPrint_Header"), kStepRestart);
  EXPECT_TRUE(Results().empty()) << "the steps after it never ran";
  EXPECT_EQ(Requests(UIREQ_SCRIPT_NAME).size(), 1u);
  EXPECT_EQ(Run("Exec_Script missing.seq"), kStepAbort);
  EXPECT_EQ(boxes_.last().text, "No such file: :- missing.seq");
  cfg::ScriptDir.clear();
  FreeCurrentScript();
}

}  // namespace
}  // namespace kestrova::testing

namespace kestrova::testing {
namespace {

// Loading the next script frees the running one, the Exec_Script step and
// its text among them; the path is kept in a copy (the sanitizer build
// would see a read of the freed step).
TEST_F(StepExecutors, ExecScriptOfTheRunningScriptWithAnAbsolutePath) {
  TempDir dir;
  std::ofstream(dir.Join("b.seq")) << "Print_Summary\r\n";
  std::ofstream(dir.Join("a.seq")) << "Exec_Script " << dir.Join("b.seq") << "\r\nPrint_Header\r\n";
  ASSERT_EQ(LoadScriptFile(dir.Join("a.seq")), 1);
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
  EXPECT_EQ(TheScript().path, dir.Join("b.seq"));
  EXPECT_EQ(Kinds(Results()), std::vector<int>{32}) << "b ran from its first step; a's rest never";
  FreeCurrentScript();
}

}  // namespace
}  // namespace kestrova::testing

namespace kestrova::testing {
namespace {

TEST_F(StepExecutors, CableGainLookedUpForTheRegisteredHandset) {
  TempDir config;
  cfg::Configdir = config.path();
  const std::string standard = config.Join("English/Standard");
  std::filesystem::create_directories(standard);
  std::filesystem::create_directories(config.Join("English/Custom"));
  std::ofstream(standard + "/CableOffset.index") << "[TABLES]\r\n*=<flat.tab,%x,?>\r\n";
  std::ofstream(standard + "/flat.tab") << "TX 0.5\r\nRX -1.5\r\n";
  cfg::CableLookupMethod2 = 1;
  cfg::CableTable2 = "Bench";

  ASSERT_EQ(Run("System_Type GSM900\nRegistration"), kStepGoOn);
  EXPECT_EQ(Run("Lookup_Cable_Gain"), kStepGoOn) << boxes_.last().text;
  EXPECT_EQ(recorder_.ArgsOf("SetLoBandRfOffset"), "5,-15") << "input takes the handset's TX";
  const ResultRecord gain = ResultsOf(kResultCableGain).back();
  EXPECT_EQ(gain.int_upper, 5);
  EXPECT_EQ(gain.int_lower, -15);

  // Automatic: looked up again after each channel change.
  const int before = recorder_.Count("SetLoBandRfOffset");
  EXPECT_EQ(Run("Enable_Auto_Cable_Gain\nPage_Mobile 62 2\nHandOff 1 3"), kStepGoOn);
  EXPECT_EQ(recorder_.Count("SetLoBandRfOffset"), before + 3);

  // A refused offset is a refused setting: Abort only, with both values.
  recorder_.fail["SetLoBandRfOffset"] = {27};
  EXPECT_EQ(Run("Lookup_Cable_Gain"), kStepAbort);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_TRUE(warnings_[0].starts_with("[0.5, -1.5]|")) << warnings_[0];
  TheRun().auto_cable_gain = 0;
}

}  // namespace
}  // namespace kestrova::testing
