// kmorv as a telnet server: the program is started on a loopback port with a
// library written by kmorv-mklib, and clients talk to it byte for byte.
// Real-time tests: every wait is bounded (a client's read gives up after
// ktest's Eventually bound) and no test sleeps.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "kmorv_process.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
// The escape byte that begins each terminal control sequence below.
const std::string E = "\x1b";
// Hides the cursor; every session's output begins with it.
const std::string kCursorOff = E + "[?25l";
// Sent when a session's function returns: shows the cursor, sets the scroll region to rows 1-24,
// resets attributes, clears the screen and homes the cursor. Sessions ended by Ctrl-C, EXIT or the
// client leaving get none of it.
const std::string kCloseText = E + "[?25h" + E + "[1;24r" + E + "[0m" + E + "[2J" + E + "[1H" + E + "[0m";

// The fixture library: `serve` picks its case by the client's first key.
const char kLibrary[] = R"k(
(FUNCTION (serve)
  (SET c (KEY ""))
  (IF (EQUAL c "h") (PRINT "hi\n"))
  (IF (EQUAL c "m") (PRINT "@1;5^@;9^@3,x@>@@"))
  (IF (EQUAL c "k") (LOOP 5 (PRINT (KEY) ",")))
  (IF (EQUAL c "w") (PRINT "got" (KEY)))
  (IF (EQUAL c "q") (THEN (PRINT "a") (EXIT 3) (PRINT "b")))
  (IF (EQUAL c "i") (PRINT "=" (INPUT "S5") "|"))
  (IF (EQUAL c "n") (PRINT (KEY "")))
  (IF (EQUAL c "b") (LOOP 100 (PRINT "0123456789012345678901234567890123456789012345678\n")))
  (IF (EQUAL c "a") (PRINT "%1=" %1))
  (IF (EQUAL c "r") (LOOP 7 (PRINT (KEY 1.5) ",")))
  (RETURN 0))
(FUNCTION (broken) (EQUAL 1 2))
)k";
// A library whose INTERRUPT function the server runs on Ctrl-C, as the Ctrl-C test shows.
const char kInterruptLibrary[] = R"k((FUNCTION (INTERRUPT) (PRINT "[int]")))k";

using kmorv_test::KmorvProcess;

// Returns a socket connected to the loopback port, or -1 when nothing accepts there; the port is
// cut to 16 bits.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until the server closes the connection or `want` bytes came.
std::string ReadAll(int fd, size_t want = std::string::npos) {
  std::string got;
  const auto deadline = Clock::now() + ktest::kEventuallyBound;
  char buf[4096];
  // Each poll waits at most 100 ms, so the deadline is checked at least that often; one read takes
  // up to 4096 bytes, so the result may run past `want`. A read of 0 (server closed) or an error
  // ends the loop.
  while (got.size() < want && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// One session: connect, send `bytes` and end the sending side (a script that
// waits for more sees its client leave), read everything until the server
// closes the connection.
std::string Session(int port, const std::string& bytes) {
  const int fd = Connect(port);
  // This text equals no expected transcript, so a refused connection fails the case with a
  // readable value.
  if (fd < 0) return "<no connection>";
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Ending the sending side lets a script blocked in KEY or INPUT see its client leave, so every
  // session ends without waiting out the bound.
  shutdown(fd, SHUT_WR);
  std::string got = ReadAll(fd);
  close(fd);
  return got;
}

// Each test gets a fresh temporary directory as KDBASE, with kmorvlib and intlib built into it
// before the test body runs.
class KmorvServer : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeLibrary("kmorvlib", kLibrary);
    MakeLibrary("intlib", kInterruptLibrary);
  }
  void MakeLibrary(const std::string& name, const std::string& text) {
    const std::string file = dir_.Write(name + ".kmv", text);
    // Runs kmorv-mklib in a shell with KDBASE set to the test's directory; its output is discarded
    // and a nonzero exit fails the test.
    const std::string cmd = "KDBASE=" + dir_.path() + " " + KMORV_MKLIB_PATH + " " + name + " " + file + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  ktest::TempDir dir_;
};

// Three bytes: 0xff, which starts a telnet command, then the verb and the option.
std::string Cmd(uint8_t verb, uint8_t option) { return {'\xff', static_cast<char>(verb), static_cast<char>(option)}; }

TEST_F(KmorvServer, ServesByteTranscriptsToClientsOneAfterAnother) {
  // Port 0 lets the system choose; the server names the port in its first output line, which Port
  // reads. arg1 becomes %1 of every session.
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:0", "arg1"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  struct Case {
    const char* why;
    std::string send;
    std::string want;
  };
  // The cases run in order against one server, each over a fresh connection.
  const Case kCases[] = {
      {"cursor off first, LF gains CR, close text last", "h", kCursorOff + "hi\n\r" + kCloseText},
      {"markup", "m", kCursorOff + E + "[1;5H" + E + "[1;9Hxxx>@" + kCloseText},
      {"keys", "k" + E + "[21~" + E + "[5~\r" + std::string(1, '\0') + "\x7f",
       kCursorOff + "142,53,126,128,8," + kCloseText},
      {"negotiation answered, data kept", "n" + Cmd(251, 1) + Cmd(253, 24) + "\xff\xfa\x18\x01\xff\xf0" + "x",
       kCursorOff + Cmd(254, 1) + Cmd(251, 1) + Cmd(252, 24) + "x" + kCloseText},
      {"Ctrl-C without INTERRUPT ends only the session", "w\x03", kCursorOff},
      {"EXIT ends only the session", "q", kCursorOff + "a"},
      {"the line editor stops at its length", "iabcdefg\r",
       kCursorOff + E + "[?25habcde\a\a" + E + "[?25l=abcde|" + kCloseText},
      {"KEY with a double gives raw bytes", "r\x1b\x16\x04\x06\x15\r\n", kCursorOff + "27,22,4,6,21,13,10," + kCloseText},
      {"arguments reach the session", "a", kCursorOff + "%1=arg1" + kCloseText},
  };
  // Ctrl-C and EXIT end without the close text and EXIT cuts "b" off; the line editor case types
  // seven letters into a field of 5, so "f" and "g" each ring a bell and INPUT returns "abcde".
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Session(port, c.send), c.want);
  }
}

TEST_F(KmorvServer, AnswersTheManagerLinkOnFreshConnectionsBackToBack) {
  // The manager sample comes from the source tree and is built into a library of its own for this
  // test.
  const std::string file = std::string(KMORV_SOURCE_DIR) + "/samples/manager.kmv";
  const std::string cmd = "KDBASE=" + dir_.path() + " " + KMORV_MKLIB_PATH + " managerlib " + file + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  KmorvProcess server(dir_.path(), {"+managerlib", "-manager:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  struct Case {
    const char* why;
    std::string request;
    std::string reply;
  };
  const Case kCases[] = {
      {"version", "VERSION\x16\x04", "VERSION\x1b" "2\x16\x04"},
      {"a unit, kept under its IMEI", "DATALOG\x1b" "123" + std::string(11, '\x1b') + "\x16" "END\x16\x04",
       "\x06\x16\x04"},
      {"a DATALOG record short of its fields is refused", "DATALOG\x1b" "123\x1b\x16\x04",
       "\x15\x1b" "Unit not stored: damaged DATALOG record\x16\x04"},
      {"a unit without an IMEI is refused", "DATALOG" + std::string(12, '\x1b') + "\x16" "END\x16\x04",
       "\x15\x1b" "Unit not stored: Illegal Database Key \x16\x04"},
      {"history", "HISTORY\x1b" "490154203237518\x16\x04", "END\x16\x04"},
      {"hints", "HINTS\x1b" "490154203237518\x16TEST\x1b" "A\x16" "END\x16\x04", "END\x16\x04"},
      {"version again", "VERSION\x16\x04", "VERSION\x1b" "2\x16\x04"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Every reply comes framed the same way, so each request is served as a complete session of
    // its own; asking the version again after the others gets the same answer.
    EXPECT_EQ(Session(port, c.request), kCursorOff + c.reply + kCloseText);
  }
}

// Real time: the copy starts two seconds after the first client.
TEST_F(KmorvServer, RestartModeServesEachClientInAFreshCopy) {
  // Binding port 0 and reading the socket's name finds a free port; it is released and passed on
  // the command line so the test knows where the later copy listens.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  close(probe);
  // The trailing colon after the port is what differs from the other server tests; here the
  // process serves one client, exits, and a copy serves the next.
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:" + std::to_string(port) + ":"});
  ASSERT_EQ(server.Port(), port) << server.Stderr();
  EXPECT_EQ(Session(port, "h"), kCursorOff + "hi\n\r" + kCloseText);
  // The first process ends with status 0 after its one client; the copy is in the same process
  // group, so it is killed when `server` goes.
  EXPECT_EQ(server.WaitExit(), 0);
  std::string second;
  // Connecting is retried until the copy listens, within the Eventually bound.
  EXPECT_TRUE(ktest::Eventually([&] {
    second = Session(port, "h");
    return second != "<no connection>";
  }));
  EXPECT_EQ(second, kCursorOff + "hi\n\r" + kCloseText);
}

TEST_F(KmorvServer, Issue50_BadClientBytesNeverStopTheServer) {
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:0"});
  const int port = server.Port();
  // Each case's session ends in its own way, and the last plain "h" session shows the server still
  // answers afterwards.
  ASSERT_GT(port, 0) << server.Stderr();
  struct Case {
    const char* why;
    std::string send;
    std::string want;
  };
  const Case kCases[] = {
      {"unknown commands and options", "\xff\xf1\xff\xf9\xff\xfb\xc8\xff\xfd\xc8" "h",
       kCursorOff + Cmd(254, 200) + Cmd(252, 200) + Cmd(252, 200) + "hi\n\r" + kCloseText},
      {"a subnegotiation never closed, then the client leaves", "\xff\xfa\x18" "hhhh", kCursorOff},
      {"a line longer than the editor takes", "i" + std::string(300, 'y') + "\r",
       kCursorOff + E + "[?25hyyyyy" + std::string(295, '\a') + E + "[?25l=yyyyy|" + kCloseText},
      {"NUL and DEL in a line", "i" + std::string("\0a\x7f" "b\r", 5),
       kCursorOff + E + "[?25ha\b \bb" + E + "[?25l=b|" + kCloseText},
      {"junk escape sequences", "k" + E + "[" + E + "[9" + E + "[39~" + E + E + "x",
       kCursorOff + "27,91,57,126,27," + kCloseText},
      {"a client that sends nothing and leaves", "", kCursorOff},
  };
  // The 300-letter line fills the 5-place field and rings once for each of the other 295; NUL is
  // dropped and DEL erases "a" with backspace, space, backspace; the junk escapes come back as
  // five single bytes for the five keys of the k case.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Session(port, c.send), c.want);
  }
  EXPECT_EQ(Session(port, "h"), kCursorOff + "hi\n\r" + kCloseText);
}

TEST_F(KmorvServer, CtrlCRunsTheInterruptFunctionWhenThereIsOne) {
  KmorvProcess server(dir_.path(), {"+intlib", "-serve:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  // w waits for a key; Ctrl-C runs INTERRUPT, which prints "[int]", then the wait reads "a", code
  // 97, and the session ends normally with the close text.
  EXPECT_EQ(Session(port, "w\x03" "a"), kCursorOff + "[int]got97" + kCloseText);
}

TEST_F(KmorvServer, Issue50_AClientDroppingWhileAKeyIsAwaitedEndsOnlyItsSession) {
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "w", 1), 1);
  // Reading just the cursor-off bytes shows the session has started before the client closes while
  // serve waits in KEY.
  EXPECT_EQ(ReadAll(fd, kCursorOff.size()), kCursorOff);
  close(fd);
  EXPECT_EQ(Session(port, "h"), kCursorOff + "hi\n\r" + kCloseText);
}

// The client goes away while a key is awaited three calls deep, inside an
// argument list, with arrays grown by reference and strings in the frames;
// the next client's session reads keys and a line and calls functions that
// make and grow arrays of their own.
TEST_F(KmorvServer, Issue84_ASessionDroppedInsideACallLeavesNothingForTheNext) {
  MakeLibrary("droplib", R"k(
(FUNCTION (sink ?a ?b) 1)
(FUNCTION (wait &a) (SET a[300] "grown while waiting") (SET here "a local string of the waiting call")
  (PRINT "waiting\n") (KEY) (PRINT "never"))
(FUNCTION (middle) (SET arr[20] "middle") (sink 1 (wait arr)))
(FUNCTION (count &a n) (SET a[n] (ADD "n" n)) (IF (LESS 0 n) (count a (SUB n 1))) (EXTENT a))
(FUNCTION (serve)
  (SET c (KEY ""))
  (IF (EQUAL c "d") (middle))
  (IF (EQUAL c "r") (THEN (SET line (INPUT "S5")) (SET l 0)
                          (PRINT "|" line "|" (count l 40) "|" l[40] l[0] "|" (KEY) "\n")))
  (RETURN 0))
)k");
  KmorvProcess server(dir_.path(), {"+droplib", "-serve:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  // Two rounds, so the second drop and session run after everything the first round left behind.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "d", 1), 1);
    // "waiting\n" gains a CR, 9 bytes in all, so the read stops once the function is inside KEY
    // three calls deep.
    EXPECT_EQ(ReadAll(fd, kCursorOff.size() + 9), kCursorOff + "waiting\n\r");
    close(fd);
    // r reads "ab" through INPUT; count l 40 fills l[40] down to l[0] and returns the extent 40;
    // l[40] is "n40" and l[0] is "n0"; the final KEY reads "z", code 122.
    const std::string got = Session(port, "rab\rz");
    EXPECT_NE(got.find("|ab|40|n40n0|122\n\r"), std::string::npos) << got;
  }
  // Neither round may leave anything on standard error.
  EXPECT_EQ(server.Stderr(), "");
}

TEST_F(KmorvServer, Issue50_EachClientGetsFreshTelnetOptionTables) {
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  for (int client = 1; client <= 2; ++client) {
    SCOPED_TRACE(client);
    // The same option request gets the same single answer in both sessions.
    EXPECT_EQ(Session(port, Cmd(253, 1) + "h"), kCursorOff + Cmd(251, 1) + "hi\n\r" + kCloseText);
  }
}

TEST_F(KmorvServer, Issue50_LongOutputArrivesWhole) {
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  std::string lines;
  // Each 49-digit line plus its LF and the added CR is 51 bytes; 100 lines make 5100, more than
  // one 4096-byte read of ReadAll.
  for (int i = 0; i < 100; ++i) lines += "0123456789012345678901234567890123456789012345678\n\r";
  EXPECT_EQ(Session(port, "b"), kCursorOff + lines + kCloseText);
}

TEST_F(KmorvServer, CarftransStoresTheLinesTheClientSends) {
  const std::string car = dir_.path() + "/car.txt";
  // The file path is spliced into the library text as the second argument of CARFTRANS; "HDR" is
  // the first.
  MakeLibrary("carlib", R"k((FUNCTION (car) (PRINT (CARFTRANS "HDR" ")k" + car + R"k(") "|")))k");
  KmorvProcess server(dir_.path(), {"+carlib", "-car:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  // Every session begins with the cursor-off bytes and "HDR" between two framing bytes.
  const std::string framed = kCursorOff + "\x14HDR\x12";
  struct Case {
    const char* why;
    std::string send;
    std::string want;
    std::string file;
  };
  // First case: "junk" before any byte 1 is dropped, stored lines end in CR LF and "two\r" keeps
  // its CR, giving "two\r\r\n"; the empty line ends the transfer, "later" is not stored and the
  // result 0 is printed. Second case: the telnet command is answered and left out of the stored
  // "ab".
  const Case kCases[] = {
      {"lines after a byte 1; an empty line ends", "junk\x01line one\n\x01two\r\n\x01\nlater\n",
       framed + "0|" + kCloseText, "line one\r\ntwo\r\r\n"},
      {"telnet commands taken out; leaving drops the unfinished line", "\x01" "a\xff\xfb\x03" "b\n\x01half",
       framed + Cmd(253, 3) + Cmd(251, 3), "ab\r\n"},
      {"nothing sent", "", framed, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Session(port, c.send), c.want);
    // A client that leaves sees its connection end before the session has
    // closed the file.
    EXPECT_TRUE(ktest::Eventually([&] { return ktest::ReadFile(car) == c.file; })) << ktest::ReadFile(car);
  }
}

TEST_F(KmorvServer, AFailingFunctionEndsTheServer) {
  // broken ends with a comparison rather than a RETURN; the server frames one session as usual,
  // then exits with 255 and the message.
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-broken:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  EXPECT_EQ(Session(port, ""), kCursorOff + kCloseText);
  EXPECT_EQ(server.WaitExit(), 255);
  EXPECT_EQ(server.Stderr(), "Library/Function missing\n");
}

// A real client under a pseudo-terminal; the output it shows the user.
std::string RealClient(const std::vector<std::string>& argv, const std::string& type, const std::string& want) {
  int master = -1;
  // forkpty gives the client a terminal of its own, so it reads typed bytes as if a person typed
  // them.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  std::string shown;
  bool typed = false;
  const auto deadline = Clock::now() + ktest::kEventuallyBound;
  char buf[512];
  while (Clock::now() < deadline && shown.find(want) == std::string::npos) {
    // Typing is retried on each pass until one write takes all the bytes.
    if (!typed) typed = write(master, type.data(), type.size()) == static_cast<ssize_t>(type.size());
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
  }
  // The client is killed and reaped whether or not `want` appeared.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return shown;
}

TEST_F(KmorvServer, RealTelnetAndNetcatClientsReachTheScript) {
  KmorvProcess server(dir_.path(), {"+kmorvlib", "-serve:0"});
  const int port = server.Port();
  ASSERT_GT(port, 0) << server.Stderr();
  struct Case {
    const char* why;
    std::vector<std::string> argv;
  };
  const Case kCases[] = {
      {"netcat", {"nc", "127.0.0.1", std::to_string(port)}},
      {"telnet negotiating", {"telnet", "--", "127.0.0.1", "-" + std::to_string(port)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A missing client fails the case rather than skipping it.
    if (system(("command -v " + c.argv[0] + " >/dev/null").c_str()) != 0) {
      ADD_FAILURE() << c.argv[0] << " is missing (deps/debian-packages.txt)";
      continue;
    }
    // Typing "h" and Return picks the h case, whose output contains "hi".
    const std::string shown = RealClient(c.argv, "h\r", "hi");
    EXPECT_NE(shown.find("hi"), std::string::npos) << shown;
  }
}

// Window mode under the offscreen platform: the function runs once with its
// arguments, then the window stays idle until the person quits.
TEST_F(KmorvServer, WindowModeRunsTheFunctionThenStaysIdle) {
  MakeLibrary("winlib", R"k(
(FUNCTION (report) (PRINT "to the window") (EPRINT "ran " %1 " " %2) (RETURN 0))
(FUNCTION (bye) (EPRINT "bye") (EXIT 4))
)k");
  // -W runs report once with 5 and x as %1 and %2; its PRINT goes to the window, so standard error
  // shows only the EPRINT text.
  KmorvProcess idle(dir_.path(), {"-W", "+winlib", "report", "5", "x"});
  EXPECT_TRUE(ktest::Eventually([&] { return idle.StderrSoFar() == "ran 5 x"; })) << idle.StderrSoFar();
  // After the function returns, the window process keeps running.
  EXPECT_TRUE(idle.Running());
  // Without -W, EXIT 4 ends the process with status 4.
  KmorvProcess ends(dir_.path(), {"+winlib", "bye"});
  EXPECT_EQ(ends.WaitExit(), 4);
  EXPECT_EQ(ends.Stderr(), "bye");
}

TEST_F(KmorvServer, CommandLineErrorsEndAtOnce) {
  struct Case {
    const char* why;
    std::vector<std::string> words;
    std::string err;
  };
  // Each bad command line ends the process with status 255 and one line on standard error.
  const Case kCases[] = {
      {"a script file name", {"test.mrv"}, "Script mode not supported\n"},
      {"a server function with a dot", {"-a.b:0"}, "Script mode not supported\n"},
      {"a function that no library holds", {"+kmorvlib", "nosuch"}, "Library/Function missing\n"},
      {"an idle limit that is no number", {"--idle-timeout=5m", "-serve:0"}, "Bad option: --idle-timeout=5m\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    KmorvProcess p(dir_.path(), c.words);
    EXPECT_EQ(p.WaitExit(), 255);
    EXPECT_EQ(p.Stderr(), c.err);
  }
}

TEST_F(KmorvServer, AListenerThatCannotOpenIsFatal) {
  // A socket listening on all addresses at a system-chosen port keeps the server from opening that
  // port.
  const int blocker = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(blocker, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
  KmorvProcess p(dir_.path(), {"-serve:" + std::to_string(ntohs(addr.sin_port))});
  EXPECT_EQ(p.WaitExit(), 255);
  EXPECT_EQ(p.Stderr(), "Cannot start telnet listener\n");
  close(blocker);
}

}  // namespace
