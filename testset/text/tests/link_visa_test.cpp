// The text link over VISA (our libkvisa.so): the emulated set on a pty as
// "ASRL<n>::INSTR" and on loopback TCP as a SOCKET resource.
#include <gtest/gtest.h>

#include <string>

#include "kplatform/clock.h"
#include "kplatform/module.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "cdlib.h"
#include "level_settle.h"
#include "link.h"
#include "server.h"
#include "store.h"

namespace cdlib::text {
namespace {

// The fixture serves the emulated set over TCP or a pty, points KESTROVA_VISA_LIBRARY at
// libkvisa.so beside the test program, and holds a fake clock for the link's reader.
class TextVisaLinkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (link_.IsOpen()) (void)link_.Close();
    set_.Stop();
  }

  std::string ServeTcp() {
    uint16_t port = 0;
    // Port 0 lets StartTcp pick a free port, which is written back into port.
    EXPECT_TRUE(set_.StartTcp(0, &port));
    return "TCPIP::127.0.0.1::" + std::to_string(port) + "::SOCKET";
  }

  // Opens `resource` and waits until the set has read the open's last line.
  TestSetError Open(const std::string& resource) {
    FirmwareText firmware;
    const TestSetError result = link_.OpenVisa(resource, true, &firmware);
    if (result == TS_OK) {
      // The default scenario's identity reports firmware 10.00.
      EXPECT_EQ(firmware.major, 10);
      EXPECT_TRUE(ktest::Eventually([&] {
        const auto lines = set_.LinesReceived();
        return !lines.empty() && lines.back() == SystemVerboseLine(false);
      }));
    }
    return result;
  }

  // Members are built in declaration order and destroyed in reverse. So the library variable is
  // set before link_ opens anything and is restored only after link_ and set_ are gone.
  ktest::ScopedEnv library_{"KESTROVA_VISA_LIBRARY",
                            (kplatform::ProgramDirectory() + "/libkvisa.so").c_str()};
  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_clock_{&clock_};
  r760::R760Server set_;
  TextLink link_;
};

TEST_F(TextVisaLinkTest, OpensOverASocketAndQueries) {
  ASSERT_EQ(Open(ServeTcp()), TS_OK);
  const auto lines = set_.LinesReceived();
  // The open's first line puts the set into remote serial mode.
  EXPECT_EQ(lines.front(), RemoteSerialLine());
  std::string reply;
  ASSERT_EQ(link_.Query(kIdnQuery, &reply, kIdnHeaders), TS_OK);
  EXPECT_EQ(reply, "Zorvik,R770,04211234,10.00,0\n");
  EXPECT_EQ(link_.Close(), TS_OK);
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_EQ(link_.SendLine("*Idn?\n"), TS_ERR_PORT_NOT_SET_UP);
}

TEST_F(TextVisaLinkTest, OpensOverASerialResourceWithTheVisaRates) {
  kplatform::PtyPair pty;
  ASSERT_TRUE(kplatform::PtyPair::Open(&pty));
  // The variable tells the VISA library which device backs ASRL5.
  ktest::ScopedEnv port("KESTROVA_COM5", pty.device.c_str());
  ASSERT_TRUE(set_.Start(pty.master_fd));
  struct RateCase {
    int rate_index;
    uint32_t baud;
  };
  // Indexes 3 and 5 have no VISA rate of their own.
  const RateCase cases[] = {{3, 2400}, {2, 9600}, {5, 2400}};
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.rate_index);
    LineSettings line;
    line.rate_index = c.rate_index;
    line.stop_bits = 2;
    // Line settings are taken before each open, and the VISA open applies them to the pty.
    ASSERT_EQ(link_.Configure(line), TS_OK);
    ASSERT_EQ(Open("ASRL5::INSTR"), TS_OK);
    kplatform::SerialSettings seen;
    ASSERT_TRUE(kplatform::ReadSerialSettings(pty.master_fd, &seen));
    EXPECT_EQ(seen.baud, c.baud);
    // Flow control is XON/XOFF without RTS/CTS whatever the rate index.
    EXPECT_TRUE(seen.xon_xoff);
    EXPECT_FALSE(seen.rts_cts);
    EXPECT_EQ(seen.stop_bits, kplatform::StopBits::kTwo);
    ASSERT_EQ(link_.Close(), TS_OK);
  }
}

TEST_F(TextVisaLinkTest, ResourcesThatDoNotOpen) {
  FirmwareText firmware;
  // A single colon in the serial resource and a TCP port the set does not serve both fail setup.
  EXPECT_EQ(link_.OpenVisa("ASRL5:INSTR", true, &firmware), TS_ERR_SETUP_COMMS);
  EXPECT_EQ(link_.OpenVisa("TCPIP::127.0.0.1::1::SOCKET", true, &firmware), TS_ERR_SETUP_COMMS);
  EXPECT_FALSE(link_.IsOpen());
  ktest::ScopedEnv missing("KESTROVA_VISA_LIBRARY", "/nonexistent/libvisa.so");
  // With the library path missing, the failure is the session even though ServeTcp has a live set
  // listening.
  EXPECT_EQ(link_.OpenVisa(ServeTcp(), true, &firmware), TS_ERR_VISA_SESSION);
  EXPECT_FALSE(link_.IsOpen());
}

// A session whose peer is gone fails every read at once; the reader must
// pause on the clock before it reads again, and still stop at once.
TEST_F(TextVisaLinkTest, Issue57_ReaderPausesAfterAFailedReadAndStopsAtOnce) {
  ASSERT_EQ(Open(ServeTcp()), TS_OK);
  const VisaSession* session = link_.visa_session();
  ASSERT_NE(session, nullptr);
  // The read count is taken before the peer goes away, so later reads can be told apart.
  const uint64_t before = session->reads_started();
  set_.Stop();
  // Reads go on as the clock moves...
  ASSERT_TRUE(ktest::Eventually([&] {
    // Each try moves the clock by the first retry pause, so a reader that waits on the clock can
    // go on.
    clock_.Advance(kplatform::Millis(VisaRetryPauseMs(1)));
    return session->reads_started() > before;
  }));
  // ...and while it stands still the reader waits: a spinning one would
  // start thousands of reads here.
  const uint64_t paused_at = session->reads_started();
  // Eventually is expected to fail here: with the clock still, at most two more reads may start in
  // 50 ms of real time.
  EXPECT_FALSE(ktest::Eventually([&] { return session->reads_started() > paused_at + 2; },
                                 std::chrono::milliseconds(50)));
  // Close must return even though the reader sits in a clock pause.
  EXPECT_EQ(link_.Close(), TS_OK);
}

// The pause doubles from 10 ms per attempt, so 10, 20, 40, 80, 160, 320. The next step, 640,
// passes 500, so the pause stays at 500 from attempt 7 on.
TEST(VisaRetryPause, GrowsToItsBound) {
  EXPECT_EQ(VisaRetryPauseMs(1), 10u);
  EXPECT_EQ(VisaRetryPauseMs(2), 20u);
  EXPECT_EQ(VisaRetryPauseMs(5), 160u);
  EXPECT_EQ(VisaRetryPauseMs(6), 320u);
  EXPECT_EQ(VisaRetryPauseMs(7), 500u);
  EXPECT_EQ(VisaRetryPauseMs(1000), 500u);
}

// OpenComms with useVisa 1 on the text-command set, over each resource kind.
TEST(TextVisaOpenComms, OpensTheSetOverSerialAndSocketResources) {
  ktest::ScopedEnv library("KESTROVA_VISA_LIBRARY",
                           (kplatform::ProgramDirectory() + "/libkvisa.so").c_str());
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped_clock(&clock);
  kplatform::PtyPair pty;
  ASSERT_TRUE(kplatform::PtyPair::Open(&pty));
  ktest::ScopedEnv port("KESTROVA_COM6", pty.device.c_str());
  r760::R760Server serial_set, socket_set;
  ASSERT_TRUE(serial_set.Start(pty.master_fd));
  uint16_t tcp_port = 0;
  ASSERT_TRUE(socket_set.StartTcp(0, &tcp_port));
  struct OpenCase {
    std::string resource;
    r760::R760Server* set;
  };
  const OpenCase cases[] = {
      {"ASRL6::INSTR", &serial_set},
      {"TCPIP0::127.0.0.1::" + std::to_string(tcp_port) + "::SOCKET", &socket_set},
  };
  // The store is global, so it is reset before and after the test.
  ResetStore();
  ASSERT_EQ(SetTestSetType(1), TS_OK);
  ASSERT_EQ(SetUpComms(2, 0, 1, 0), TS_OK);
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.resource);
    // The second argument asks for VISA. "TCPIP0::" with a board number opens as well as the plain
    // form.
    ASSERT_EQ(OpenComms(c.resource.c_str(), 1), TS_OK);
    char text[100] = {};
    // The firmware text is written into the caller's buffer.
    GetOpenCommsFwVer(text);
    EXPECT_STREQ(text, "10.00");
    EXPECT_TRUE(ktest::Eventually([&] {
      const auto lines = c.set->LinesReceived();
      return !lines.empty() && lines.back() == ":SYS:VE OFF\n";
    }));
    EXPECT_EQ(CloseComms(), TS_OK);
  }
  // The level-settle thread may outlive CloseComms, so the test waits for it before resetting the
  // set type and the store.
  EXPECT_TRUE(ktest::Eventually([] { return !LevelSettleThreadAlive(); }));
  (void)SetTestSetType(0);
  serial_set.Stop();
  socket_set.Stop();
  ResetStore();
}

TEST(TextVisaRate, TableAndItsDefault) {
  // Only indexes 0, 1, 2 and 4 have rates of their own; 3, 5, 6 and a negative index all fall back
  // to 2400.
  const std::pair<int, uint32_t> cases[] = {{0, 2400}, {1, 4800}, {2, 9600}, {3, 2400},
                                            {4, 19200}, {5, 2400}, {6, 2400}, {-1, 2400}};
  for (const auto& [index, baud] : cases) {
    SCOPED_TRACE(index);
    EXPECT_EQ(TextVisaBaudRate(index), baud);
  }
}

}  // namespace
}  // namespace cdlib::text
