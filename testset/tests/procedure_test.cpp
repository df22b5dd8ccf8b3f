// The procedure contract common to all back ends, through the exports,
// against a scripted back end: the argument checks, the abort event, the
// test set's failure (29), the deadline (30) on a FakeClock, cancelling,
// and the WaitFor partners that resume a procedure left running.
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cdlib.h"
#include "frame.h"
#include "gtest/gtest.h"
#include "kplatform/clock.h"
#include "kplatform/kplatform.h"
#include "ktest/eventually.h"
#include "procedure.h"
#include "scripted_backend.h"
#include "settings_fixture.h"

namespace cdlib {
namespace {

using kplatform::Millis;
using ktest::Eventually;
using std::chrono::seconds;

class ProcedureTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ForgetLeftRunningProcedure();
    abort_ = KpCreateEvent(1, 0);
    ASSERT_NE(abort_, nullptr);
  }
  void TearDown() override {
    ForgetLeftRunningProcedure();
    KpCloseHandle(abort_);
    SettingsTest::TearDown();
  }

  // Runs `call` on another thread, as the caller's run thread would.
  std::future<int> Start(std::function<int()> call) {
    return std::async(std::launch::async, std::move(call));
  }
  static bool Ready(std::future<int>& f) {
    return f.wait_for(seconds(5)) == std::future_status::ready;
  }

  KpHandle abort_ = nullptr;
  ScriptedBackend head_{BackendKind::kHead};
  ScopedBackendOverride use_head_{BackendKind::kHead, &head_};
};

struct Call {
  std::string name;
  std::function<int(KpHandle, int, int)> run;
};

char g_dialled[CDLIB_DIALLED_BYTES];

// Every procedure and WaitFor partner, with valid further arguments.
std::vector<Call> EveryProcedure() {
  return {
      {"Register", Register},
      {"WaitForRegister", WaitForRegister},
      {"PlaceCall", [](KpHandle a, int t, int c) { return PlaceCall(a, t, c, 1, 2, g_dialled); }},
      {"WaitForPlaceCall",
       [](KpHandle a, int t, int c) { return WaitForPlaceCall(a, t, c, g_dialled); }},
      {"PageMobile", [](KpHandle a, int t, int c) { return PageMobile(a, t, c, 1, 2); }},
      {"PageMobileEx",
       [](KpHandle a, int t, int c) { return PageMobileEx(a, t, c, 1, 2, nullptr); }},
      {"WaitForPageMobile", WaitForPageMobile},
      {"WaitForPageMobileEx",
       [](KpHandle a, int t, int c) { return WaitForPageMobileEx(a, t, c, nullptr); }},
      {"Cleardown", Cleardown},
      {"WaitForCleardown", WaitForCleardown},
      {"ClearFromLand", ClearFromLand},
      {"WaitForClearFromLand", WaitForClearFromLand},
      {"Handoff", [](KpHandle a, int t, int c) { return Handoff(a, t, c, 1, 2); }},
      {"WaitForHandoff", WaitForHandoff},
      {"TchTestMode", [](KpHandle a, int t, int c) { return TchTestMode(a, t, c, 1); }},
      {"WaitForTchTestMode", WaitForTchTestMode},
      {"EndTchTestMode", EndTchTestMode},
      {"WaitForEndTchTestMode", WaitForEndTchTestMode},
      {"MtSms", [](KpHandle a, int t, int c) { return MtSms(a, t, c, "hello"); }},
      {"WaitForMtSms", WaitForMtSms},
      {"MoSms", MoSms},
      {"WaitForMoSms", WaitForMoSms},
      {"MtSmsStatus", MtSmsStatus},
      {"WaitForMtSmsStatus", WaitForMtSmsStatus},
      {"RegisterGprsAttach",
       [](KpHandle a, int t, int c) { return RegisterGprsAttach(a, t, t, c); }},
      {"WaitForRegisterGprsAttach",
       [](KpHandle a, int t, int c) { return WaitForRegisterGprsAttach(a, t, t, c); }},
      {"GprsAttach", GprsAttach},
      {"WaitForGprsAttach", WaitForGprsAttach},
      {"StartGprsTestMode",
       [](KpHandle a, int t, int c) { return StartGprsTestMode(a, t, c, 1, 2); }},
      {"WaitForStartGprsTestMode", WaitForStartGprsTestMode},
      {"StopGprsTestMode", StopGprsTestMode},
      {"WaitForStopGprsTestMode", WaitForStopGprsTestMode},
      {"GprsHandoff", [](KpHandle a, int t, int c) { return GprsHandoff(a, t, c, 1, 2); }},
      {"WaitForGprsHandoff", WaitForGprsHandoff},
  };
}

// Neither an abort event nor a time limit: 1, and no back end is asked.
TEST_F(ProcedureTest, NoAbortEventAndNoLimitIsRefused) {
  for (const Call& call : EveryProcedure()) {
    SCOPED_TRACE(call.name);
    EXPECT_EQ(call.run(nullptr, -1, 1), TS_ERR_INVALID_REQUEST);
    EXPECT_EQ(call.run(nullptr, -1, 0), TS_ERR_INVALID_REQUEST);
  }
  EXPECT_TRUE(head_.made_.empty());
  EXPECT_EQ(head_.starts_.load(), 0);
}

// RegisterGprsAttach has two time-outs: either without limit needs an
// abort event.
TEST_F(ProcedureTest, RegisterGprsAttachRefusesEitherTimeoutWithoutLimit) {
  EXPECT_EQ(RegisterGprsAttach(nullptr, -1, 30, 1), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(RegisterGprsAttach(nullptr, 30, -1, 1), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(WaitForRegisterGprsAttach(nullptr, 30, -1, 0), TS_ERR_INVALID_REQUEST);
  EXPECT_TRUE(head_.made_.empty());
}

// A handle that is no event is refused too.
TEST_F(ProcedureTest, AHandleThatIsNoEventIsRefused) {
  int not_an_event = 0;
  EXPECT_EQ(Register(&not_an_event, 5, 1), TS_ERR_INVALID_REQUEST);
  EXPECT_TRUE(head_.made_.empty());
}

// The channel checks of SetTchArfcn come before any back end; the refusal of
// an unlimited wait comes first of all.
TEST_F(ProcedureTest, ChannelsOutsideTheRangesAre27) {
  const std::vector<Call> calls = {
      {"PlaceCall ts 8", [](KpHandle a, int t, int c) { return PlaceCall(a, t, c, 1, 8, g_dialled); }},
      {"PlaceCall ts -1",
       [](KpHandle a, int t, int c) { return PlaceCall(a, t, c, 1, -1, g_dialled); }},
      {"PageMobile arfcn 125", [](KpHandle a, int t, int c) { return PageMobile(a, t, c, 125, 0); }},
      {"PageMobileEx arfcn 1024",
       [](KpHandle a, int t, int c) { return PageMobileEx(a, t, c, 1024, 0, nullptr); }},
      {"Handoff ts 8", [](KpHandle a, int t, int c) { return Handoff(a, t, c, 1, 8); }},
      {"TchTestMode arfcn 125", [](KpHandle a, int t, int c) { return TchTestMode(a, t, c, 125); }},
      {"StartGprsTestMode ts 8",
       [](KpHandle a, int t, int c) { return StartGprsTestMode(a, t, c, 1, 8); }},
      {"GprsHandoff arfcn 886",
       [](KpHandle a, int t, int c) { return GprsHandoff(a, t, c, 886, 0); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    EXPECT_EQ(call.run(abort_, 5, 1), TS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(call.run(nullptr, -1, 1), TS_ERR_INVALID_REQUEST);
  }
  EXPECT_TRUE(head_.made_.empty());
}

// TchTestMode takes no timeslot; ARFCN 130 is a head channel only.
TEST_F(ProcedureTest, TchTestModeChannelFollowsTheTestSetType) {
  head_.complete_.Set();
  EXPECT_EQ(TchTestMode(abort_, 5, 1, 130), TS_OK);
  ASSERT_EQ(head_.made_.size(), 1u);
  EXPECT_EQ(head_.made_[0].arfcn, 130);
  ScriptedBackend text(BackendKind::kText);
  ScopedBackendOverride use_text(BackendKind::kText, &text);
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  EXPECT_EQ(TchTestMode(abort_, 5, 1, 130), TS_ERR_OUT_OF_RANGE);
  EXPECT_TRUE(text.made_.empty());
}

// The procedure's own arguments reach the back end as given.
TEST_F(ProcedureTest, ArgumentsReachTheBackEnd) {
  head_.complete_.Set();
  ASSERT_EQ(PlaceCall(abort_, 5, 1, 975, 7, g_dialled), TS_OK);
  ASSERT_EQ(MtSms(abort_, 5, 1, "Text to the mobile"), TS_OK);
  ASSERT_EQ(RegisterGprsAttach(abort_, 20, 40, 1), TS_OK);
  ASSERT_EQ(head_.made_.size(), 3u);
  EXPECT_EQ(head_.made_[0].kind, ProcedureKind::kPlaceCall);
  EXPECT_EQ(head_.made_[0].arfcn, 975);
  EXPECT_EQ(head_.made_[0].timeslot, 7);
  EXPECT_EQ(head_.made_[1].text, "Text to the mobile");
  EXPECT_EQ(head_.made_[2].registration_timeout_sec, 20);
  EXPECT_EQ(head_.made_[2].attach_timeout_sec, 40);
}

TEST_F(ProcedureTest, CompletedPlaceCallCopiesTheDialledDigits) {
  head_.complete_.Set();
  head_.dialled_ = {"+49*31#", 0};
  char dialled[CDLIB_DIALLED_BYTES];
  std::memset(dialled, 'x', sizeof dialled);
  ASSERT_EQ(PlaceCall(abort_, 5, 1, 1, 0, dialled), TS_OK);
  EXPECT_STREQ(dialled, "+49*31#");
  // A digit string longer than the buffer is cut, NUL included.
  head_.dialled_ = {std::string(80, '5'), 0};
  ASSERT_EQ(WaitForPlaceCall(abort_, 5, 1, dialled), TS_OK);
  EXPECT_EQ(std::strlen(dialled), CDLIB_DIALLED_BYTES - 1u);
}

// The procedure's own result (40, 64 ...) comes back as it is, and nothing
// is left running.
TEST_F(ProcedureTest, CompleteGivesTheProceduresResult) {
  head_.complete_.Set();
  head_.complete_result_ = TS_ERR_AUTH_MISMATCH;
  EXPECT_EQ(Register(abort_, 5, 0), TS_ERR_AUTH_MISMATCH);
  EXPECT_FALSE(ProcedureLeftRunning());
  EXPECT_TRUE(head_.cancels_.empty());
}

// A start that fails (35 off the control channel) ends the call at once.
TEST_F(ProcedureTest, StartFailureEndsTheCall) {
  head_.start_result_ = TS_ERR_NOT_ON_CONTROL_CHANNEL;
  EXPECT_EQ(Register(abort_, 5, 0), TS_ERR_NOT_ON_CONTROL_CHANNEL);
  EXPECT_EQ(head_.waits_.load(), 0);
  EXPECT_FALSE(ProcedureLeftRunning());
}

// A back end that is already there answers 0 without a wait.
TEST_F(ProcedureTest, FinishedAtStartNeedsNoWait) {
  head_.finished_at_start_ = true;
  EXPECT_EQ(TchTestMode(abort_, 5, 1, 1), TS_OK);
  EXPECT_EQ(head_.waits_.load(), 0);
}

// The abort event set while the procedure waits: 3 at once, cancelled.
TEST_F(ProcedureTest, AbortDuringTheWaitGives3Promptly) {
  auto result = Start([&] { return Register(abort_, -1, 0); });
  ASSERT_TRUE(Eventually([&] { return head_.waits_.load() > 0; }));
  ASSERT_NE(KpSetEvent(abort_), 0);
  ASSERT_TRUE(Ready(result));
  EXPECT_EQ(result.get(), TS_ERR_USER_ABORT);
  ASSERT_EQ(head_.cancels_.size(), 1u);
  EXPECT_EQ(head_.cancels_[0], ProcedureEnd::kAbort);
  // An abort always cancels, whatever cancelOnTimeout says.
  EXPECT_FALSE(ProcedureLeftRunning());
}

// The abort event also ends the wait for the settled level, before anything
// is sent.
TEST_F(ProcedureTest, AbortDuringTheSettleWaitGives3) {
  GetEvent(FrameEvent::kLevelSettled).Reset();
  auto result = Start([&] { return PageMobile(abort_, 30, 1, 1, 0); });
  ASSERT_TRUE(Eventually([&] { return head_.starts_.load() > 0; }));
  ASSERT_NE(KpSetEvent(abort_), 0);
  ASSERT_TRUE(Ready(result));
  EXPECT_EQ(result.get(), TS_ERR_USER_ABORT);
  EXPECT_EQ(head_.waits_.load(), 0);
  EXPECT_TRUE(head_.cancels_.empty());
}

// An abort event set before the call: 3, nothing waited for.
TEST_F(ProcedureTest, AbortSetBeforeTheCall) {
  ASSERT_NE(KpSetEvent(abort_), 0);
  EXPECT_EQ(Cleardown(abort_, 5, 1), TS_ERR_USER_ABORT);
  EXPECT_EQ(head_.waits_.load(), 0);
}

// The test set reports a failure: 29; cancelled only with cancelOnTimeout.
TEST_F(ProcedureTest, FailureGives29AndCancelsOnlyWithTheFlag) {
  head_.failure_.Set();
  EXPECT_EQ(Handoff(abort_, 5, 1, 1, 0), TS_ERR_PROTOCOL_TIMEOUT);
  ASSERT_EQ(head_.cancels_.size(), 1u);
  EXPECT_EQ(head_.cancels_[0], ProcedureEnd::kFailure);
  EXPECT_FALSE(ProcedureLeftRunning());

  EXPECT_EQ(Handoff(abort_, 5, 0, 1, 0), TS_ERR_PROTOCOL_TIMEOUT);
  EXPECT_EQ(head_.cancels_.size(), 1u);
  EXPECT_TRUE(ProcedureLeftRunning());
}

// A timer of the back end counts as the deadline.
TEST_F(ProcedureTest, BackEndTimerGives30) {
  head_.own_timeout_.Set();
  EXPECT_EQ(Register(abort_, 60, 1), TS_ERR_SYSTEM_TIMEOUT);
  ASSERT_EQ(head_.cancels_.size(), 1u);
  EXPECT_EQ(head_.cancels_[0], ProcedureEnd::kTimeout);
}

// A time-out of 0 looks once and gives 30.
TEST_F(ProcedureTest, ZeroTimeoutLooksOnce) {
  EXPECT_EQ(GprsAttach(nullptr, 0, 1), TS_ERR_SYSTEM_TIMEOUT);
  EXPECT_EQ(head_.waits_.load(), 1);
  head_.complete_.Set();
  EXPECT_EQ(GprsAttach(nullptr, 0, 1), TS_OK);
}

class ProcedureClockTest : public ProcedureTest {
 protected:
  void TearDown() override {
    ProcedureTest::TearDown();
    EXPECT_EQ(clock_.Waiters(), 0);
  }
  // Moves the clock on once the procedure's thread waits on it.
  void AdvanceWhenWaiting(Millis d) {
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(d);
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_{&clock_};
};

// timeoutSec passes: 30, exactly at the deadline and not before it.
TEST_F(ProcedureClockTest, DeadlineGives30) {
  auto result = Start([&] { return Register(abort_, 5, 1); });
  AdvanceWhenWaiting(Millis(4999));
  AdvanceWhenWaiting(Millis(0));  // still waiting after 4.999 s
  EXPECT_NE(result.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  AdvanceWhenWaiting(Millis(1));
  ASSERT_TRUE(Ready(result));
  EXPECT_EQ(result.get(), TS_ERR_SYSTEM_TIMEOUT);
  ASSERT_EQ(head_.cancels_.size(), 1u);
  EXPECT_EQ(head_.cancels_[0], ProcedureEnd::kTimeout);
  EXPECT_FALSE(ProcedureLeftRunning());
}

// Without cancelOnTimeout the procedure is left running; its WaitFor
// partner waits for the same steps again, without starting them, with a
// deadline of its own, and completes.
TEST_F(ProcedureClockTest, WaitForCompletesAProcedureLeftRunning) {
  auto first = Start([&] { return Register(abort_, 5, 0); });
  AdvanceWhenWaiting(Millis(5000));
  ASSERT_TRUE(Ready(first));
  EXPECT_EQ(first.get(), TS_ERR_SYSTEM_TIMEOUT);
  EXPECT_TRUE(head_.cancels_.empty());
  ASSERT_TRUE(ProcedureLeftRunning());

  // The partner's deadline starts afresh: 3 s from now, not 5 s from before.
  auto timed_out = Start([&] { return WaitForRegister(abort_, 3, 0); });
  AdvanceWhenWaiting(Millis(3000));
  ASSERT_TRUE(Ready(timed_out));
  EXPECT_EQ(timed_out.get(), TS_ERR_SYSTEM_TIMEOUT);
  ASSERT_TRUE(ProcedureLeftRunning());

  head_.complete_.Set();
  EXPECT_EQ(WaitForRegister(abort_, 3, 0), TS_OK);
  // The same steps all along: made and started once.
  EXPECT_EQ(head_.made_.size(), 1u);
  EXPECT_EQ(head_.starts_.load(), 1);
  EXPECT_FALSE(ProcedureLeftRunning());
}

// Another procedure's partner does not take the one left running; a new
// procedure replaces it.
TEST_F(ProcedureTest, PartnerOfAnotherProcedureMakesItsOwnSteps) {
  head_.failure_.Set();
  ASSERT_EQ(Register(abort_, 5, 0), TS_ERR_PROTOCOL_TIMEOUT);
  ASSERT_TRUE(ProcedureLeftRunning());
  head_.failure_.Reset();
  head_.complete_.Set();
  EXPECT_EQ(WaitForPlaceCall(abort_, 5, 0, g_dialled), TS_OK);
  ASSERT_EQ(head_.made_.size(), 2u);
  EXPECT_EQ(head_.made_[1].kind, ProcedureKind::kPlaceCall);
  EXPECT_EQ(head_.starts_.load(), 1);  // the partner sends nothing
  EXPECT_TRUE(ProcedureLeftRunning());  // Register is still left running

  ASSERT_EQ(Cleardown(abort_, 5, 0), TS_OK);
  EXPECT_FALSE(ProcedureLeftRunning());
}

// A procedure left running on one back end is not resumed on another.
TEST_F(ProcedureTest, LeftRunningBelongsToItsBackEnd) {
  head_.failure_.Set();
  ASSERT_EQ(Register(abort_, 5, 0), TS_ERR_PROTOCOL_TIMEOUT);
  ScriptedBackend sim(BackendKind::kSimulation);
  ScopedBackendOverride use_sim(BackendKind::kSimulation, &sim);
  SetSimulationMode(1);
  sim.complete_.Set();
  EXPECT_EQ(WaitForRegister(abort_, 5, 0), TS_OK);
  EXPECT_EQ(sim.made_.size(), 1u);
  SetSimulationMode(0);
  EXPECT_TRUE(ProcedureLeftRunning());
}

int g_answered = 0;
int g_partner_answered = 0;

// The answered callback runs on the caller's thread inside the wait; the
// partner's own callback replaces the first call's.
TEST_F(ProcedureTest, PartnerBringsItsOwnAnsweredCallback) {
  g_answered = g_partner_answered = 0;
  head_.failure_.Set();
  ASSERT_EQ(PageMobileEx(abort_, 5, 0, 1, 0, [] { ++g_answered; }), TS_ERR_PROTOCOL_TIMEOUT);
  head_.failure_.Reset();
  head_.complete_.Set();
  ASSERT_EQ(WaitForPageMobileEx(abort_, 5, 0, [] { ++g_partner_answered; }), TS_OK);
  EXPECT_EQ(g_answered, 0);
  EXPECT_EQ(g_partner_answered, 1);
}

// However often a back end sees the answer, the callback runs once per
// procedure, also across its WaitFor partner.
TEST_F(ProcedureTest, AnsweredRunsOncePerProcedure) {
  g_answered = g_partner_answered = 0;
  ProcedureRequest request;
  request.kind = ProcedureKind::kPageMobile;
  request.answered = [] { ++g_answered; };
  ScriptedSteps steps(request, &head_);
  steps.SeeAnswer();
  steps.SeeAnswer();
  EXPECT_EQ(g_answered, 1);
  ProcedureRequest partner = request;
  partner.answered = [] { ++g_partner_answered; };
  steps.TakePartnerArguments(partner);
  steps.SeeAnswer();
  EXPECT_EQ(g_partner_answered, 0);
}

// ---- Fixed answers of the back ends -------------------------------------------

TEST_F(ProcedureTest, TextSetHasNoSmsAndNoGprs) {
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  GetEvent(FrameEvent::kLevelSettled).Reset();  // nothing may wait
  const std::vector<std::pair<Call, int>> cases = {
      {{"MtSms", [](KpHandle a, int t, int c) { return MtSms(a, t, c, "x"); }}, 23},
      {{"WaitForMtSms", WaitForMtSms}, 23},
      {{"MoSms", MoSms}, 23},
      {{"WaitForMoSms", WaitForMoSms}, 23},
      {{"MtSmsStatus", MtSmsStatus}, 23},
      {{"WaitForMtSmsStatus", WaitForMtSmsStatus}, 23},
      {{"RegisterGprsAttach", [](KpHandle a, int t, int c) { return RegisterGprsAttach(a, t, t, c); }}, 24},
      {{"GprsAttach", GprsAttach}, 24},
      {{"WaitForGprsAttach", WaitForGprsAttach}, 24},
      {{"StartGprsTestMode", [](KpHandle a, int t, int c) { return StartGprsTestMode(a, t, c, 1, 0); }}, 24},
      {{"StopGprsTestMode", StopGprsTestMode}, 24},
      {{"GprsHandoff", [](KpHandle a, int t, int c) { return GprsHandoff(a, t, c, 1, 0); }}, 24},
      {{"WaitForGprsHandoff", WaitForGprsHandoff}, 24},
  };
  for (const auto& [call, expected] : cases) {
    SCOPED_TRACE(call.name);
    EXPECT_EQ(call.run(abort_, 5, 1), expected);
  }
  EXPECT_EQ(StartMtSms("x"), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(StartMtSmsStatus(), TS_ERR_NOT_SUPPORTED);
  char address[CDLIB_SMS_BLOCK_BYTES] = {};
  SmsTimestamp stamp{};
  EXPECT_EQ(SetMtSmsStatusInfo(1, 2, address, &stamp, &stamp), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(GetMoSmsData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(GetMoSmsData2(nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  GetEvent(FrameEvent::kLevelSettled).Set();
}

TEST_F(ProcedureTest, SimulationHasNoSmsStatusReport) {
  SetSimulationMode(1);
  EXPECT_EQ(MtSmsStatus(abort_, 5, 1), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(WaitForMtSmsStatus(abort_, 5, 1), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(StartMtSmsStatus(), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(GetMoSmsData2(nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  int no_bursts = -1;
  EXPECT_EQ(GetCallStatus(&no_bursts), TS_OK);
  EXPECT_EQ(no_bursts, 0);
  // The refusal of an unlimited wait still comes first.
  EXPECT_EQ(MtSmsStatus(nullptr, -1, 1), TS_ERR_INVALID_REQUEST);
}

// The authentication flag is computed when read, against the response
// expected now.
class RegistrationBackend : public ScriptedBackend {
 public:
  RegistrationBackend() : ScriptedBackend(BackendKind::kHead) {}
  TestSetError GetRegistrationInfo(RegistrationRecord* info) override {
    info->imsi = "001010123456789";
    info->imei = "35123456789012345678901";  // longer than the caller's buffer
    info->power_class = 4;
    info->revision = 2;
    info->bands = 3;
    info->auth_response = 0x1234;
    info->sms = 2;
    return TS_OK;
  }
};

TEST_F(ProcedureTest, RegistrationInfoIsCopiedAndJudgedWhenRead) {
  RegistrationBackend head;
  ScopedBackendOverride use(BackendKind::kHead, &head);
  char imsi[CDLIB_REG_IMSI_BYTES];
  char imei[CDLIB_REG_IMEI_BYTES];
  int power_class = 0, low = -1, high = -1, revision = 0, a5 = -1, bands = 0, auth_ok = -1, sms = 0;
  unsigned response = 0;
  ASSERT_EQ(SetAuthentResponse(0x1234), TS_OK);
  ASSERT_EQ(GetRegistrationInfo(imsi, imei, &power_class, &low, &high, &revision, &a5, &bands,
                                &auth_ok, &response, &sms),
            TS_OK);
  EXPECT_STREQ(imsi, "001010123456789");
  EXPECT_EQ(std::strlen(imei), CDLIB_REG_IMEI_BYTES - 1u);
  EXPECT_EQ(power_class, 4);
  EXPECT_EQ(bands, 3);
  EXPECT_EQ(response, 0x1234u);
  EXPECT_EQ(auth_ok, 1);
  EXPECT_EQ(sms, 2);
  ASSERT_EQ(SetAuthentResponse(0x1235), TS_OK);
  GetRegistrationInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      &auth_ok, nullptr, nullptr);
  EXPECT_EQ(auth_ok, 0);
}

}  // namespace
}  // namespace cdlib
