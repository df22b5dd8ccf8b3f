// The emulated R760A/R770 set: its scenario file, its answers, its reply
// faults and its TCP side, spoken to with plain bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "scenario.h"
#include "server.h"
#include "set.h"

namespace r760 {
namespace {

// Each bad text must fail with an error that names the line where reading stopped, counted from 1
// with comment lines included, and the first word of that line.
TEST(R760Scenario, RefusesLinesItCannotRead) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"drop x", "line 1: cannot read \"drop\""},
      {"# fine\nlate 3", "line 2: cannot read \"late\""},
      {"auth-response 12G4", "line 1: cannot read \"auth-response\""},
      {"register-on 0", "line 1: cannot read \"register-on\""},
      {"knob 1", "line 1: cannot read \"knob\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Scenario s;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, &s, &error));
    EXPECT_EQ(error, c.error);
  }
  // A good scenario parses, including a trailing '#' comment after values; "bands 1 0 1" leaves
  // dcs1800 at 0, which is its middle number.
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("identity ZQ,R760A,1,8.10\nbands 1 0 1\nlate 4 200 # slow\n"
                            "leave-systems 7\n",
                            &s, &error))
      << error;
  EXPECT_EQ(s.identity, "ZQ,R760A,1,8.10");
  EXPECT_EQ(s.dcs1800, 0);
  EXPECT_EQ(s.late_ms.at(4), 200u);
  EXPECT_EQ(s.leave_systems_after, 7);
}

// Setters answer nothing (nullopt), and queries answer with a short header. "-80.50DBM" reads back
// as "-80.5", and an unknown query also gets no reply.
TEST(R760Set, AnswersQueriesAndKeepsSettings) {
  R760Set set;
  EXPECT_EQ(set.Handle(":SYM:RF -80.50DBM"), std::nullopt);
  EXPECT_EQ(set.Handle(":SYM:RF?"), "SYM:R -80.5");
  EXPECT_EQ(set.Handle(":SYM:CH:T 975"), std::nullopt);
  EXPECT_EQ(set.Handle(":SYM:CH:T?"), "SYM:C:T 975");
  EXPECT_EQ(set.Handle(":TE?"), "TE SYSTEMS");
  EXPECT_EQ(set.Handle(":UNKNOWN?"), std::nullopt);
  const std::string opt = *set.Handle("*OPT?");
  // The option reply has 25 comma-separated fields.
  EXPECT_EQ(std::count(opt.begin(), opt.end(), ','), 24);
  // Registration: sub-state 1 on the first poll, then registered.
  set.Handle(":SYM:MOD REGISTRATION");
  EXPECT_EQ(set.Handle(":SYM:P:S?"), "SYM:P:S 1,3,1,0,0");
  EXPECT_EQ(set.Handle(":SYM:P:S?"), "SYM:P:S 1,3,0,0,0");
  EXPECT_EQ(set.Handle(":SYM:IMS?"), "SYM:IMS 1,001010123456789");
  // Counts grow with every poll.
  EXPECT_EQ(set.Handle(":SYM:MEA:B?"), "SYM:MEA:B 1,0.25,40,1.50,40");
  // Each poll adds 40 to both counts, so the second reply shows 80 where the first showed 40.
  EXPECT_EQ(set.Handle(":SYM:MEA:B?"), "SYM:MEA:B 1,0.25,80,1.50,80");
}

// Every handled line counts, queries included. After ":TE?" and ":MODU ON" the set reports MANUAL,
// and a ":TE SYSTEMS" command puts it back.
TEST(R760Set, LeavesSystemsStateAfterItsCommandCount) {
  Scenario s;
  s.leave_systems_after = 2;
  R760Set set(s);
  EXPECT_EQ(set.Handle(":TE?"), "TE SYSTEMS");
  EXPECT_EQ(set.Handle(":MODU ON"), std::nullopt);
  EXPECT_EQ(set.Handle(":TE?"), "TE MANUAL");
  set.Handle(":TE SYSTEMS");
  EXPECT_EQ(set.Handle(":TE?"), "TE SYSTEMS");
}

// Reads from `fd` until `want` bytes came or `quiet_ms` passed without any.
std::string ReadSome(int fd, size_t want, int quiet_ms = 1000) {
  std::string got;
  char buffer[1024];
  // One read may take up to 1024 bytes, so the result can be longer than `want`. A short result is
  // returned as it stands, so a failed comparison shows what did arrive.
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    // A timeout (0) or a poll error ends the wait with what came so far.
    if (poll(&p, 1, quiet_ms) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero means the peer closed the connection.
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Connects to `port` on the loopback address and returns the descriptor, or -1 when the connection
// fails.
int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reply faults are keyed by reply number counted across connections. Reply 1 (first client) is
// plain, and reply 2 (second client) follows a foreign "XSTATUS 0,0" line. Reply 3, on a third
// connection, follows a 600-character line.
TEST(R760Server, ServesTcpClientsInTurnAndLogsExactBytes) {
  Scenario s;
  s.foreign.insert(2);
  s.long_line.insert(3);
  R760Server server(s);
  char* log_text = nullptr;
  size_t log_size = 0;
  // log_text and log_size are only valid once the memory stream is flushed or closed, so they are
  // read after fclose.
  std::FILE* log = open_memstream(&log_text, &log_size);
  server.SetLogStream(log);
  uint16_t port = 0;
  // Port 0 lets the system pick a free port, which StartTcp writes back into `port`.
  ASSERT_TRUE(server.StartTcp(0, &port));
  for (int client = 0; client < 2; ++client) {
    SCOPED_TRACE(client);
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    const std::string ask = ":SYM:CH:S?\r\n";
    ASSERT_EQ(write(fd, ask.data(), ask.size()), static_cast<ssize_t>(ask.size()));
    const std::string want = client == 0 ? "SYM:C:S 2\n" : "XSTATUS 0,0\nSYM:C:S 2\n";
    EXPECT_EQ(ReadSome(fd, want.size()), want);
    close(fd);
  }
  const int fd = Connect(port);
  ASSERT_EQ(write(fd, "*Idn?\n", 6), 6);
  // 630 bytes: 600 'L' characters, their newline and the 29-byte identity line. The lower-case
  // "*Idn?" is answered too.
  EXPECT_EQ(ReadSome(fd, 600 + 1 + 29), std::string(600, 'L') + "\nZorvik,R770,04211234,10.00,0\n");
  close(fd);
  server.Stop();
  std::fclose(log);
  const std::string text(log_text, log_size);
  // open_memstream allocates the buffer with malloc, so free releases it.
  std::free(log_text);
  // Received bytes follow "<- " and sent bytes follow "-> ", with control bytes escaped as \xHH.
  EXPECT_NE(text.find("<- :SYM:CH:S?\\x0D\\x0A\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-> XSTATUS 0,0\\x0ASYM:C:S 2\\x0A\n"), std::string::npos);
}

// Real time, bounded: about 0.2 s.
TEST(R760Server, SendsTwoRepliesInOneWrite) {
  Scenario s;
  s.together.insert(1);
  R760Server server(s);
  uint16_t port = 0;
  ASSERT_TRUE(server.StartTcp(0, &port));
  const int fd = Connect(port);
  ASSERT_EQ(write(fd, ":TE?\n", 5), 5);
  // Reply 1 is held back, so a 200 ms wait for one byte sees nothing; after the second query both
  // arrive, 11 + 13 = 24 bytes.
  EXPECT_EQ(ReadSome(fd, 1, 200), "") << "reply 1 waits for reply 2";
  ASSERT_EQ(write(fd, ":RFP?\n", 6), 6);
  EXPECT_EQ(ReadSome(fd, 24), "TE SYSTEMS\nRFP N_DUPLEX\n");
  close(fd);
}

// Real time, bounded: about 0.35 s.
TEST(R760Server, DropsAndDelaysReplies) {
  Scenario s;
  s.drop.insert(1);
  s.late_ms[2] = 150;
  R760Server server(s);
  uint16_t port = 0;
  ASSERT_TRUE(server.StartTcp(0, &port));
  const int fd = Connect(port);
  ASSERT_EQ(write(fd, ":TE?\n", 5), 5);
  // Reply 1 is dropped, and reply 2 is delayed by 150 ms, timed from just before the second query.
  EXPECT_EQ(ReadSome(fd, 1, 200), "") << "reply 1 is dropped";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(write(fd, ":TE?\n", 5), 5);
  EXPECT_EQ(ReadSome(fd, 11), "TE SYSTEMS\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  close(fd);
}

}  // namespace
}  // namespace r760
