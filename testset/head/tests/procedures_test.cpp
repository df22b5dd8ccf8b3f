// The head's procedures through the exports against the emulated handset:
// each procedure's 0 (or its own result), 29, 30 and 3 with the frames its
// cancel sends, and its WaitFor partner.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "head_fixture.h"

namespace cdlib {
namespace {

using FrameLetters = std::vector<std::string>;

// One procedure: how to bring the head where it starts, how to call it and
// its partner, the scenario in which the handset completes it, and the last
// frame its start sends.
struct Procedure {
  const char* name;
  const char* scenario;
  std::function<void(HeadOnScenario*)> before;
  std::function<int(KpHandle, int timeout, int cancel)> call;
  std::function<int(KpHandle, int timeout, int cancel)> partner;
  int want;                // against the scenario
  const char* last_start;  // "" when the start sends nothing
  FrameLetters timeout_cancel;  // sent after last_start by a 30 with cancel on
  FrameLetters abort_cancel;    // ... by an abort
};

char dialled[CDLIB_DIALLED_BYTES];

void None(HeadOnScenario*) {}

class HeadProcedures : public HeadOnScenario {
 public:
  static std::vector<Procedure> All() {
    const auto in_call = [](HeadOnScenario* t) {
      t->InCall();
      t->LevelsReported();
    };
    const auto registered = [](HeadOnScenario* t) { t->Registered(); };
    const auto gprs = [](HeadOnScenario* t) { t->InGprsTestMode(); };
    return {
        {"Register", "registration.scenario", None, Register, WaitForRegister, 0, "RN", {}, {}},
        {"Register, wrong response", "registration-wrong-auth.scenario", None, Register,
         WaitForRegister, TS_ERR_AUTH_MISMATCH, "RN", {}, {}},
        {"PlaceCall", "call-from-mobile.scenario", None,
         [](KpHandle a, int t, int c) { return PlaceCall(a, t, c, 62, 2, dialled); },
         [](KpHandle a, int t, int c) { return WaitForPlaceCall(a, t, c, dialled); }, 0, "DI",
         {"BW"}, {"BW"}},
        {"PageMobile", "call-to-mobile.scenario", None,
         [](KpHandle a, int t, int c) { return PageMobile(a, t, c, 62, 2); }, WaitForPageMobile, 0,
         "CP", {"BW"}, {"BW"}},
        {"PageMobile, rejected", "call-rejected.scenario", None,
         [](KpHandle a, int t, int c) { return PageMobile(a, t, c, 62, 2); }, WaitForPageMobile,
         TS_ERR_CALL_REJECTED, "CP", {"BW"}, {"BW"}},
        {"Cleardown", "cleardown.scenario", in_call, Cleardown, WaitForCleardown, 0, "DI", {}, {}},
        {"ClearFromLand", "clear-from-land.scenario", in_call, ClearFromLand,
         WaitForClearFromLand, 0, "DI", {"BW"}, {}},
        {"Handoff", "handover.scenario", in_call,
         [](KpHandle a, int t, int c) { return Handoff(a, t, c, 70, 3); }, WaitForHandoff, 0, "CH",
         {"CR"}, {"CR"}},
        {"TchTestMode", "tch-test-mode.scenario", None,
         [](KpHandle a, int t, int c) { return TchTestMode(a, t, c, 62); }, WaitForTchTestMode, 0,
         "DM", {"BW"}, {"BW"}},
        {"EndTchTestMode", "tch-test-mode.scenario",
         [](HeadOnScenario* t) { t->InTchTestMode(); }, EndTchTestMode, WaitForEndTchTestMode, 0,
         "DM", {"BW"}, {"BW"}},
        {"MtSms", "sms-delivered.scenario", registered,
         [](KpHandle a, int t, int c) { return MtSms(a, t, c, "Hello"); }, WaitForMtSms, 0, "SS",
         {"BW"}, {"BW"}},
        {"MtSms, memory full", "sms-memory-full.scenario", registered,
         [](KpHandle a, int t, int c) { return MtSms(a, t, c, "Hello"); }, WaitForMtSms,
         TS_ERR_SMS_MEMORY_FULL, "SS", {"BW"}, {"BW"}},
        {"MoSms", "", registered, MoSms, WaitForMoSms, 0, "", {"BW"}, {"BW"}},
        {"RegisterGprsAttach", "gprs-registration.scenario", None,
         [](KpHandle a, int t, int c) { return RegisterGprsAttach(a, t, t, c); },
         [](KpHandle a, int t, int c) { return WaitForRegisterGprsAttach(a, t, t, c); }, 0, "RN",
         {"BW", "BW"}, {"BW", "BW"}},
        {"GprsAttach", "gprs.scenario", registered, GprsAttach, WaitForGprsAttach, 0, "RN", {},
         {}},
        {"StartGprsTestMode", "gprs.scenario", None,
         [](KpHandle a, int t, int c) { return StartGprsTestMode(a, t, c, 62, 2); },
         WaitForStartGprsTestMode, 0, "PQ", {"BW"}, {"BW"}},
        {"StopGprsTestMode", "gprs.scenario", gprs, StopGprsTestMode, WaitForStopGprsTestMode, 0,
         "DI", {}, {}},
        {"GprsHandoff", "gprs.scenario", gprs,
         [](KpHandle a, int t, int c) { return GprsHandoff(a, t, c, 70, 3); }, WaitForGprsHandoff,
         0, "PH", {"CR"}, {"CR"}},
    };
  }
};

// Only the replies to the measurement reads: a handset that never answers.
const char* kSilent = "reads DV 00 0C E4 00 96 02 58 00 00 00 64 00 19 00 00 1F\n";

TEST_F(HeadProcedures, EachCompletesAgainstItsHandset) {
  for (const Procedure& p : All()) {
    if (*p.scenario == '\0') continue;  // no command to answer: its own test
    SCOPED_TRACE(p.name);
    Start(p.scenario);
    p.before(this);
    EXPECT_EQ(p.call(abort_, 60, 1), p.want);
  }
}

TEST_F(HeadProcedures, ATimeOutWithCancelSendsEachProceduresOwnFrames) {
  for (const Procedure& p : All()) {
    SCOPED_TRACE(p.name);
    Start("", kSilent);
    p.before(this);
    Quiet();
    ASSERT_EQ(p.call(nullptr, 0, 1), TS_ERR_SYSTEM_TIMEOUT);
    FrameLetters want = p.timeout_cancel;
    if (*p.last_start != '\0') want.insert(want.begin(), p.last_start);
    EXPECT_EQ(Tail(want.size()), want);
  }
}

TEST_F(HeadProcedures, AnAbortAlwaysCancels) {
  for (const Procedure& p : All()) {
    SCOPED_TRACE(p.name);
    Start("", kSilent);
    p.before(this);
    Quiet();
    const size_t from = Letters().size();
    if (*p.last_start == '\0') KpSetEvent(abort_);
    std::future<int> result =
        std::async(std::launch::async, [&] { return p.call(abort_, -1, 1); });
    if (*p.last_start != '\0') {
      ASSERT_TRUE(ktest::Eventually([&] { return Received(p.last_start, from); }));
      KpSetEvent(abort_);
    }
    ASSERT_EQ(result.get(), TS_ERR_USER_ABORT);
    FrameLetters want = p.abort_cancel;
    if (*p.last_start != '\0') want.insert(want.begin(), p.last_start);
    EXPECT_EQ(Tail(want.size()), want);
  }
}

TEST_F(HeadProcedures, AReportedFailureIs29AndTheWaitForPartnerFinishesALeftWait) {
  for (const Procedure& p : All()) {
    SCOPED_TRACE(p.name);
    Start("", kSilent);
    p.before(this);
    Quiet();
    // Left running by a time-out without cancel, the partner sees the failure.
    ASSERT_EQ(p.call(abort_, 0, 0), TS_ERR_SYSTEM_TIMEOUT);
    std::future<int> result =
        std::async(std::launch::async, [&] { return p.partner(abort_, -1, 0); });
    ASSERT_TRUE(emulator_->SendUnsolicited("CS", {9, 0, 1}));
    EXPECT_EQ(result.get(), TS_ERR_PROTOCOL_TIMEOUT);
  }
}

// Reports seen by the first wait and by each partner still count: the last
// report completes the registration, however the five arrived.
TEST_F(HeadProcedures, WaitForRegisterKeepsWhatEachWaitSaw) {
  Start("", "");
  ASSERT_EQ(Register(nullptr, 0, 0), TS_ERR_SYSTEM_TIMEOUT);
  struct Step {
    const char* pair;
    std::vector<uint8_t> params;
    FrameEvent event;
  };
  const Step kSteps[] = {
      {"IS", {0, 0, 1, 0, 1, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, FrameEvent::kImsi},
      {"IE", {3, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3}, FrameEvent::kImei},
      {"IA", {0x5A, 0x3C, 0x96, 0xE1}, FrameEvent::kAuthResponse},
      {"MC",
       {1, 1, 0, 1, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255},
       FrameEvent::kClassmark},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.pair);
    Report(s.pair, s.params, s.event);
    EXPECT_EQ(WaitForRegister(nullptr, 0, 0), TS_ERR_SYSTEM_TIMEOUT);
    EXPECT_FALSE(GetEvent(s.event).IsSet()) << "taken by the partner";
  }
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {3, 1, 0}));
  Report("CS", {3, 0, 0}, FrameEvent::kRegistered);
  EXPECT_EQ(WaitForRegister(nullptr, 0, 0), TS_OK);
}

int answered_calls = 0;
void Answered() { ++answered_calls; }

TEST_F(HeadProcedures, PageMobileExCallsBackOnceWhenTheMobileAlerts) {
  Start("call-to-mobile.scenario");
  answered_calls = 0;
  EXPECT_EQ(PageMobileEx(abort_, 60, 1, 62, 2, Answered), TS_OK);
  EXPECT_EQ(answered_calls, 1);
  EXPECT_EQ(WaitForPageMobileEx(abort_, 0, 1, Answered), TS_ERR_SYSTEM_TIMEOUT);
  EXPECT_EQ(answered_calls, 1);

  Start("call-rejected.scenario");
  answered_calls = 0;
  EXPECT_EQ(PageMobileEx(abort_, 60, 1, 62, 2, Answered), TS_ERR_CALL_REJECTED);
  EXPECT_EQ(answered_calls, 1);
  Quiet();
  EXPECT_FALSE(Received("CC")) << "a rejected call is not cleared";
}

TEST_F(HeadProcedures, CallsTakeTheirChannelAndDigits) {
  Start("call-from-mobile.scenario");
  std::memset(dialled, 0, sizeof dialled);
  ASSERT_EQ(PlaceCall(abort_, 60, 1, 62, 2, dialled), TS_OK);
  EXPECT_STREQ(dialled, "01234");
  int arfcn = 0, timeslot = 0;
  GetTchArfcn(0, &arfcn);
  GetTchTn(0, &timeslot);
  EXPECT_EQ(arfcn, 62);
  EXPECT_EQ(timeslot, 2);

  Start("emergency-call.scenario");
  std::memset(dialled, 0, sizeof dialled);
  ASSERT_EQ(PlaceCall(abort_, 60, 1, 62, 2, dialled), TS_OK) << "no IMSI, no digits needed";
  EXPECT_STREQ(dialled, "Emergency Call");
}

TEST_F(HeadProcedures, TchTestModeInStateNineIsThereAtOnce) {
  Start("");
  InTchTestMode();
  const size_t from = Letters().size();
  EXPECT_EQ(TchTestMode(nullptr, 0, 1, 62), TS_OK);
  Quiet();
  EXPECT_EQ(Letters().size(), from) << "nothing sent";
}

TEST_F(HeadProcedures, RegisterBumpsTheLacAndSpeechQualNeedsACall) {
  Start("registration.scenario");
  SetLac(41);
  ASSERT_EQ(Register(abort_, 60, 1), TS_OK);
  int lac = 0;
  GetLac(&lac);
  EXPECT_EQ(lac, 42);
  EXPECT_EQ(SpeechQual(), TS_ERR_NOT_ON_TRAFFIC_CHANNEL);
}

// Kept as the head's users know it: the attach holds the code at 255 (its
// timer wraps it to 0, gprs_timers_test.cpp).
TEST_F(HeadProcedures, GprsAttachHoldsTheRoutingAreaCodeAt255) {
  Start("gprs.scenario");
  Registered();
  ASSERT_EQ(GPRS_SetRacode(255), TS_OK);
  const size_t from = Letters().size();
  ASSERT_EQ(GprsAttach(abort_, 60, 1), TS_OK);
  int code = 0;
  GPRS_GetRacode(&code);
  EXPECT_EQ(code, 255);
  const std::vector<r740::ReceivedFrame> frames = emulator_->Received();
  for (size_t k = from; k < frames.size(); ++k) {
    if (frames[k].frame.Letters() == "PA") {
      EXPECT_EQ(frames[k].frame.params[0], 255);
    }
  }
}

// In GPRS test mode a new power level or coding scheme reaches the mobile
// by a GPRS handover to the channel it has; outside it the handover ends
// at once (71, not looked at).
TEST_F(HeadProcedures, PowerAndCodingSchemeTakeAGprsHandoverInTestMode) {
  Start("gprs.scenario");
  InGprsTestMode();
  size_t from = Letters().size();
  ASSERT_EQ(SetMsPower(5), TS_OK);
  EXPECT_TRUE(Received("PH", from));
  EXPECT_FALSE(Received("CR", from)) << "nothing cancelled: the mobile followed";

  Start("gprs.scenario");
  from = Letters().size();
  ASSERT_EQ(GPRS_SetCcs(2), TS_OK);
  const FrameLetters all = Letters();
  EXPECT_EQ(FrameLetters(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()),
            (FrameLetters{"RN", "PN", "BV", "RN", "PR"}));
  EXPECT_EQ(emulator_->Received()[from + 1].frame.params, std::vector<uint8_t>{3});
}

// The mobile's text comes on its own; MoSms only waits for it. Started
// (events reset) and left running first, so no report can come before.
TEST_F(HeadProcedures, MoSmsWaitsForTheMobilesText) {
  Start("");
  Registered();
  ASSERT_EQ(MoSms(nullptr, 0, 0), TS_ERR_SYSTEM_TIMEOUT);
  for (const auto& [pair, params] : std::vector<std::pair<const char*, std::vector<uint8_t>>>{
           {"IE", {3, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3}},
           {"IS", {0, 0, 1, 0, 1, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
           {"IA", {0x5A, 0x3C, 0x96, 0xE1}},
           {"MC", {1, 1, 0, 1, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   255, 255}},
           {"SR", {2}},
           {"CS", {3, 23, 0}}}) {
    ASSERT_TRUE(emulator_->SendUnsolicited(pair, params));
  }
  Report("CS", {3, 0, 0}, FrameEvent::kMoSmsEnded);
  // Each wait of the partner takes one report; six are needed.
  int result = TS_ERR_SYSTEM_TIMEOUT;
  for (int k = 0; k < 10 && result == TS_ERR_SYSTEM_TIMEOUT; ++k) {
    result = WaitForMoSms(nullptr, 0, 0);
  }
  EXPECT_EQ(result, TS_OK);
}

}  // namespace
}  // namespace cdlib
