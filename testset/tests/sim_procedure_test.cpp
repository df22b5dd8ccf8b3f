// The simulated test set's procedures and protocol modes: the identity of a
// simulated registration, the pause on the abort event, the event shown
// while a procedure runs and the state SimulationThread reaches after it,
// the canned data, and the authentication answer.
#include <cstring>
#include <future>
#include <utility>
#include <string>

#include "imei.h"
#include "sim_fixture.h"

namespace cdlib {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Holds every output of GetRegistrationInfo. The numbers start at -1 so that an output the call
// never writes stands out. The buffers start zeroed, so an IMSI that was never set reads as an
// empty string, which the abort test relies on.
struct Registration {
  char imsi[CDLIB_REG_IMSI_BYTES] = {};
  char imei[CDLIB_REG_IMEI_BYTES] = {};
  int power_class = -1, low = -1, high = -1, revision = -1, a5 = -1, bands = -1, auth_ok = -1;
  unsigned response = 0;
  int sms = -1;
};

// Uses EXPECT rather than ASSERT, so a failed call is reported but the caller still gets a record,
// holding the -1 defaults in any field that was not written.
Registration ReadRegistration() {
  Registration r;
  EXPECT_EQ(GetRegistrationInfo(r.imsi, r.imei, &r.power_class, &r.low, &r.high, &r.revision,
                                &r.a5, &r.bands, &r.auth_ok, &r.response, &r.sms),
            TS_OK);
  return r;
}

// Each case feeds the same list of values to a fresh ListRandom for each of the three draws, so
// every draw starts from the first value.
TEST(SimDraws, ValuesFollowTheFormulas) {
  struct Case {
    const char* why;
    std::vector<int> values;
    double around;  // Around(10, 20)
    double up_to;   // UpTo(0, 40)
    bool valid;
  };
  // The expected values are 15 plus or minus k·10/13265100 for Around and k·40/11054250 for UpTo,
  // with k built from the listed values. For example, 255 gives k = 16581375 = 255³. That puts
  // Around(10, 20) at 15 ± 12.5 and UpTo(0, 40) at up to 60 in the largest cases.
  const Case kCases[] = {
      {"all zero: the midpoint and the start", {0}, 15.0, 0.0, true},
      // m = 255, negative (the value after it is odd): -255^3 x 10 / 13265100.
      {"largest negative", {255}, 15.0 - 16581375.0 * 10 / 13265100, 16581375.0 * 40 / 11054250,
       true},
      {"largest positive", {255, 0}, 15.0 + 16581375.0 * 10 / 13265100, 0.0, true},
      {"signs and bytes", {2, 1, 3, 0, 4, 5}, 15.0 + 24.0 * 10 / 13265100, 6.0 * 40 / 11054250,
       true},
      {"one in 32 is invalid", {33}, 15.0 - 33.0 * 33 * 33 * 10 / 13265100,
       33.0 * 33 * 33 * 40 / 11054250, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ListRandom around(c.values);
    // The second argument replaces the millisecond source that seeds the generator, so the
    // recorded seeds do not depend on the real time.
    sim::SetRandomForTesting(&around, &FixedMillisecond);
    EXPECT_DOUBLE_EQ(sim::Around(10, 20), c.around);
    ListRandom up_to(c.values);
    sim::SetRandomForTesting(&up_to, &FixedMillisecond);
    EXPECT_DOUBLE_EQ(sim::UpTo(0, 40), c.up_to);
    ListRandom valid(c.values);
    sim::SetRandomForTesting(&valid, &FixedMillisecond);
    EXPECT_EQ(sim::ValidDraw(), c.valid);
    // ValidDraw seeds its generator exactly once, and with 437 whatever the values drawn, so the
    // seed does not come from the list.
    EXPECT_EQ(valid.seeds(), std::vector<uint32_t>{437});
  }
  // Restores the default generator and millisecond source so the list does not leak into later
  // tests.
  sim::SetRandomForTesting(nullptr, nullptr);
}

// With the default generator but a fixed millisecond, each draw is seeded the same way, so two
// draws in a row give the same value.
TEST(SimDraws, TheDefaultGeneratorRepeatsWithinOneMillisecond) {
  sim::SetRandomForTesting(nullptr, &FixedMillisecond);
  const double first = sim::Around(-10, 10);
  EXPECT_DOUBLE_EQ(sim::Around(-10, 10), first);
  EXPECT_GE(first, -12.5);
  EXPECT_LE(first, 12.5);
  sim::SetRandomForTesting(nullptr, nullptr);
}

// Each listed value taken modulo 10 gives one digit: 2, 0, 3, 2, 3, 7, 5, 1. These digits follow
// the six-digit TAC 490154, and the check digit 8 completes the 15 digits.
TEST(SimDraws, NewImeiDrawsEightDigitsAndTheCheckDigit) {
  // The digits of the well-known example IMEI 49015420323751-8.
  ListRandom digits({2, 10, 23, 32, 43, 57, 65, 71});
  sim::SetRandomForTesting(&digits, &FixedMillisecond);
  EXPECT_EQ(sim::NewImei("4901540000000000"), "490154203237518");
  std::vector<uint32_t> seeds;
  // One seed per digit, stepping by 27355 from 437. The first is 437 + 27355 = 27792 and the
  // eighth is 437 + 8·27355 = 219277.
  for (uint32_t k = 1; k <= 8; ++k) seeds.push_back(437 + k * 27355);
  EXPECT_EQ(digits.seeds(), seeds);
  sim::SetRandomForTesting(nullptr, nullptr);
}

TEST_F(SimTest, RegistrationReportsTheIdentityBuiltFromTheTac) {
  struct Case {
    const char* why;
    const char* tac;
    const char* serial;
    int length;
    const char* imei;
  };
  // The serial is fitted to the IMEI. Nine digits give 15 characters. Ten characters give 16.
  // Eleven lose their ninth character, so "20323751X80" becomes "2032375180". A short TAC and
  // serial are left-padded with zeros to six and nine digits, so "4901" and "77" give "004901" and
  // "000000077".
  const Case kCases[] = {
      {"nine-digit serial", "490154", "203237518", 15, "490154203237518"},
      {"ten-character serial", "490154", "2032375180", 16, "4901542032375180"},
      {"eleven characters: the 9th dropped", "490154", "20323751X80", 16, "4901542032375180"},
      {"short TAC and serial padded", "4901", "77", 15, "004901000000077"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // SetSimulationTAC returns the length of the IMEI it builds.
    EXPECT_EQ(SetSimulationTAC(c.tac, 0, c.serial), c.length);
    // No abort event and a time-out of 0, so Register returns without pausing on the clock.
    ASSERT_EQ(Register(nullptr, 0, 0), TS_OK);
    const Registration r = ReadRegistration();
    // Apart from the IMEI, the registration record is the same for every TAC: a fixed IMSI, the
    // classmark values, GSM 900 and a passed authentication.
    EXPECT_STREQ(r.imsi, "001010123456789");
    EXPECT_STREQ(r.imei, c.imei);
    EXPECT_EQ(r.power_class, 2);
    EXPECT_EQ(r.low, 2);
    EXPECT_EQ(r.high, 2);
    EXPECT_EQ(r.revision, 2);
    EXPECT_EQ(r.a5, 1);
    EXPECT_EQ(r.bands, 1);  // GSM 900
    EXPECT_EQ(r.auth_ok, 1);
    EXPECT_EQ(r.response, kDefaultAuthentResponse);
  }
}

TEST_F(SimTest, TacOnlyDrawsNewDigitsAtEachRegistration) {
  // With the second argument 1 and no serial, only the TAC is kept, and the other digits are drawn
  // again at each registration.
  EXPECT_EQ(SetSimulationTAC("355402", 1, nullptr), 16);
  sim::SetRandomForTesting(nullptr, &FixedMillisecond);
  ASSERT_EQ(Register(nullptr, 0, 0), TS_OK);
  const std::string first = ReadRegistration().imei;
  ASSERT_EQ(first.size(), 15u);
  EXPECT_EQ(first.substr(0, 6), "355402");
  EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
  // The last digit must equal the check digit computed over the IMEI, so the drawn digits still
  // form a valid IMEI.
  EXPECT_EQ(ImeiCheckDigit(first).value_or(-1), first[14] - '0');
  // Another millisecond, other digits; the TAC stays.
  sim::SetRandomForTesting(nullptr, [] { return 901; });
  ASSERT_EQ(Register(nullptr, 0, 0), TS_OK);
  const std::string second = ReadRegistration().imei;
  EXPECT_EQ(second.substr(0, 6), "355402");
  EXPECT_NE(second, first);
  EXPECT_EQ(ImeiCheckDigit(second).value_or(-1), second[14] - '0');
}

TEST_F(SimTest, RegisterPausesThenShowsTheEventUntilTheThreadMovesOn) {
  // Register with an abort event and a 30 s time-out pauses for min(30, 10) = 10 s on the
  // simulated clock before it returns.
  auto registration = std::async(std::launch::async, [this] { return Register(abort_, 30, 0); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // One millisecond short of the pause, the call must still be pending. The final millisecond then
  // lets it return TS_OK.
  clock_.Advance(milliseconds(9999));
  EXPECT_EQ(registration.wait_for(milliseconds(30)), std::future_status::timeout);
  clock_.Advance(milliseconds(1));
  ASSERT_EQ(registration.wait_for(seconds(5)), std::future_status::ready);
  EXPECT_EQ(registration.get(), TS_OK);

  // Right after the call, event 1 is shown but the mobile is not yet registered. The thread
  // reports the registration only once its own delay runs out.
  ProtocolStateRecord now = State();
  EXPECT_EQ(now.state, 3);
  EXPECT_EQ(now.event, 1);
  EXPECT_EQ(now.registered, 0);
  // Runs down the thread's delay one second at a time, from 5 to 2. The pending delay then reads
  // 1, and the event is still shown and nothing is registered.
  for (int left = 5; left > 1; --left) OneSecondFrom(left);
  ASSERT_TRUE(Eventually([] { return sim::PendingDelaySeconds() == 1; }));
  now = State();
  EXPECT_EQ(now.event, 1);
  EXPECT_EQ(now.registered, 0);
  OneSecondFrom(1);
  // The last second completes the registration: the event clears, the state stays 3, and the GPRS
  // attach flag is still 0.
  ASSERT_TRUE(Eventually([] { return State().registered == 1; }));
  now = State();
  EXPECT_EQ(now.state, 3);
  EXPECT_EQ(now.event, 0);
  EXPECT_EQ(now.attached, 0);
}

// Each procedure's pause on the abort event: min(time-out, N) seconds. The
// WaitFor partners pause as their procedures do and schedule nothing, so
// only the caller waits on the clock. (Paging pauses in two halves, below.)
TEST_F(SimTest, ProceduresPauseOnTheAbortEvent) {
  struct Case {
    const char* why;
    // Takes the abort event so that each case pauses on it. pause_ms is the full pause expected on
    // the simulated clock.
    std::function<int(KpHandle)> run;
    int pause_ms;
  };
  char dialled[CDLIB_DIALLED_BYTES];
  const Case kCases[] = {
      {"Register", [](KpHandle a) { return WaitForRegister(a, 30, 0); }, 10000},
      {"Register, short time-out", [](KpHandle a) { return WaitForRegister(a, 3, 0); }, 3000},
      {"PlaceCall", [&](KpHandle a) { return WaitForPlaceCall(a, 30, 0, dialled); }, 5000},
      {"MoSms", [](KpHandle a) { return WaitForMoSms(a, 30, 0); }, 5000},
      {"Cleardown", [](KpHandle a) { return WaitForCleardown(a, 30, 0); }, 2000},
      {"Handoff", [](KpHandle a) { return WaitForHandoff(a, 30, 0); }, 2000},
      {"TchTestMode", [](KpHandle a) { return WaitForTchTestMode(a, 30, 0); }, 1000},
      {"GprsAttach", [](KpHandle a) { return WaitForGprsAttach(a, 30, 0); }, 10000},
      {"RegisterGprsAttach: the larger time-out", [](KpHandle a) {
         // RegisterGprsAttach pauses on the larger of its two time-outs, here 7 s, which is below
         // the 10 s cap that Register shows.
         return WaitForRegisterGprsAttach(a, 3, 7, 0);
       }, 7000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Runs the procedure on another thread, because it blocks on the simulated clock, which only
    // this thread advances.
    auto call = std::async(std::launch::async, [&] { return c.run(abort_); });
    // Waits until the procedure is actually waiting on the clock. Advancing before that would move
    // time before the pause had begun.
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(milliseconds(c.pause_ms - 1));
    // A real 20 ms wait confirms that the call is still pending one millisecond before its pause
    // ends.
    EXPECT_EQ(call.wait_for(milliseconds(20)), std::future_status::timeout);
    clock_.Advance(milliseconds(1));
    ASSERT_EQ(call.wait_for(seconds(5)), std::future_status::ready);
    EXPECT_EQ(call.get(), TS_OK);
    // The WaitFor procedures schedule nothing, so the simulation thread has no work left after
    // each one.
    EXPECT_TRUE(sim::SimulationIdle());
  }
  // Without an abort event there is no pause at all.
  const kplatform::TimePoint before = clock_.Now();
  EXPECT_EQ(Register(nullptr, 30, 0), TS_OK);
  EXPECT_EQ(clock_.Now(), before);
}

// CountAnswer is a plain function with no arguments, so the count it keeps must live outside the
// test. It is reset at the start of the test.
int g_answers = 0;
void CountAnswer() { ++g_answers; }

TEST_F(SimTest, PagedMobileAnswersBetweenTheHalvesOnlyWithAnAbortEvent) {
  g_answers = 0;
  // With an abort event and a 30 s time-out, paging pauses 5 s in two halves of 2.5 s and calls
  // the answer callback once between them.
  auto page = std::async(std::launch::async,
                         [this] { return PageMobileEx(abort_, 30, 0, 20, 1, CountAnswer); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(g_answers, 0);
  clock_.Advance(milliseconds(2500));
  ASSERT_TRUE(Eventually([] { return g_answers == 1; }));
  // The second half starts a new wait on the clock, which must be in place before the clock is
  // advanced again.
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(milliseconds(2500));
  ASSERT_EQ(page.wait_for(seconds(5)), std::future_status::ready);
  EXPECT_EQ(page.get(), TS_OK);
  EXPECT_EQ(g_answers, 1);
  // Without an abort event there is no pause and the callback is not called, so the count stays 1.
  EXPECT_EQ(PageMobileEx(nullptr, 30, 0, 20, 1, CountAnswer), TS_OK);
  EXPECT_EQ(g_answers, 1);
}

TEST_F(SimTest, AbortDuringThePauseGivesThreeAndChangesNothing) {
  struct Case {
    const char* why;
    std::function<int(KpHandle)> run;
  };
  char dialled[CDLIB_DIALLED_BYTES];
  const Case kCases[] = {
      {"Register", [](KpHandle a) { return Register(a, 30, 1); }},
      {"PlaceCall", [&](KpHandle a) { return PlaceCall(a, 30, 1, 20, 1, dialled); }},
      {"PageMobile", [](KpHandle a) { return PageMobile(a, 30, 1, 20, 1); }},
      {"MtSms", [](KpHandle a) { return MtSms(a, 30, 1, "hello"); }},
      {"MoSms", [](KpHandle a) { return MoSms(a, 30, 1); }},
      {"Handoff", [](KpHandle a) { return Handoff(a, 30, 1, 30, 2); }},
      {"GprsAttach", [](KpHandle a) { return GprsAttach(a, 30, 1); }},
      {"RegisterGprsAttach", [](KpHandle a) { return RegisterGprsAttach(a, 30, 30, 1); }},
      {"StartGprsTestMode", [](KpHandle a) { return StartGprsTestMode(a, 30, 1, 20, 1); }},
      {"WaitForPlaceCall", [&](KpHandle a) { return WaitForPlaceCall(a, 30, 1, dialled); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Set before the call.
    KpSetEvent(abort_);
    EXPECT_EQ(c.run(abort_), TS_ERR_USER_ABORT);
    // The event is reset after each use, so the next run pauses normally.
    KpResetEvent(abort_);
    // Set while the procedure pauses.
    auto call = std::async(std::launch::async, [&] { return c.run(abort_); });
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    // 500 ms into the pause, well before any pause ends, setting the event cuts the wait short.
    clock_.Advance(milliseconds(500));
    KpSetEvent(abort_);
    ASSERT_EQ(call.wait_for(seconds(5)), std::future_status::ready);
    EXPECT_EQ(call.get(), TS_ERR_USER_ABORT);
    KpResetEvent(abort_);
    // An aborted procedure leaves the protocol state alone: no event, still on the control
    // channel, not registered, and nothing scheduled.
    const ProtocolStateRecord now = State();
    EXPECT_EQ(now.state, 3);
    EXPECT_EQ(now.event, 0);
    EXPECT_EQ(now.registered, 0);
    EXPECT_TRUE(sim::SimulationIdle());
  }
  // No registration completed in any case, so no IMSI was ever recorded.
  const Registration r = ReadRegistration();
  EXPECT_STREQ(r.imsi, "");
}

TEST_F(SimTest, RefusedWaitsAndTheProceduresTheSimulationLacks) {
  // A negative time-out is refused before anything is scheduled.
  EXPECT_EQ(Register(nullptr, -1, 0), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(MtSmsStatus(abort_, 5, 0), TS_ERR_NOT_SUPPORTED);
  // Once the stored test set type is kTestSetText, the SMS procedures report TS_ERR_NOT_SUPPORTED.
  StoreTestSetType(kTestSetText);
  EXPECT_EQ(MtSms(abort_, 5, 0, "text"), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(MoSms(abort_, 5, 0), TS_ERR_NOT_SUPPORTED);
  EXPECT_EQ(StartMtSms("text"), TS_ERR_NOT_SUPPORTED);
  // None of the refused calls showed an event.
  EXPECT_EQ(State().event, 0);
}

// One procedure after the other, each without a pause: the event while it
// runs, then the state the thread reaches.
TEST_F(SimTest, ProcedureTableMovesTheProtocolState) {
  // PlaceCall writes the dialled number here, and the check after the loop reads it.
  char dialled[CDLIB_DIALLED_BYTES] = {};
  struct Case {
    const char* why;
    std::function<int()> run;
    int event_now;  // -1: the state changes at once instead
    int state_now;
    int state;
    int registered;
    int attached;
  };
  // The cases share the same simulated state and run in order. Each starts from the state the one
  // before it left, such as PlaceCall from the registered control channel, or Handoff and
  // ClearFromLand from the call.
  const Case kCases[] = {
      {"Register", [] { return Register(nullptr, 0, 0); }, 1, 3, 3, 1, 0},
      {"PlaceCall", [&] { return PlaceCall(nullptr, 0, 1, 30, 2, dialled); }, 3, 3, 4, 1, 0},
      {"Handoff", [] { return Handoff(nullptr, 0, 1, 40, 3); }, 9, 4, 4, 1, 0},
      {"ClearFromLand", [] { return ClearFromLand(nullptr, 0, 1); }, 5, 4, 3, 1, 0},
      {"TchTestMode", [] { return TchTestMode(nullptr, 0, 1, 50); }, 16, 3, 9, 1, 0},
      {"EndTchTestMode", [] { return EndTchTestMode(nullptr, 0, 1); }, 15, 9, 3, 1, 0},
      {"MtSms", [] { return MtSms(nullptr, 0, 1, "to the mobile"); }, 22, 3, 3, 1, 0},
      {"MoSms", [] { return MoSms(nullptr, 0, 1); }, 23, 3, 3, 1, 0},
      {"GprsAttach", [] { return GprsAttach(nullptr, 0, 1); }, 32, 3, 3, 1, 1},
      {"StartGprsTestMode", [] { return StartGprsTestMode(nullptr, 0, 1, 60, 1); }, 34, 10, 10,
       1, 1},
      {"GprsHandoff", [] { return GprsHandoff(nullptr, 0, 1, 70, 2); }, 35, 10, 10, 1, 1},
      {"StopGprsTestMode", [] { return StopGprsTestMode(nullptr, 0, 1); }, -1, 3, 3, 1, 1},
      {"PageMobile", [] { return PageMobile(nullptr, 0, 1, 80, 4); }, 3, 3, 4, 1, 1},
      {"Cleardown", [] { return Cleardown(nullptr, 0, 1); }, -1, 3, 3, 1, 1},
      {"RegisterGprsAttach", [] { return RegisterGprsAttach(nullptr, 0, 0, 1); }, 1, 3, 3, 1, 1},
      {"StartMtSms", [] { return StartMtSms("again"); }, 22, 3, 3, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Every call runs with a time-out of 0, so nothing pauses and the event can be read at once.
    ASSERT_EQ(c.run(), TS_OK);
    ProtocolStateRecord now = State();
    EXPECT_EQ(now.state, c.state_now);
    // A case written as -1 changes the state without showing an event, so the event reads 0.
    EXPECT_EQ(now.event, c.event_now < 0 ? 0 : c.event_now);
    // Lets the simulation thread finish the procedure, after which the state it reached can be
    // checked and the event has cleared.
    Drain();
    now = State();
    EXPECT_EQ(now.state, c.state);
    EXPECT_EQ(now.event, 0);
    EXPECT_EQ(now.registered, c.registered);
    EXPECT_EQ(now.attached, c.attached);
  }
  // The dialled number written by PlaceCall is not the one GetDialledDigits reports below.
  EXPECT_STREQ(dialled, "07700900123");
  int arfcn = 0, timeslot = 0;
  GetTchArfcn(0, &arfcn);
  GetTchTn(0, &timeslot);
  // PageMobile was the last procedure to set a traffic channel, so its ARFCN 80 and timeslot 4 are
  // the ones read back.
  EXPECT_EQ(arfcn, 80);
  EXPECT_EQ(timeslot, 4);
  EXPECT_EQ(sim::LastMtSmsText(), "again");
  char digits[CDLIB_DIALLED_BYTES] = {};
  int emergency = -1;
  EXPECT_EQ(GetDialledDigits(digits, &emergency), TS_OK);
  EXPECT_STREQ(digits, "01234567898");
  EXPECT_EQ(emergency, 0);
}

TEST_F(SimTest, TheCallStateFollowsTheTrafficChannelMode) {
  char dialled[CDLIB_DIALLED_BYTES];
  // The call's state comes from the stored traffic channel mode: 1 gives 5, 2 gives 6, and 0 and 3
  // give 4.
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    UpdateStore([mode](Store& s) { s.tch_mode = mode; });
    ASSERT_EQ(PlaceCall(nullptr, 0, 1, 30, 2, dialled), TS_OK);
    Drain();
    EXPECT_EQ(State().state, mode == 1 ? 5 : mode == 2 ? 6 : 4);
    // Clearing down between modes makes each PlaceCall start again from the control channel.
    ASSERT_EQ(Cleardown(nullptr, 0, 1), TS_OK);
  }
  // During a call the loop follows a new mode after 300 ms.
  UpdateStore([](Store& s) { s.tch_mode = 0; });
  ASSERT_EQ(PlaceCall(nullptr, 0, 1, 30, 2, dialled), TS_OK);
  Drain();
  const kplatform::TimePoint before = clock_.Now();
  // SetTchMode takes 300 ms on the simulated clock, after which the state shows the new mode.
  EXPECT_EQ(SetTchMode(2), TS_OK);
  EXPECT_EQ(clock_.Now() - before, milliseconds(300));
  EXPECT_EQ(State().state, 6);
  // SpeechQual returns the call to state 4 and the stored mode to 0.
  EXPECT_EQ(SpeechQual(), TS_OK);
  EXPECT_EQ(State().state, 4);
  int mode = -1;
  GetTchMode(&mode);
  EXPECT_EQ(mode, 0);
}

// The offsets in use are those of the band of the channel in use: the BCCH
// on the control channel, else the TCH.
TEST_F(SimTest, OffsetsFollowTheChannelInUse) {
  // Reads the input and output offsets currently in use as a pair, so each check compares both
  // values at once.
  auto in_use = [] {
    int input = 0, output = 0;
    GetCurrentBandRfOffset(&input, &output);
    return std::pair<int, int>(input, output);
  };
  const std::pair<int, int> kLow{-5, -7};
  const std::pair<int, int> kHigh{-11, -13};
  ASSERT_EQ(SetLoBandRfOffset(-5, -7), TS_OK);
  ASSERT_EQ(SetHiBandRfOffset(-11, -13), TS_OK);
  EXPECT_EQ(in_use(), kLow);  // BCCH 62
  char dialled[CDLIB_DIALLED_BYTES];
  // Without the cancel flag the call leaves them until the mobile is there.
  ASSERT_EQ(PlaceCall(nullptr, 0, 0, 600, 2, dialled), TS_OK);
  EXPECT_EQ(in_use(), kLow);
  Drain();
  EXPECT_EQ(in_use(), kHigh);
  ASSERT_EQ(Cleardown(nullptr, 0, 1), TS_OK);
  EXPECT_EQ(in_use(), kLow);
  // With it they are taken at once.
  ASSERT_EQ(PlaceCall(nullptr, 0, 1, 600, 2, dialled), TS_OK);
  EXPECT_EQ(in_use(), kHigh);
  Drain();
  ASSERT_EQ(SetRfOffset(-20, -30), TS_OK);
  EXPECT_EQ(in_use(), (std::pair<int, int>{-30, -30}));
  // In TCH test mode a new TCH brings its band's offsets.
  sim::SetProtocolStateNow(kStateTchTest);
  // In TCH test mode, setting a new TCH updates the offsets in use straight away, with no Drain in
  // between.
  ASSERT_EQ(SetTchArfcn(20, 1), TS_OK);
  EXPECT_EQ(in_use(), (std::pair<int, int>{-20, -20}));
  // In GPRS test mode the mobile takes a second to follow.
  sim::SetProtocolStateNow(kStateGprsTest);
  const kplatform::TimePoint before = clock_.Now();
  // In GPRS test mode SetMsPower takes one second on the simulated clock.
  ASSERT_EQ(SetMsPower(5), TS_OK);
  EXPECT_EQ(clock_.Now() - before, seconds(1));
}

TEST_F(SimTest, ProtocolModes) {
  struct Case {
    const char* why;
    int start_state;
    int tch_mode;
    int mode;
    int result;
    int event_now;
    int state;
    int tch_mode_after;
  };
  // The columns are, in order: starting state, stored TCH mode, requested mode, return value,
  // event shown at once, final state and TCH mode afterwards. Loop modes on the control channel
  // return 1 and change nothing. Modes beyond 0..14 return 24.
  const Case kCases[] = {
      {"BER loop on the control channel", 3, 0, 7, 1, 0, 3, 0},
      {"BER loop from speech", 4, 0, 7, 0, 10, 5, 1},
      {"BER loop from RBER loop", 6, 2, 7, 0, 10, 5, 1},
      {"BER loop already", 5, 1, 7, 0, 0, 5, 1},
      {"RBER loop from BER loop", 5, 1, 8, 0, 11, 6, 2},
      {"RBER loop on the control channel", 3, 0, 8, 1, 0, 3, 0},
      {"talkback from BER loop", 5, 1, 6, 0, 12, 4, 0},
      {"silence from RBER loop", 6, 2, 9, 0, 13, 4, 3},
      {"test sound in speech: stored only", 4, 0, 10, 0, 0, 4, 4},
      {"talkback on the control channel", 3, 0, 6, 1, 0, 3, 0},
      {"control channel from speech", 4, 0, 5, 0, 15, 3, 0},
      {"control channel from TCH test", 9, 0, 5, 0, 15, 3, 0},
      {"TCH test", 3, 0, 4, 0, 16, 9, 0},
      {"GPRS test mode", 3, 0, 13, 0, 34, 10, 0},
      {"GPRS handoff", 10, 0, 14, 0, 35, 10, 0},
      {"clear from land", 4, 0, 3, 0, 5, 3, 0},
      {"page in BER mode", 3, 1, 1, 0, 3, 5, 1},
      {"handoff in RBER mode", 4, 2, 2, 0, 9, 6, 2},
      {"registration", 3, 0, 0, 0, 1, 3, 0},
      {"routing update", 3, 0, 12, 0, 32, 3, 0},
      {"beyond 14", 3, 0, 15, 24, 0, 3, 0},
      {"negative", 3, 0, -1, 24, 0, 3, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case resets the simulation and sets its own starting state, so the order of the cases
    // does not matter.
    sim::ResetSimulatedState();
    sim::SetProtocolStateNow(c.start_state);
    // The stored TCH mode decides the state a call reaches, such as paging in BER mode ending in
    // state 5.
    UpdateStore([&c](Store& s) { s.tch_mode = c.tch_mode; });
    EXPECT_EQ(SetProtocolMode(c.mode), c.result);
    EXPECT_EQ(State().event, c.event_now);
    Drain();
    EXPECT_EQ(State().state, c.state);
    EXPECT_EQ(State().event, 0);
    int mode = -1;
    GetTchMode(&mode);
    EXPECT_EQ(mode, c.tch_mode_after);
  }
}

TEST_F(SimTest, GprsRegistrationModeGoesThroughThreeStages) {
  // Mode 11 shows event 1 first, then the thread registers the mobile and later attaches it.
  ASSERT_EQ(SetProtocolMode(11), TS_OK);
  EXPECT_EQ(State().event, 1);
  // Each check advances the clock one second whenever something waits on it, until the
  // registration is reported.
  ASSERT_TRUE(Eventually([this] {
    if (clock_.Waiters() > 0) clock_.Advance(seconds(1));
    return State().registered == 1;
  }));
  // Registered first, attached two seconds later.
  ProtocolStateRecord now = State();
  EXPECT_EQ(now.event, 0);
  EXPECT_EQ(now.attached, 0);
  ASSERT_TRUE(Eventually([this] {
    if (clock_.Waiters() > 0) clock_.Advance(seconds(1));
    return State().attached == 1;
  }));
  // The attach stage shows event 32 until the thread finishes with it.
  EXPECT_EQ(State().event, 32);
  Drain();
  now = State();
  EXPECT_EQ(now.state, 3);
  EXPECT_EQ(now.event, 0);
  EXPECT_EQ(now.registered, 1);
  EXPECT_EQ(now.attached, 1);
}

TEST_F(SimTest, AnotherExpectedResponseFailsTheAuthentication) {
  // Only the expected response is changed, so the simulated mobile's answer no longer matches it.
  ASSERT_EQ(SetAuthentResponse(0x12345678u), TS_OK);
  EXPECT_EQ(Register(nullptr, 0, 0), TS_ERR_AUTH_MISMATCH);
  EXPECT_EQ(State().event, 0);  // no state change
  // The failed registration still records the identity, with auth_ok 0.
  const Registration r = ReadRegistration();
  EXPECT_STREQ(r.imsi, "001010123456789");
  EXPECT_EQ(r.auth_ok, 0);
  EXPECT_EQ(RegisterGprsAttach(nullptr, 0, 0, 0), TS_ERR_AUTH_MISMATCH);
  EXPECT_EQ(State().event, 0);
  EXPECT_EQ(SetProtocolMode(11), TS_ERR_AUTH_MISMATCH);
  EXPECT_EQ(State().event, 0);
  // The SMS procedures are scheduled before they answer.
  EXPECT_EQ(MoSms(nullptr, 0, 0), TS_ERR_AUTH_MISMATCH);
  // Unlike the registration paths, MoSms schedules its event before it reports the mismatch, so
  // Drain is needed to clear it.
  EXPECT_EQ(State().event, 23);
  Drain();
  // With the check off the response is not judged, as on a test set.
  ASSERT_EQ(SetAuthentCheck(0), TS_OK);
  EXPECT_EQ(Register(nullptr, 0, 0), TS_OK);
}

TEST_F(SimTest, CannedSmsAndAttachData) {
  char text[CDLIB_SMS_TEXT_BYTES] = {};
  char destination[CDLIB_SMS_ADDRESS_BYTES] = {};
  int length = -1, coding = -1, format = -1;
  int validity[9] = {};
  ASSERT_EQ(GetMoSmsData(text, &length, &coding, destination, &format, validity), TS_OK);
  EXPECT_STREQ(text, "SMS Test Message");
  EXPECT_EQ(length, 16);
  EXPECT_EQ(coding, 0);
  EXPECT_STREQ(destination, "07700900123");
  EXPECT_EQ(format, 2);
  // The nine validity values the canned MO SMS reports.
  const int kValidity[9] = {0, 16, -1, 16, 33, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(validity[i], kValidity[i]) << i;

  struct Case {
    int system_type;
    int bands;
    std::vector<int> technologies;
  };
  // The bands value is a bit mask, and each system type brings one capability record per
  // technology. Type 3, for example, has bands 5 = 1 + 4 and technologies {0, 3}, those of types 0
  // and 1 together.
  const Case kCases[] = {{0, 1, {0}},    {1, 4, {3}},    {2, 8, {4}},    {3, 5, {0, 3}},
                         {4, 9, {0, 4}}, {5, 16, {7}},   {6, 24, {7, 4}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.system_type);
    UpdateStore([&c](Store& s) { s.system_type = c.system_type; });
    ASSERT_EQ(RegisterGprsAttach(nullptr, 0, 0, 0), TS_OK);
    EXPECT_EQ(ReadRegistration().bands, c.bands);
    char identity[CDLIB_GPRS_IDENTITY_BYTES] = {};
    char imei[CDLIB_REG_IMEI_BYTES] = {};
    int gea = -1, v1 = -1, v2 = -1, v3 = -1, count = -1;
    // Nine records are supplied. Only the first count are filled, and the rest must still begin
    // with 0xFF.
    GprsAccessCapability records[9];
    ASSERT_EQ(GPRS_GetAttachInfo(identity, imei, &gea, &v1, &v2, &v3, &count, records), TS_OK);
    EXPECT_STREQ(identity, "001010123456789");
    EXPECT_EQ(gea, 5);
    EXPECT_EQ(v1, 1);
    EXPECT_EQ(v2, 1);
    EXPECT_EQ(v3, 2);
    ASSERT_EQ(count, static_cast<int>(c.technologies.size()));
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(i);
      if (i < count) {
        // Each filled record is five octets: the technology, then 2, 1, 5, 1.
        const unsigned char want[5] = {static_cast<unsigned char>(c.technologies[i]), 2, 1, 5, 1};
        EXPECT_EQ(std::memcmp(records[i].octets, want, 5), 0);
      } else {
        EXPECT_EQ(records[i].octets[0], 0xFF);
      }
    }
    // Lets the attach finish, so the next system type starts with nothing scheduled.
    Drain();
  }
}

}  // namespace
}  // namespace cdlib
