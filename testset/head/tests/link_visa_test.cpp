// The head over VISA (our libkvisa.so): the emulated head on a pty as
// "ASRL7::INSTR", and on loopback TCP as a SOCKET resource, opened and
// closed as the library does it. Time runs on a fake clock.
#include "link_visa.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cdlib.h"
#include "head.h"
#include "head_backend.h"
#include "head_codes.h"
#include "head_comms.h"
#include "kplatform/clock.h"
#include "kplatform/module.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "level_settle.h"
#include "link_serial.h"
#include "store.h"

namespace cdlib::head {
namespace {

using namespace std::chrono_literals;

constexpr const char* kResource = "ASRL7::INSTR";

// What a successful VISA open sends after the hunt's "ZI": the serial
// link's commands with "DA" 0 after "DW" 192.
const std::vector<std::string> kVisaOpenAfterHunt = {
    "ZI", "VW", "ZI", "DD", "DW", "DA", "GB", "GE", "GS", "GR", "GW", "GT", "GX", "AI", "II",
    "MB", "MS", "IO", "IQ", "IT", "AC", "AA", "BU", "BV", "DB", "DC", "DI", "DM", "MY", "BW", "BW",
};

class HeadVisaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    comms_.reset();
    visa_.reset();
    serial_.reset();
    if (emulator_ != nullptr) emulator_->Stop();
  }

  // The head of `scenario_text` on a fresh pty that "COM7" names.
  void StartHead(const char* scenario_text) {
    std::string error;
    ASSERT_TRUE(r740::StartOnPty(scenario_text, &pty_, &emulator_, &error)) << error;
    port_ = std::make_unique<ktest::ScopedEnv>("KESTROVA_COM7", pty_.device.c_str());
    MakeLinks();
  }
  void MakeLinks() {
    serial_ = std::make_unique<SerialHeadLink>(exchange_, &serial_hunt_);
    visa_ = std::make_unique<VisaHeadLink>(exchange_, &visa_hunt_);
    comms_ = std::make_unique<HeadComms>(exchange_, *serial_, HeadCommsOptions{}, visa_.get());
  }

  std::vector<std::string> Sent() { return emulator_->LettersReceived(); }
  std::vector<std::string> SentFrom(size_t first) {
    const auto all = Sent();
    return first <= all.size() ? std::vector<std::string>(all.begin() + first, all.end())
                               : std::vector<std::string>{};
  }
  r740::Frame FrameNo(size_t index) { return emulator_->Received().at(index).frame; }

  // The reply waits of the first `frames` frames, which get no answer, run
  // out. Should one not come, `open` (which runs them) is made to end.
  void ReplyWaitsRunOut(size_t frames, std::future<int>& open) {
    for (size_t k = 1; k <= frames; ++k) {
      // The reader waits on the clock too, between its reads: two waiters.
      if (!emulator_->WaitForFrames(k) || !clock_.WaitForWaiters(2)) {
        ADD_FAILURE() << "frame " << k << " or its reply wait did not come";
        while (open.wait_for(1ms) != std::future_status::ready) clock_.Advance(5s);
        return;
      }
      clock_.Advance(5s);
    }
  }

  ktest::ScopedEnv library_{"KESTROVA_VISA_LIBRARY",
                            (kplatform::ProgramDirectory() + "/libkvisa.so").c_str()};
  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<ktest::ScopedEnv> port_;
  std::unique_ptr<r740::R740Head> emulator_;
  HeadHuntMemory serial_hunt_;
  HeadHuntMemory visa_hunt_;
  HeadExchange exchange_;
  std::unique_ptr<SerialHeadLink> serial_;
  std::unique_ptr<VisaHeadLink> visa_;
  std::unique_ptr<HeadComms> comms_;
};

TEST_F(HeadVisaTest, OpensOverASerialResourceAndSendsTheStartUpCommands) {
  StartHead("firmware 2 5\n");
  ASSERT_EQ(comms_->Open(kResource, /*check_version=*/true, /*use_visa=*/true), kOk);
  EXPECT_TRUE(comms_->IsOpen());
  EXPECT_TRUE(visa_->IsOpen());
  EXPECT_FALSE(serial_->IsOpen());
  EXPECT_EQ(comms_->firmware().major, 2);
  EXPECT_EQ(comms_->firmware().minor, 5);
  std::vector<std::string> want = {"ZI"};
  want.insert(want.end(), kVisaOpenAfterHunt.begin(), kVisaOpenAfterHunt.end());
  EXPECT_EQ(Sent(), want);
  EXPECT_EQ(FrameNo(5).params, std::vector<uint8_t>{192});  // DW
  EXPECT_EQ(FrameNo(6).params, std::vector<uint8_t>{0});    // DA
  for (const auto& r : emulator_->Received()) {
    EXPECT_EQ(r.action, "answered") << r.frame.Letters();
    EXPECT_EQ(r.line_rate, 2400u) << r.frame.Letters();
  }
  // The line as the session set it, seen from the head's side.
  kplatform::SerialSettings seen;
  ASSERT_TRUE(kplatform::ReadSerialSettings(pty_.master_fd, &seen));
  EXPECT_EQ(seen.baud, 2400u);
  EXPECT_EQ(seen.data_bits, 8);
  EXPECT_EQ(seen.parity, kplatform::Parity::kNone);
  EXPECT_EQ(seen.stop_bits, kplatform::StopBits::kOne);
  EXPECT_TRUE(seen.rts_cts);
  EXPECT_FALSE(seen.xon_xoff);
  EXPECT_EQ(comms_->Open(kResource, true, true), kErrPortAlreadyOpen);
  EXPECT_EQ(comms_->Open(pty_.device, true, false), kErrPortAlreadyOpen);

  // Closing turns the reports off, then closes the session.
  bool quit_called = false;
  const size_t before = Sent().size();
  EXPECT_EQ(comms_->Close([&] { quit_called = true; }), kOk);
  EXPECT_TRUE(quit_called);
  EXPECT_EQ(SentFrom(before), std::vector<std::string>{"DB"});
  EXPECT_EQ(FrameNo(before).params, std::vector<uint8_t>{0});
  EXPECT_FALSE(comms_->IsOpen());
  EXPECT_EQ(visa_->session(), nullptr);
  EXPECT_EQ(comms_->Close(), kErrPortNotSetUp);
  EXPECT_EQ(visa_->SendHeadFrame(std::vector<uint8_t>{5, 1, 0x5A, 0x49, 0xA9, 0x52}),
            kErrPortNotSetUp);
  // The serial link opens the same head afterwards, without "DA".
  const size_t serial_from = Sent().size();
  ASSERT_EQ(comms_->Open(pty_.device, true, false), kOk);
  const auto serial_sent = SentFrom(serial_from);
  ASSERT_GE(serial_sent.size(), 7u);
  EXPECT_EQ(serial_sent[5], "DW");
  EXPECT_EQ(serial_sent[6], "GB");
}

TEST_F(HeadVisaTest, HuntsInTheVisaOrderAndRemembersTheRateFound) {
  StartHead("only-rate 19200\n");
  ASSERT_EQ(comms_->SetBaudRate(4), kOk) << "closed: only recorded";
  auto open = std::async(std::launch::async, [&] { return comms_->Open(kResource, true, true); });
  // 2400, 38400 and 9600 get no answer; each "ZI" waits out its 5 s.
  ReplyWaitsRunOut(3, open);
  ASSERT_EQ(open.get(), kOk);
  const auto received = emulator_->Received();
  const uint32_t want_rates[] = {2400, 38400, 9600, 19200};
  for (size_t i = 0; i < std::size(want_rates); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(received[i].frame.Letters(), "ZI");
    EXPECT_EQ(received[i].line_rate, want_rates[i]);
  }
  EXPECT_EQ(received[4].frame.Letters(), "ZI") << "no \"DZ\": the head is at the configured rate";
  EXPECT_EQ(visa_->current_rate(), 4);
  ASSERT_EQ(comms_->Close(), kOk);

  // The next open tries 19200 first and finds it at once.
  const size_t from = emulator_->Received().size();
  ASSERT_EQ(comms_->Open(kResource, true, true), kOk);
  const auto again = emulator_->Received();
  EXPECT_EQ(again[from].frame.Letters(), "ZI");
  EXPECT_EQ(again[from].line_rate, 19200u);
  EXPECT_EQ(again[from].action, "answered");
}

TEST_F(HeadVisaTest, ConfiguredRateAfterTheHuntAndWhileOpen) {
  StartHead("");
  ASSERT_EQ(comms_->SetBaudRate(2), kOk);
  ASSERT_EQ(comms_->Open(kResource, true, true), kOk);
  const auto sent = Sent();
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
            (std::vector<std::string>{"ZI", "ZI", "DZ", "ZI"}));
  EXPECT_EQ(FrameNo(2).params, (std::vector<uint8_t>{0x25, 0x80}));
  EXPECT_EQ(emulator_->Received()[3].line_rate, 9600u);
  // While open, a new rate moves the head and the session at once.
  const size_t from = Sent().size();
  EXPECT_EQ(comms_->SetBaudRate(5), kOk);
  EXPECT_EQ(SentFrom(from), (std::vector<std::string>{"DZ", "ZI"}));
  EXPECT_EQ(FrameNo(from).params, (std::vector<uint8_t>{0x96, 0x00}));
  EXPECT_EQ(emulator_->Received().back().line_rate, 38400u);
  EXPECT_EQ(visa_->current_rate(), 5);
  EXPECT_EQ(serial_->configured_rate(), 5) << "the serial link's next open uses it too";
}

TEST_F(HeadVisaTest, OpenFailures) {
  StartHead("");
  struct Case {
    const char* why;
    std::string resource;
    const char* library;  // nullptr: ours
    int want;
  };
  const Case kCases[] = {
      {"a malformed name", "ASRL7:INSTR", nullptr, kErrSetupComms},
      {"a port that is not there", "ASRL8::INSTR", nullptr, kErrSetupComms},
      {"nobody listens", "TCPIP::127.0.0.1::1::SOCKET", nullptr, kErrSetupComms},
      {"no VISA library", kResource, "/nonexistent/libvisa.so", kErrVisaSession},
  };
  ktest::ScopedEnv no_port("KESTROVA_COM8", "/dev/nonexistent-head");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<ktest::ScopedEnv> library;
    if (c.library != nullptr) {
      library = std::make_unique<ktest::ScopedEnv>("KESTROVA_VISA_LIBRARY", c.library);
    }
    EXPECT_EQ(comms_->Open(c.resource, true, true), c.want);
    EXPECT_FALSE(comms_->IsOpen());
    EXPECT_EQ(visa_->session(), nullptr);
  }
  EXPECT_TRUE(Sent().empty());
  ASSERT_EQ(comms_->Open(kResource, true, true), kOk) << "opens after the failures";
}

// The one failure no head causes: a VISA library that cannot deliver the
// completion event. The link closes and the open gives 8, as the text link's.
TEST_F(HeadVisaTest, CompletionEventThatCannotBeEnabledGives8) {
  StartHead("");
  ktest::ScopedEnv library("KESTROVA_VISA_LIBRARY", VISA_NO_EVENTS_FILE);
  EXPECT_EQ(comms_->Open(kResource, true, true), kErrSetupComms);
  EXPECT_FALSE(comms_->IsOpen());
  EXPECT_EQ(visa_->session(), nullptr);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(HeadVisaTest, SilentHeadFailsTheHuntWith12) {
  StartHead("drop 1\ndrop 2\ndrop 3\ndrop 4\ndrop 5\ndrop 6\ndrop 7\n");
  auto open = std::async(std::launch::async, [&] { return comms_->Open(kResource, true, true); });
  ReplyWaitsRunOut(7, open);
  EXPECT_EQ(open.get(), kErrBaudDetect);
  EXPECT_FALSE(comms_->IsOpen());
  EXPECT_EQ(visa_->session(), nullptr);
}

// A session whose line is gone fails every read at once; the head's reader
// pauses on the clock before it reads again, and still stops at once.
TEST_F(HeadVisaTest, Issue57_ReaderPausesAfterAFailedReadAndStopsAtOnce) {
  StartHead("");
  ASSERT_EQ(comms_->Open(kResource, true, true), kOk);
  const VisaSession* session = visa_->session();
  ASSERT_NE(session, nullptr);
  emulator_->Stop();
  pty_ = kplatform::PtyPair();  // the head's side of the line closes
  const uint64_t before = session->reads_started();
  ASSERT_TRUE(ktest::Eventually([&] {
    clock_.Advance(kplatform::Millis(VisaRetryPauseMs(1)));
    return session->reads_started() > before;
  }));
  const uint64_t paused_at = session->reads_started();
  EXPECT_FALSE(ktest::Eventually([&] { return session->reads_started() > paused_at + 2; },
                                 std::chrono::milliseconds(50)));
  // "DB" 0 cannot be answered any more: its wait runs out on the clock.
  auto close = std::async(std::launch::async, [&] { return comms_->Close(); });
  while (close.wait_for(1ms) != std::future_status::ready) clock_.Advance(1s);
  EXPECT_EQ(close.get(), kOk);
  EXPECT_FALSE(comms_->IsOpen());
}

// A loopback listener whose first connection the emulated head serves, as a
// terminal server in front of a head would.
class TcpHead {
 public:
  bool Listen(uint16_t* port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listen_fd_, 1) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return false;
    }
    *port = ntohs(addr.sin_port);
    accepted_ = std::async(std::launch::async, [this] { return ::accept(listen_fd_, nullptr, nullptr); });
    return true;
  }
  // The head on the accepted connection.
  bool Serve(r740::R740Head& head) {
    conn_fd_ = accepted_.get();
    return conn_fd_ >= 0 && head.Start(conn_fd_);
  }
  ~TcpHead() {
    if (conn_fd_ >= 0) ::close(conn_fd_);
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }

 private:
  int listen_fd_ = -1;
  int conn_fd_ = -1;
  std::future<int> accepted_;
};

TEST_F(HeadVisaTest, OpensOverASocketResourceWithoutLineOrRateChanges) {
  TcpHead tcp;
  uint16_t port = 0;
  ASSERT_TRUE(tcp.Listen(&port));
  emulator_ = std::make_unique<r740::R740Head>();
  MakeLinks();
  ASSERT_EQ(comms_->SetBaudRate(2), kOk);
  auto open = std::async(std::launch::async, [&] {
    return comms_->Open("TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET", true, true);
  });
  ASSERT_TRUE(tcp.Serve(*emulator_));
  // Real time, bounded: a socket read's 100-ms time-out runs on the clock,
  // and the hunt's discard waits for the read in flight; so the clock runs
  // five times faster than real time until the open ends (a reply wait
  // still lasts a second).
  while (open.wait_for(1ms) != std::future_status::ready) clock_.Advance(5ms);
  ASSERT_EQ(open.get(), kOk);
  // The hunt answers at its first try; the configured rate stays the
  // terminal server's business: no "DZ".
  std::vector<std::string> want = {"ZI"};
  want.insert(want.end(), kVisaOpenAfterHunt.begin(), kVisaOpenAfterHunt.end());
  EXPECT_EQ(Sent(), want);
  const size_t from = Sent().size();
  EXPECT_EQ(comms_->SetBaudRate(5), kOk);
  EXPECT_EQ(Sent().size(), from);
  EXPECT_EQ(comms_->Close(), kOk);
}

// OpenComms with useVisa 1 on the test head, over a serial resource.
TEST_F(HeadVisaTest, OpenCommsOpensTheHeadOverASerialResource) {
  StartHead("firmware 2 7\nserial 00012345/0678\n");
  ResetStore();
  head::ResetHeadBackendForTesting();
  ASSERT_EQ(SetTestSetType(0), TS_OK);
  ASSERT_EQ(SetUpComms(2, 0, 1, 0), TS_OK);
  ASSERT_EQ(OpenComms(kResource, 1), TS_OK);
  char text[CDLIB_VERSION_BYTES] = {};
  GetOpenCommsFwVer(text);
  EXPECT_STREQ(text, "2.07");
  char serial[32] = {};
  EXPECT_EQ(GetSerialNumber(serial), TS_OK);
  EXPECT_STREQ(serial, "012345/678");
  const auto sent = Sent();
  ASSERT_GE(sent.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 8),
            (std::vector<std::string>{"ZI", "ZI", "DZ", "ZI", "VW", "ZI", "DD", "DW"}));
  EXPECT_EQ(sent[8], "DA");
  EXPECT_EQ(emulator_->Received().back().line_rate, 9600u);
  EXPECT_EQ(OpenComms(kResource, 1), TS_ERR_PORT_ALREADY_OPEN);
  // The level thread ends first, so that nothing it starts waits on this
  // test's clock.
  StopLevelSettleThreadForUnload();
  EXPECT_EQ(CloseComms(), TS_OK);
  EXPECT_EQ(Sent().back(), "DB");
  EXPECT_FALSE(LevelSettleThreadAlive());
  head::ResetHeadBackendForTesting();
  ResetStore();
}

TEST(HeadVisaInitSequence, AddsTheSystemTypeAfterTheWindowLimit) {
  const auto serial = HeadInitSequence();
  const auto visa = HeadInitSequence(/*visa=*/true);
  ASSERT_EQ(visa.size(), serial.size() + 1);
  EXPECT_TRUE(visa[1].message.Is("DW"));
  EXPECT_TRUE(visa[2].message.Is("DA"));
  EXPECT_TRUE(visa[2].waits);
  for (size_t i = 2; i < serial.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(visa[i + 1].message.Is(serial[i].message.letters()));
  }
}

}  // namespace
}  // namespace cdlib::head
