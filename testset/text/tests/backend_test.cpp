// The type-1 back end through the library's exports against the emulated
// set on a pty: open, settings, procedures and measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cdlib.h"
#include "kplatform/clock.h"
#include "kplatform/kplatform.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "level_settle.h"
#include "readings.h"
#include "scenario.h"
#include "server.h"
#include "store.h"

namespace cdlib::text {
namespace {

using Lines = std::vector<std::string>;

std::atomic<int> g_answered{0};
void CountAnswer() { ++g_answered; }

class TextBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStore();
    ASSERT_TRUE(kplatform::PtyPair::Open(&pty_));
    abort_ = KpCreateEvent(1, 0);
    g_answered = 0;
  }
  void TearDown() override {
    (void)CloseComms();
    EXPECT_TRUE(ktest::Eventually([] { return !LevelSettleThreadAlive(); }));
    (void)SetTestSetType(0);
    if (set_) set_->Stop();
    KpCloseHandle(abort_);
    ResetStore();
  }

  void Start(std::string_view scenario_text = "") {
    r760::Scenario scenario;
    std::string error;
    ASSERT_TRUE(r760::ParseScenario(scenario_text, &scenario, &error)) << error;
    set_ = std::make_unique<r760::R760Server>(std::move(scenario));
    if (std::getenv("R760_LOG") != nullptr) set_->SetLogStream(stderr);
    ASSERT_TRUE(set_->Start(pty_.master_fd));
    ASSERT_EQ(SetTestSetType(1), TS_OK);
    ASSERT_EQ(SetUpComms(2, 0, 1, 0), TS_OK);
    ASSERT_EQ(OpenComms(pty_.device.c_str(), 0), TS_OK);
    // The set reads what the open wrote a moment later.
    ASSERT_TRUE(ktest::Eventually([&] {
      const Lines lines = set_->LinesReceived();
      return !lines.empty() && lines.back() == ":SYS:VE OFF\n";
    }));
  }

  // Lets fake time pass, 20 times as fast as real time, until `done`: the
  // waits on the clock (the registration timer) end, while a reply wait
  // (5 s) still lasts a quarter of a real second, far more than a reply
  // takes.
  bool RunClockUntil(const std::function<bool()>& done) {
    for (int step = 0; step < 4000; ++step) {
      if (done()) return true;
      clock_.Advance(kplatform::Millis(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // Whether the set has received `line` `count` times; the set reads what
  // the last command wrote a moment later.
  bool Received(const std::string& line, size_t count = 1) const {
    return ktest::Eventually([&] { return CountLines(line) >= count; }) &&
           CountLines(line) == count;
  }
  size_t CountLines(const std::string& line) const {
    const Lines all = set_->LinesReceived();
    return static_cast<size_t>(std::count(all.begin(), all.end(), line));
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r760::R760Server> set_;
  KpHandle abort_ = nullptr;
};

TEST_F(TextBackendTest, OpenCommsAndIdentity) {
  Start("identity ZQ,R760A,00420042,8.10 b2,0");
  char text[CDLIB_VERSION_BYTES] = {};
  GetOpenCommsFwVer(text);
  EXPECT_STREQ(text, "8.10");
  ASSERT_EQ(GetSerialNumber(text), TS_OK);
  EXPECT_STREQ(text, "00420042");
  ASSERT_EQ(GetSoftwareVersion(text), TS_OK);
  EXPECT_STREQ(text, "8.10 b2");
  EXPECT_EQ(SetTestSetType(0), TS_ERR_PORT_ALREADY_OPEN) << "refused while open";
}

// The sample quick test's calls, in its order.
TEST_F(TextBackendTest, QuickTestSequence) {
  Start();
  ASSERT_EQ(SetSystemType(0), TS_OK);
  ASSERT_EQ(SetBcchArfcn(20), TS_OK);
  ASSERT_EQ(SetRfgenLevel(-800), TS_OK);
  ASSERT_EQ(Register(abort_, 30, 1), TS_OK);
  char imsi[CDLIB_REG_IMSI_BYTES] = {};
  char imei[CDLIB_REG_IMEI_BYTES] = {};
  int pc = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth = 0, sms = 0;
  unsigned response = 0;
  ASSERT_EQ(GetRegistrationInfo(imsi, imei, &pc, &low, &high, &revision, &a5, &bands, &auth,
                                &response, &sms),
            TS_OK);
  EXPECT_STREQ(imsi, "001010123456789");
  EXPECT_STREQ(imei, "352099001761481");
  EXPECT_EQ(bands, 6);
  EXPECT_EQ(a5, 3);

  ASSERT_EQ(PageMobileEx(abort_, 30, 1, 62, 2, CountAnswer), TS_OK);
  EXPECT_EQ(g_answered.load(), 1) << "the set shows the answer on two polls";
  ASSERT_EQ(SetMsPower(5), TS_OK);
  double dbm = 0, upper = 0, lower = 0, hz = 0, limit = 0, percent = 0;
  int pass = 0;
  ASSERT_EQ(TestTxPower(abort_, &dbm, &pass, &upper, &lower), TS_OK);
  EXPECT_DOUBLE_EQ(dbm, 33.1);
  EXPECT_EQ(pass, 1);
  ASSERT_EQ(TestTxFreq(abort_, &hz, &pass, &limit), TS_OK);
  EXPECT_DOUBLE_EQ(hz, 25.0);
  ASSERT_EQ(SetTchMode(1), TS_OK);
  ASSERT_EQ(SetRfgenLevel(-1020), TS_OK);
  ASSERT_EQ(TestRxber1(abort_, &percent, &pass, &limit), TS_OK);
  EXPECT_DOUBLE_EQ(percent, 0.25);
  ASSERT_EQ(SetRfgenLevel(-800), TS_OK);
  ASSERT_EQ(SetTchMode(0), TS_OK);
  ASSERT_EQ(ClearFromLand(abort_, 30, 1), TS_OK);
  EXPECT_TRUE(Received(":SYM:MOD CLEARDOWN\n"));
  EXPECT_TRUE(Received(":SYM:RF -102.00DBM\n"));
}

// The timer's first time-out moves BCC 7 to 0 and registers again.
TEST_F(TextBackendTest, RegistrationTimerMovesBccAndRegistersAgain) {
  Start("register-on 2");
  ASSERT_EQ(SetBcc(7), TS_OK);
  SetRegistrationTimeOut(10);
  auto registration = std::async(std::launch::async, [&] { return Register(abort_, 600, 1); });
  ASSERT_TRUE(RunClockUntil([&] {
    return registration.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(registration.get(), TS_OK);
  EXPECT_EQ(CountLines(":SYS:BCC 0\n"), 1u);
  EXPECT_EQ(CountLines(":SYM:MOD REGISTRATION\n"), 2u);
  int bcc = -1;
  ASSERT_EQ(GetBcc(&bcc), TS_OK);
  EXPECT_EQ(bcc, 0);
}

// A registration that times out without cancelOnTimeout stays in force
// with its timer; WaitForRegister takes it up again.
TEST_F(TextBackendTest, WaitForRegisterResumesARegistrationLeftRunning) {
  Start("register-on 2");
  SetRegistrationTimeOut(10);
  auto first = std::async(std::launch::async, [&] { return Register(abort_, 5, 0); });
  ASSERT_TRUE(RunClockUntil([&] {
    return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(first.get(), TS_ERR_SYSTEM_TIMEOUT);
  EXPECT_EQ(CountLines(":SYM:MOD BCCH\n"), 0u) << "not cancelled";
  auto resumed = std::async(std::launch::async, [&] { return WaitForRegister(abort_, 60, 0); });
  ASSERT_TRUE(RunClockUntil([&] {
    return resumed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(resumed.get(), TS_OK);
  EXPECT_EQ(CountLines(":SYM:MOD REGISTRATION\n"), 2u) << "the timer registered again";
}

TEST_F(TextBackendTest, Issue56_RegistrationEndsWhenTheTimerGivesUp) {
  Start("register-on 3");
  SetRegistrationTimeOut(10);
  auto registration = std::async(std::launch::async, [&] { return Register(abort_, -1, 0); });
  ASSERT_TRUE(RunClockUntil([&] {
    return registration.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(registration.get(), TS_ERR_SYSTEM_TIMEOUT);
}

TEST_F(TextBackendTest, PageRejectedGives64AfterOneAnswer) {
  Start("page-reject");
  ASSERT_EQ(PageMobileEx(abort_, 30, 1, 62, 2, CountAnswer), TS_ERR_CALL_REJECTED);
  EXPECT_EQ(g_answered.load(), 1);
  int no_bursts = 0;
  ASSERT_EQ(GetCallStatus(&no_bursts), TS_OK);  // the set has read all before
  EXPECT_EQ(CountLines(":SYM:MOD CLEARDOWN\n"), 0u) << "no cancel after a rejection";
}

TEST_F(TextBackendTest, HandoverAndBothClearDowns) {
  Start("mobile-clears 2");
  ASSERT_EQ(PageMobileEx(abort_, 30, 1, 62, 2, nullptr), TS_OK);
  // Reported as set, so the power and timing waits end at once (the fake
  // clock would hold them for ever).
  ASSERT_EQ(SetMsPower(7), TS_OK);
  ASSERT_EQ(SetMsTiming(0), TS_OK);
  ASSERT_EQ(Handoff(abort_, 30, 1, 70, 3), TS_OK);
  EXPECT_EQ(CountLines(":SYM:MOD HANDOFF\n"), 1u);
  EXPECT_EQ(CountLines(":SYM:CH:T 70\n"), 1u);
  // The mobile clears on the second poll in the call.
  ASSERT_EQ(Cleardown(abort_, 30, 1), TS_OK);
  EXPECT_EQ(ClearFromLand(abort_, 30, 1), TS_ERR_NOT_ON_TRAFFIC_CHANNEL);
  EXPECT_EQ(CountLines(":SYM:MOD CLEARDOWN\n"), 0u) << "the mobile cleared, not the set";
}

TEST_F(TextBackendTest, TchTestModeAndItsEnd) {
  Start();
  EXPECT_EQ(EndTchTestMode(abort_, 30, 1), TS_ERR_NOT_TCH_TEST_MODE);
  ASSERT_EQ(TchTestMode(abort_, 30, 1, 40), TS_OK);
  EXPECT_EQ(CountLines(":SYM:MOD TCHTEST\n"), 1u);
  ASSERT_EQ(EndTchTestMode(abort_, 30, 1), TS_OK);
}

// A band change re-sends every setting in order; the zero offsets go out
// but the operator's cable offsets stay stored and follow them.
TEST_F(TextBackendTest, Issue56_BandChangeResendKeepsTheOffsets) {
  Start();
  ASSERT_EQ(SetLoBandRfOffset(15, 25), TS_OK);
  ASSERT_EQ(SetHiBandRfOffset(30, 40), TS_OK);
  const size_t from = set_->LinesReceived().size();
  ASSERT_EQ(SetSystemType(1), TS_OK);
  const Lines all = set_->LinesReceived();
  Lines sent;
  for (size_t i = from; i < all.size(); ++i) {
    if (all[i].find('?') == std::string::npos) sent.push_back(all[i]);
  }
  const Lines head{":SYS:TY DCS1800\n", ":SYS:VA DCS1800\n", ":MODU ON\n"};
  ASSERT_GE(sent.size(), 10u);
  EXPECT_EQ(Lines(sent.begin(), sent.begin() + 3), head);
  const auto at = [&](const std::string& line) {
    return std::find(sent.begin(), sent.end(), line) - sent.begin();
  };
  EXPECT_LT(at(":US:I 0.00DB\n"), at(":SYM:RF -80.00DBM\n"));
  EXPECT_LT(at(":SYM:RF -80.00DBM\n"), at(":MEASA:BER1 45500\n"));
  EXPECT_LT(at(":MEASA:FE 500\n"), at(":SYS:LA 0\n"));
  EXPECT_LT(at(":SYS:RES #H5A3C96E1\r\n"), at(":MEASA:D WORSTCASE\n"));
  int input = 0, output = 0;
  GetLoBandRfOffset(&input, &output);
  EXPECT_EQ(input, 15);
  EXPECT_EQ(output, 25);
  GetHiBandRfOffset(&input, &output);
  EXPECT_EQ(input, 30);
  EXPECT_EQ(output, 40);
}

TEST_F(TextBackendTest, SameBandSendsOnlyTheTwoQueries) {
  Start();
  const size_t from = set_->LinesReceived().size();
  ASSERT_EQ(SetSystemType(0), TS_OK);
  const Lines all = set_->LinesReceived();
  EXPECT_EQ(Lines(all.begin() + static_cast<long>(from), all.end()),
            (Lines{"*OPT?\n", ":SYS:TY?\n", ":SYS:VA?\n"}))
      << "the options are the frame's check";
}

TEST_F(TextBackendTest, ATchInAnotherBandThanTheBcchGives59AndSendsNothing) {
  Start();
  ASSERT_EQ(SetSystemType(3), TS_OK);
  ASSERT_EQ(SetBcchArfcn(20), TS_OK);
  ASSERT_TRUE(ktest::Eventually([&] { return CountLines(":SYM:CH:C 20\n") == 1; }));
  const size_t sends = set_->LinesReceived().size();
  EXPECT_EQ(SetTchArfcn(700, 2), TS_ERR_TRAFFIC_BAND);
  const Lines all = set_->LinesReceived();
  for (size_t i = sends; i < all.size(); ++i) EXPECT_NE(all[i].rfind(":SYM:CH:", 0), 0u) << all[i];
}

// A channel change lets the getters read the channels from the set; the
// re-read stops on its own once 15 s have passed since the last handover
// request.
TEST_F(TextBackendTest, ChannelReReadStopsFifteenSecondsAfterAHandover) {
  Start();
  const auto reads = [&] { return CountLines(":SYM:CH:T?\n"); };
  int arfcn = 0;
  GetBcchArfcn(0, &arfcn);
  EXPECT_EQ(reads(), 0u) << "stopped after the open";
  ASSERT_EQ(SetProtocolMode(2), TS_OK);  // a handover request: mark now
  GetBcchArfcn(0, &arfcn);
  EXPECT_EQ(arfcn, 20) << "as the set reports it";
  clock_.Advance(kplatform::Millis(15000));
  GetTchArfcn(0, &arfcn);
  EXPECT_EQ(arfcn, 30);
  EXPECT_EQ(reads(), 2u);
  clock_.Advance(kplatform::Millis(1));
  GetTchTn(0, &arfcn);  // more than 15 s: this read is the last
  GetTchTn(0, &arfcn);
  EXPECT_EQ(arfcn, 2);
  EXPECT_EQ(reads(), 3u);
}

// Fields longer than their records are refused rather than cut into the
// stores, and the paging IMSI stays the operator's.
TEST_F(TextBackendTest, Issue56_OverLongIdentitiesLeaveThePagingImsiAlone) {
  struct Case {
    const char* scenario;
    TestSetError want;
    const char* stored;
  };
  const Case kCases[] = {
      {"imsi 00101012345678901234", TS_ERR_INCORRECT_RESPONSE, "001011234567890"},
      {"imsi 0010101234X6789", TS_ERR_INCORRECT_RESPONSE, "001011234567890"},
      // The IMSI, read first, was sound and is the mobile's.
      {"imei 35-209900-176148-1-2345678", TS_ERR_INCORRECT_RESPONSE, "001010123456789"},
      {"imsi 001010999999999", TS_OK, "001010999999999"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.scenario);
    Start(c.scenario);
    ASSERT_EQ(SetImsi("001011234567890"), TS_OK);
    EXPECT_EQ(Register(abort_, 30, 1), c.want);
    const std::string stored = ReadStoreWith([](const Store& s) { return std::string(s.imsi.data()); });
    EXPECT_EQ(stored, c.stored);
    TearDown();
    SetUp();
  }
}

TEST_F(TextBackendTest, Issue56_LongIdentityTextsAreCutToTheirBuffers) {
  Start("identity Zorvik,R770," + std::string(40, 'S') + "," + "10.00 " + std::string(40, 'v'));
  char text[CDLIB_SERIAL_BYTES] = {};
  ASSERT_EQ(GetSerialNumber(text), TS_OK);
  EXPECT_EQ(std::string(text), std::string(CDLIB_SERIAL_BYTES - 1, 'S'));
  char version[CDLIB_VERSION_BYTES] = {};
  ASSERT_EQ(GetSoftwareVersion(version), TS_OK);
  EXPECT_EQ(std::string(version).size(), CDLIB_VERSION_BYTES - 1u);
}

TEST_F(TextBackendTest, ProtocolStateCallStatusAndReports) {
  Start();
  int state = 0, event = 0, detail = 0, no_bursts = 0, registered = 0;
  ASSERT_EQ(GetProtocolState(&state, &event, &detail, &no_bursts, &registered), TS_OK);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(registered, 0);
  ASSERT_EQ(GetCallStatus(&no_bursts), TS_OK);
  EXPECT_EQ(no_bursts, 1);
  ASSERT_EQ(Register(abort_, 30, 1), TS_OK);
  ASSERT_EQ(PageMobileEx(abort_, 30, 1, 62, 2, nullptr), TS_OK);
  ASSERT_EQ(GetProtocolState(&state, &event, &detail, &no_bursts, &registered), TS_OK);
  EXPECT_EQ(state, 4);
  EXPECT_EQ(registered, 1);
  ASSERT_EQ(GetCallStatus(&no_bursts), TS_OK);
  EXPECT_EQ(no_bursts, 0);
  int rx_lev = 0, rx_qual = -1, level = -1, timing = -1, valid = 0;
  ASSERT_EQ(GetAllRxReports(&rx_lev, &rx_qual, &level, &timing, &valid), TS_OK);
  EXPECT_EQ(rx_lev, 30);  // -80.0 dBm
  EXPECT_EQ(valid, 1);
}

// Outside a call a loopback mode waits for the next call; in a call it
// switches the call.
TEST_F(TextBackendTest, ProtocolModeOutsideAndInACall) {
  Start();
  ASSERT_EQ(SetProtocolMode(7), TS_OK);
  EXPECT_TRUE(Received(":SYM:SPEECH BER\n"));
  int mode = -1;
  GetTchMode(&mode);
  EXPECT_EQ(mode, 1);
  ASSERT_EQ(PageMobileEx(abort_, 30, 1, 62, 2, nullptr), TS_OK);
  int state = 0, event = 0, detail = 0, no_bursts = 0, registered = 0;
  ASSERT_EQ(GetProtocolState(&state, &event, &detail, &no_bursts, &registered), TS_OK);
  EXPECT_EQ(state, 5) << "the BER loopback call";
  ASSERT_EQ(SetProtocolMode(6), TS_OK);
  EXPECT_TRUE(Received(":SYM:MOD TALKBACK\n"));
  EXPECT_EQ(SetProtocolMode(12), TS_ERR_NOT_IMPLEMENTED) << "no GPRS word";
}

TEST_F(TextBackendTest, GeneratorLevelNotTakenGives57) {
  Start("level-limit -600");
  EXPECT_EQ(SetRfgenLevel(-700), TS_OK);
  EXPECT_EQ(SetRfgenLevel(-500), TS_ERR_GEN_LEVEL);
  int level = 0;
  GetRfgenLevel(&level);
  EXPECT_EQ(level, -700) << "a level not taken is not stored";
}

// After a new output offset the set's level is read back; a level the set
// changed on its own becomes the stored one and the caller hears 61.
TEST_F(TextBackendTest, AnOutputOffsetRunsTheLevelCheck) {
  Start();
  UpdateStore([](Store& s) { s.rf_gen_level = -750; });  // the set has -80.0 dBm
  EXPECT_EQ(SetLoBandRfOffset(10, 20), TS_ERR_LEVEL_CHANGED);
  int level = 0;
  GetRfgenLevel(&level);
  EXPECT_EQ(level, -800);
  EXPECT_TRUE(Received(":US:RF 2.00DB\n"));
  EXPECT_EQ(SetHiBandRfOffset(10, 30), TS_OK) << "the high band is not in use: nothing sent";
  int no_bursts = 0;
  ASSERT_EQ(GetCallStatus(&no_bursts), TS_OK);  // the set has read all before
  EXPECT_EQ(CountLines(":US:RF 3.00DB\n"), 0u);
}

TEST(TextTestDeadline, FollowsTheSampleCounts) {
  struct Case {
    Measurement what;
    int samples;
    uint32_t want_ms;
  };
  const Case kCases[] = {
      {Measurement::kRxber2, 3900, 6000},  // 0.9997 s dropped
      {Measurement::kRxber2, 3902, 7000},
      {Measurement::kRxber1, 45500, 11000},
      {Measurement::kRxfer, 500, 16000},
      {Measurement::kAllBer, 3900, kplatform::kInfinite},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.samples);
    Store store;
    for (int& n : store.rx_samples) n = c.samples;
    EXPECT_EQ(TextTestDeadlineMs({c.what, false}, store), c.want_ms);
  }
}

}  // namespace
}  // namespace cdlib::text
