// The simulated test set through the shipped library alone, as the main
// program drives it: open, set up a cell, register, call, measure, hand
// over, SMS both ways, GPRS, clear down and close. Time runs on a FakeClock
// that the test moves on while a procedure pauses or SimulationThread counts
// down, so the whole session takes milliseconds.
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "kplatform/clock.h"
#include "kplatform/kplatform.h"
#include "ktest/clock_ticker.h"
#include "module_fixture.h"

namespace cdlib {
namespace {

using ktest::ClockTicker;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::CdlibFile;
using testing_support::Library;

// CDLIB_FN(Register) stores into Register_ the exported "Register", looked up with the type of
// ::Register. Of the pointers bound this way, SetUp checks only GetProtocolStateGprs_ for null.
#define CDLIB_FN(name) name##_ = library_->Function<decltype(&::name)>(#name)

// Every field starts at -1. A value GetProtocolStateGprs did not write then stands apart from the
// 0 and 1 flags the tests expect.
struct State {
  int state = -1, event = -1, detail = -1, no_bursts = -1, registered = -1, attached = -1;
};

// Each test gets a freshly loaded library and seven bound entry points. It also gets an abort
// event and simulation mode switched on before the test body runs.
class SimScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library_ = Library::Open(CdlibFile(), &error);
    // Without the library nothing else can run, so this assertion is fatal and prints the loader's
    // error text.
    ASSERT_NE(library_, nullptr) << error;
    CDLIB_FN(SetSimulationMode);
    CDLIB_FN(SetSimulationTAC);
    CDLIB_FN(OpenComms);
    CDLIB_FN(CloseComms);
    CDLIB_FN(GetProtocolStateGprs);
    CDLIB_FN(GetRegistrationInfo);
    CDLIB_FN(Register);
    ASSERT_NE(GetProtocolStateGprs_, nullptr);
    // This handle is what the tests pass to paused procedures. The abort test sets and resets it
    // by hand.
    abort_ = KpCreateEvent(1, 0);
    ASSERT_NE(abort_, nullptr);
    // This runs before any test body, so OpenComms and every later call reach the simulator rather
    // than a port.
    SetSimulationMode_(1);
  }
  void TearDown() override {
    // Unloading joins the library's threads; time keeps moving meanwhile.
    {
      // Stepping 100 ms at a time keeps a library thread that is paused on the fake clock moving
      // toward its end. Without it, the reset could wait on that thread forever.
      ClockTicker ticker(&clock_, milliseconds(100));
      library_.reset();
    }
    // The handle is closed only after the library is unloaded, so no library thread is still
    // waiting on it.
    KpCloseHandle(abort_);
  }

  // The caller names the function and spells its type. A missing name is recorded as a non-fatal
  // failure, and the test goes on.
  template <typename Fn>
  Fn Get(const char* name) {
    Fn fn = library_->Function<Fn>(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  // Takes one snapshot of the simulated protocol state. A failed query is recorded, and the -1
  // defaults come back.
  State Now() {
    State s;
    EXPECT_EQ(GetProtocolStateGprs_(&s.state, &s.event, &s.detail, &s.no_bursts, &s.registered,
                                    &s.attached),
              TS_OK);
    return s;
  }

  // A procedure with the abort event pauses on the clock: move it on.
  int Drive(const std::function<int()>& procedure) {
    // The ticker lives only as long as the procedure call. Time moves in 250 ms steps only while
    // the procedure can be paused.
    ClockTicker ticker(&clock_, milliseconds(250));
    return procedure();
  }

  // Until the simulated state satisfies `done`: seconds pass while
  // SimulationThread counts its delays down.
  bool Until(const std::function<bool(const State&)>& done) {
    // The 5 s limit is in real time and does not depend on the fake clock. Each 500 ms fake step
    // lets SimulationThread count down, so a 3 s simulated delay needs about six ticks.
    const auto limit = std::chrono::steady_clock::now() + seconds(5);
    ClockTicker ticker(&clock_, milliseconds(500));
    while (!done(Now())) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // The fake clock must be built first because use_clock_ takes its address. Members are destroyed
  // in reverse order, so the scoped override ends before the clock goes.
  kplatform::FakeClock clock_;
  // While this lives, the process reads time from clock_ instead of the real clock.
  kplatform::ScopedClock use_clock_{&clock_};
  // This is released explicitly in TearDown under a ticker, not left to member destruction.
  std::unique_ptr<Library> library_;
  KpHandle abort_ = nullptr;

  // Each of these stays null until SetUp binds it.
  decltype(&::SetSimulationMode) SetSimulationMode_ = nullptr;
  decltype(&::SetSimulationTAC) SetSimulationTAC_ = nullptr;
  decltype(&::OpenComms) OpenComms_ = nullptr;
  decltype(&::CloseComms) CloseComms_ = nullptr;
  decltype(&::GetProtocolStateGprs) GetProtocolStateGprs_ = nullptr;
  decltype(&::GetRegistrationInfo) GetRegistrationInfo_ = nullptr;
  decltype(&::Register) Register_ = nullptr;
};

// A judged value lies within its own limits exactly when it passed.
void ExpectJudged(const char* what, double value, int pass, double lower, double upper) {
  SCOPED_TRACE(what);
  // The window is inclusive at both ends, and the pass flag must agree with it. The draw check
  // means that with lower -3 and upper 3 (midpoint 0, width 6), any value up to 7.5 away is
  // accepted.
  EXPECT_EQ(pass, (lower <= value && value <= upper) ? 1 : 0)
      << value << " in [" << lower << ", " << upper << "]";
  // Drawn around the window: at most 1.25 widths from its midpoint.
  EXPECT_LE(std::fabs(value - (lower + upper) / 2), 1.25 * (upper - lower) + 1e-9);
}

// This is for one-sided limits. The value passes when it is no more than the limit, must be
// non-negative, and may go at most 50% over. With a limit of 10, values from 0 to 15 are accepted.
void ExpectAtMost(const char* what, double value, int pass, double limit) {
  SCOPED_TRACE(what);
  EXPECT_EQ(pass, value <= limit ? 1 : 0) << value << " <= " << limit;
  EXPECT_GE(value, 0.0);
  EXPECT_LE(value, 1.5 * limit + 1e-9);
}

// The callback has no context argument, so the count lives in a global. It is atomic so the
// library's call and the test's read need no lock.
std::atomic<int> g_answered{0};
void Answered() { ++g_answered; }

TEST_F(SimScenario, AWholeSessionWithoutHardware) {
  // Real time, used for the final check that the whole session stays under 10 s.
  const auto started = std::chrono::steady_clock::now();
  // ---- Open and identify ----
  EXPECT_EQ(SetSimulationTAC_("355402", 0, "123456789"), 15);
  ASSERT_EQ(OpenComms_("COM1", 0), TS_OK);
  char serial[CDLIB_SERIAL_BYTES] = {};
  ASSERT_EQ(Get<decltype(&::GetSerialNumber)>("GetSerialNumber")(serial), TS_OK);
  EXPECT_STREQ(serial, "SimulatedR7XX");

  // ---- Cell ----
  EXPECT_EQ(Get<decltype(&::SetSystemType)>("SetSystemType")(0), TS_OK);
  EXPECT_EQ(Get<decltype(&::SetBcchArfcn)>("SetBcchArfcn")(62), TS_OK);
  // Level 10 is what gives the 6 dB power window checked at the transmitter tests.
  EXPECT_EQ(Get<decltype(&::SetMsPower)>("SetMsPower")(10), TS_OK);
  EXPECT_EQ(Get<decltype(&::SetRfgenLevel)>("SetRfgenLevel")(-850), TS_OK);
  EXPECT_EQ(Get<decltype(&::SetLoBandRfOffset)>("SetLoBandRfOffset")(-5, -7), TS_OK);

  // ---- Registration: the IMEI from the TAC and the serial ----
  ASSERT_EQ(Drive([&] { return Register_(abort_, 30, 1); }), TS_OK);
  EXPECT_EQ(Now().event, 1);
  ASSERT_TRUE(Until([](const State& s) { return s.registered == 1 && s.event == 0; }));
  char imsi[CDLIB_REG_IMSI_BYTES] = {};
  char imei[CDLIB_REG_IMEI_BYTES] = {};
  int power_class = -1, auth_ok = -1, bands = -1;
  // A null pointer skips an output the test does not check.
  ASSERT_EQ(GetRegistrationInfo_(imsi, imei, &power_class, nullptr, nullptr, nullptr, nullptr,
                                 &bands, &auth_ok, nullptr, nullptr),
            TS_OK);
  EXPECT_STREQ(imsi, "001010123456789");
  EXPECT_STREQ(imei, "355402123456789");
  EXPECT_EQ(power_class, 2);
  EXPECT_EQ(bands, 1);
  EXPECT_EQ(auth_ok, 1);
  // Only the TAC: each registration draws a serial with a valid check digit.
  EXPECT_EQ(SetSimulationTAC_("355402", 1, ""), 16);
  // No abort event and no pause, so no Drive is needed here. The simulated registration still
  // finishes on its own, and the Until further down waits for it.
  ASSERT_EQ(Register_(nullptr, 0, 0), TS_OK);
  ASSERT_EQ(GetRegistrationInfo_(nullptr, imei, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            TS_OK);
  ASSERT_EQ(std::strlen(imei), 15u);
  EXPECT_EQ(std::string(imei, 6), "355402");
  int check = -1;
  ASSERT_EQ(Get<decltype(&::GetImeiCheckDigit)>("GetImeiCheckDigit")(imei, 0, &check), TS_OK);
  // The last IMEI character is turned into its digit, e.g. '7' becomes 7, so it can be compared
  // with the computed check digit.
  EXPECT_EQ(check, imei[14] - '0');
  ASSERT_TRUE(Until([](const State& s) { return s.event == 0; }));

  // ---- A call from the mobile ----
  char dialled[CDLIB_DIALLED_BYTES] = {};
  auto place_call = Get<decltype(&::PlaceCall)>("PlaceCall");
  // The simulated mobile dials a fixed number, which is filled into dialled.
  ASSERT_EQ(Drive([&] { return place_call(abort_, 30, 1, 30, 2, dialled); }), TS_OK);
  EXPECT_STREQ(dialled, "07700900123");
  // The call counts as up once the state reads 4 with no event pending.
  ASSERT_TRUE(Until([](const State& s) { return s.state == 4 && s.event == 0; }));

  // ---- Transmitter tests, judged against their limits ----
  double value = 0, upper = 0, lower = 0, limit = 0;
  int pass = -1;
  ASSERT_EQ(Get<decltype(&::TestTxPower)>("TestTxPower")(nullptr, &value, &pass, &upper, &lower),
            TS_OK);
  ExpectJudged("TestTxPower", value, pass, lower, upper);
  EXPECT_DOUBLE_EQ(upper - lower, 6.0);  // level 10: +-3 dB
  ASSERT_EQ(Get<decltype(&::TestTxTiming)>("TestTxTiming")(nullptr, &value, &pass, &upper,
                                                           &lower),
            TS_OK);
  ExpectJudged("TestTxTiming", value, pass, lower, upper);
  ASSERT_EQ(Get<decltype(&::TestTxFreq)>("TestTxFreq")(nullptr, &value, &pass, &limit), TS_OK);
  // Frequency error is signed, so it is judged in a window that is symmetric about zero.
  ExpectJudged("TestTxFreq", value, pass, -limit, limit);
  ASSERT_EQ(Get<decltype(&::TestRmsPhase)>("TestRmsPhase")(nullptr, &value, &pass, &limit),
            TS_OK);
  ExpectAtMost("TestRmsPhase", value, pass, limit);
  ASSERT_EQ(Get<decltype(&::TestPeakPhase)>("TestPeakPhase")(nullptr, &value, &pass, &limit),
            TS_OK);
  ExpectAtMost("TestPeakPhase", value, pass, limit);
  ASSERT_EQ(Get<decltype(&::TestTxProfile)>("TestTxProfile")(nullptr, &pass), TS_OK);
  // The profile gives only a verdict, with no value to compare against.
  EXPECT_TRUE(pass == 0 || pass == 1);
  double freq = 0, rms = 0, peak = 0, timing = 0, dbm = 0, freq_limit = 0, rms_limit = 0,
         peak_limit = 0, t_upper = 0, t_lower = 0, p_upper = 0, p_lower = 0;
  // All six flags are filled, but only indices 1 to 5 are matched to readings below.
  int passes[6] = {-1, -1, -1, -1, -1, -1};
  ASSERT_EQ(Get<decltype(&::TestAllTx)>("TestAllTx")(
                nullptr, &freq, &rms, &peak, &timing, &dbm, &freq_limit, &rms_limit, &peak_limit,
                &t_upper, &t_lower, &p_upper, &p_lower, &passes[0], &passes[1], &passes[2],
                &passes[3], &passes[4], &passes[5]),
            TS_OK);
  ExpectJudged("all-Tx frequency", freq, passes[1], -freq_limit, freq_limit);
  ExpectAtMost("all-Tx RMS", rms, passes[2], rms_limit);
  ExpectAtMost("all-Tx peak", peak, passes[3], peak_limit);
  ExpectJudged("all-Tx timing", timing, passes[4], t_lower, t_upper);
  ExpectJudged("all-Tx power", dbm, passes[5], p_lower, p_upper);
  int rx = -1, low = -1, high = -1, rx_limit = -1;
  ASSERT_EQ(Get<decltype(&::TestRxLev)>("TestRxLev")(nullptr, &rx, &pass, &low, &high), TS_OK);
  // RxLev is judged as an integer in an inclusive range.
  EXPECT_EQ(pass, (low <= rx && rx <= high) ? 1 : 0);
  ASSERT_EQ(Get<decltype(&::TestRxQual)>("TestRxQual")(nullptr, &rx, &pass, &rx_limit), TS_OK);
  EXPECT_EQ(pass, rx <= rx_limit ? 1 : 0);

  // ---- Receiver BER in the loops ----
  auto set_tch_mode = Get<decltype(&::SetTchMode)>("SetTchMode");
  // TCH mode 1 moves the simulated state to 5, the mode in which both BER rates can be read.
  ASSERT_EQ(set_tch_mode(1), TS_OK);
  EXPECT_EQ(Now().state, 5);
  double ber1 = 0, ber2 = 0, limit1 = 0, limit2 = 0;
  int pass1 = -1, pass2 = -1;
  ASSERT_EQ(Get<decltype(&::TestAllBer)>("TestAllBer")(nullptr, &ber1, &ber2, &pass1, &pass2,
                                                       &limit1, &limit2),
            TS_OK);
  ExpectAtMost("Rxber1", ber1, pass1, limit1);
  ExpectAtMost("Rxber2", ber2, pass2, limit2);
  ASSERT_EQ(Get<decltype(&::TestRxber1)>("TestRxber1")(nullptr, &value, &pass, &limit), TS_OK);
  ExpectAtMost("Rxber1 again", value, pass, limit);
  // Mode 2 allows Rxfer, but Rxber1 is then refused with TS_ERR_NOT_BER_MODE. Mode 0 is restored
  // before the handover.
  ASSERT_EQ(set_tch_mode(2), TS_OK);
  ASSERT_EQ(Get<decltype(&::TestRxfer)>("TestRxfer")(nullptr, &value, &pass, &limit), TS_OK);
  ExpectAtMost("Rxfer", value, pass, limit);
  EXPECT_EQ(Get<decltype(&::TestRxber1)>("TestRxber1")(nullptr, &value, &pass, &limit),
            TS_ERR_NOT_BER_MODE);
  ASSERT_EQ(set_tch_mode(0), TS_OK);

  // ---- Handover ----
  auto handoff = Get<decltype(&::Handoff)>("Handoff");
  // The handover moves the call to ARFCN 40. Event 9 marks it in progress, and once it clears the
  // call is back in state 4 on the new channel.
  ASSERT_EQ(Drive([&] { return handoff(abort_, 30, 1, 40, 3); }), TS_OK);
  EXPECT_EQ(Now().event, 9);
  ASSERT_TRUE(Until([](const State& s) { return s.event == 0; }));
  EXPECT_EQ(Now().state, 4);
  int tch = -1;
  // The return code is not checked here, so tch stays -1 and the next check fails if this read
  // fails.
  Get<decltype(&::GetTchArfcn)>("GetTchArfcn")(0, &tch);
  EXPECT_EQ(tch, 40);

  // ---- Clear down; a call to the mobile, cleared from the land side ----
  ASSERT_EQ(Drive([&] { return Get<decltype(&::Cleardown)>("Cleardown")(abort_, 30, 1); }), TS_OK);
  EXPECT_EQ(Now().state, 3);
  // The counter is reset so the check below shows that PageMobileEx called Answered exactly once.
  g_answered = 0;
  auto page = Get<decltype(&::PageMobileEx)>("PageMobileEx");
  ASSERT_EQ(Drive([&] { return page(abort_, 30, 1, 30, 2, Answered); }), TS_OK);
  EXPECT_EQ(g_answered, 1);
  ASSERT_TRUE(Until([](const State& s) { return s.state == 4 && s.event == 0; }));
  // Event 5 marks the land-side clear in progress. Until waits for the idle state 3.
  ASSERT_EQ(Drive([&] { return Get<decltype(&::ClearFromLand)>("ClearFromLand")(abort_, 30, 1); }),
            TS_OK);
  EXPECT_EQ(Now().event, 5);
  ASSERT_TRUE(Until([](const State& s) { return s.state == 3 && s.event == 0; }));

  // ---- SMS both ways on the control channel ----
  auto mt_sms = Get<decltype(&::MtSms)>("MtSms");
  // The mobile-terminated message raises event 22 and the mobile-originated one raises event 23.
  // Each must finish before the next procedure starts.
  ASSERT_EQ(Drive([&] { return mt_sms(abort_, 30, 1, "Hello from the network"); }), TS_OK);
  EXPECT_EQ(Now().event, 22);
  ASSERT_TRUE(Until([](const State& s) { return s.event == 0; }));
  ASSERT_EQ(Drive([&] { return Get<decltype(&::MoSms)>("MoSms")(abort_, 30, 1); }), TS_OK);
  EXPECT_EQ(Now().event, 23);
  ASSERT_TRUE(Until([](const State& s) { return s.event == 0; }));
  char text[CDLIB_SMS_TEXT_BYTES] = {};
  char destination[CDLIB_SMS_ADDRESS_BYTES] = {};
  // The mobile's message is read back only after event 23 has cleared.
  ASSERT_EQ(Get<decltype(&::GetMoSmsData)>("GetMoSmsData")(text, nullptr, nullptr, destination,
                                                           nullptr, nullptr),
            TS_OK);
  EXPECT_STREQ(text, "SMS Test Message");
  EXPECT_STREQ(destination, "07700900123");

  // ---- GPRS attach and a GPRS measurement ----
  ASSERT_EQ(Drive([&] { return Get<decltype(&::GprsAttach)>("GprsAttach")(abort_, 30, 1); }),
            TS_OK);
  ASSERT_TRUE(Until([](const State& s) { return s.attached == 1 && s.event == 0; }));
  char identity[CDLIB_GPRS_IDENTITY_BYTES] = {};
  int gea = -1, count = -1;
  // Room for nine capability records. The simulated mobile reports one.
  GprsAccessCapability records[9];
  ASSERT_EQ(Get<decltype(&::GPRS_GetAttachInfo)>("GPRS_GetAttachInfo")(
                identity, nullptr, &gea, nullptr, nullptr, nullptr, &count, records),
            TS_OK);
  EXPECT_STREQ(identity, "001010123456789");
  EXPECT_EQ(gea, 5);
  EXPECT_EQ(count, 1);
  auto start_gprs = Get<decltype(&::StartGprsTestMode)>("StartGprsTestMode");
  // GPRS test mode puts the state at 10 until StopGprsTestMode returns it to 3.
  ASSERT_EQ(Drive([&] { return start_gprs(abort_, 30, 1, 30, 2); }), TS_OK);
  EXPECT_EQ(Now().state, 10);
  ASSERT_TRUE(Until([](const State& s) { return s.event == 0; }));
  ASSERT_EQ(Get<decltype(&::GPRS_TestTxPower)>("GPRS_TestTxPower")(nullptr, &value, &pass, &upper,
                                                                   &lower),
            TS_OK);
  ExpectJudged("GPRS_TestTxPower", value, pass, lower, upper);
  ASSERT_EQ(Get<decltype(&::GPRS_TestRxbler)>("GPRS_TestRxbler")(nullptr, &value, &pass, &limit),
            TS_OK);
  ExpectAtMost("GPRS_TestRxbler", value, pass, limit);
  // Compared exactly: the simulated BLER limit is the whole number 10.
  EXPECT_EQ(limit, 10.0);
  ASSERT_EQ(Drive([&] {
              return Get<decltype(&::StopGprsTestMode)>("StopGprsTestMode")(abort_, 30, 1);
            }),
            TS_OK);
  EXPECT_EQ(Now().state, 3);

  // ---- A trace and the close ----
  char block[CDLIB_TRACE_BLOCK_BYTES] = {};
  ASSERT_EQ(Get<decltype(&::TraceProfile)>("TraceProfile")(0, 0, 0, block), TS_OK);
  EXPECT_EQ(block[0], 0);
  // The cast is there because char may be signed, where 251 is stored as a negative value. The
  // cast gives the same char either way.
  EXPECT_EQ(block[9], static_cast<char>(251));
  EXPECT_EQ(CloseComms_(), TS_OK);
  // A second close finds no open link and returns TS_ERR_PORT_NOT_SET_UP.
  EXPECT_EQ(CloseComms_(), TS_ERR_PORT_NOT_SET_UP);
  // Driven through the clock seam, minutes of protocol time take moments.
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(10));
}

TEST_F(SimScenario, AbortDuringAProcedureGivesThree) {
  // Already set: no pause at all.
  KpSetEvent(abort_);
  // With the event already set, Register returns TS_ERR_USER_ABORT before any pause.
  EXPECT_EQ(Register_(abort_, 30, 1), TS_ERR_USER_ABORT);
  KpResetEvent(abort_);
  // Set while the registration pauses (no link open: no other thread waits).
  auto registration = std::async(std::launch::async, [this] { return Register_(abort_, 30, 1); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  // Time moves 4 s into the pause first, so the abort lands mid-procedure and not at its start.
  clock_.Advance(seconds(4));
  KpSetEvent(abort_);
  // A bounded real-time wait, so a missed abort fails the test instead of hanging it.
  ASSERT_EQ(registration.wait_for(seconds(5)), std::future_status::ready);
  EXPECT_EQ(registration.get(), TS_ERR_USER_ABORT);
  const State after = Now();
  // An aborted registration leaves the simulation idle (state 3, no event) and unregistered.
  EXPECT_EQ(after.state, 3);
  EXPECT_EQ(after.event, 0);
  EXPECT_EQ(after.registered, 0);
}

// With no link open, the simulator still answers identity and measurement calls. CloseComms
// reports TS_ERR_PORT_NOT_SET_UP, SetProtocolMode(7) is refused, and TracePoint is not
// implemented.
TEST_F(SimScenario, OperationsAnswerWithNoLinkOpen) {
  char serial[CDLIB_SERIAL_BYTES] = {};
  EXPECT_EQ(Get<decltype(&::GetSerialNumber)>("GetSerialNumber")(serial), TS_OK);
  EXPECT_EQ(CloseComms_(), TS_ERR_PORT_NOT_SET_UP);
  // A procedure completes: its change is applied all the same.
  ASSERT_EQ(Register_(nullptr, 0, 0), TS_OK);
  ASSERT_TRUE(Until([](const State& s) { return s.registered == 1; }));
  double dbm = 0;
  int status = -1;
  EXPECT_EQ(Get<decltype(&::MeasureTxPower)>("MeasureTxPower")(nullptr, &dbm, &status), TS_OK);
  EXPECT_EQ(Get<decltype(&::SetProtocolMode)>("SetProtocolMode")(7), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(Get<decltype(&::TracePoint)>("TracePoint")(0, 0, 0, 0, nullptr, nullptr),
            TS_ERR_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace cdlib
