/*
 * Tests SerialLink against a fake device that writes what it is asked to do into a DeviceLog owned
 * by the fixture, so the test can still read the log after the opener has handed the device to the
 * link. The fixture installs a fake clock, so the link's waits show up as tick differences instead
 * of real time, and it captures the output pane and the status reports. Each test builds a link
 * with Opener(), opens it with a baud number and a port number, and then checks the log, the
 * captured text and the link's own state.
 */
#include "link_serial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "status_capture.h"
#include "text_sinks.h"
#include "timers.h"

namespace headdiag {
namespace {

using kplatform::SerialError;

// What the link did to its device, shared with the test after the link
// took the device over.
struct DeviceLog {
  std::vector<std::string> opened;
  std::vector<uint32_t> rates;
  int writes = 0;
  int reads = 0;
  // When set, every Write reports a timeout with nothing written, which the probe sees as a head
  // that never answers.
  bool write_times_out = false;
  // Bytes the fake Read hands out one per call, front first.
  std::deque<uint8_t> incoming;
  // Set by the FakeDevice destructor and cleared again at each open, so it tells whether the
  // device opened most recently has been destroyed.
  bool closed = false;
};

// The link owns this device, but the log it writes to lives in the fixture, which outlives each
// test's link.
class FakeDevice : public LinkDevice {
 public:
  explicit FakeDevice(DeviceLog& log) : log_(log) {}
  ~FakeDevice() override { log_.closed = true; }
  SerialError Configure(const kplatform::SerialSettings& s) override {
    log_.rates.push_back(s.baud);
    return SerialError::kOk;
  }
  // Reports a timeout with got set to 0 when nothing is queued, otherwise yields one byte; every
  // call is counted in reads.
  SerialError Read(uint8_t* byte, size_t* got) override {
    ++log_.reads;
    *got = 0;
    if (log_.incoming.empty()) return SerialError::kTimeout;
    *byte = log_.incoming.front();
    log_.incoming.pop_front();
    *got = 1;
    return SerialError::kOk;
  }
  // The byte and timeout arguments are ignored: only the count of writes and the write_times_out
  // switch matter to the tests.
  SerialError Write(uint8_t, uint32_t, size_t* written) override {
    ++log_.writes;
    *written = log_.write_times_out ? 0 : 1;
    return log_.write_times_out ? SerialError::kTimeout : SerialError::kOk;
  }
  void Purge() override {}

 private:
  DeviceLog& log_;
};

// Registers itself as the output pane for its lifetime and unregisters in the destructor, so text
// the link writes to the output stream collects in text.
class OutputCapture : public Pane {
 public:
  OutputCapture() { SetPane(Stream::kOutput, this); }
  ~OutputCapture() override { SetPane(Stream::kOutput, nullptr); }
  void InsertText(std::string_view fragment) override { text += fragment; }
  void InsertLineEnd() override { text += '\n'; }
  std::string text;
};

class SerialLinkTest : public ::testing::Test {
 protected:
  // With exists false the opener returns null, as for a port that cannot be opened; otherwise it
  // notes the port name, clears closed and gives the link a new FakeDevice sharing log_.
  LinkDeviceOpener Opener(bool exists = true) {
    return [this, exists](std::string_view name) -> std::unique_ptr<LinkDevice> {
      if (!exists) return nullptr;
      log_.opened.emplace_back(name);
      log_.closed = false;
      return std::make_unique<FakeDevice>(log_);
    };
  }

  kplatform::FakeClock clock_;
  // ClockTicks reads clock_ while this member lives, so the tests can measure the link's waits as
  // tick differences.
  kplatform::ScopedClock use_clock_{&clock_};
  StatusCapture status_;
  OutputCapture output_;
  DeviceLog log_;
};

// Baud numbers outside the six listed rates, such as 57600 and 0, are expected to open at 2400.
// Port number 3 is expected to become the name COM3, and none of these opens writes to the output
// pane.
TEST_F(SerialLinkTest, BaudNumbersMapToTheSixRates) {
  const struct {
    int32_t baud;
    uint32_t opened_at;
  } rows[] = {{2400, 2400}, {4800, 4800}, {9600, 9600}, {14400, 14400},
              {19200, 19200}, {38400, 38400}, {57600, 2400}, {0, 2400}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.baud);
    SerialLink link(Opener());
    log_.rates.clear();
    link.OpenHeadLink(row.baud, 3);
    ASSERT_FALSE(log_.rates.empty());
    EXPECT_EQ(log_.rates.back(), row.opened_at);
  }
  EXPECT_EQ(log_.opened.back(), "COM3");
  EXPECT_TRUE(output_.text.empty());
}

TEST_F(SerialLinkTest, OpenProbesWithOneZeroByte) {
  SerialLink link(Opener());
  link.OpenHeadLink(9600, 1);
  EXPECT_EQ(log_.writes, 1);
  EXPECT_TRUE(link.is_open());
  // kKeepRate reconfigures at the current rate, 9600, which is index 2 counting 2400 as index 0.
  EXPECT_EQ(link.SetPortRate(kKeepRate), 0);
  EXPECT_EQ(log_.rates.back(), 9600u);
  EXPECT_EQ(link.rate_index(), 2);
}

TEST_F(SerialLinkTest, ProbeWithNoHeadGivesUpAfterThirtyTriesAndStaysOpen) {
  log_.write_times_out = true;
  SerialLink link(Opener());
  const int64_t before = ClockTicks();
  link.OpenHeadLink(9600, 1);
  EXPECT_EQ(log_.writes, 30);
  // One wait of 1000 ticks per failed try: 30 tries give 30 * 1000.
  EXPECT_EQ(ClockTicks() - before, 30 * 1000);
  EXPECT_EQ(output_.text, "Cannot send to R740\n");
  EXPECT_TRUE(link.is_open());
}

// The probe used to run its 30 seconds whatever the user did.
TEST_F(SerialLinkTest, Issue43_AbortEndsTheProbe) {
  log_.write_times_out = true;
  // The abort flag is already set before the open, so the probe stops after its first write, yet
  // the same report is still expected.
  std::atomic<bool> abort{true};
  SetRunAbortFlag(&abort);
  SerialLink link(Opener());
  link.OpenHeadLink(9600, 1);
  // Cleared before the asserts so no later code sees a flag pointing at this local.
  SetRunAbortFlag(nullptr);
  EXPECT_EQ(log_.writes, 1);
  EXPECT_EQ(output_.text, "Cannot send to R740\n");
}

TEST_F(SerialLinkTest, APortThatCannotOpenIsReportedOnOutput) {
  SerialLink link(Opener(false));
  link.OpenHeadLink(9600, 7);
  EXPECT_EQ(output_.text, "Cannot Open Comms.\n");
  EXPECT_FALSE(link.is_open());
  // A write on a link that never opened is expected to return 14, the same code CloseHeadLink
  // gives for a closed link.
  EXPECT_EQ(link.WritePortByte(0), 14);
}

// Closing a closed link returns 14 without advancing the clock; closing an open one waits 1000
// ticks, destroys the device and returns 0.
TEST_F(SerialLinkTest, CloseOnAClosedLinkReturns14AndWaitsNot) {
  SerialLink link(Opener());
  const int64_t before = ClockTicks();
  EXPECT_EQ(link.CloseHeadLink(), 14);
  EXPECT_EQ(ClockTicks(), before);
  link.OpenHeadLink(9600, 1);
  EXPECT_EQ(link.CloseHeadLink(), 0);
  EXPECT_EQ(ClockTicks() - before, 1000);
  EXPECT_TRUE(log_.closed);
  EXPECT_FALSE(link.is_open());
}

TEST_F(SerialLinkTest, AHeldByteIsNotReadTwice) {
  SerialLink link(Opener());
  link.OpenHeadLink(9600, 1);
  EXPECT_FALSE(link.ByteAvailable());
  log_.incoming = {0x41, 0x42};
  EXPECT_TRUE(link.ByteAvailable());
  const int reads = log_.reads;
  // The byte already pulled from the device is held, so a second ByteAvailable does not read again
  // and ReadByte gives the held 0x41 before the device's 0x42.
  EXPECT_TRUE(link.ByteAvailable());
  EXPECT_EQ(log_.reads, reads);
  EXPECT_EQ(link.ReadByte(), 0x41);
  EXPECT_EQ(link.ReadByte(), 0x42);
}

TEST_F(SerialLinkTest, AFailedWriteIsReportedOnStatus) {
  SerialLink link(Opener());
  link.OpenHeadLink(9600, 1);
  log_.write_times_out = true;
  link.SendByte(0x07);
  // WritePortByte returns 42 for the timeout, and only one report is expected on status although
  // both writes fail.
  EXPECT_EQ(link.WritePortByte(0x07), 42);
  EXPECT_EQ(status_.Take(), (std::vector<std::string>{"Write Error on RS232 output"}));
}

}  // namespace
}  // namespace headdiag
