// The head's reports on the emulated head: every unsolicited frame through
// the reader to the exported readers, the loops that the state reports
// start, and the deferred action's repeats on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "cdlib.h"
#include "frame.h"
#include "head.h"
#include "head_backend.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "store.h"

namespace cdlib {
namespace {

using std::chrono::milliseconds;

// Real time, bounded: until `done` holds.
bool Eventually(const std::function<bool()>& done) {
  // Polls `done` every millisecond against the real steady clock, not the fake one, and gives up
  // after 5 s; callers wrap it in ASSERT or EXPECT so that a report the reader never handles fails
  // the test instead of hanging it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Keeps only the first of the five fields and ignores the result code, so a failed read gives 0.
// Each call may take the next queued report, as the queueing test shows.
int State() {
  int s = 0, e = 0, d = 0, n = 0, r = 0;
  (void)GetProtocolState(&s, &e, &d, &n, &r);
  return s;
}

// Each test starts from a reset store and backend, every frame event cleared, a fresh emulated
// head on a pseudo-terminal, and a link already open to it; TearDown closes the link only if a
// test left it open.
class HeadReportsTest : public ::testing::Test {
 protected:
  // Subclasses return the emulator's script here; StartOnPty receives it before the link opens.
  virtual const char* Scenario() const { return ""; }
  void SetUp() override {
    ResetStore();
    head::ResetHeadBackendForTesting();
    // Clearing every event from 0 up to kCount matters because Report returns as soon as its event
    // is set, so an event left over from an earlier test would satisfy the wait at once.
    for (int e = 0; e < static_cast<int>(FrameEvent::kCount); ++e) {
      GetEvent(static_cast<FrameEvent>(e)).Reset();
    }
    GetEvent(FrameEvent::kLevelSettled).Set();  // as at load
    std::string error;
    // A failed ASSERT here only ends SetUp; TearDown still runs and must cope with a link that
    // never opened.
    ASSERT_TRUE(r740::StartOnPty(Scenario(), &pty_, &emulator_, &error)) << error;
    OpenRequest request;
    request.port = pty_.device;
    ASSERT_EQ(HeadBackend().OpenComms(request), TS_OK);
  }
  void TearDown() override {
    if (HeadBackend().IsLinkOpen()) (void)HeadBackend().CloseComms(false);
    head::ResetHeadBackendForTesting();
    ResetStore();
  }
  // Sends a report and waits until the reader has handled it (the event
  // given is set, or `done` holds).
  void Report(const char* pair, std::vector<uint8_t> params, FrameEvent handled) {
    ASSERT_TRUE(emulator_->SendUnsolicited(pair, std::move(params)));
    // The event must not already be set when the report is sent. Each call in this file waits on a
    // different event, so each wait proves that its own report was handled.
    ASSERT_TRUE(Eventually([&] { return GetEvent(handled).IsSet(); })) << pair;
  }
  // Sends a "CS" frame with the three values and does not wait; each caller polls for the state it
  // expects.
  void ReportState(int s, int e, int d) {
    ASSERT_TRUE(emulator_->SendUnsolicited(
        "CS", {static_cast<uint8_t>(s), static_cast<uint8_t>(e), static_cast<uint8_t>(d)}));
  }
  // Counts frames the head received whose letters match exactly, starting at index `from`. A test
  // records the received count before an action and passes it here to count only what that action
  // sent.
  size_t Count(const std::string& letters, size_t from = 0) {
    const std::vector<std::string> all = emulator_->LettersReceived();
    size_t n = 0;
    for (size_t k = from; k < all.size(); ++k) n += all[k] == letters ? 1 : 0;
    return n;
  }

  // clock_ is declared before use_clock_, so it is built first and destroyed last. Every delay in
  // these tests comes from clock_.Advance, while Eventually waits in real time.
  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r740::R740Head> emulator_;
};

TEST_F(HeadReportsTest, EveryReportReachesItsReader) {
  // The fifteen digit bytes come back as the text "351234567890123", one character per byte in
  // order.
  Report("IE", {3, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3}, FrameEvent::kImei);
  Report("IS", {0, 0, 1, 0, 1, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, FrameEvent::kImsi);
  Report("IA", {0x12, 0x34, 0x56, 0x78}, FrameEvent::kAuthResponse);
  Report("MC",
         {1, 1, 0, 1, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255},
         FrameEvent::kClassmark);
  char imsi[32] = {};
  char imei[32] = {};
  int power_class = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth_ok = 0, sms = 0;
  unsigned auth = 0;
  ASSERT_EQ(GetRegistrationInfo(imsi, imei, &power_class, &low, &high, &revision, &a5, &bands,
                                &auth_ok, &auth, &sms),
            TS_OK);
  EXPECT_STREQ(imsi, "001019876543210");
  EXPECT_STREQ(imei, "351234567890123");
  EXPECT_EQ(power_class, 2);
  EXPECT_EQ(revision, 2);
  EXPECT_EQ(bands, 1);
  EXPECT_EQ(sms, 2);
  EXPECT_EQ(auth, 0x12345678u);
  char stored[CDLIB_IMSI_BYTES] = {};
  GetImsi(stored);
  EXPECT_STREQ(stored, "001019876543210") << "paging follows the registered mobile";
  // Reading the IMSI report makes the library send one "IP" frame to the head, the same frame that
  // SetImsi sends in the settings tests.
  ASSERT_TRUE(emulator_->WaitForFrames(emulator_->Received().size()));
  EXPECT_TRUE(Eventually([&] { return Count("IP") == 1; }));

  Report("ID", {1, 0, 4, 4, 4, 10, 11}, FrameEvent::kDialledDigits);
  char digits[64] = {};
  int emergency = -1;
  ASSERT_EQ(GetDialledDigits(digits, &emergency), TS_OK);
  EXPECT_STREQ(digits, "+44*#");
  EXPECT_EQ(emergency, 0);

  // The expected values trace to the frame: power 7 and timing advance 9 lead, and rx level 33 and
  // quality 2 come last.
  Report("MM", {7, 9, 0, 0, 33, 2}, FrameEvent::kReport);
  int rx_lev = 0, rx_qual = 0, power = 0, ta = 0, valid = 0;
  ASSERT_EQ(GetAllRxReports(&rx_lev, &rx_qual, &power, &ta, &valid), TS_OK);
  EXPECT_EQ(rx_lev, 33);
  EXPECT_EQ(rx_qual, 2);
  EXPECT_EQ(power, 7);
  EXPECT_EQ(ta, 9);
  EXPECT_EQ(valid, 1);
  // The single-value readers return the same stored report as GetAllRxReports.
  ASSERT_EQ(GetReportedMsPower(&power, &valid), TS_OK);
  EXPECT_EQ(power, 7);
  ASSERT_EQ(GetReportedMsTiming(&ta, &valid), TS_OK);
  EXPECT_EQ(ta, 9);

  Report("PS", {40, 1}, FrameEvent::kGprsReport);
  int received = 0;
  ASSERT_EQ(GPRS_GetAllRxReports(&rx_lev, &rx_qual, &received), TS_OK);
  EXPECT_EQ(rx_lev, 40);
  EXPECT_EQ(received, 1);

  Report("PT", {2, 1, 2, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 10, 0},
         FrameEvent::kGprsAttachReport);
  char identity[32] = {};
  int gea = 0, v1 = 0, v2 = 0, v3 = 0, count = 0;
  GprsAccessCapability records[9] = {};
  ASSERT_EQ(GPRS_GetAttachInfo(identity, imei, &gea, &v1, &v2, &v3, &count, records), TS_OK);
  EXPECT_STREQ(identity, "001010000000000");
  EXPECT_STREQ(imei, "351234567890123");
  EXPECT_EQ(gea, 2);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(records[0].octets[3], 10);

  // The codec acknowledgement alone sets `active` to 1; `requested` is read but not checked.
  Report("MF", {1}, FrameEvent::kCodecAck);
  int requested = -1, active = 0;
  GetEnableEFRCodec(&requested, &active);
  EXPECT_EQ(active, 1);

  // A text message: header (destination 12, relative period 11: one hour),
  // one chunk, the end.
  ASSERT_TRUE(emulator_->SendUnsolicited("SR", {0, 0, 0, 0x10, 0, 3, 0x81, 1, 2, 0, 0, 11}));
  // Chunk frames are sent without waiting; the reader takes them in the order they were sent,
  // before the closing frame.
  ASSERT_TRUE(emulator_->SendUnsolicited("SR", {1, 2, 0, 'o', 'k'}));
  ASSERT_TRUE(emulator_->SendUnsolicited("SR", {3, 7, 8, 2, 0xAA, 0xBB}));
  // Only the closing "SR" {2} is waited on. Once its event is set, the header, chunk and data
  // frames sent before it have all been read.
  Report("SR", {2}, FrameEvent::kMoSmsReceived);
  char text[CDLIB_SMS_TEXT_BYTES] = {};
  char destination[CDLIB_SMS_ADDRESS_BYTES] = {};
  int length = 0, coding = -1, format = 0;
  int validity[9] = {};
  ASSERT_EQ(GetMoSmsData(text, &length, &coding, destination, &format, validity), TS_OK);
  EXPECT_STREQ(text, "ok");
  EXPECT_EQ(length, 3) << "a 7-bit text counts its NUL";
  EXPECT_EQ(coding, 0);
  EXPECT_STREQ(destination, "12");
  EXPECT_EQ(format, 1);
  EXPECT_EQ(validity[4], 1);  // hours
  EXPECT_EQ(validity[5], 0);
  int a = 0, b = 0;
  char block[23] = {};
  ASSERT_EQ(GetMoSmsData2(&a, &b, block), TS_OK);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  // 0xBB, the second data byte, lands at index 2. Index 3, past the data, reads 0xFF rather than
  // the 0 the buffer was cleared to.
  EXPECT_EQ(static_cast<uint8_t>(block[2]), 0xBB);
  EXPECT_EQ(static_cast<uint8_t>(block[3]), 0xFF);

  // No frame event is waited on for these two. The call status is polled until the "CT" {1} report
  // shows as no_bursts == 1.
  ASSERT_TRUE(emulator_->SendUnsolicited("IU", {1, 2, 3, 4}));
  ASSERT_TRUE(emulator_->SendUnsolicited("CT", {1}));
  ASSERT_TRUE(Eventually([] {
    int no_bursts = 0;
    return GetCallStatus(&no_bursts) == TS_OK && no_bursts == 1;
  }));
}

// The promise can be fulfilled only once, so the hook must run exactly once. `seen` lives on the
// stack, so the hook is cleared before the test returns.
TEST_F(HeadReportsTest, OverTemperatureReachesTheHookOnTheReaderThread) {
  struct Seen {
    std::promise<std::string> text;
    static void Hook(void* context, const char* text) {
      static_cast<Seen*>(context)->text.set_value(text);
    }
  } seen;
  std::future<std::string> text = seen.text.get_future();
  SetHeadTemperatureHook(&Seen::Hook, &seen);
  ASSERT_TRUE(emulator_->SendUnsolicited("XE", {1}));
  ASSERT_EQ(text.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  SetHeadTemperatureHook(nullptr, nullptr);
  // rfind with position 0 matches only at the start, so this checks that the text begins with the
  // sentence and allows more after it.
  EXPECT_EQ(text.get().rfind("Temperature exceeds 105 degrees.", 0), 0u);
}

TEST_F(HeadReportsTest, StateReportsQueueAndTheFirstStaysReadable) {
  // The two reports queue. The first read gives the first report (e 1, r 0), the second read gives
  // the second (e 0, r 1), and later reads keep returning the newest.
  ReportState(3, 1, 0);
  ReportState(3, 0, 0);
  ASSERT_TRUE(Eventually([] { return GetEvent(FrameEvent::kRegistered).IsSet(); }));
  int s = 0, e = 0, d = 0, n = 0, r = 0;
  ASSERT_EQ(GetProtocolState(&s, &e, &d, &n, &r), TS_OK);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(GetProtocolState(&s, &e, &d, &n, &r), TS_OK);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(r, 1);
  ASSERT_EQ(GetProtocolState(&s, &e, &d, &n, &r), TS_OK);
  EXPECT_EQ(r, 1) << "the newest report stays";
}

// The head answers "ML" and then reports the loop starting (event 10) and
// started.
class LoopReportTest : public HeadReportsTest {
 protected:
  const char* Scenario() const override {
    return "on ML send CS 04 0A 00\non ML send CS 05 00 00\n";
  }
};

TEST_F(LoopReportTest, TchModeBerStartsTheLoopOnTheHeadsReport) {
  // Taken before the state report so that Count sees the "DI" the report triggers but no earlier
  // frame.
  const size_t call = emulator_->Received().size();
  ReportState(4, 0, 0);
  ASSERT_TRUE(Eventually([] { return State() == 4; }));
  ASSERT_TRUE(Eventually([&] { return Count("DI", call) == 1; }));  // the report's follow-up
  const size_t before = emulator_->Received().size();
  // In state 4, SetTchMode sends "ML". The scripted head answers with the two "CS" reports, and
  // the second one makes the library send "ER".
  EXPECT_EQ(SetTchMode(1), TS_OK);
  ASSERT_TRUE(Eventually([&] { return Count("ER", before) == 1; }));
  std::vector<std::string> letters = emulator_->LettersReceived();
  // Dropping everything before `before` makes letters[0] the first frame that SetTchMode sent.
  letters.erase(letters.begin(), letters.begin() + static_cast<ptrdiff_t>(before));
  // "ML" 1, 0; the loop's report then restarts the error measurement.
  ASSERT_GE(letters.size(), 2u);
  EXPECT_EQ(letters[0], "ML");
  EXPECT_EQ(emulator_->Received()[before].frame.params, (std::vector<uint8_t>{1, 0}));
}

// The head answers "ML" and reports the loop starting, but never started.
class LoopNeverStartsTest : public HeadReportsTest {
 protected:
  const char* Scenario() const override { return "on ML send CS 04 0A 00\n"; }
};

TEST_F(LoopNeverStartsTest, TchModeWithoutTheLoopReportGives39) {
  ReportState(4, 0, 0);
  ASSERT_TRUE(Eventually([] { return State() == 4; }));
  // SetTchMode blocks while it waits for the loop, so it runs on its own thread while this thread
  // moves the fake clock.
  std::future<int> mode = std::async(std::launch::async, [] { return SetTchMode(1); });
  // The report follows the answer to "ML", so once it is read the answer is
  // in and only the loop's 10 s are left to wait.
  ASSERT_TRUE(Eventually([] {
    int s = 0, e = 0, d = 0, n = 0, r = 0;
    return GetProtocolState(&s, &e, &d, &n, &r) == TS_OK && e == 10;
  }));
  // The 10-s wait may start after any one move of the clock.
  ASSERT_TRUE(Eventually([&] {
    // Each pass moves the clock 10 s and then gives the call 5 ms of real time. Repeating covers
    // the case where the 10 s wait begins only after an earlier move.
    clock_.Advance(milliseconds(10000));
    return mode.wait_for(milliseconds(5)) == std::future_status::ready;
  }));
  // This is the 39 of the test's name.
  EXPECT_EQ(mode.get(), TS_ERR_LOOPBACK_START_TIMEOUT);
}

TEST_F(HeadReportsTest, MtSmsRepeatsEveryTwoSecondsUntilAnIdleReport) {
  // The first "SS" goes out at once. Each 2 s move of the fake clock adds one more: 1, then 2,
  // then 3.
  ASSERT_EQ(StartMtSms("Hi"), TS_OK);
  EXPECT_EQ(Count("SS"), 1u);
  for (size_t repeats = 2; repeats <= 3; ++repeats) {
    clock_.Advance(milliseconds(2000));
    ASSERT_TRUE(Eventually([&] { return Count("SS") == repeats; })) << repeats;
  }
  ReportState(3, 22, 0);
  ReportState(3, 0, 0);
  ASSERT_TRUE(Eventually([] { return GetEvent(FrameEvent::kMtSmsDelivered).IsSet(); }));
  clock_.Advance(milliseconds(10000));
  // A repeat that must not happen cannot be waited for, so a fixed 50 ms of real time gives any
  // wrongly armed repeat a chance to arrive before the count.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(Count("SS"), 3u);
}

TEST_F(HeadReportsTest, PageRepeatsEveryTwoSeconds) {
  // Mode 1 pages with "CP" at once and then repeats it every 2 s; nothing stops it here, and
  // TearDown closes the link.
  ASSERT_EQ(SetProtocolMode(1), TS_OK);
  EXPECT_EQ(Count("CP"), 1u);
  for (size_t pages = 2; pages <= 3; ++pages) {
    clock_.Advance(milliseconds(2000));
    ASSERT_TRUE(Eventually([&] { return Count("CP") == pages; })) << pages;
  }
}

// A procedure report that no other follows within 7 s counts as a failure
// of the procedure.
TEST_F(HeadReportsTest, WatchdogTurnsSevenQuietSecondsIntoAFailure) {
  ReportState(3, 4, 0);
  ASSERT_TRUE(Eventually([] {
    int s = 0, e = 0, d = 0, n = 0, r = 0;
    return GetProtocolState(&s, &e, &d, &n, &r) == TS_OK && e == 4;
  }));
  // At 6 s the watchdog has not fired; the next 1 s brings the quiet time to 7 s, and then it
  // fires.
  clock_.Advance(milliseconds(6000));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(GetEvent(FrameEvent::kProtocolFailure).IsSet());
  clock_.Advance(milliseconds(1000));
  ASSERT_TRUE(Eventually([] { return GetEvent(FrameEvent::kProtocolFailure).IsSet(); }));
  int s = 0, e = 0, d = 0, n = 0, r = 0;
  ASSERT_EQ(GetProtocolState(&s, &e, &d, &n, &r), TS_OK);
  EXPECT_EQ(e, 4) << "the report read before stays until a newer one comes";
  ASSERT_EQ(GetProtocolState(&s, &e, &d, &n, &r), TS_OK);
  // After the failure the next read gives state 3, event 0 and d 1.
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(d, 1);
  EXPECT_TRUE(Eventually([&] { return Count("BW") >= 1; })) << "back to the BCCH";
}

// Left from the open and close work: an open cancels the deferred action,
// so a repeat armed before a close does not go out on the next link.
TEST_F(HeadReportsTest, OpenCancelsTheDeferredAction) {
  // This arms the 2 s "SS" repeat on the first link before that link is closed.
  ASSERT_EQ(StartMtSms("Hi"), TS_OK);
  ASSERT_EQ(HeadBackend().CloseComms(false), TS_OK);
  std::string error;
  std::unique_ptr<r740::R740Head> second;
  kplatform::PtyPair pty;
  ASSERT_TRUE(r740::StartOnPty("", &pty, &second, &error)) << error;
  OpenRequest request;
  request.port = pty.device;
  // The open's own pauses move the fake clock on by seconds.
  ASSERT_EQ(HeadBackend().OpenComms(request), TS_OK);
  // With the repeat still armed, 4 s would send about two "SS" frames to the second head; the
  // count must stay 0.
  clock_.Advance(milliseconds(4000));
  std::this_thread::sleep_for(milliseconds(50));
  const std::vector<std::string> letters = second->LettersReceived();
  EXPECT_EQ(std::count(letters.begin(), letters.end(), "SS"), 0);
  (void)HeadBackend().CloseComms(false);
  // The second emulator is stopped here because the fixture only owns emulator_. The link is
  // already closed, so TearDown skips CloseComms.
  second->Stop();
}

}  // namespace
}  // namespace cdlib
