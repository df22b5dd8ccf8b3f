// The Test and Measure operations through the exports, against a scripted
// back end: the settle wait, the back end's checks, the poll until
// complete, the deadline (FakeClock), the abort event after each read, and
// the judging with the stored limits.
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
#include "scripted_backend.h"
#include "settings_fixture.h"

namespace cdlib {
namespace {

using kplatform::Millis;

class MeasureTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    abort_ = KpCreateEvent(1, 0);
    ASSERT_NE(abort_, nullptr);
    // GSM 900, class 4 mobile at its maximum level 5: power window 31-35 dBm.
    UpdateStore([](Store& s) {
      s.working.tch_arfcn = 1;
      s.working.ms_power_level = 5;
      s.mobile = {4, 4, 4, 2};
    });
  }
  void TearDown() override {
    KpCloseHandle(abort_);
    SettingsTest::TearDown();
  }
  kplatform::Event& abort_event() { return *kplatform::EventFromHandle(abort_); }

  KpHandle abort_ = nullptr;
  ScriptedBackend head_{BackendKind::kHead};
  ScopedBackendOverride use_head_{BackendKind::kHead, &head_};
};

// Reads until the status is 2, the caller's value following each read,
// then judges with the stored limits.
TEST_F(MeasureTest, TestPollsUntilCompleteThenJudges) {
  head_.tx_script_ = {{0, kNoResult}, {36.0, kNotComplete}, {34.5, kComplete}};
  double dbm = 0;
  int pass = -1;
  double upper = 0;
  double lower = 0;
  ASSERT_EQ(TestTxPower(abort_, &dbm, &pass, &upper, &lower), TS_OK);
  EXPECT_EQ(head_.reads_, 3);
  EXPECT_DOUBLE_EQ(dbm, 34.5);
  EXPECT_EQ(pass, 1);
  EXPECT_DOUBLE_EQ(upper, 35);
  EXPECT_DOUBLE_EQ(lower, 31);
  ASSERT_EQ(head_.prepared_.size(), 1u);
  EXPECT_EQ(head_.prepared_[0].what, Measurement::kTxPower);
  EXPECT_FALSE(head_.prepared_[0].gprs);
}

// Each transmitter Test reads its own quantity and is judged by its own
// Evaluate.
TEST_F(MeasureTest, EachTransmitterTestJudgesItsQuantity) {
  head_.tx_script_ = {{5.5, kComplete}};
  double value = 0;
  int pass = -1;
  double limit = 0;
  ASSERT_EQ(TestRmsPhase(abort_, &value, &pass, &limit), TS_OK);
  EXPECT_EQ(pass, 0);
  EXPECT_DOUBLE_EQ(limit, 5.0);
  ASSERT_EQ(TestPeakPhase(abort_, &value, &pass, &limit), TS_OK);
  EXPECT_EQ(pass, 1);
  EXPECT_DOUBLE_EQ(limit, 20.0);
  ASSERT_EQ(TestTxFreq(abort_, &value, &pass, &limit), TS_OK);
  EXPECT_EQ(pass, 1);
  EXPECT_NEAR(limit, 89.02, 1e-9);
  double upper = 0, lower = 0;
  UpdateStore([](Store& s) { s.timing_advance = 5; });
  ASSERT_EQ(TestTxTiming(abort_, &value, &pass, &upper, &lower), TS_OK);
  EXPECT_EQ(pass, 1);  // 5.5 within 5 +- 1
  EXPECT_DOUBLE_EQ(upper, 6);
  head_.tx_script_ = {{1, kComplete}};
  ASSERT_EQ(TestTxProfile(abort_, &pass), TS_OK);
  EXPECT_EQ(pass, 1);
  const std::vector<TxQuantity> expected = {TxQuantity::kRmsPhase, TxQuantity::kPeakPhase,
                                            TxQuantity::kFreq, TxQuantity::kTiming,
                                            TxQuantity::kProfile};
  EXPECT_EQ(head_.tx_quantities_, expected);
}

// The back end's checks (36 on the control channel ...) come after the
// settle wait; nothing is read.
TEST_F(MeasureTest, BackEndCheckEndsTheTest) {
  head_.prepare_result_ = TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
  double dbm = -1;
  int pass = -1;
  EXPECT_EQ(TestTxPower(abort_, &dbm, &pass, nullptr, nullptr), TS_ERR_NOT_ON_TRAFFIC_CHANNEL);
  EXPECT_EQ(head_.reads_, 0);
  EXPECT_EQ(pass, -1);  // nothing judged
}

// A set that does not offer the test answers before the settle wait.
TEST_F(MeasureTest, NotOfferedAnswersWithoutWaiting) {
  head_.offered_result_ = TS_ERR_NOT_IMPLEMENTED;
  GetEvent(FrameEvent::kLevelSettled).Reset();
  EXPECT_EQ(TestRxber1(nullptr, nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_TRUE(head_.prepared_.empty());
}

// The abort event ends the settle wait with 3, before the back end's checks.
TEST_F(MeasureTest, AbortDuringTheSettleWait) {
  GetEvent(FrameEvent::kLevelSettled).Reset();
  auto result = std::async(std::launch::async, [&] {
    return TestRxLev(abort_, nullptr, nullptr, nullptr, nullptr);
  });
  ASSERT_EQ(result.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  ASSERT_NE(KpSetEvent(abort_), 0);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), TS_ERR_USER_ABORT);
  EXPECT_TRUE(head_.prepared_.empty());
}

// The abort event is tested after every read: set during the second read,
// the test ends with 3 right after it, the value of that read kept.
TEST_F(MeasureTest, AbortIsTestedAfterEachRead) {
  head_.tx_script_ = {{10, kNotComplete}, {11, kNotComplete}, {12, kComplete}};
  head_.abort_during_read_ = &abort_event();
  head_.abort_at_read_ = 2;
  double dbm = 0;
  int pass = -1;
  EXPECT_EQ(TestTxPower(abort_, &dbm, &pass, nullptr, nullptr), TS_ERR_USER_ABORT);
  EXPECT_EQ(head_.reads_, 2);
  EXPECT_DOUBLE_EQ(dbm, 11);
  EXPECT_EQ(pass, -1);
}

// A failed read is returned at once.
TEST_F(MeasureTest, FailedReadIsReturnedAtOnce) {
  head_.read_result_ = TS_ERR_RESPONSE_TIMEOUT;
  int pass = -1;
  EXPECT_EQ(TestTxPower(abort_, nullptr, &pass, nullptr, nullptr), TS_ERR_RESPONSE_TIMEOUT);
  EXPECT_EQ(head_.reads_, 1);
  EXPECT_EQ(pass, -1);
}

// With no time left before a read the result is 30, even when that read
// completed.
TEST_F(MeasureTest, NoTimeLeftBeforeTheReadIs30) {
  head_.deadline_ms_ = 0;
  head_.tx_script_ = {{33, kComplete}};
  EXPECT_EQ(TestTxPower(abort_, nullptr, nullptr, nullptr, nullptr), TS_ERR_SYSTEM_TIMEOUT);
  EXPECT_EQ(head_.reads_, 1);
}

// The deadline on the clock seam: reads go on until it has passed.
TEST_F(MeasureTest, DeadlinePassesWhileIncompleteGives30) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  head_.tx_script_ = {{1.0, kNotComplete}};
  head_.deadline_ms_ = 5000;
  auto result = std::async(std::launch::async,
                           [&] { return TestRmsPhase(abort_, nullptr, nullptr, nullptr); });
  // The deadline is taken when the operation starts: advancing the clock
  // before that would leave it polling for ever.
  ASSERT_TRUE(ktest::Eventually([&] { return head_.reads_ > 0; }));
  // Polls go on without pause while the clock stands.
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  clock.Advance(Millis(4999));
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  clock.Advance(Millis(1));
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), TS_ERR_SYSTEM_TIMEOUT);
}

// A Measure operation: one read, the values as read, no judging.
TEST_F(MeasureTest, MeasureIsOneRead) {
  head_.tx_script_ = {{-3.25, kNotComplete}, {7, kComplete}};
  double hz = 0;
  int status = -1;
  ASSERT_EQ(MeasureTxFreq(abort_, &hz, &status), TS_OK);
  EXPECT_EQ(head_.reads_, 1);
  EXPECT_DOUBLE_EQ(hz, -3.25);
  EXPECT_EQ(status, kNotComplete);
  EXPECT_TRUE(head_.prepared_.empty());
  // The abort event is tested after the read; the values stay.
  ASSERT_NE(KpSetEvent(abort_), 0);
  EXPECT_EQ(MeasureTxFreq(abort_, &hz, &status), TS_ERR_USER_ABORT);
  EXPECT_DOUBLE_EQ(hz, 7);
  EXPECT_EQ(status, kComplete);
}

// A read that leaves the status (the level still settling) leaves the
// caller's variable as it was.
TEST_F(MeasureTest, MeasureRateMayLeaveTheStatus) {
  head_.rate_script_[ErrorRate::kRxber2] = {{0.0, 0, -1}};
  double percent = -1;
  int progress = -1;
  int status = kNotComplete;
  ASSERT_EQ(MeasureRxber2(nullptr, &percent, &progress, &status), TS_OK);
  EXPECT_EQ(percent, 0.0);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(status, kNotComplete);
  ASSERT_EQ(head_.rates_read_.size(), 1u);
  EXPECT_EQ(head_.rates_read_[0], ErrorRate::kRxber2);
}

// The combined BER test ends only when both quantities are complete.
TEST_F(MeasureTest, AllBerWaitsForBothQuantities) {
  head_.rate_script_[ErrorRate::kRxber1] = {
      {0.1, 50, kNotComplete}, {0.2, 90, kNotComplete}, {0.4, 100, kComplete}};
  head_.rate_script_[ErrorRate::kRxber2] = {{2.5, 100, kComplete}};
  double ber1 = 0, ber2 = 0, limit1 = 0, limit2 = 0;
  int pass1 = -1, pass2 = -1;
  ASSERT_EQ(TestAllBer(abort_, &ber1, &ber2, &pass1, &pass2, &limit1, &limit2), TS_OK);
  EXPECT_EQ(head_.combined_reads_, 3);
  EXPECT_DOUBLE_EQ(ber1, 0.4);
  EXPECT_EQ(pass1, 1);
  EXPECT_EQ(pass2, 0);  // 2.5 over 2.439
  EXPECT_DOUBLE_EQ(limit2, 2.439);
  EXPECT_EQ(head_.prepared_.back().what, Measurement::kAllBer);
}

TEST_F(MeasureTest, AllRberJudgesTheThreeRates) {
  head_.rate_script_[ErrorRate::kRxrber1b] = {{0.41, 100, kComplete}};
  head_.rate_script_[ErrorRate::kRxrber2] = {{1.0, 99, kNotComplete}, {1.0, 100, kComplete}};
  head_.rate_script_[ErrorRate::kRxfer] = {{0.3, 100, kComplete}};
  int pass1b = -1, pass2 = -1, pass_fer = -1;
  double fer = 0;
  ASSERT_EQ(TestAllRber(abort_, nullptr, nullptr, &fer, &pass1b, &pass2, &pass_fer, nullptr,
                        nullptr, nullptr),
            TS_OK);
  EXPECT_EQ(head_.combined_reads_, 2);
  EXPECT_EQ(pass1b, 1);
  EXPECT_EQ(pass2, 1);
  EXPECT_EQ(pass_fer, 0);
  EXPECT_DOUBLE_EQ(fer, 0.3);
}

// All six transmitter quantities and the not-ready flag; judged with the
// burst type of the last read.
TEST_F(MeasureTest, AllTxWaitsForEveryQuantity) {
  AllTxReading partial;
  partial.not_ready = 0;
  partial.freq_status = partial.rms_status = partial.peak_status = kComplete;
  partial.timing_status = partial.power_status = kComplete;
  partial.profile_status = kNotComplete;
  AllTxReading done = partial;
  done.profile_status = kComplete;
  done.profile_pass = 1;
  done.traffic_burst = 1;
  done.dbm = 33;
  done.timing = 0.5;
  AllTxReading not_started = done;
  not_started.not_ready = 1;
  head_.all_tx_script_ = {not_started, partial, done};
  double dbm = 0, power_lower = 0;
  int profile = -1, power = -1, timing = -1;
  ASSERT_EQ(TestAllTx(abort_, nullptr, nullptr, nullptr, nullptr, &dbm, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, &power_lower, &profile, nullptr,
                      nullptr, nullptr, &timing, &power),
            TS_OK);
  EXPECT_EQ(head_.reads_, 3);
  EXPECT_EQ(profile, 1);
  EXPECT_EQ(power, 1);
  EXPECT_EQ(timing, 1);
  EXPECT_DOUBLE_EQ(power_lower, 31);
  EXPECT_DOUBLE_EQ(dbm, 33);
}

// RxQual and RxLev: report reads until one is valid.
TEST_F(MeasureTest, ReportTestsWaitForAValidReport) {
  head_.report_script_ = {{20, 0}, {31, 1}};
  int rx_lev = 0, pass = -1, low = 0, high = 0;
  ASSERT_EQ(TestRxLev(abort_, &rx_lev, &pass, &low, &high), TS_OK);
  EXPECT_EQ(head_.reads_, 2);
  EXPECT_EQ(rx_lev, 31);
  EXPECT_EQ(pass, 1);  // generator -80.0 dBm: 27-35
  EXPECT_EQ(low, 27);
  EXPECT_EQ(high, 35);
  int rx_qual = -1, limit = -1, valid = -1;
  head_.report_script_ = {{1, 1}};
  ASSERT_EQ(TestRxQual(abort_, &rx_qual, &pass, &limit), TS_OK);
  EXPECT_EQ(pass, 0);  // over the default limit 0
  ASSERT_EQ(MeasureRxQual(abort_, &rx_qual, &valid), TS_OK);
  EXPECT_EQ(valid, 1);
}

// The GPRS forms tell the back end so (its state check is 71), and judge
// with the same limits; the GPRS rates against their own.
TEST_F(MeasureTest, GprsFormsAskForTheGprsTest) {
  head_.tx_script_ = {{33, kComplete}};
  int pass = -1;
  ASSERT_EQ(GPRS_TestTxPower(abort_, nullptr, &pass, nullptr, nullptr), TS_OK);
  EXPECT_EQ(pass, 1);
  ASSERT_EQ(GPRS_MeasureTxTiming(abort_, nullptr, nullptr), TS_OK);
  EXPECT_EQ(head_.gprs_reads_, 2);
  EXPECT_TRUE(head_.prepared_.back().gprs);
  head_.rate_script_[ErrorRate::kGprsRxbler] = {{10.0, 100, kComplete}};
  double limit = 0;
  ASSERT_EQ(GPRS_TestRxbler(abort_, nullptr, &pass, &limit), TS_OK);
  EXPECT_EQ(pass, 1);
  EXPECT_DOUBLE_EQ(limit, 10.0);
  EXPECT_EQ(head_.prepared_.back().what, Measurement::kGprsRxbler);
  head_.prepare_result_ = TS_ERR_NOT_GPRS_TEST_MODE;
  EXPECT_EQ(GPRS_TestRxLev(abort_, nullptr, nullptr, nullptr, nullptr),
            TS_ERR_NOT_GPRS_TEST_MODE);
}

// ---- Fixed answers of the text-command sets ------------------------------------

TEST_F(MeasureTest, TextSetHasNoGprsMeasurementsOrTraces) {
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  GetEvent(FrameEvent::kLevelSettled).Reset();  // a wait would hang the test
  EXPECT_EQ(GPRS_TestRxber(abort_, nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_TestTxPower(abort_, nullptr, nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_TestRxQual(abort_, nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_MeasureRxbler(abort_, nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_MeasureAllTx(abort_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr),
            TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_MeasureRxLev(abort_, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_GetAllRxReports(nullptr, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(GPRS_GetAttachInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            TS_ERR_NOT_IMPLEMENTED);
  char block[CDLIB_TRACE_BLOCK_BYTES];
  EXPECT_EQ(TraceProfile(0, 0, 0, block), TS_ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(TracePoint(0, 0, 1, 2, nullptr, nullptr), TS_ERR_NOT_IMPLEMENTED);
  GetEvent(FrameEvent::kLevelSettled).Set();
}

// The attach record: texts cut to the caller's buffers, all nine records
// written.
class AttachBackend : public ScriptedBackend {
 public:
  AttachBackend() : ScriptedBackend(BackendKind::kHead) {}
  TestSetError GprsGetAttachInfo(GprsAttachRecord* info) override {
    info->identity = std::string(40, 'i');
    info->imei = "351234567890123";
    info->gea = 3;
    info->report_values = {7, 8, 9};
    info->count = 2;
    info->records[0] = {{0, 1, 2, 10, 4}};
    info->records[1] = {{3, 5, 6, 12, 7}};
    return TS_OK;
  }
};

TEST_F(MeasureTest, AttachInfoIsCopiedIntoCallerStorage) {
  AttachBackend head;
  ScopedBackendOverride use(BackendKind::kHead, &head);
  char identity[CDLIB_GPRS_IDENTITY_BYTES];
  char imei[CDLIB_REG_IMEI_BYTES];
  int gea = 0, v1 = 0, v2 = 0, v3 = 0, count = 0;
  GprsAccessCapability records[9];
  std::memset(records, 0xEE, sizeof records);
  ASSERT_EQ(GPRS_GetAttachInfo(identity, imei, &gea, &v1, &v2, &v3, &count, records), TS_OK);
  EXPECT_EQ(std::string(identity), std::string(CDLIB_GPRS_IDENTITY_BYTES - 1, 'i'));
  EXPECT_STREQ(imei, "351234567890123");
  EXPECT_EQ(gea, 3);
  EXPECT_EQ(v3, 9);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(records[1].octets[3], 12);
  EXPECT_EQ(records[8].octets[0], 0);  // written although not valid
}

}  // namespace
}  // namespace cdlib
