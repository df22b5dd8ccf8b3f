// The simulated test set's readings: values placed around the limits the
// Evaluate operations judge by, the progress of the error rates and their
// loops, the Test deadlines, the all-Tx latch on the control channel, and
// the synthesised traces.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <future>

#include "gsm.h"
#include "ktest/clock_ticker.h"
#include "sim_fixture.h"

namespace cdlib {
namespace {

using ktest::ClockTicker;
using std::chrono::milliseconds;
using std::chrono::seconds;

class SimMeasureTest : public SimTest {
 protected:
  // A call on the traffic channel: state 4, TCH 30 (GSM 900), level 10.
  void InCall(int state = kStateTrafficSpeech) {
    UpdateStore([](Store& s) {
      s.working.tch_arfcn = 30;
      s.working.ms_power_level = 10;
    });
    sim::SetProtocolStateNow(state);
  }
};

TEST_F(SimMeasureTest, TxPowerIsDrawnAroundItsOwnWindow) {
  struct Case {
    const char* why;
    std::vector<int> values;
    double offset;  // from the midpoint, in widths of the window
    int pass;
  };
  const Case kCases[] = {
      {"midpoint", {0}, 0.0, 1},
      {"far below", {255}, -16581375.0 / 13265100, 0},
      {"far above", {255, 0}, 16581375.0 / 13265100, 0},
  };
  InCall();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    UseRandom(c.values);
    double dbm = 0, upper = 0, lower = 0;
    int pass = -1;
    ASSERT_EQ(TestTxPower(nullptr, &dbm, &pass, &upper, &lower), TS_OK);
    double nominal = 0;
    ASSERT_TRUE(PowerLevelToDbm(0, 10, 30, &nominal));
    EXPECT_DOUBLE_EQ(upper, nominal + 3);  // levels 6-15: the second tolerance group
    EXPECT_DOUBLE_EQ(lower, nominal - 3);
    EXPECT_NEAR(dbm, (upper + lower) / 2 + c.offset * (upper - lower), 1e-9);
    EXPECT_EQ(pass, c.pass);
  }
}

// A Test operation judges the power at the TCH level, so it draws it there
// even on the control channel (the seconds a page or call still shows as
// set-up); a plain read there gives the access bursts of the RACH level.
TEST_F(SimMeasureTest, TestTxPowerDrawsAtTheTchLevelOnTheControlChannel) {
  UpdateStore([](Store& s) {
    s.working.tch_arfcn = 30;
    s.working.ms_power_level = 10;
    s.working.ms_rach_power_level = 5;
  });
  sim::SetProtocolStateNow(kStateControlChannel);
  double tch = 0;
  ASSERT_TRUE(PowerLevelToDbm(0, 10, 30, &tch));
  UseRandom({0});  // valid, at the midpoint
  double dbm = 0, upper = 0, lower = 0;
  int pass = -1;
  ASSERT_EQ(TestTxPower(nullptr, &dbm, &pass, &upper, &lower), TS_OK);
  EXPECT_DOUBLE_EQ(upper, tch + 3);
  EXPECT_DOUBLE_EQ(lower, tch - 3);
  EXPECT_DOUBLE_EQ(dbm, tch);
  EXPECT_EQ(pass, 1);

  double access_upper = 0, access_lower = 0;
  ASSERT_EQ(EvaluateTxPower(0, 0, &pass, &access_upper, &access_lower), TS_OK);
  ASSERT_NE((access_upper + access_lower) / 2, tch);
  UseRandom({0});
  int status = -1;
  ASSERT_EQ(MeasureTxPower(nullptr, &dbm, &status), TS_OK);
  EXPECT_EQ(status, kComplete);
  EXPECT_DOUBLE_EQ(dbm, (access_upper + access_lower) / 2);
}

TEST_F(SimMeasureTest, EveryTestOperationJudgesItsReading) {
  InCall();
  UseRandom({0});  // every reading valid, at its midpoint or its start
  double value = -1, upper = -1, lower = -1, limit = -1;
  int pass = -1;
  ASSERT_EQ(TestTxTiming(nullptr, &value, &pass, &upper, &lower), TS_OK);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(upper, 1.0);
  EXPECT_EQ(lower, -1.0);
  EXPECT_EQ(pass, 1);
  ASSERT_EQ(TestTxFreq(nullptr, &value, &pass, &limit), TS_OK);
  EXPECT_EQ(value, 0.0);
  EXPECT_NEAR(limit, 0.1e-6 * ArfcnToUplinkHz(0, 30), 1e-6);
  EXPECT_EQ(pass, 1);
  ASSERT_EQ(TestRmsPhase(nullptr, &value, &pass, &limit), TS_OK);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(limit, 5.0);
  ASSERT_EQ(TestPeakPhase(nullptr, &value, &pass, &limit), TS_OK);
  EXPECT_EQ(limit, 20.0);
  ASSERT_EQ(TestTxProfile(nullptr, &pass), TS_OK);
  EXPECT_EQ(pass, 1);
  int rx = -1, low = -1, high = -1, qual_limit = -1;
  ASSERT_EQ(TestRxQual(nullptr, &rx, &pass, &qual_limit), TS_OK);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(pass, 1);
  ASSERT_EQ(TestRxLev(nullptr, &rx, &pass, &low, &high), TS_OK);
  EXPECT_EQ(rx, (low + high) / 2);
  EXPECT_EQ(pass, 1);
  ASSERT_EQ(GPRS_TestTxPower(nullptr, &value, &pass, &upper, &lower), TS_OK);
  EXPECT_EQ(pass, 1);
  // The largest draws: phase errors at 1.5 times their limit fail.
  UseRandom({255});
  ASSERT_EQ(TestRmsPhase(nullptr, &value, &pass, &limit), TS_OK);
  EXPECT_DOUBLE_EQ(value, 5.0 * 16581375 / 11054250);
  EXPECT_EQ(pass, 0);
}

TEST_F(SimMeasureTest, InvalidReadsAndTheTchTestDropOuts) {
  InCall();
  UseRandom({1});  // 1 & 31 == 1: every draw invalid
  double dbm = 0;
  int status = -1;
  ASSERT_EQ(MeasureTxPower(nullptr, &dbm, &status), TS_OK);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(MeasureTxTiming(nullptr, &dbm, &status), TS_OK);
  EXPECT_EQ(status, 1);
  int pass = -1;
  ASSERT_EQ(MeasureTxProfile(nullptr, &pass, &status), TS_OK);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(pass, 0);
  // In TCH test mode a second draw, in a later millisecond, decides: the
  // first valid draw (0), the value, then an invalid one (1).
  InCall(kStateTchTest);
  UseCountingRandom({0, 0, 1, 0, 0, 0, 0, 0});
  ASSERT_EQ(MeasureTxPower(nullptr, &dbm, &status), TS_OK);
  EXPECT_EQ(status, 1);
  UseCountingRandom({0, 1});
  ASSERT_EQ(MeasureTxProfile(nullptr, &pass, &status), TS_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pass, 1);
  // Within one millisecond the second draw repeats the first.
  UseRandom({0});
  ASSERT_EQ(MeasureTxPower(nullptr, &dbm, &status), TS_OK);
  EXPECT_EQ(status, 2);
}

TEST_F(SimMeasureTest, TestsEndWithThirtyAfterTheirDeadline) {
  InCall();
  UpdateStore([](Store& s) { s.tch_mode = 2; });
  struct Case {
    const char* why;
    std::function<int(KpHandle)> run;
    int deadline_s;
  };
  double value = 0, upper = 0, lower = 0;
  int pass = 0;
  const Case kCases[] = {
      {"TestTxPower", [&](KpHandle a) { return TestTxPower(a, &value, &pass, &upper, &lower); },
       5},
      {"TestTxFreq: 5 + 20 / 2", [&](KpHandle a) { return TestTxFreq(a, &value, &pass, &upper); },
       15},
      {"TestRxfer: 6 + 500 / 50", [&](KpHandle a) { return TestRxfer(a, &value, &pass, &upper); },
       16},
      {"GPRS_TestRxbler: 6 + 400 / 54",
       [&](KpHandle a) { return GPRS_TestRxbler(a, &value, &pass, &upper); }, 13},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    sim::ResetReadings();
    UseRandom({1});  // invalid readings, error rates without progress
    const kplatform::TimePoint before = clock_.Now();
    int result = 0;
    {
      ClockTicker ticker(&clock_, milliseconds(100));
      result = c.run(abort_);
    }
    EXPECT_EQ(result, TS_ERR_SYSTEM_TIMEOUT);
    const auto took = std::chrono::duration_cast<milliseconds>(clock_.Now() - before).count();
    EXPECT_GE(took, c.deadline_s * 1000);
    EXPECT_LT(took, c.deadline_s * 1000 + 1500);
  }
}

TEST_F(SimMeasureTest, ErrorRatesNeedTheirLoop) {
  struct Case {
    const char* why;
    int tch_mode;
    std::function<int()> run;
    int result;
  };
  double a = 0, b = 0, c3 = 0;
  int p1 = 0, p2 = 0, p3 = 0, s1 = 0, s2 = 0, s3 = 0;
  const Case kCases[] = {
      {"Rxber1 in talkback", 0, [&] { return MeasureRxber1(nullptr, &a, &p1, &s1); },
       TS_ERR_NOT_BER_MODE},
      {"Rxber2 in RBER", 2, [&] { return MeasureRxber2(nullptr, &a, &p1, &s1); },
       TS_ERR_NOT_BER_MODE},
      {"Rxrber1b in BER", 1, [&] { return MeasureRxrber1b(nullptr, &a, &p1, &s1); },
       TS_ERR_NOT_RBER_MODE},
      {"Rxfer in talkback", 0, [&] { return TestRxfer(nullptr, &a, &p1, &b); },
       TS_ERR_NOT_RBER_MODE},
      {"all BER in RBER", 2,
       [&] { return MeasureAllBer(nullptr, &a, &b, &p1, &p2, &s1, &s2); }, TS_ERR_NOT_BER_MODE},
      {"all RBER in BER", 1,
       [&] { return MeasureAllRber(nullptr, &a, &b, &c3, &p1, &p2, &p3, &s1, &s2, &s3); },
       TS_ERR_NOT_RBER_MODE},
      {"GPRS BER in any mode", 0, [&] { return GPRS_MeasureRxber(nullptr, &a, &p1, &s1); },
       TS_OK},
      {"Rxber1 in BER", 1, [&] { return MeasureRxber1(nullptr, &a, &p1, &s1); }, TS_OK},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    UpdateStore([&c](Store& s) { s.tch_mode = c.tch_mode; });
    EXPECT_EQ(c.run(), c.result);
  }
}

TEST_F(SimMeasureTest, AllBerEndsWhenBothCountersReachTheirEnd) {
  UpdateStore([](Store& s) { s.tch_mode = 1; });
  // Byte 128: Rxber1 gains 7 a read (step 40), Rxber2 5 (step 30).
  UseRandom({128});
  double ber1 = 0, ber2 = 0;
  int progress1 = 0, progress2 = 0, status1 = 0, status2 = 0;
  for (int read = 1; read <= 15; ++read) {
    ASSERT_EQ(MeasureAllBer(nullptr, &ber1, &ber2, &progress1, &progress2, &status1, &status2),
              TS_OK);
  }
  EXPECT_EQ(progress1, 100);
  EXPECT_EQ(status1, 2);
  EXPECT_EQ(progress2, 75);
  EXPECT_EQ(status2, 1);
  int pass1 = -1, pass2 = -1;
  double limit1 = 0, limit2 = 0;
  ASSERT_EQ(TestAllBer(nullptr, &ber1, &ber2, &pass1, &pass2, &limit1, &limit2), TS_OK);
  EXPECT_DOUBLE_EQ(ber1, 0.41 * 2097152 / 11054250);
  EXPECT_EQ(pass1, 1);
  EXPECT_EQ(pass2, 1);
  EXPECT_EQ(limit1, 0.41);
  EXPECT_EQ(limit2, 2.439);
  // Completed counters stay complete: the next test ends at its first read.
  UseRandom({0});
  double percent = 0;
  int pass = -1;
  double limit = 0;
  EXPECT_EQ(TestRxber1(nullptr, &percent, &pass, &limit), TS_OK);
  // A new mode starts the counters afresh.
  ASSERT_EQ(SetTchMode(1), TS_OK);
  int progress = -1, status = -1;
  ASSERT_EQ(MeasureRxber1(nullptr, &percent, &progress, &status), TS_OK);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(status, 1);
}

TEST_F(SimMeasureTest, AllBerHasNoDeadlineAndEndsOnAbort) {
  UpdateStore([](Store& s) { s.tch_mode = 1; });
  UseRandom({1});  // no progress at all
  ClockTicker ticker(&clock_, milliseconds(500));
  auto test = std::async(std::launch::async, [this] {
    double a = 0, b = 0, l1 = 0, l2 = 0;
    int p1 = 0, p2 = 0;
    return TestAllBer(abort_, &a, &b, &p1, &p2, &l1, &l2);
  });
  const kplatform::TimePoint start = clock_.Now();
  // Past the 11 s that the BER deadlines would give with these sample counts.
  ASSERT_TRUE(Eventually([&] { return clock_.Now() - start > seconds(15); }));
  EXPECT_EQ(test.wait_for(milliseconds(0)), std::future_status::timeout);
  KpSetEvent(abort_);
  ASSERT_EQ(test.wait_for(seconds(5)), std::future_status::ready);
  EXPECT_EQ(test.get(), TS_ERR_USER_ABORT);
}

// On the control channel an access burst is measured once during an access
// and repeated until the latch is cleared; outside an access nothing is
// measured.
TEST_F(SimMeasureTest, AllTxLatchOnTheControlChannel) {
  struct AllTx {
    int not_ready = -1, traffic = -1, profile = -1;
    double freq = 0, rms = 0, peak = 0, timing = 0, dbm = 0;
    std::array<int, 6> status{};
  };
  auto read = [] {
    AllTx r;
    EXPECT_EQ(MeasureAllTx(nullptr, &r.not_ready, &r.traffic, &r.freq, &r.rms, &r.peak,
                           &r.timing, &r.dbm, &r.profile, &r.status[0], &r.status[1],
                           &r.status[2], &r.status[3], &r.status[4], &r.status[5]),
              TS_OK);
    return r;
  };
  UseRandom({0});
  AllTx idle = read();
  EXPECT_EQ(idle.not_ready, 0);
  EXPECT_EQ(idle.traffic, 0);
  EXPECT_EQ(idle.status, (std::array<int, 6>{0, 0, 0, 0, 0, 0}));

  sim::SetEventNow(1);  // registering
  const AllTx first = read();
  EXPECT_EQ(first.status, (std::array<int, 6>{2, 2, 2, 2, 2, 2}));
  UseRandom({255});
  const AllTx again = read();
  EXPECT_EQ(again.dbm, first.dbm);
  EXPECT_EQ(again.rms, first.rms);
  EXPECT_EQ(again.status, first.status);
  sim::SetEventNow(0);
  EXPECT_EQ(read().dbm, first.dbm);  // still latched

  struct Judged {
    int result = -1;
    double dbm = 0, upper = 0, lower = 0;
    int passes[6] = {-1, -1, -1, -1, -1, -1};
  };
  auto test_all = [] {
    Judged j;
    double freq = 0, rms = 0, peak = 0, timing = 0, freq_limit = 0, rms_limit = 0,
           peak_limit = 0, t_upper = 0, t_lower = 0;
    j.result = TestAllTx(nullptr, &freq, &rms, &peak, &timing, &j.dbm, &freq_limit, &rms_limit,
                         &peak_limit, &t_upper, &t_lower, &j.upper, &j.lower, &j.passes[0],
                         &j.passes[1], &j.passes[2], &j.passes[3], &j.passes[4], &j.passes[5]);
    return j;
  };
  // The held access burst is judged as a normal burst, against the TCH level.
  UpdateStore([](Store& s) {
    s.working.ms_power_level = 5;
    s.working.ms_rach_power_level = 15;
  });
  const Judged held = test_all();
  ASSERT_EQ(held.result, TS_OK);
  EXPECT_EQ(held.dbm, first.dbm);
  int pass = -1;
  double upper = 0, lower = 0;
  ASSERT_EQ(EvaluateTxPower(held.dbm, 1, &pass, &upper, &lower), TS_OK);
  EXPECT_EQ(held.upper, upper);
  EXPECT_EQ(held.lower, lower);

  // Registration clears the latch: the next read measures afresh.
  ASSERT_EQ(SetProtocolMode(0), TS_OK);
  const AllTx fresh = read();
  EXPECT_NE(fresh.dbm, first.dbm);

  // On a traffic channel: normal bursts, each read anew.
  InCall();
  UseRandom({0});
  const AllTx call = read();
  EXPECT_EQ(call.traffic, 1);
  EXPECT_EQ(call.status, (std::array<int, 6>{2, 2, 2, 2, 2, 2}));
  const Judged judged = test_all();
  ASSERT_EQ(judged.result, TS_OK);
  for (int p : judged.passes) EXPECT_EQ(p, 1);
}

TEST_F(SimMeasureTest, ReportsGiveTheRequestedPowerAndTiming) {
  UseRandom({0});
  UpdateStore([](Store& s) {
    s.working.ms_power_level = 7;
    s.timing_advance = 12;
  });
  int rx_lev = -1, rx_qual = -1, level = -1, timing = -1, valid = -1;
  ASSERT_EQ(GetAllRxReports(&rx_lev, &rx_qual, &level, &timing, &valid), TS_OK);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(timing, 12);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(rx_qual, 0);
  int received = -1;
  UseRandom({1});
  ASSERT_EQ(GPRS_GetAllRxReports(&rx_lev, &rx_qual, &received), TS_OK);
  EXPECT_EQ(received, 0);
}

struct Block {
  std::array<unsigned char, CDLIB_TRACE_BLOCK_BYTES> bytes{};
  int32_t Int(size_t at) const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
  }
  double Frequency() const {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(bytes[13 + i]) << (8 * i);
    return std::bit_cast<double>(v);
  }
  int Sample(int i) const { return bytes[21 + static_cast<size_t>(i)]; }
};

Block Trace(int kind) {
  Block b;
  EXPECT_EQ(TraceProfile(0, kind, 0, reinterpret_cast<char*>(b.bytes.data())), TS_OK);
  return b;
}

TEST_F(SimMeasureTest, TracesHaveTheirLevelsCountsAndShapes) {
  UseRandom({0});  // every random term 0
  struct Case {
    int kind;
    int bottom;
    int top;
    int count;
  };
  const Case kCases[] = {{0, -40, 10, 251}, {1, -2, 2, 251}, {2, -40, 10, 251},
                         {3, -40, 40, 251}, {4, -60, 10, 251}, {5, -60, 10, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const Block b = Trace(c.kind);
    EXPECT_EQ(b.bytes[0], 0);  // control channel
    EXPECT_EQ(b.Int(1), c.bottom);
    EXPECT_EQ(b.Int(5), c.top);
    EXPECT_EQ(b.Int(9), c.count);
    const bool carrier = c.kind == 4 || c.kind == 5;
    EXPECT_EQ(b.Frequency(), carrier ? ArfcnToUplinkHz(0, 62) : 0.0);  // the BCCH
  }
  // Kind 0 on the control channel: B = 40 x 254 / 50 = 203.
  Block full = Trace(0);
  EXPECT_EQ(full.Sample(22), 0);
  EXPECT_EQ(full.Sample(23), 41);    // rnd(1 x 0.2 x 203)
  EXPECT_EQ(full.Sample(100), 202);  // B - 1
  EXPECT_EQ(full.Sample(227), 41);   // n = 8: rnd(1 x 0.2 x 203)
  EXPECT_EQ(full.Sample(228), 0);
  // On a traffic channel: B = 50 x 254 / 60 = 211, bottom -50.
  InCall();
  full = Trace(0);
  EXPECT_EQ(full.bytes[0], 1);
  EXPECT_EQ(full.Int(1), -50);
  EXPECT_EQ(full.Sample(12), 0);
  EXPECT_EQ(full.Sample(13), 42);   // rnd(1 x 0.2 x 211)
  EXPECT_EQ(full.Sample(100), 210);
  EXPECT_EQ(full.Sample(232), 158);  // n = 3: rnd(3 x 0.25 x 211)
  EXPECT_EQ(full.Sample(235), 0);
  EXPECT_EQ(Trace(5).Frequency(), ArfcnToUplinkHz(0, 30));  // the TCH
  // IQ: 42 + trunc(95 x (sin(i x pi / 2 - pi / 2) + 1)).
  const Block iq = Trace(5);
  EXPECT_EQ(iq.Sample(0), 42);
  EXPECT_EQ(iq.Sample(2), 42 + 190);  // the sine rounds to exactly 1 there
  // The spurs of the TCH test signal.
  sim::SetProtocolStateNow(kStateTchTest);
  const Block spectrum = Trace(4);
  const double phase = 8 * 0.02 * 6.28318527 - 1.5707963175;
  EXPECT_EQ(spectrum.Sample(108), 22 + 30 + static_cast<int>(90 * (std::sin(phase) + 1)));
  EXPECT_EQ(spectrum.Sample(60), 22);
}

TEST_F(SimMeasureTest, UnknownTraceKindChangesOnlyTheFirstByte) {
  Block b;
  b.bytes.fill(0xAB);
  ASSERT_EQ(TraceProfile(0, 9, 0, reinterpret_cast<char*>(b.bytes.data())), TS_OK);
  EXPECT_EQ(b.bytes[0], 0);
  for (size_t i = 1; i < b.bytes.size(); ++i) ASSERT_EQ(b.bytes[i], 0xAB) << i;
  int l1 = 0, l2 = 0;
  EXPECT_EQ(TracePoint(0, 0, 1, 2, &l1, &l2), TS_ERR_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace cdlib
