// SFILE, SINPUT and SPRINT against a fake service on loopback. The fake runs
// on a thread of the test; every read it makes gives up after ktest's bound,
// and the thread is joined before the test ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "ktest/eventually.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

using Clock = std::chrono::steady_clock;

// A loopback socket bound to a free port.
int BoundSocket(int* port) {
  // The address's port is left at zero, so bind picks a free port, and getsockname reads back
  // which one it chose.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// Reads up to `count` bytes, stopping early at `stop`; gives up after the bound.
std::string ReadBytes(int fd, size_t count, int stop = -1) {
  std::string got;
  const auto deadline = Clock::now() + ktest::kEventuallyBound;
  while (got.size() < count && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    got.push_back(c);
    if (static_cast<unsigned char>(c) == stop) break;
  }
  return got;
}

void Send(int fd, const std::string& bytes) {
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Accepts one client and runs `serve` on it.
class FakeService {
 public:
  // The thread accepts at most one client, runs serve on it and closes it. If no client comes
  // within the bound, serve never runs and whatever it records stays empty.
  explicit FakeService(std::function<void(int fd)> serve) {
    listener_ = BoundSocket(&port_);
    listen(listener_, 1);
    thread_ = std::thread([this, serve = std::move(serve)] {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(ktest::kEventuallyBound.count())) <= 0) return;
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      serve(fd);
      close(fd);
    });
  }
  // The thread is joined before the listener closes, so its poll and accept never see a closed
  // descriptor.
  ~FakeService() {
    Join();
    close(listener_);
  }
  // Waits for the fake to finish with its client; what it recorded may be
  // read after this.
  void Join() {
    // The joinable check lets a test call Join and then have the destructor call it again.
    if (thread_.joinable()) thread_.join();
  }
  std::string port() const { return std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Copies v's four bytes in the host's order, which is how the greeting is compared.
std::string Le32(int32_t v) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &v, 4);
  return bytes;
}

// SPRINT sends its arguments with nothing between them. SINPUT ends a line at "\n", "\f", NUL or
// the given delimiter: "three;four" gives "three", and the NUL ends "four". After the peer closes,
// one SINPUT reports EOF, and the next finds no service open.
TEST(Service, TextModeSendsAndReceivesLines) {
  std::string received;
  FakeService fake([&received](int fd) {
    // Reading up to '!' makes the fake answer only after the script has sent everything.
    received = ReadBytes(fd, 100, '!');
    Send(fd, std::string("one\ntwo\fthree;four") + '\0' + "five\n");
  });
  const Transcript t = RunText(R"k(
    (PRINT (LESS 0 (SFILE "127.0.0.1" %1)) "|")
    (SPRINT "a" 1 2.5 "!")
    (PRINT (SINPUT) "|" (SINPUT) "|" (SINPUT ";") "|" (SINPUT "x") "|" (SINPUT) "|" (SINPUT) (TRACE) "|"
           (SINPUT) (TRACE)))k",
                               {fake.port()});
  // The fake writes received on its own thread, so Join must come before the check.
  fake.Join();
  EXPECT_EQ(t.out, "|one|two|three|four|five|<NIL>EOF |<NIL>No Service Open ");
  EXPECT_EQ(received, "a12.5!");
}

// Before ILOAD, SPRINT has no record to send. Afterwards it sends the record's text ending in
// "\n", with no blank before "(SUB", and returns 0.
TEST(Service, SprintWithoutArgumentsSendsTheLoadedRecord) {
  ScopedDatabaseDirectory db;
  const std::string rec = db.dir().Write("rec.adi", "(REC 7 \"x\" (SUB 1) 2.5)");
  std::string received;
  FakeService fake([&received](int fd) { received = ReadBytes(fd, 100, '\n'); });
  const Transcript t = RunText(
      R"k((SFILE "127.0.0.1" %1) (PRINT (SPRINT) (TRACE) "|") (ILOAD %2) (PRINT (SPRINT)))k", {fake.port(), rec});
  fake.Join();
  EXPECT_EQ(t.out, "<NIL>No buffer to transfer |0");
  EXPECT_EQ(received, "(REC 7 \"x\"(SUB 1) 2.5)\n");
}

// After connecting, SFILE with a mode sends an 8-byte greeting: a zero, then the port. Only the
// answer byte 0x0c keeps the link open. After that, each SINPUT sends a 0x0c request and reads one
// line, and SPRINT sends its text with "\n" added.
TEST(Service, IntegerModeGreetsAndRequests) {
  struct Case {
    const char* why;
    std::string script;
    int32_t greeting_number;  // -1: the port
    std::string answer;       // to the greeting
    std::string out;
  };
  const Case kCases[] = {
      {"the service number in the greeting, one request per SINPUT",
       R"k((PRINT (LESS 0 (SFILE "127.0.0.1" 7 (INT %1))) "|" (SINPUT "x" "y") "|" (SPRINT "q")))k", -1, "\x0c",
       "|42|q"},
      {"a wrong answer", R"k((PRINT (SFILE "127.0.0.1" 7 (INT %1)) (TRACE) (SINPUT) (TRACE)))k", -1, "\x0d",
       "<NIL>sablot not responding <NIL>No Service Open "},
      {"no answer at all", R"k((PRINT (SFILE "127.0.0.1" 7 (INT %1)) (TRACE)))k", -1, "",
       "<NIL>sablot not responding "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string greeting, request, line;
    FakeService fake([&](int fd) {
      greeting = ReadBytes(fd, 8);
      Send(fd, c.answer);
      // After any other answer, the fake closes the connection, and the script finds no service.
      if (c.answer != "\x0c") return;
      request = ReadBytes(fd, 1);
      Send(fd, "42\n");
      line = ReadBytes(fd, 10, '\n');
    });
    const Transcript t = RunText(c.script, {fake.port()});
    fake.Join();
    EXPECT_EQ(t.out, c.out);
    // The greeting is sent before any answer, so all three cases must see it.
    EXPECT_EQ(greeting, Le32(0) + Le32(std::stoi(fake.port())));
    if (c.answer == "\x0c") {
      EXPECT_EQ(request, "\x0c");
      EXPECT_EQ(line, "q\n");
    }
  }
}

// Each case runs with the refused port as %1. SFILE "" and SFILE 0 with no listener give -1, and a
// negative number is given back as it is.
TEST(Service, ConnectionErrors) {
  int port = 0;
  const int unused = BoundSocket(&port);  // bound, never listening: refused
  RunCases(
      {
          {"nothing listens", R"k((PRINT (SFILE "127.0.0.1" %1) (TRACE)))k", "<NIL>Can't connect to Service "},
          {"no service mode", R"k((PRINT (SFILE "127.0.0.1") (TRACE)))k", "<NIL>Can't connect to Service "},
          {"a port that is not an integer", R"k((PRINT (SFILE "127.0.0.1" 1 "x") (TRACE)))k",
           "<NIL>Faulty Argument Number 3"},
          {"closed: SPRINT and SINPUT", R"k((PRINT (SPRINT "x") (TRACE) (SINPUT) (TRACE)))k",
           "<NIL>No SOCKET <NIL>No Service Open "},
          {"an empty host gives the closed connection", R"k((PRINT (SFILE "")))k", "-1"},
          {"a negative number closes the listener", R"k((PRINT (SFILE -3)))k", "-3"},
          {"accepting without a listener", R"k((PRINT (SFILE 0)))k", "-1"},
      },
      {std::to_string(port)});
  // The port stays bound until every case has run, so no one else can start listening on it in the
  // meantime.
  close(unused);
}

// When the mode is not an integer, SFILE fails with a fault on argument 2, but the connection it
// already made stays open for SPRINT.
TEST(Service, ModeMissingFailsButKeepsTheConnection) {
  std::string received;
  FakeService fake([&received](int fd) { received = ReadBytes(fd, 100, '!'); });
  const Transcript t = RunText(R"k(
    (PRINT (SFILE "127.0.0.1" 1.5 (INT %1)) (TRACE) "|")
    (PRINT (SPRINT "still open!")))k",
                               {fake.port()});
  fake.Join();
  EXPECT_EQ(t.out, "<NIL>Faulty Argument Number 2|still open!");
  EXPECT_EQ(received, "still open!");
}

// SFILE with only a port listens and gives 0. SFILE 0 accepts a client and gives a positive value.
// SINPUT then reads "hello", and SFILE "" closes the connection and gives -1.
TEST(Service, ListensAndAcceptsAServiceConnection) {
  int port = 0;
  close(BoundSocket(&port));  // a port that was free a moment ago
  std::thread client([port] {
    int fd = -1;
    // The client may try before the script is listening, so it retries, closing each socket whose
    // connect failed.
    const bool connected = ktest::Eventually([&] {
      fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
      close(fd);
      return false;
    });
    if (!connected) return;
    Send(fd, "hello\n");
    ReadBytes(fd, 1);  // until the script ends the connection
    close(fd);
  });
  const Transcript t = RunText(R"k(
    (PRINT (SFILE (INT %1)) "|" (LESS 0 (SFILE 0)) "|" (SINPUT) "|" (SFILE "")))k",
                               {std::to_string(port)});
  client.join();
  EXPECT_EQ(t.out, "0||hello|-1");
}

}  // namespace
}  // namespace kmorv
