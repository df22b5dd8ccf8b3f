// A station logging to the manager server: the manager link and its spool
// against kmorv serving the sample manager function on a loopback port, as
// a shop runs them. While the server is away the unit waits in the spool;
// the next completion after the server is back sends what waited.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge/message_box.h"
#include "repair/tests/fakes.h"
#include "ktest/eventually.h"
#include "ktest/free_port.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "repair/data_sources.h"
#include "repair/manager/manager_client.h"
#include "manager_server.h"
#include "manager_station.h"
#include "repair/tests/test_support.h"

namespace kestrova::station {
namespace {

// The sample manager function that also writes every request it reads,
// byte for byte, to received.txt: the server's side of what the link sent.
std::string RecordingManager(const std::string& sample, const std::string& received) {
  std::string text = sample;
  const struct {
    std::string from, to;
  } kEdits[] = {
      {"(SET n 0)", "(OFILE \"" + received + "\" \"a\") (SET n 0)"},
      {"(SET first", "(FPRINT \"\\n\") (OFILE)\n  (SET first"},
      {"(RETURN k)", "(FPRINT (ASCII k)) (RETURN k)"},
  };
  for (const auto& edit : kEdits) {
    const size_t at = text.find(edit.from);
    EXPECT_NE(at, std::string::npos) << "the sample manager function changed: " << edit.from;
    if (at != std::string::npos) text.replace(at, edit.from.size(), edit.to);
  }
  return text;
}

// Bytes of the spool after its resume offset: the units still waiting. A
// pass that sent everything removes the file.
long WaitingBytes(const std::string& spool) {
  struct stat st {};
  if (stat(spool.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
  const std::string head = ktest::ReadFile(spool).substr(0, 32);
  return static_cast<long>(st.st_size) - std::atol(head.c_str());
}

// The requests the recording manager read so far, one a line.
std::vector<std::string> Received(const ktest::TempDir& dir) {
  std::vector<std::string> lines;
  const std::string path = dir.Join("received.txt");
  if (access(path.c_str(), R_OK) != 0) return lines;
  const std::string text = ktest::ReadFile(path);
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The IMEIs of the units the server read, in order; a unit opens with
// "DATALOG" ESC and its IMEI.
std::vector<std::string> UnitsReceived(const ktest::TempDir& dir) {
  std::vector<std::string> imeis;
  for (const std::string& request : Received(dir)) {
    if (request.starts_with("DATALOG\x1b")) imeis.push_back(request.substr(8, 15));
  }
  return imeis;
}

// The manager functions stations meet: the bundled one and the sample.
struct ManagerFunction {
  const char* why;
  std::string text;
};
std::vector<ManagerFunction> BundledAndSample() {
  return {{"bundled", ktest::ReadFile(KESTROVA_DIST_DIR "/Manager/manager.kmv")},
          {"sample", ktest::ReadFile(KMORV_SOURCE_DIR "/samples/manager.kmv")}};
}

// A manager function served by kmorv on a free loopback port, with the
// server's databases and run-time directory in a folder of its own.
struct ServedManager {
  explicit ServedManager(const std::string& functions) : server(dir, functions) {}
  // Stored, and listening with kmorv's own `options` first.
  ::testing::AssertionResult Started(const std::vector<std::string>& options = {}) {
    if (port <= 0) return ::testing::AssertionFailure() << "no free loopback port";
    if (!server.stored()) return ::testing::AssertionFailure() << "the function was not stored";
    if (!server.Start(port, options)) return ::testing::AssertionFailure() << server.Errors();
    return ::testing::AssertionSuccess();
  }
  ktest::TempDir dir;
  ktest::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  int port = ktest::FreeLoopbackPort();
  ManagerServer server;
};

TEST(ManagerServer, AUnitWaitsInTheSpoolWhileTheServerIsAwayAndGoesWithTheNext) {
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  const int port = ktest::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const std::string sample = ktest::ReadFile(KMORV_SOURCE_DIR "/samples/manager.kmv");
  ManagerServer server(dir, RecordingManager(sample, dir.Join("received.txt")));
  ASSERT_TRUE(server.stored());
  ASSERT_TRUE(server.Start(port)) << server.Errors();

  ManagerStation station(dir, port);
  auto& [link_ui, link, spool_ui, sources, settings] = station;

  sources.LogUnitData(testing::SmallUnit("490154203237100"));
  EXPECT_TRUE(link_ui.boxes.empty()) << link_ui.boxes.front();
  EXPECT_EQ(WaitingBytes(settings.spool_path), 0);
  EXPECT_EQ(UnitsReceived(dir), std::vector<std::string>{"490154203237100"});

  server.Stop();
  sources.LogUnitData(testing::SmallUnit("490154203237200"));
  EXPECT_FALSE(link_ui.boxes.empty());
  const long waiting = WaitingBytes(settings.spool_path);
  EXPECT_GT(waiting, 0);

  ASSERT_TRUE(server.Start(port)) << server.Errors();
  link_ui.boxes.clear();
  spool_ui.backlog_answers = {kBacklogLogAll};
  sources.LogUnitData(testing::SmallUnit("490154203237300"));
  EXPECT_TRUE(link_ui.boxes.empty()) << link_ui.boxes.front();
  EXPECT_EQ(WaitingBytes(settings.spool_path), 0);
  EXPECT_TRUE(spool_ui.errors.empty());
  EXPECT_EQ(UnitsReceived(dir),
            (std::vector<std::string>{"490154203237100", "490154203237200", "490154203237300"}));
}

// harden-3: the bundled manager function and the sample keep each unit under
// the IMEI it was sent with and acknowledge only what they kept; a unit they
// could not keep stays in the station's spool, and the operator sees why.
TEST(ManagerServer, Harden3_UnitsAreAcknowledgedOnlyOnceKeptUnderTheirImei) {
  const std::string refused = "Kestrova-Manager Error Message: Unit not stored: ";
  struct Case {
    const char* why;
    std::string imei;
    std::string key;  // empty: not kept
    std::string box;  // empty: none
  };
  const Case kCases[] = {
      {"an IMEI as long as a string holds is kept whole", std::string(200, '7'),
       std::string(200, '7'), ""},
      {"0xFF goes doubled, so the telnet layer keeps it and the ESC after 0xFE", "\xff\xfe",
       "\xff\xfe", ""},
      {"an empty IMEI is no key", "", "", refused + "Illegal Database Key "},
      {"an '@' is kept single", "@@@", "@@@", ""},
  };
  for (const ManagerFunction& f : BundledAndSample()) {
    SCOPED_TRACE(f.why);
    ServedManager served(f.text);
    ASSERT_TRUE(served.Started());
    const ktest::TempDir& dir = served.dir;
    const int port = served.port;
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.why);
      ktest::TempDir station_dir;
      ManagerStation station(station_dir, port);
      station.sources.LogUnitData(testing::SmallUnit(c.imei));
      EXPECT_EQ(station.link_ui.boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
      if (c.key.empty()) {
        EXPECT_GT(WaitingBytes(station.settings.spool_path), 0) << "the unit left the spool";
      } else {
        EXPECT_EQ(WaitingBytes(station.settings.spool_path), 0);
      }
    }
    for (const Case& c : kCases) {
      if (!c.key.empty()) {
        EXPECT_TRUE(KeptUnder(dir, c.key)) << c.why;
      }
    }
    const std::string listing = KdbmUnits(dir.path());
    EXPECT_NE(listing.find("TOTAL 3 RECORD(S)"), std::string::npos) << listing;
  }
}

// harden-4: an IMEI longer than the functions' strings hold (200 bytes) is
// refused with the reason and stays in the station's spool: kept under its
// first 200 bytes, two such IMEIs would share one key.
TEST(ManagerServer, Harden4_AnImeiLongerThanAStringHoldsIsRefused) {
  const std::string refused =
      "Kestrova-Manager Error Message: Unit not stored: IMEI longer than 200 bytes";
  const std::string kImeis[] = {
      std::string(201, '8'),
      std::string(200, '8') + "2",
      std::string(400, '8'),  // the link sends its field's first 254 bytes
  };
  for (const ManagerFunction& f : BundledAndSample()) {
    SCOPED_TRACE(f.why);
    ServedManager served(f.text);
    ASSERT_TRUE(served.Started());
    const ktest::TempDir& dir = served.dir;
    const int port = served.port;
    for (const std::string& imei : kImeis) {
      SCOPED_TRACE(imei.size());
      ktest::TempDir station_dir;
      ManagerStation station(station_dir, port);
      station.sources.LogUnitData(testing::SmallUnit(imei));
      EXPECT_EQ(station.link_ui.boxes, std::vector<std::string>{refused});
      EXPECT_GT(WaitingBytes(station.settings.spool_path), 0) << "the unit left the spool";
    }
    EXPECT_FALSE(KeptUnder(dir, std::string(200, '8')));
  }
}

// harden-8: the station sent a byte 0xFF of a unit as it was, and the
// server's telnet layer took it and the byte after it as a command: IMEI 35
// FF FB 99 was acknowledged and kept under "359". The station now doubles
// it (IAC IAC), so the unit is kept under the IMEI byte for byte. An IMEI
// holding a NUL, which a string cannot hold, is refused with that reason
// (it was "IMEI longer than 2 bytes") and stays in the spool.
TEST(ManagerServer, Harden8_AnImeiIsKeptByteForByteOrRefusedWithItsReason) {
  const std::string refused = "Kestrova-Manager Error Message: Unit not stored: ";
  struct Case {
    const char* why;
    std::string imei;
    std::string box;  // empty: kept under the IMEI
  };
  const Case kCases[] = {
      {"0xFF before a byte that is a telnet command", "35\xff\xfb" "99", ""},
      {"0xFF twice and last", "35\xff\xff", ""},
      {"a NUL", std::string("35\0" "99", 5), refused + "IMEI holds a NUL byte"},
      {"a NUL first", std::string("\0" "3599", 5), refused + "IMEI holds a NUL byte"},
  };
  for (const ManagerFunction& f : BundledAndSample()) {
    SCOPED_TRACE(f.why);
    ServedManager served(f.text);
    ASSERT_TRUE(served.Started());
    const ktest::TempDir& dir = served.dir;
    const int port = served.port;
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.why);
      ktest::TempDir station_dir;
      ManagerStation station(station_dir, port);
      station.sources.LogUnitData(testing::SmallUnit(c.imei));
      if (c.box.empty()) {
        EXPECT_TRUE(station.link_ui.boxes.empty()) << station.link_ui.boxes.front();
        EXPECT_EQ(WaitingBytes(station.settings.spool_path), 0);
        EXPECT_TRUE(KeptUnder(dir, c.imei));
      } else {
        EXPECT_EQ(station.link_ui.boxes, std::vector<std::string>{c.box});
        EXPECT_GT(WaitingBytes(station.settings.spool_path), 0) << "the unit left the spool";
      }
    }
    EXPECT_FALSE(KeptUnder(dir, "359")) << "kept under what the telnet layer left";
    EXPECT_FALSE(KeptUnder(dir, "3599"));
    const std::string listing = KdbmUnits(dir.path());
    EXPECT_NE(listing.find("TOTAL 2 RECORD(S)"), std::string::npos) << listing;
  }
}

int ConnectLoopback(int port) {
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

// True once the server has closed `fd` (everything it sent is read).
bool ClosedByServer(int fd) {
  return ktest::Eventually([fd] {
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 10) == 1 && read(fd, buf, sizeof buf) == 0;
  });
}

// harden-3: a client that connects and sends nothing holds the one-session
// server only for the idle limit (short here; minutes by default), and the
// station behind it is served well within its own reply wait.
TEST(ManagerServer, Harden3_AnIdleClientHoldsOffTheNextStationOnlyForTheIdleLimit) {
  ServedManager served(ktest::ReadFile(KESTROVA_DIST_DIR "/Manager/manager.kmv"));
  ASSERT_TRUE(served.Started({"--idle-timeout=0.5"}));
  const ktest::TempDir& dir = served.dir;
  const int port = served.port;
  const int idle = ConnectLoopback(port);
  ASSERT_GE(idle, 0);

  ManagerStation station(dir, port);
  station.sources.LogUnitData(testing::SmallUnit("490154203237100"));
  EXPECT_EQ(station.link_ui.boxes, std::vector<std::string>{});
  EXPECT_EQ(WaitingBytes(station.settings.spool_path), 0);
  EXPECT_TRUE(ClosedByServer(idle));
  close(idle);
  EXPECT_NE(KdbmUnits(dir.path()).find("490154203237100 [1]"), std::string::npos) << KdbmUnits(dir.path());
}

// The processor time, user and system, that process `pid` has used so far.
double CpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the program's name, which is in brackets: the state
  // is the third field of the line, user and system time the 14th and 15th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads from `fd` until `end` has come, or the server closes, or the bound
// of ktest::Eventually passes; everything read.
std::string ReadUntil(int fd, const std::string& end) {
  std::string got;
  (void)ktest::Eventually([&] {
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) == 1) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return true;
      got.append(buf, static_cast<size_t>(n));
    }
    return got.find(end) != std::string::npos;
  });
  return got;
}

// harden-9: the manager functions waited for each byte of a request by
// asking (KEY 0.0) again and again, so a request that came slowly kept a
// processor busy for as long as it took. While a client holds its request
// unfinished the server now sleeps, and it answers once the request ends.
TEST(ManagerServer, Harden9_ARequestHeldUnfinishedCostsTheServerNoProcessorTime) {
  constexpr double kHeldSeconds = 1.0;
  for (const ManagerFunction& f : BundledAndSample()) {
    SCOPED_TRACE(f.why);
    ServedManager served(f.text);
    ASSERT_TRUE(served.Started());
    const int fd = ConnectLoopback(served.port);
    ASSERT_GE(fd, 0);
    // The session's console opens by switching the cursor off; the
    // function then reads the request.
    ASSERT_EQ(ReadUntil(fd, "\x1b[?25l"), "\x1b[?25l");
    ASSERT_EQ(write(fd, "VERS", 4), 4);
    const double before = CpuSeconds(served.server.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(kHeldSeconds));
    const double used = CpuSeconds(served.server.pid()) - before;
    EXPECT_LT(used, kHeldSeconds / 5) << "seconds of processor time while the request was held";
    ASSERT_EQ(write(fd, "ION\x16\x04", 5), 5);
    // The answer, then the console's closing sequence.
    const std::string answer = ReadUntil(fd, "\x04");
    EXPECT_EQ(answer.substr(0, answer.find('\x04') + 1), "VERSION\x1b" "2\x16\x04");
    close(fd);
  }
}

}  // namespace
}  // namespace kestrova::station
