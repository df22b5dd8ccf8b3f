// The vi* operations against a pty (ASRL) and loopback TCP (SOCKET), with
// the emulated instruments on the far end where a real answer matters.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "head.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "kvisa/visa.h"
#include "server.h"

namespace {

// Writes on the pty master, the far end from the session. A short write fails here because the
// reads that follow count on every byte having gone out; being a helper, the ASSERT returns only
// from this function.
void WriteMaster(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A resource manager and one session on "ASRL7::INSTR", a pty whose master
// side the test holds.
class AsrlSession : public ::testing::Test {
 protected:
  // Order matters: the pty must exist and its device be set in the environment before viOpen, or
  // the open of ASRL7 would not find it (compare the ASRL9 case in VisaOpen).
  void SetUp() override {
    ASSERT_TRUE(kplatform::PtyPair::Open(&pty_));
    env_ = std::make_unique<ktest::ScopedEnv>("KESTROVA_COM7", pty_.device.c_str());
    ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm_, "ASRL7::INSTR", VI_NO_LOCK, 0, &vi_), VI_SUCCESS);
  }
  // Only rm_ is closed here and vi_ is not closed separately, so a test may close vi_ itself, as
  // CloseEndsAPendingJobWithoutAHandler does, without a second close here.
  void TearDown() override {
    if (rm_ != VI_NULL) {
      EXPECT_EQ(viClose(rm_), VI_SUCCESS);
    }
  }

  kplatform::PtyPair pty_;
  // Held for the whole test so the environment entry stays set while the session is open.
  std::unique_ptr<ktest::ScopedEnv> env_;
  ViSession rm_ = VI_NULL;
  ViSession vi_ = VI_NULL;
};

// A loopback listener that accepts connections and keeps them; a test can
// drop them to play a lost peer.
class Listener {
 public:
  // Binds to loopback port 0 so the kernel picks a free port, then reads the chosen port back with
  // getsockname into port_.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  // Accepted connections are closed before the listening socket. Once the object is gone its port
  // refuses connections, which RefusedConnectionIsNotFound uses.
  ~Listener() {
    for (int fd : accepted_) ::close(fd);
    ::close(fd_);
  }
  std::string Resource() const {
    return "TCPIP::127.0.0.1::" + std::to_string(port_) + "::SOCKET";
  }
  // Blocks until a client connects. The fd is kept so that CloseAccepted or the destructor closes
  // it.
  int Accept() {
    const int fd = ::accept(fd_, nullptr, nullptr);
    accepted_.push_back(fd);
    return fd;
  }
  // Closing the accepted side is how a test plays a lost peer; a session's read then ends with
  // VI_ERROR_CONN_LOST.
  void CloseAccepted() {
    for (int fd : accepted_) ::close(fd);
    accepted_.clear();
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> accepted_;
};

// After each set, all three attributes are read back and compared with the pty's real line
// settings. A value that is stored but not applied, or applied to the wrong field, fails here, and
// setting one attribute must leave the others as they were.
TEST_F(AsrlSession, LineAttributesReachTheLineAndReadBack) {
  struct AttrCase {
    ViAttr attr;
    ViAttrState value;
  };
  // Flow control is set twice to check that the second value replaces the first rather than being
  // added to it. Baud and stop bits move to new values and back, so changes are checked in both
  // directions.
  const AttrCase cases[] = {
      {VI_ATTR_ASRL_BAUD, 19200},
      {VI_ATTR_ASRL_STOP_BITS, VI_ASRL_STOP_TWO},
      {VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_RTS_CTS},
      {VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_XON_XOFF},
      {VI_ATTR_ASRL_BAUD, 2400},
      {VI_ATTR_ASRL_STOP_BITS, VI_ASRL_STOP_ONE},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attr << " = " << std::dec << c.value);
    ASSERT_EQ(viSetAttribute(vi_, c.attr, c.value), VI_SUCCESS);
    ViUInt32 baud = 0;
    ViUInt16 stop = 0, flow = 0;
    ASSERT_EQ(viGetAttribute(vi_, VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
    ASSERT_EQ(viGetAttribute(vi_, VI_ATTR_ASRL_STOP_BITS, &stop), VI_SUCCESS);
    ASSERT_EQ(viGetAttribute(vi_, VI_ATTR_ASRL_FLOW_CNTRL, &flow), VI_SUCCESS);
    kplatform::SerialSettings line;
    // The settings are read through the master fd, so this checks what the terminal actually
    // holds, not the session's own copy.
    ASSERT_TRUE(kplatform::ReadSerialSettings(pty_.master_fd, &line));
    EXPECT_EQ(line.baud, baud);
    EXPECT_EQ(line.stop_bits == kplatform::StopBits::kTwo, stop == VI_ASRL_STOP_TWO);
    // Flow is a bit mask, so each mode is checked by its own bit.
    EXPECT_EQ(line.rts_cts, (flow & VI_ASRL_FLOW_RTS_CTS) != 0);
    EXPECT_EQ(line.xon_xoff, (flow & VI_ASRL_FLOW_XON_XOFF) != 0);
    // Only the attribute just set is compared with its case value; the other two are checked
    // against the line alone.
    if (c.attr == VI_ATTR_ASRL_BAUD) {
      EXPECT_EQ(baud, c.value);
    }
    if (c.attr == VI_ATTR_ASRL_STOP_BITS) {
      EXPECT_EQ(stop, c.value);
    }
    if (c.attr == VI_ATTR_ASRL_FLOW_CNTRL) {
      EXPECT_EQ(flow, c.value);
    }
  }
}

// Each case is set in turn and only its status is checked. The read-back after the loop confirms
// that the buffer mode accepted last is the one held, and that the read-only name was left alone.
TEST_F(AsrlSession, ValuesOutsideTheStandardsRangesAreRefused) {
  struct AttrCase {
    ViAttr attr;
    ViAttrState value;
    ViStatus status;
  };
  // Refused are numbers out of range (baud 0, 9 data bits, a termchar of 256, which does not fit
  // in a byte), modes this session does not serve, a read-only attribute and an id it does not
  // know. The last six entries are values it accepts.
  const AttrCase cases[] = {
      {VI_ATTR_ASRL_BAUD, 0, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_ASRL_DATA_BITS, 9, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_ASRL_PARITY, 5, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_ASRL_STOP_BITS, 2, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_ASRL_FLOW_CNTRL, VI_ASRL_FLOW_DTR_DSR, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_ASRL_END_IN, VI_ASRL_END_LAST_BIT, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_DISABLE, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_TERMCHAR, 256, VI_ERROR_NSUP_ATTR_STATE},
      {VI_ATTR_RSRC_NAME, 0, VI_ERROR_ATTR_READONLY},
      {0x3FFF0FFF, 1, VI_ERROR_NSUP_ATTR},
      // The values cdlib sets.
      {VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE, VI_SUCCESS},
      {VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL, VI_SUCCESS},
      {VI_ATTR_ASRL_PARITY, VI_ASRL_PAR_NONE, VI_SUCCESS},
      {VI_ATTR_ASRL_DATA_BITS, 8, VI_SUCCESS},
      {VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE, VI_SUCCESS},
      {VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE, VI_SUCCESS},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attr << " = " << std::dec << c.value);
    EXPECT_EQ(viSetAttribute(vi_, c.attr, c.value), c.status);
  }
  ViUInt16 mode = 0;
  ASSERT_EQ(viGetAttribute(vi_, VI_ATTR_RD_BUF_OPER_MODE, &mode), VI_SUCCESS);
  EXPECT_EQ(mode, VI_FLUSH_DISABLE);
  // The name comes back as a C string, so the buffer is VI_FIND_BUFLEN long and zeroed.
  char name[VI_FIND_BUFLEN] = {};
  ASSERT_EQ(viGetAttribute(vi_, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
  EXPECT_STREQ(name, "ASRL7::INSTR");
}

// A read ends at whichever comes first: termchar, count or timeout. Tracing "one\ntwo\nrest": the
// first read stops after the first \n with 4 bytes, a 2-byte read gives "tw" with MAX_CNT, and the
// next gives "o\n". "rest" has no \n, so it comes back with VI_ERROR_TMO, after which nothing is
// left and the timeout returns 0 bytes.
TEST_F(AsrlSession, ReadEndsAtTermcharCountOrTimeOut) {
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);  // real time, bounded
  // The serial end mode is turned off so that only the termchar setting decides when a read ends
  // at a terminator.
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  WriteMaster(pty_.master_fd, "one\ntwo\nrest");
  ViByte buffer[16];
  ViUInt32 got = 0;
  ASSERT_EQ(viRead(vi_, buffer, sizeof buffer, &got), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "one\n");
  ASSERT_EQ(viRead(vi_, buffer, 2, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "tw");
  ASSERT_EQ(viRead(vi_, buffer, sizeof buffer, &got), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "o\n");
  // No terminator: what came is handed over with the time-out.
  ASSERT_EQ(viRead(vi_, buffer, sizeof buffer, &got), VI_ERROR_TMO);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "rest");
  ASSERT_EQ(viRead(vi_, buffer, sizeof buffer, &got), VI_ERROR_TMO);
  EXPECT_EQ(got, 0u);
}

TEST_F(AsrlSession, FlushDiscardsWhatWaits) {
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
  WriteMaster(pty_.master_fd, "stale");
  // Polls until one byte can be read, which shows the written bytes have reached the session's
  // side. Without this wait the flush could run before they arrive and discard nothing.
  ASSERT_TRUE(ktest::Eventually([&] {
    ViByte b;
    ViUInt32 got = 0;
    return viRead(vi_, &b, 1, &got) == VI_SUCCESS_MAX_CNT;
  }));
  ASSERT_EQ(viFlush(vi_, VI_IO_IN_BUF_DISCARD), VI_SUCCESS);
  // A mask of 0 names no buffer and is refused.
  EXPECT_EQ(viFlush(vi_, 0), VI_ERROR_INV_MASK);
  WriteMaster(pty_.master_fd, "X");
  ViByte b = 0;
  ViUInt32 got = 0;
  // Only the byte written after the flush is there, so the rest of "stale" was discarded.
  ASSERT_EQ(viRead(vi_, &b, 1, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(b, 'X');
}

// What one completion handler saw.
struct Completion {
  ViSession vi;
  ViEventType type;
  ViStatus status;
  // Both widths of the return count are recorded so the tests can check that they agree.
  ViUInt32 count32;
  ViUInt64 count64;
  ViJobId job;
  ViAddr user;
};

// size() takes the lock so Eventually can poll it while the handler thread appends; the tests read
// seen directly only after the expected size has been reached.
struct Recorder {
  std::mutex mu;
  std::vector<Completion> seen;
  size_t size() {
    std::lock_guard<std::mutex> lock(mu);
    return seen.size();
  }
};
// Set by AsyncSession for one test only, because the handler is a plain function that has no
// fixture to reach.
Recorder* g_recorder = nullptr;

// Reads the status, both return counts and the job id from the event, then appends them under the
// lock. The user value given at install time is stored as it came.
ViStatus RecordCompletion(ViSession vi, ViEventType type, ViEvent event, ViAddr user) {
  Completion c{vi, type, 0, 0, 0, 0, user};
  viGetAttribute(event, VI_ATTR_STATUS, &c.status);
  viGetAttribute(event, VI_ATTR_RET_COUNT_32, &c.count32);
  viGetAttribute(event, VI_ATTR_RET_COUNT, &c.count64);
  viGetAttribute(event, VI_ATTR_JOB_ID, &c.job);
  std::lock_guard<std::mutex> lock(g_recorder->mu);
  g_recorder->seen.push_back(c);
  return VI_SUCCESS;
}

class AsyncSession : public AsrlSession {
 protected:
  // The handler is installed with user value 1, which the tests check comes back unchanged.
  // VI_HNDLR asks for delivery by callback rather than by queue.
  void SetUp() override {
    AsrlSession::SetUp();
    g_recorder = &recorder_;
    ASSERT_EQ(viInstallHandler(vi_, VI_EVENT_IO_COMPLETION, RecordCompletion,
                               reinterpret_cast<ViAddr>(1)),
              VI_SUCCESS);
    ASSERT_EQ(viEnableEvent(vi_, VI_EVENT_IO_COMPLETION, VI_HNDLR, VI_NULL), VI_SUCCESS);
  }
  void TearDown() override {
    // The pointer is cleared only after the base TearDown has closed the manager, so it is still
    // set while the sessions close.
    AsrlSession::TearDown();
    g_recorder = nullptr;
  }
  Recorder recorder_;
};

// Only one async read may be pending on a session: a second one started while the first waits gets
// VI_ERROR_IN_PROGRESS. After "AB" is written, the first job takes 'A' and the retried second
// takes 'B'. The handler runs once per job, in order, with the session, event type, MAX_CNT, a
// count of 1 and that job's id.
TEST_F(AsyncSession, EachJobReachesTheHandlerInOrder) {
  ViByte buffer[4] = {};
  ViJobId first = 0, second = 0;
  ASSERT_EQ(viReadAsync(vi_, &buffer[0], 1, &first), VI_SUCCESS);
  EXPECT_EQ(viReadAsync(vi_, &buffer[1], 1, &second), VI_ERROR_IN_PROGRESS);
  WriteMaster(pty_.master_fd, "AB");
  ASSERT_TRUE(ktest::Eventually([&] { return recorder_.size() == 1; }));
  ASSERT_EQ(viReadAsync(vi_, &buffer[1], 1, &second), VI_SUCCESS);
  ASSERT_TRUE(ktest::Eventually([&] { return recorder_.size() == 2; }));
  EXPECT_NE(first, second);
  EXPECT_EQ(buffer[0], 'A');
  EXPECT_EQ(buffer[1], 'B');
  const ViJobId jobs[] = {first, second};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Completion& c = recorder_.seen[i];
    EXPECT_EQ(c.vi, vi_);
    EXPECT_EQ(c.type, static_cast<ViEventType>(VI_EVENT_IO_COMPLETION));
    EXPECT_EQ(c.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(c.count32, 1u);
    EXPECT_EQ(c.count64, 1u);
    EXPECT_EQ(c.job, jobs[i]);
    EXPECT_EQ(c.user, reinterpret_cast<ViAddr>(1));
  }
}

// With a 20 ms timeout and nothing written, the job ends through the handler with VI_ERROR_TMO and
// zero bytes. A null job-id pointer is accepted.
TEST_F(AsyncSession, AJobThatTimesOutReportsAnError) {
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 20), VI_SUCCESS);  // real time, bounded
  ViByte b = 0;
  ASSERT_EQ(viReadAsync(vi_, &b, 1, nullptr), VI_SUCCESS);
  ASSERT_TRUE(ktest::Eventually([&] { return recorder_.size() == 1; }));
  EXPECT_EQ(recorder_.seen[0].status, VI_ERROR_TMO);
  EXPECT_EQ(recorder_.seen[0].count32, 0u);
}

// With an infinite timeout the job can never end by itself, so viClose must end it within the
// Eventually bound and without calling the handler. Bytes written afterwards reach no one, and vi_
// is then no longer a valid object.
TEST_F(AsyncSession, CloseEndsAPendingJobWithoutAHandler) {
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE), VI_SUCCESS);
  ViByte b = 0;
  ASSERT_EQ(viReadAsync(vi_, &b, 1, nullptr), VI_SUCCESS);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(viClose(vi_), VI_SUCCESS);
  EXPECT_LT(std::chrono::steady_clock::now() - start, ktest::kEventuallyBound);
  WriteMaster(pty_.master_fd, "late");
  EXPECT_EQ(recorder_.size(), 0u);
  EXPECT_EQ(viReadAsync(vi_, &b, 1, nullptr), VI_ERROR_INV_OBJECT);
}

// A job pending while the handler goes (uninstalled or its event disabled)
// still ends, and reaches no handler.
void CheckNoHandlerAfter(ViSession vi, int master_fd, Recorder& recorder, bool uninstall) {
  ViByte b = 0;
  ASSERT_EQ(viReadAsync(vi, &b, 1, nullptr), VI_SUCCESS);
  if (uninstall) {
    ASSERT_EQ(viUninstallHandler(vi, VI_EVENT_IO_COMPLETION, RecordCompletion,
                                 reinterpret_cast<ViAddr>(1)),
              VI_SUCCESS);
    // Once removed, the same handler cannot be removed again.
    EXPECT_EQ(viUninstallHandler(vi, VI_EVENT_IO_COMPLETION, RecordCompletion, nullptr),
              VI_ERROR_INV_HNDLR_REF);
  } else {
    ASSERT_EQ(viDisableEvent(vi, VI_EVENT_IO_COMPLETION, VI_HNDLR), VI_SUCCESS);
  }
  WriteMaster(master_fd, "x");
  // The job still ends: a new one is taken once it has.
  ASSERT_TRUE(ktest::Eventually([&] {
    ViByte other = 0;
    // A 0-byte async read serves as a probe: it is accepted only after the first job has finished,
    // so success here means that job ended.
    return viReadAsync(vi, &other, 0, nullptr) == VI_SUCCESS;
  }));
  EXPECT_EQ(b, 'x');
  // Waits for the probe job itself to end, so no job is still pending when the recorder is checked
  // for being empty.
  ASSERT_TRUE(ktest::Eventually([&] { return viReadAsync(vi, &b, 0, nullptr) == VI_SUCCESS; }));
  EXPECT_EQ(recorder.size(), 0u);
}

TEST_F(AsyncSession, NoHandlerRunsOnceUninstalled) {
  CheckNoHandlerAfter(vi_, pty_.master_fd, recorder_, true);
}

TEST_F(AsyncSession, NoHandlerRunsOnceDisabled) {
  CheckNoHandlerAfter(vi_, pty_.master_fd, recorder_, false);
}

// The emulated head runs on the master fd, so the session's write reaches it and its reply comes
// back over the pty. The end mode is off and the reply is 7 bytes long, so the read ends by count.
TEST_F(AsrlSession, HeadAnswersAFrameOverTheSession) {
  r740::R740Head head;
  ASSERT_TRUE(head.Start(pty_.master_fd));
  ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE), VI_SUCCESS);
  const ViByte frame[] = {0x05, 0x01, 0x5A, 0x49, 0xA9, 0x52};
  ViUInt32 count = 0;
  ASSERT_EQ(viWrite(vi_, frame, sizeof frame, &count), VI_SUCCESS);
  EXPECT_EQ(count, sizeof frame);
  ViByte reply[7] = {};
  ASSERT_EQ(viRead(vi_, reply, sizeof reply, &count), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(std::vector<ViByte>(reply, reply + count),
            (std::vector<ViByte>{0x06, 0x01, 0x5A, 0x49, 0xAA, 0x01, 0x55}));
  head.Stop();
}

// viOpen must leave the session at VI_NULL on every failure, overwriting the preset 123. ASRL9
// points to a path that does not exist and ASRL0 is not found either, while a single colon or a
// socket name with no port is malformed. Closing the manager a second time gives
// VI_ERROR_INV_OBJECT.
TEST(VisaOpen, NamesPortsAndHostsThatAreNotThere) {
  ktest::ScopedEnv missing("KESTROVA_COM9", "/nonexistent/tty");
  ViSession rm = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  struct OpenCase {
    std::string name;
    ViStatus status;
  };
  const OpenCase cases[] = {
      {"ASRL9::INSTR", VI_ERROR_RSRC_NFOUND},
      {"ASRL0::INSTR", VI_ERROR_RSRC_NFOUND},
      {"ASRL9:INSTR", VI_ERROR_INV_RSRC_NAME},
      {"TCPIP::127.0.0.1::SOCKET", VI_ERROR_INV_RSRC_NAME},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViSession vi = 123;
    EXPECT_EQ(viOpen(rm, c.name.c_str(), VI_NO_LOCK, 0, &vi), c.status);
    EXPECT_EQ(vi, static_cast<ViSession>(VI_NULL));
  }
  ViUInt16 type = 0, num = 0;
  EXPECT_EQ(viParseRsrc(rm, "ASRL9:INSTR", &type, &num), VI_ERROR_INV_RSRC_NAME);
  // viParseRsrc follows the same rules as ParseResourceName, including case folding.
  ASSERT_EQ(viParseRsrc(rm, "asrl9::instr", &type, &num), VI_SUCCESS);
  EXPECT_EQ(type, VI_INTF_ASRL);
  EXPECT_EQ(num, 9);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
}

// The listener is destroyed when the inner block ends, so a connect to its port is refused. The
// session reports that as VI_ERROR_RSRC_NFOUND, the same status as a missing serial port.
TEST(VisaOpen, RefusedConnectionIsNotFound) {
  uint16_t port = 0;
  {
    Listener gone;
    port = gone.port();
  }
  ViSession rm = VI_NULL, vi = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  const std::string name = "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET";
  EXPECT_EQ(viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  viClose(rm);
}

// Port 0 lets the server pick a free port and report it back. With termchar enabled, the read ends
// at the reply's newline.
TEST(VisaSocket, TextSetAnswersItsIdentity) {
  r760::R760Server server;
  uint16_t port = 0;
  ASSERT_TRUE(server.StartTcp(0, &port));
  ViSession rm = VI_NULL, vi = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  const std::string name = "TCPIP::127.0.0.1::" + std::to_string(port) + "::SOCKET";
  ASSERT_EQ(viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  const std::string query = "*Idn?\n";
  ViUInt32 count = 0;
  ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(query.data()), query.size(), &count),
            VI_SUCCESS);
  ViByte reply[100] = {};
  ASSERT_EQ(viRead(vi, reply, sizeof reply, &count), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), count), "Zorvik,R770,04211234,10.00,0\n");
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  server.Stop();
}

// On a socket session, serial attributes are refused both ways with VI_ERROR_NSUP_ATTR. An ASRL
// session instead gives VI_ERROR_NSUP_ATTR_STATE for a bad value.
TEST(VisaSocket, SerialAttributesAreNotSupported) {
  Listener listener;
  ViSession rm = VI_NULL, vi = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, listener.Resource().c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  const ViAttr serial[] = {VI_ATTR_ASRL_BAUD,      VI_ATTR_ASRL_DATA_BITS, VI_ATTR_ASRL_PARITY,
                           VI_ATTR_ASRL_STOP_BITS, VI_ATTR_ASRL_FLOW_CNTRL, VI_ATTR_ASRL_END_IN,
                           VI_ATTR_ASRL_END_OUT};
  for (ViAttr attr : serial) {
    SCOPED_TRACE(testing::Message() << std::hex << attr);
    EXPECT_EQ(viSetAttribute(vi, attr, 0), VI_ERROR_NSUP_ATTR);
    ViUInt32 value = 0;
    EXPECT_EQ(viGetAttribute(vi, attr, &value), VI_ERROR_NSUP_ATTR);
  }
  // What both links set on any session still works.
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(vi, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL), VI_SUCCESS);
  viClose(rm);
}

// With an infinite timeout, the read can end only because the peer has gone, and it must report
// VI_ERROR_CONN_LOST instead of blocking. Accept comes after viOpen because the open makes the
// connection.
TEST(VisaSocket, LostPeerEndsTheRead) {
  Listener listener;
  ViSession rm = VI_NULL, vi = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, listener.Resource().c_str(), VI_NO_LOCK, 0, &vi), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE), VI_SUCCESS);
  listener.Accept();
  listener.CloseAccepted();
  ViByte b = 0;
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(vi, &b, 1, &got), VI_ERROR_CONN_LOST);
  viClose(rm);
}

// Two sessions share one resource. The exclusive lock on a nests (the second lock gives
// NESTED_EXCLUSIVE), so after one viUnlock b is still kept out, and a second unlock is needed.
// While a holds the lock, b cannot write, set attributes or unlock it, and a shared lock request
// gives VI_ERROR_INV_LOCK_TYPE.
TEST(VisaLock, ExclusiveLockKeepsOtherSessionsOut) {
  Listener listener;
  ViSession rm = VI_NULL, a = VI_NULL, b = VI_NULL;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, listener.Resource().c_str(), VI_NO_LOCK, 0, &a), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, listener.Resource().c_str(), VI_NO_LOCK, 0, &b), VI_SUCCESS);
  ASSERT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 5000, nullptr, nullptr), VI_SUCCESS);
  EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
  EXPECT_EQ(viLock(b, VI_EXCLUSIVE_LOCK, 10, nullptr, nullptr), VI_ERROR_TMO);  // real, bounded
  EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 10, nullptr, nullptr), VI_ERROR_INV_LOCK_TYPE);
  const ViByte byte = 'x';
  EXPECT_EQ(viWrite(b, &byte, 1, nullptr), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viSetAttribute(b, VI_ATTR_TMO_VALUE, 10), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viUnlock(b), VI_ERROR_SESN_NLOCKED);
  EXPECT_EQ(viUnlock(a), VI_SUCCESS);
  EXPECT_EQ(viLock(b, VI_EXCLUSIVE_LOCK, 10, nullptr, nullptr), VI_ERROR_TMO);
  EXPECT_EQ(viUnlock(a), VI_SUCCESS);
  // Released: the other session gets it, also by a waiter woken by a close.
  EXPECT_EQ(viLock(b, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
  // Starts as an error so that a waiter which never stores a result fails the check.
  std::atomic<ViStatus> waited{VI_ERROR_SYSTEM_ERROR};
  // The waiter blocks on a with no timeout while b holds the lock. Closing b must release the lock
  // and wake the waiter, or join would never return.
  std::thread waiter([&] { waited = viLock(a, VI_EXCLUSIVE_LOCK, VI_TMO_INFINITE, nullptr, nullptr); });
  ASSERT_EQ(viClose(b), VI_SUCCESS);
  waiter.join();
  EXPECT_EQ(waited.load(), VI_SUCCESS);
  viClose(rm);
}

}  // namespace
