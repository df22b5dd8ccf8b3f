// Serial ports against a pty pair: the test plays the instrument on the
// master side. The waits here are real (bytes cross the kernel), each well
// under 200 ms.
#include "kplatform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using Clock = std::chrono::steady_clock;
using ktest::ScopedEnv;
using std::chrono::milliseconds;

long SerialElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// Everything the master can read within `ms`.
std::string DrainMaster(int fd, int ms) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return out;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

void WriteMaster(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits until the port has something to read, so a purge or read that
// follows sees bytes the master wrote.
bool PortReadable(const SerialPort& port, int ms) {
  pollfd p{port.fd(), POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PtyPair::Open(&pty_));
    SerialError err = SerialError::kIo;
    port_ = SerialPort::Open(pty_.device, &err);
    ASSERT_NE(port_, nullptr);
    ASSERT_EQ(err, SerialError::kOk);
    SerialSettings s;
    s.baud = 9600;
    ASSERT_EQ(port_->Configure(s), SerialError::kOk);
  }

  PtyPair pty_;
  std::unique_ptr<SerialPort> port_;
};

TEST(SerialDevicePath, MapsPortNames) {
  ScopedEnv com3("KESTROVA_COM3", "/dev/pts/7");
  ScopedEnv com4("KESTROVA_COM4", "ttyUSB0");
  ScopedEnv com5("KESTROVA_COM5", "");
  ScopedEnv com1("KESTROVA_COM1", nullptr);
  struct Case {
    const char* name;
    const char* want;
  };
  const Case kCases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com2", "/dev/ttyS1"},
      {"Com10", "/dev/ttyS9"},
      {"COM256", "/dev/ttyS255"},
      {"COM3", "/dev/pts/7"},
      {"\\\\.\\COM3", "/dev/pts/7"},
      {"\\\\.\\COM12", "/dev/ttyS11"},
      {"COM4", ""},  // set but relative: a typo must not open ttyS3
      {"COM5", "/dev/ttyS4"},  // set but empty counts as unset
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/tmp/x y", "/tmp/x y"},
      {"COM0", ""},
      {"COM01", ""},
      {"COM257", ""},
      {"COM", ""},
      {"COMX", ""},
      {"COM1 ", ""},
      {" COM1", ""},
      {"COM1:", ""},
      {"LPT1", ""},
      {"ttyS0", ""},
      {"dev/ttyS0", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SerialDevicePath(c.name), c.want);
  }
}

TEST(SerialPort, PortsThatDoNotExistReportNoSuchPort) {
  ktest::TempDir dir;
  const std::string plain_file = dir.Write("plain", "");
  ScopedEnv com200("KESTROVA_COM200", "/dev/kestrova-no-such-port");
  const char* kNames[] = {"COM200", "/dev/kestrova-no-such-port", "LPT1", "", "COMX",
                          plain_file.c_str(), dir.path().c_str()};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    SerialError err = SerialError::kOk;
    EXPECT_EQ(SerialPort::Open(name, &err), nullptr);
    EXPECT_EQ(err, SerialError::kNoSuchPort);
  }
}

TEST_F(PtyPort, OpenIsExclusiveUntilClosed) {
  SerialError err = SerialError::kOk;
  EXPECT_EQ(SerialPort::Open(pty_.device, &err), nullptr);
  EXPECT_EQ(err, SerialError::kAccessDenied);
  port_.reset();
  port_ = SerialPort::Open(pty_.device, &err);
  EXPECT_NE(port_, nullptr);
  EXPECT_EQ(err, SerialError::kOk);
}

TEST_F(PtyPort, ReadTimesOutWhenNothingComes) {
  char buf[8];
  size_t got = 99;
  auto start = Clock::now();
  EXPECT_EQ(port_->Read(buf, sizeof buf, &got, 60, 5), SerialError::kTimeout);
  long took = SerialElapsedMs(start);
  EXPECT_EQ(got, 0u);
  EXPECT_GE(took, 55);
  EXPECT_LT(took, 1000);
}

TEST_F(PtyPort, BytesCrossBothWaysUnchanged) {
  // Raw mode: no CR/LF translation, no echo, no signal or flow characters.
  const std::string kBytes("\r\n\x03\x04\x1a\x7f\xff\x00 end", 12);
  WriteMaster(pty_.master_fd, kBytes);
  std::string got_bytes;
  char buf[64];
  while (got_bytes.size() < kBytes.size()) {
    size_t got = 0;
    ASSERT_EQ(port_->Read(buf, sizeof buf, &got, 150, 10), SerialError::kOk);
    got_bytes.append(buf, got);
  }
  EXPECT_EQ(got_bytes, kBytes);

  size_t written = 0;
  ASSERT_EQ(port_->Write(kBytes.data(), kBytes.size(), 100, &written), SerialError::kOk);
  EXPECT_EQ(written, kBytes.size());
  EXPECT_EQ(DrainMaster(pty_.master_fd, 50), kBytes);
}

TEST_F(PtyPort, ReadStopsWhenTheBufferIsFull) {
  WriteMaster(pty_.master_fd, "abcdef");
  ASSERT_TRUE(PortReadable(*port_, 100));
  char buf[4];
  size_t got = 0;
  auto start = Clock::now();
  ASSERT_EQ(port_->Read(buf, sizeof buf, &got, 150, 100), SerialError::kOk);
  EXPECT_LT(SerialElapsedMs(start), 90);  // neither time-out was waited for
  EXPECT_EQ(std::string(buf, got), "abcd");
  ASSERT_EQ(port_->Read(buf, sizeof buf, &got, 150, 0), SerialError::kOk);
  EXPECT_EQ(std::string(buf, got), "ef");
}

TEST_F(PtyPort, InterByteGapEndsARead) {
  // The pause is long beside the 20 ms gap so that a loaded machine, which
  // may start the read late, still sees the two pairs apart; the total
  // time-out is longer still, so only the gap can end the first read early.
  std::thread instrument([fd = pty_.master_fd] {
    WriteMaster(fd, "ab");
    std::this_thread::sleep_for(milliseconds(300));
    WriteMaster(fd, "cd");
  });
  char buf[16];
  size_t got = 0;
  EXPECT_EQ(port_->Read(buf, sizeof buf, &got, 2000, 20), SerialError::kOk);
  EXPECT_EQ(std::string(buf, got), "ab");
  EXPECT_EQ(port_->Read(buf, sizeof buf, &got, 2000, 20), SerialError::kOk);
  EXPECT_EQ(std::string(buf, got), "cd");
  instrument.join();
}

TEST_F(PtyPort, TotalTimeOutEndsAReadThatKeepsReceiving) {
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    while (!stop) {
      WriteMaster(pty_.master_fd, "x");
      std::this_thread::sleep_for(milliseconds(5));
    }
  });
  std::vector<char> buf(4096);
  size_t got = 0;
  auto start = Clock::now();
  EXPECT_EQ(port_->Read(buf.data(), buf.size(), &got, 60, 40), SerialError::kOk);
  long took = SerialElapsedMs(start);
  stop = true;
  instrument.join();
  EXPECT_GT(got, 0u);
  EXPECT_GE(took, 55);
  EXPECT_LT(took, 1000);
}

TEST_F(PtyPort, InterruptWakesABlockedReader) {
  SerialError result = SerialError::kOk;
  long took = 0;
  std::thread reader([&] {
    char buf[8];
    size_t got = 0;
    auto start = Clock::now();
    result = port_->Read(buf, sizeof buf, &got, 5000, 0);
    took = SerialElapsedMs(start);
  });
  std::this_thread::sleep_for(milliseconds(30));
  port_->Interrupt();
  reader.join();
  EXPECT_EQ(result, SerialError::kClosed);
  EXPECT_LT(took, 1000);
  // It stays interrupted: a read that starts afterwards does not block.
  char c;
  size_t got = 0;
  EXPECT_EQ(port_->Read(&c, 1, &got, 5000), SerialError::kClosed);
  EXPECT_EQ(port_->Write("x", 1, 5000), SerialError::kClosed);
}

TEST_F(PtyPort, WriteGivesUpAtItsDeadline) {
  // Nobody reads the master: the pty's queue fills and the write must stop.
  std::vector<char> lots(4 << 20, 'z');
  size_t written = 0;
  auto start = Clock::now();
  EXPECT_EQ(port_->Write(lots.data(), lots.size(), 60, &written), SerialError::kTimeout);
  long took = SerialElapsedMs(start);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, lots.size());
  EXPECT_GE(took, 55);
  EXPECT_LT(took, 1000);
}

TEST_F(PtyPort, PurgeDropsQueuedInput) {
  WriteMaster(pty_.master_fd, "stale");
  ASSERT_TRUE(PortReadable(*port_, 100));
  port_->Purge(true, true);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(port_->Read(buf, sizeof buf, &got, 30), SerialError::kTimeout);
  WriteMaster(pty_.master_fd, "new");
  ASSERT_EQ(port_->Read(buf, sizeof buf, &got, 150, 10), SerialError::kOk);
  EXPECT_EQ(std::string(buf, got), "new");
}

TEST_F(PtyPort, MasterSeesTheLineSettings) {
  // A pty keeps the rate and the PARODD, CMSPAR, CSTOPB, CRTSCTS and
  // IXON/IXOFF bits; it forces 8 data bits and clears PARENB, so those two
  // are checked only as far as a pty holds them.
  struct Case {
    const char* why;
    SerialSettings set;
    tcflag_t cflag_bits;  // of PARODD | CMSPAR | CSTOPB | CRTSCTS
    StopBits stop_seen;
  };
  auto S = [](uint32_t baud, int bits, Parity p, StopBits stop, bool xon = false, bool rts = false) {
    SerialSettings s;
    s.baud = baud;
    s.data_bits = bits;
    s.parity = p;
    s.stop_bits = stop;
    s.xon_xoff = xon;
    s.rts_cts = rts;
    return s;
  };
  const Case kCases[] = {
      {"9600 8N1", S(9600, 8, Parity::kNone, StopBits::kOne), 0, StopBits::kOne},
      {"300 7E1", S(300, 7, Parity::kEven, StopBits::kOne), 0, StopBits::kOne},
      {"2400 8O2", S(2400, 8, Parity::kOdd, StopBits::kTwo), PARODD | CSTOPB, StopBits::kTwo},
      {"14400 has no B-constant", S(14400, 8, Parity::kNone, StopBits::kOne), 0, StopBits::kOne},
      {"19200 7 mark", S(19200, 7, Parity::kMark, StopBits::kOne), PARODD | CMSPAR, StopBits::kOne},
      {"38400 space", S(38400, 8, Parity::kSpace, StopBits::kOne), CMSPAR, StopBits::kOne},
      {"1.5 stop bits", S(4800, 5, Parity::kNone, StopBits::kOnePointFive), CSTOPB, StopBits::kTwo},
      {"XON/XOFF", S(115200, 8, Parity::kNone, StopBits::kOne, true), 0, StopBits::kOne},
      {"RTS/CTS", S(230400, 8, Parity::kNone, StopBits::kOne, false, true), CRTSCTS,
       StopBits::kOne},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(port_->Configure(c.set), SerialError::kOk);
    EXPECT_EQ(port_->settings().baud, c.set.baud);
    EXPECT_EQ(port_->settings().parity, c.set.parity);
    SerialSettings seen;
    ASSERT_TRUE(ReadSerialSettings(pty_.master_fd, &seen));
    EXPECT_EQ(seen.baud, c.set.baud);
    EXPECT_EQ(seen.data_bits, 8);
    EXPECT_EQ(seen.stop_bits, c.stop_seen);
    EXPECT_EQ(seen.xon_xoff, c.set.xon_xoff);
    EXPECT_EQ(seen.rts_cts, c.set.rts_cts);
    termios t;
    ASSERT_EQ(tcgetattr(pty_.master_fd, &t), 0);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflag_bits);
  }
}

TEST_F(PtyPort, PlainTcgetattrOnTheMasterSeesStandardRates) {
  SerialSettings s;
  s.baud = 19200;
  ASSERT_EQ(port_->Configure(s), SerialError::kOk);
  termios t;
  ASSERT_EQ(tcgetattr(pty_.master_fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
}

TEST_F(PtyPort, RefusesBadSettingsAndKeepsTheOldOnes) {
  struct Case {
    const char* why;
    uint32_t baud;
    int data_bits;
  };
  const Case kCases[] = {
      {"rate 0", 0, 8}, {"rate too high", 10000000, 8}, {"4 data bits", 9600, 4},
      {"9 data bits", 9600, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    SerialSettings s;
    s.baud = c.baud;
    s.data_bits = c.data_bits;
    EXPECT_EQ(port_->Configure(s), SerialError::kBadSettings);
    EXPECT_EQ(port_->settings().baud, 9600u);
    SerialSettings seen;
    ASSERT_TRUE(ReadSerialSettings(pty_.master_fd, &seen));
    EXPECT_EQ(seen.baud, 9600u);
    EXPECT_EQ(seen.data_bits, 8);
  }
}

TEST_F(PtyPort, XonXoffCharactersAreFlowControlNotData) {
  SerialSettings s;
  s.xon_xoff = true;
  ASSERT_EQ(port_->Configure(s), SerialError::kOk);
  WriteMaster(pty_.master_fd, std::string("a\x13") + "b\x11" + "c");
  std::string got_bytes;
  char buf[16];
  while (got_bytes.size() < 3) {
    size_t got = 0;
    ASSERT_EQ(port_->Read(buf, sizeof buf, &got, 150, 10), SerialError::kOk);
    got_bytes.append(buf, got);
  }
  EXPECT_EQ(got_bytes, "abc");
}

TEST_F(PtyPort, BreakAndModemLinesFailCleanlyOnAPty) {
  EXPECT_EQ(port_->SendBreak(2), SerialError::kIo);
  EXPECT_EQ(port_->SetRts(true), SerialError::kIo);
  EXPECT_EQ(port_->SetRts(false), SerialError::kIo);
  EXPECT_EQ(port_->SetDtr(true), SerialError::kIo);
  EXPECT_EQ(port_->SetDtr(false), SerialError::kIo);
  // The port still works.
  ASSERT_EQ(port_->Write("ok", 2, 100), SerialError::kOk);
  EXPECT_EQ(DrainMaster(pty_.master_fd, 50), "ok");
}

TEST_F(PtyPort, MasterOutlivesTheLibraryClosingAndReopening) {
  port_.reset();
  // No slave descriptor of the library is open: the master must neither
  // fail nor report a hang-up.
  pollfd p{pty_.master_fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 10), 0);
  WriteMaster(pty_.master_fd, "queued");
  SerialError err = SerialError::kIo;
  port_ = SerialPort::Open(pty_.device, &err);
  ASSERT_NE(port_, nullptr);
  char buf[16];
  size_t got = 0;
  ASSERT_EQ(port_->Read(buf, sizeof buf, &got, 150, 10), SerialError::kOk);
  EXPECT_EQ(std::string(buf, got), "queued");
  ASSERT_EQ(port_->Write("back", 4, 100), SerialError::kOk);
  EXPECT_EQ(DrainMaster(pty_.master_fd, 50), "back");
}

TEST_F(PtyPort, HangUpOfTheOtherEndIsAnIoError) {
  WriteMaster(pty_.master_fd, "last");
  ASSERT_TRUE(PortReadable(*port_, 100));
  pty_ = PtyPair();  // the cable is pulled
  char buf[16];
  size_t got = 0;
  auto start = Clock::now();
  SerialError first = port_->Read(buf, sizeof buf, &got, 150, 10);
  // Bytes already queued may or may not survive the hang-up; either way the
  // read ends promptly, and the next one fails instead of spinning.
  EXPECT_TRUE(first == SerialError::kOk || first == SerialError::kIo);
  EXPECT_EQ(port_->Read(buf, sizeof buf, &got, 150, 10), SerialError::kIo);
  EXPECT_LT(SerialElapsedMs(start), 140);
  EXPECT_EQ(port_->Write("x", 1, 50), SerialError::kIo);
}

}  // namespace
}  // namespace kplatform
