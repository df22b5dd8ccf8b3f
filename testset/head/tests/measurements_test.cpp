// The head's measurements through the exports against the emulated head:
// reads until complete, the restart before a transmitter test, the state
// checks, short replies, error rates while the level settles, the GPRS
// block error rate, traces in chunks and the marker levels.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "head_fixture.h"
#include "ktest/clock_ticker.h"

namespace cdlib {
namespace {

// 33.00 dBm, still running, then complete.
const char* kTx =
    "reads DV 00 0C E4 00 96 02 58 00 00 00 64 00 19 00 80 08\n"
    "reads DV 00 0C E4 00 96 02 58 00 00 00 64 00 19 00 00 1F\n";

using HeadMeasures = HeadOnScenario;

TEST_F(HeadMeasures, TxPowerRestartsTheMeasurementThenPollsUntilComplete) {
  Start("", kTx);
  InCall();
  ASSERT_EQ(SetMsPower(5), TS_OK);  // sets TxRestartPending
  LevelsReported();
  const size_t from = Letters().size();
  double dbm = 0, upper = 0, lower = 0;
  int pass = -1;
  ASSERT_EQ(TestTxPower(abort_, &dbm, &pass, &upper, &lower), TS_OK);
  EXPECT_DOUBLE_EQ(dbm, 33.0);
  EXPECT_EQ(pass, 1);
  const std::vector<std::string> all = Letters();
  const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"TR", "DV", "DV"}));
  // Received() is indexed by the offset taken from Letters(), which assumes both list the same
  // frames in the same order: from is the TR and from + 1 is the first DV.
  EXPECT_EQ(emulator_->Received()[from].frame.params, std::vector<uint8_t>{1});
  EXPECT_EQ(emulator_->Received()[from + 1].frame.params, std::vector<uint8_t>{17});

  // The flag was taken: the next test sends no "TR".
  const size_t again = Letters().size();
  ASSERT_EQ(TestTxPower(abort_, &dbm, &pass, &upper, &lower), TS_OK);
  // The count taken just before this call makes Tail return only the frames this second
  // TestTxPower sent.
  EXPECT_EQ(Tail(Letters().size() - again), (std::vector<std::string>{"DV"}));
}

// Each case puts the head in a state where the measurement is refused, then checks the error code
// and that the export sent no frame at all.
TEST_F(HeadMeasures, StateChecksComeBeforeAnyRead) {
  struct Case {
    const char* why;
    void (*setup)(HeadOnScenario*);
    std::function<int(KpHandle)> test;
    int want;
  };
  // Cases with an empty setup leave the head as Start leaves it, which the expected codes treat as
  // being on the control channel and outside GPRS test mode.
  const Case kCases[] = {
      {"power on the control channel", [](HeadOnScenario*) {},
       [](KpHandle a) {
         double v, u, l;
         int p;
         return TestTxPower(a, &v, &p, &u, &l);
       },
       TS_ERR_NOT_ON_TRAFFIC_CHANNEL},
      {"power in GPRS test mode", [](HeadOnScenario* t) { t->InGprsTestMode(); },
       [](KpHandle a) {
         double v, u, l;
         int p;
         return TestTxPower(a, &v, &p, &u, &l);
       },
       TS_ERR_NOT_ON_TRAFFIC_CHANNEL},
      {"BER outside the BER loop", [](HeadOnScenario* t) { t->InCall(); },
       [](KpHandle a) {
         double v, l;
         int p;
         return TestRxber1(a, &v, &p, &l);
       },
       TS_ERR_NOT_BER_MODE},
      {"GPRS BLER outside GPRS test mode", [](HeadOnScenario*) {},
       [](KpHandle a) {
         double v, l;
         int p;
         return GPRS_TestRxbler(a, &v, &p, &l);
       },
       TS_ERR_NOT_GPRS_TEST_MODE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Start runs again for each case, so one case's setup does not carry into the next.
    Start("", kTx);
    c.setup(this);
    const size_t from = Letters().size();
    EXPECT_EQ(c.test(abort_), c.want);
    // Comparing frame counts rather than letters shows that no frame of any kind went out, not
    // only that no read was made.
    EXPECT_EQ(Letters().size(), from) << "nothing read";
  }
}

// Each scenario answers with fewer parameter bytes than the reply's layout needs. The export must
// return TS_ERR_INCORRECT_RESPONSE and write nothing to its output.
TEST_F(HeadMeasures, AReplyShorterThanItsLayoutIsFiveAndNotJudged) {
  struct Case {
    const char* why;
    const char* scenario;
    std::function<int(double*)> measure;
  };
  const Case kCases[] = {
      {"DV", "reply DV 00 0C E4\n",
       [](double* v) {
         int status = -1;
         return MeasureTxPower(nullptr, v, &status);
       }},
      {"VU", "reply VU 00 64 FE\n",
       [](double* v) {
         int a = 7, b = 7;
         // Copying a into *v lets the shared check below see whether TracePoint overwrote the
         // first marker level from its preset 7.
         const int r = TracePoint(0, 0, 1, 2, &a, &b);
         *v = a;
         return r;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Start("", c.scenario);
    // The value is preset to 7, so any write by the export would show up in the check below.
    double value = 7;
    EXPECT_EQ(c.measure(&value), TS_ERR_INCORRECT_RESPONSE);
    EXPECT_EQ(value, 7);
  }
}

TEST_F(HeadMeasures, ErrorRatesPollTheLoopAndWaitOutTheSettlingLevel) {
  Start("",
        "reads DS 00 00 00 01 9A 13 88 00 00 00 00 13 88 00 00 00 00 13 88\n"
        "reads DS 00 00 00 01 9A 27 10 00 00 00 00 27 10 00 00 00 00 27 10\n");
  // The unsolicited CS and the reported CS that follows put the head in the BER loop state that
  // TestRxber1 requires. The second CS is awaited through kBerLoopState.
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {5, 4, 0}));
  Report("CS", {5, 0, 0}, FrameEvent::kBerLoopState);
  LevelsReported();
  double percent = 0, limit = 0;
  int pass = -1;
  // The percentage comes from the two DS counter replies in the scenario, and the limit is written
  // back alongside it.
  ASSERT_EQ(TestRxber1(abort_, &percent, &pass, &limit), TS_OK);
  EXPECT_DOUBLE_EQ(percent, 0.41);
  EXPECT_EQ(pass, 1) << "a limit of 0.41 % passes 0.41 %";

  // While the level settles the counters are not read.
  GetEvent(FrameEvent::kLevelSettled).Reset();
  const size_t from = Letters().size();
  int progress = 9, status = 1;
  percent = 5;
  ASSERT_EQ(MeasureRxber1(nullptr, &percent, &progress, &status), TS_OK);
  EXPECT_EQ(percent, 0.0);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(status, 1) << "left as it was";
  EXPECT_EQ(Letters().size(), from);
  // Setting the event again undoes the Reset above, once the check on the unsettled level is done.
  GetEvent(FrameEvent::kLevelSettled).Set();
}

TEST_F(HeadMeasures, Issue55_ASeventyPercentBlockErrorRateFails) {
  // The PW reply is placed ahead of kTx's replies, so the block error rate is read from it.
  // Reporting 70 % with a pass of 0 means the value lies outside the limit.
  Start("", "reads PW 00 01 11 70 27 10\n" + std::string(kTx));
  InGprsTestMode();
  double percent = 0, limit = 0;
  int pass = -1;
  ASSERT_EQ(GPRS_TestRxbler(abort_, &percent, &pass, &limit), TS_OK);
  EXPECT_DOUBLE_EQ(percent, 70.0);
  EXPECT_EQ(pass, 0);
}

// The reported-level waits give up after 5 s of clock time, reading "DV"
// meanwhile; the ticker lets that time pass (a read that times out on the
// way is not looked at either).
TEST_F(HeadMeasures, ReportedLevelWaits) {
  struct Case {
    const char* why;
    void (*setup)(HeadOnScenario*);
    int (*wait)(KpHandle);
    int want;
    bool reads;  // "DV" was read meanwhile
  };
  const Case kCases[] = {
      {"power never reported", [](HeadOnScenario* t) { t->InCall(); }, WaitForMsPower,
       TS_ERR_POWER_REPORT_MISMATCH, true},
      {"timing never reported", [](HeadOnScenario* t) { t->InCall(); }, WaitForMsTiming,
       TS_ERR_TIMING_REPORT_MISMATCH, true},
      {"both reported",
       [](HeadOnScenario* t) {
         t->InCall();
         t->LevelsReported();
       },
       WaitForMsPower, TS_OK, false},
      {"GPRS: power polls the measurement", [](HeadOnScenario* t) { t->InGprsTestMode(); },
       WaitForMsPower, TS_OK, true},
      {"GPRS: timing at once", [](HeadOnScenario* t) { t->InGprsTestMode(); }, WaitForMsTiming,
       TS_OK, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Start("", kTx);
    c.setup(this);
    const size_t from = Letters().size();
    {
      // The ticker advances the fixture's clock in 100 ms steps for as long as it is in scope, so
      // the 5 s waits run out without real waiting.
      ktest::ClockTicker ticker(&clock_, std::chrono::milliseconds(100));
      EXPECT_EQ(c.wait(nullptr), c.want);
    }
    // This is true only if a DV was sent after from. In GPRS test mode the timing wait returns
    // without reading.
    EXPECT_EQ(Received("DV", from), c.reads);
  }
}

// A trace block's little-endian 32-bit field.
int32_t Field(const char* block, size_t at) {
  // Each byte is first cast to uint8_t so that bytes above 0x7F are not sign-extended. The byte at
  // at is the least significant. For example, CE FF FF FF gives 0xFFFFFFCE, which is -50.
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t{static_cast<uint8_t>(block[at + k])} << (8 * k);
  return static_cast<int32_t>(v);
}

TEST_F(HeadMeasures, TraceInSeveralChunksIgnoresAnotherRequestsChunk) {
  // A chunk numbered 200 claims all five samples as 0 before the real ones.
  Start("",
        "trace 100 -500 2 01 80 FE FF 10\n"
        "on DY send DY C8 00 64 FE 0C 00 05 00 00 05 00 00 00 00 00\n");
  // The test reads the block as a flag at 0, three 32-bit fields at 1, 5 and 9, a double at 13 and
  // the samples from 21.
  char block[272] = {};
  // The injected DY carries chunk number 200 rather than the number of this request, so
  // TraceProfile must not take its five zero samples.
  ASSERT_EQ(TraceProfile(0, 0, 0, block), TS_OK);
  EXPECT_EQ(block[0], 0) << "requested on the control channel";
  EXPECT_EQ(Field(block, 1), -50);
  EXPECT_EQ(Field(block, 5), 10);
  EXPECT_EQ(Field(block, 9), 5);
  const uint8_t want[] = {0x01, 0x80, 0xFE, 0xFF, 0x10};
  EXPECT_EQ(std::memcmp(block + 21, want, sizeof want), 0);

  // The next request has the next number; the head echoes it.
  ASSERT_EQ(TraceProfile(0, 1, 0, block), TS_OK);
  const std::vector<r740::ReceivedFrame> frames = emulator_->Received();
  std::vector<uint8_t> numbers;
  for (const r740::ReceivedFrame& f : frames) {
    if (f.frame.Letters() == "DY") numbers.push_back(f.frame.params[0]);
  }
  // The first byte of each DY request is its number, counted up by one per request.
  EXPECT_EQ(numbers, (std::vector<uint8_t>{1, 2}));
}

TEST_F(HeadMeasures, Issue55_AnInChannelTraceWithTopEqualToBottomIsNotShifted) {
  Start("", "trace -200 -200 4 10 20 30\n");
  InCall();
  // The samples are expected unshifted even though a low-band offset is set, because the trace's
  // top equals its bottom.
  ASSERT_EQ(SetLoBandRfOffset(15, 15), TS_OK);  // 1.5 dB in and out on the low band
  char block[272] = {};
  ASSERT_EQ(TraceProfile(0, 4, 0, block), TS_OK);
  EXPECT_EQ(block[0], 1) << "on the traffic channel";
  const uint8_t want[] = {0x10, 0x20, 0x30};
  EXPECT_EQ(std::memcmp(block + 21, want, sizeof want), 0);
  double hz = 0;
  // memcpy reads the double from offset 13, where it may not be aligned for a direct load.
  std::memcpy(&hz, block + 13, sizeof hz);
  EXPECT_GT(hz, 8.0e8) << "the uplink carrier of the traffic channel";
}

TEST_F(HeadMeasures, MarkerLevelsAtTheRangeEndsAndMarkers) {
  Start("",
        "reads VU 00 64 FE 0C 00 00 00 01\n"
        "reads VU 00 64 FE 0C FF FE FF FF\n");
  int first = 0, second = 0;
  // Kind 0 takes the first VU reply and kind 4 takes the second, and both use markers 10 and 20.
  ASSERT_EQ(TracePoint(0, 0, 10, 20, &first, &second), TS_OK);
  EXPECT_EQ(first, INT_MIN);
  EXPECT_EQ(second, -5000);
  ASSERT_EQ(TracePoint(0, 4, 10, 20, &first, &second), TS_OK);
  EXPECT_EQ(first, 1000) << "kind 4 without an input offset";
  EXPECT_EQ(second, INT_MAX);
  for (const r740::ReceivedFrame& f : emulator_->Received()) {
    if (f.frame.Letters() == "VU") {
      // Every VU request carries the two markers as two bytes each, with 10 and 20 in the second
      // and fourth positions.
      EXPECT_EQ(f.frame.params, (std::vector<uint8_t>{0, 10, 0, 20}));
    }
  }
}

}  // namespace
}  // namespace cdlib
