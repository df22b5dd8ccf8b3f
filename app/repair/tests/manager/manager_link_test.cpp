#include "repair/manager/manager_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <thread>

#include "authoring/steps/step_id.h"
#include "core/config/config.h"
#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/ui_bridge.h"
#include "repair/tests/fake_manager.h"
#include "repair/tests/fakes.h"
#include "kplatform/clock.h"
#include "kplatform/registry.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "repair/data_sources.h"
#include "repair/manager/manager_record.h"
#include "repair/manager/manager_replies.h"
#include "repair/manager/manager_spool.h"
#include "repair/tests/test_support.h"

namespace kestrova {
namespace {

using testing::FakeManager;
using testing::FakeSpoolUi;
using testing::ScopedTimeZone;
using testing::SmallUnit;
using testing::VersionReply;

// Byte names, so that expected records read like the format.
#define E "\x1b"
#define S "\x16"
#define EOT "\x04"

// The operator: every box and activity-line text in one log, boxes
// answered from a script, else with the button that backs out.
class FakeLinkUi : public LinkUi {
 public:
  std::deque<int> answers;
  std::vector<std::string> log;  // "status <id>" or "box <text>"

  int Message(const std::string& text, int flags) override {
    log.push_back("box " + text);
    if (answers.empty()) return BackOutButton(flags);
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void Status(int id) override { log.push_back("status " + std::to_string(id)); }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& line : log) {
      if (line.starts_with("box ")) boxes.push_back(line.substr(4));
    }
    return boxes;
  }
};

// A port on which nothing listens.
uint16_t DeadPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The link against a fake manager whose port is the configured TolvexPort.
class ManagerLinkTest : public ::testing::Test {
 protected:
  ManagerLinkTest() {
    SetPort(server.port());
    cfg::VDremote = 0;
  }
  ~ManagerLinkTest() override {
    cfg::VDremote = saved_remote_;
    cfg::VDSystem = saved_system_;
  }

  void SetPort(uint16_t port) {
    kplatform::RegKey key;
    ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
    ASSERT_EQ(key.SetDword("TolvexPort", port), 0);
  }
  // Waits until the server has seen the client close `n` connections.
  void WaitClosed(int n) {
    EXPECT_TRUE(ktest::Eventually([&] { return server.ClosedByClient() >= n; }));
  }

  ScopedTimeZone utc{"UTC"};
  ktest::TempDir dir;
  ktest::ScopedEnv registry{"KESTROVA_REGISTRY", dir.Join("registry").c_str()};
  ktest::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  int32_t saved_remote_ = cfg::VDremote;
  std::string saved_system_ = cfg::VDSystem;
  FakeManager server;
  FakeLinkUi ui;
  ManagerClient client{ui};
};

TEST_F(ManagerLinkTest, HandshakeSendsVersionOnItsOwnConnectionThenOpensTheRequestConnection) {
  ASSERT_TRUE(client.Handshake());
  EXPECT_TRUE(client.socket().IsOpen());
  client.socket().Close();
  WaitClosed(1);
  EXPECT_EQ(server.Connections(), (std::vector<std::string>{"VERSION" S EOT, ""}));
  EXPECT_EQ(ui.log, (std::vector<std::string>{"status 27917", "status 27307"}));
}

TEST_F(ManagerLinkTest, HostAndPortComeFromTheSettings) {
  struct Case {
    const char* why;
    int remote;
    const char* system;
    bool reached;
    const char* box;
  };
  const Case kCases[] = {
      {"local: the loopback address whatever VDSystem says", 0, "no.such.host.invalid", true, ""},
      {"remote by dotted address", 1, "127.0.0.1", true, ""},
      {"remote by name", 1, "localhost", true, ""},
      // No name service is asked: the test runs without a network.
      {"remote without a host name", 1, "", false,
       "Cannot resolve hostname for Kestrova-Manager connection"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ui.log.clear();
    cfg::VDremote = c.remote;
    cfg::VDSystem = c.system;
    EXPECT_EQ(client.Handshake(), c.reached);
    if (c.reached) {
      EXPECT_TRUE(ui.Boxes().empty());
    } else {
      EXPECT_EQ(ui.Boxes(), std::vector<std::string>{c.box});
      EXPECT_EQ(ui.log.back(), "status 27307");
    }
  }
}

TEST_F(ManagerLinkTest, VersionReplies) {
  struct Case {
    const char* why;
    std::string reply;
    bool passes;
    const char* box;
  };
  const Case kCases[] = {
      {"V2", VersionReply("V2"), true, ""},
      {"2.5", VersionReply("2.5"), true, ""},
      {"a field without digits", VersionReply("unknown"), true, ""},
      {"no version field at all", "VERSION" S EOT, true, ""},
      {"12", VersionReply("12"), false,
       "Incompatible Kestrova-Manager Server Version 12 (Requires 2)"},
      {"another first field", "HELLO" E "2" S EOT, false,
       "Unknown Kestrova-Manager Record Type: HELLO"},
      {"an ESC field mark at the start is not a sequence to skip", E "[2" S EOT, false,
       "Unknown Kestrova-Manager Record Type: "},
  };
  for (bool banner : {false, true}) {
    server.Banner(banner);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.why) + (banner ? ", banner on" : ", banner off"));
      ui.log.clear();
      const size_t before = server.Connections().size();
      server.AnswerOnce(FakeManager::kVersion, c.reply);
      EXPECT_EQ(client.Handshake(), c.passes);
      client.socket().Close();
      if (c.passes) {
        EXPECT_TRUE(ui.Boxes().empty());
        EXPECT_TRUE(ktest::Eventually([&] { return server.Connections().size() == before + 2; }));
      } else {
        EXPECT_EQ(ui.Boxes(), std::vector<std::string>{c.box});
        EXPECT_FALSE(client.socket().IsOpen());
        EXPECT_EQ(server.Connections().size(), before + 1) << "no request connection";
      }
    }
  }
}

TEST_F(ManagerLinkTest, UnitReplies) {
  const std::string unit = EncodeUnit(SmallUnit("111"));
  struct Case {
    const char* why;
    std::string reply;
    ManagerLink::SendResult want;
    const char* box;
  };
  const Case kCases[] = {
      {"ACK then EOT", "\x06" EOT, ManagerLink::SendResult::kAcknowledged, ""},
      {"NAK with a message", "\x15" E "IMEI refused" S EOT, ManagerLink::SendResult::kRejected,
       "Kestrova-Manager Error Message: IMEI refused"},
      {"NAK ended by SYN shows the NAK field", "\x15" S EOT, ManagerLink::SendResult::kRejected,
       "Kestrova-Manager Error Message: \x15"},
      {"junk", "OK" EOT, ManagerLink::SendResult::kFailed,
       "Unknown response received from Kestrova-Manager"},
      {"closed right after the ACK byte", "\x06", ManagerLink::SendResult::kFailed,
       "Read error on Kestrova-Manager connection"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ui.log.clear();
    server.AnswerOnce(FakeManager::kUnit, c.reply);
    EXPECT_EQ(client.SendUnit(unit), c.want);
    EXPECT_FALSE(client.socket().IsOpen()) << "closed in every case";
    if (*c.box == '\0') {
      EXPECT_TRUE(ui.Boxes().empty());
    } else {
      EXPECT_EQ(ui.Boxes(), std::vector<std::string>{c.box});
    }
    EXPECT_EQ(server.Connections().back(), unit);
    EXPECT_NE(std::find(ui.log.begin(), ui.log.end(), "status 27919"), ui.log.end());
  }

  ui.log.clear();
  const std::string cut = unit.substr(0, unit.size() - 1);
  EXPECT_EQ(client.SendUnit(cut), ManagerLink::SendResult::kFailed);
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{"Invalid format in intermediate results file"});
}

// The spool keeps a unit first whenever the server did not acknowledge it,
// and a later pass delivers the waiting units byte-exact, in order, each on
// a connection of its own after a version exchange.
TEST_F(ManagerLinkTest, SpoolPassDeliversItsUnitsAsItsSequenceOfConnections) {
  FakeSpoolUi spool_ui;
  ManagerSpool spool(client, spool_ui);
  spool.SetPath(dir.Join("Kestrova-Manager.log"));
  const std::string first = EncodeUnit(SmallUnit("111"));
  const std::string second = EncodeUnit(SmallUnit("222"));

  const std::string kNotAcknowledged[] = {"\x15" E "busy" S EOT, "junk" EOT, "\x06"};
  for (const std::string& reply : kNotAcknowledged) {
    SCOPED_TRACE(reply);
    server.AnswerOnce(FakeManager::kUnit, reply);
    spool_ui.backlog_answers = {kBacklogIgnore};
    spool.LogUnit(SmallUnit("111"));
    const std::string file = ktest::ReadFile(spool.path());
    ASSERT_GE(file.size(), 810u + first.size());
    EXPECT_EQ(file.substr(0, 4), "810\n") << "the unit stays first";
    EXPECT_EQ(file.substr(810, first.size()), first);
    std::remove(spool.path().c_str());
  }

  server.AnswerOnce(FakeManager::kUnit, "\x15" S EOT);
  spool.LogUnit(SmallUnit("111"));
  const size_t before = server.Connections().size();
  spool_ui.backlog_answers = {kBacklogLogAll};
  EXPECT_TRUE(spool.LogUnit(SmallUnit("222")));
  std::vector<std::string> pass = server.Connections();
  pass.erase(pass.begin(), pass.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(pass, (std::vector<std::string>{"VERSION" S EOT, "", "VERSION" S EOT, first,
                                            "VERSION" S EOT, second}));
  EXPECT_NE(access(spool.path().c_str(), F_OK), 0) << "every unit sent: the spool is gone";
}

TEST_F(ManagerLinkTest, HistoryAndHintsRequestsByteForByte) {
  ASSERT_TRUE(client.QueryHistory("351234567890123").has_value());
  EXPECT_EQ(server.Connections().back(), "HISTORY" E "351234567890123" S EOT);

  DatalogRecord unit = SmallUnit("111");
  ASSERT_TRUE(client.QueryHints("351234567890123", *unit.runs).has_value());
  EXPECT_EQ(server.Connections().back(),
            "HINTS" E "351234567890123" S
            "TEST" E "RXLEV" E "P" E E "0" E "30" E "0" E "0" E E "0" E "0" E "0" E "0.0" E "0" E
            E S "END" S EOT);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"status 27917", "status 27307", "status 27918",
                                              "status 27307", "status 27917", "status 27307",
                                              "status 27920", "status 27307"}));
}

// A unit written for the spool is a visit of a history reply without its END.
std::string Visit(const DatalogRecord& unit) {
  std::string bytes = EncodeUnit(unit);
  return bytes.substr(0, bytes.size() - 5);  // "END" SYN EOT
}

// harden-8: the manager's end is a telnet session, which took a unit's byte
// 0xFF with the byte after it as a command: IMEI 35 FF FB 99 was kept under
// "359". Every 0xFF goes doubled on the wire (RFC 854's IAC IAC) and stays
// single in the spool; what the manager sends is read as it comes.
TEST_F(ManagerLinkTest, Harden8_AByte0xFFGoesDoubledOnTheWireAndSingleInTheSpool) {
  const std::string imei = "35\xff\xfb" "99";
  const std::string wire_imei = "35\xff\xff\xfb" "99";
  DatalogRecord unit = SmallUnit(imei);
  std::string wire_unit = EncodeUnit(unit);
  ASSERT_EQ(wire_unit.find(imei), 8u);
  wire_unit.replace(8, imei.size(), wire_imei);

  FakeSpoolUi spool_ui;
  ManagerSpool spool(client, spool_ui);
  spool.SetPath(dir.Join("Kestrova-Manager.log"));
  server.AnswerOnce(FakeManager::kUnit, "\x15" S EOT);  // kept in the spool to be read
  spool.LogUnit(unit);
  EXPECT_EQ(server.Connections().back(), wire_unit);
  EXPECT_EQ(ktest::ReadFile(spool.path()).substr(810), EncodeUnit(unit));

  struct Request {
    const char* why;
    std::function<bool()> make;
    std::string wire;
  };
  const Request kRequests[] = {
      {"history", [&] { return client.QueryHistory(imei).has_value(); },
       "HISTORY" E + wire_imei + S EOT},
      {"hints", [&] { return client.QueryHints("\xff\xff", *unit.runs).has_value(); },
       "HINTS" E "\xff\xff\xff\xff" S},
  };
  spool.SetPath("");
  client.SetSpool(nullptr);
  for (const Request& r : kRequests) {
    SCOPED_TRACE(r.why);
    ASSERT_TRUE(r.make());
    EXPECT_TRUE(server.Connections().back().starts_with(r.wire)) << server.Connections().back();
  }

  server.AnswerOnce(FakeManager::kHistory, Visit(SmallUnit("35\xff\xff")) + "END" S EOT);
  const std::optional<DatalogList> history = client.QueryHistory(imei);
  ASSERT_TRUE(history && history->size() == 1);
  EXPECT_EQ(history->front().imei, "35\xff\xff") << "nothing undoubled on reading";
}

TEST_F(ManagerLinkTest, TwoVisitHistoryReadsIntoRecordsFieldByField) {
  for (bool banner : {false, true}) {
    SCOPED_TRACE(banner ? "banner on" : "banner off");
    server.Banner(banner);
    server.AnswerOnce(FakeManager::kHistory,
                      Visit(testing::FullUnit()) + Visit(SmallUnit("222")) + "END" S EOT);
    std::optional<DatalogList> history = client.QueryHistory("351234567890123");
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history->size(), 2u);
    EXPECT_TRUE(ui.Boxes().empty());

    const DatalogRecord& v = (*history)[0];
    EXPECT_EQ(v.imei, "351234567890123");
    EXPECT_EQ(v.status_code, "P");
    EXPECT_EQ(v.status_text, "Repaired/Passed");
    EXPECT_EQ(v.start_time, 1110186245);
    EXPECT_EQ(v.end_time, 1110186245 + 65);
    EXPECT_EQ(v.repair_seconds, 600);
    EXPECT_EQ(v.operator_name, "jo");
    EXPECT_EQ(v.manufacturer, "Maker");
    EXPECT_EQ(v.type, "T1");
    EXPECT_EQ(v.warranty_codes, 1);
    EXPECT_EQ(v.notes, "n");
    ASSERT_TRUE(v.job.has_value());
    EXPECT_EQ(v.job->proof_of_purchase, "receipt");
    EXPECT_EQ(v.job->warranty_status, 1);
    EXPECT_EQ(v.job->user_field4, "u4");

    ASSERT_NE(v.runs, nullptr);
    const RunRecord& run = *v.runs;
    EXPECT_EQ(run.next, nullptr) << "the inhibited run was never logged";
    EXPECT_EQ(run.passed, 7);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(run.system_type, 1);
    EXPECT_EQ(run.tester_type, 1);
    EXPECT_EQ(run.serial_number, "123456/789");
    EXPECT_EQ(run.script_name, std::optional<std::string>("auto.scr"));
    EXPECT_EQ(run.company_address, "Street");
    EXPECT_EQ(run.enabled, 1);
    const int kKinds[] = {kSystemType,   kPrintHeader,   kRegistration,  kGprsRegistration,
                          kMeasureTxFreq, kMeasureRxBer1, kMeasureRxLev,  kSetRfCableGain,
                          kMeasurePower,  kPrintSummary};
    ASSERT_EQ(run.ResultCount(), std::size(kKinds));
    const ResultRecord* r = run.results;
    for (int kind : kKinds) {
      EXPECT_EQ(r->kind, kind);
      r = r->next;
    }
    const ResultRecord* reg = run.results->next->next;
    EXPECT_EQ(reg->registration.imsi, "001-01-123");
    EXPECT_EQ(reg->registration.class_1800, 2);
    EXPECT_EQ(reg->registration.a5_algorithms, 5);
    EXPECT_EQ(reg->registration.auth_result, 1);
    EXPECT_EQ(reg->registration.auth_response, 42u);
    const ResultRecord* gprs = reg->next;
    EXPECT_EQ(gprs->registration.access_capability,
              (std::array<int32_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(gprs->registration.gprs_ciphering, 1);
    const ResultRecord* freq = gprs->next;
    EXPECT_DOUBLE_EQ(freq->value, 12.5);
    EXPECT_DOUBLE_EQ(freq->lower, -90.0);
    EXPECT_EQ(freq->arfcn, 62);
    EXPECT_EQ(freq->rfgen_level, -805);
    const ResultRecord* ber = freq->next;
    EXPECT_DOUBLE_EQ(ber->upper, 2.44);
    EXPECT_EQ(ber->count, 100);
    const ResultRecord* rxlev = ber->next;
    EXPECT_EQ(rxlev->int_value, 5);
    EXPECT_EQ(rxlev->int_upper, 63);
    const ResultRecord* power = rxlev->next->next;
    EXPECT_EQ(power->failed, 1);
    EXPECT_EQ(power->error, 30);

    ASSERT_EQ(v.repair.size(), 1u);
    const RepairSection& mech = v.repair[0];
    EXPECT_EQ(mech.key, "MECH");
    ASSERT_EQ(mech.entries.size(), 2u);
    ASSERT_EQ(mech.entries[0].path.size(), 2u);
    EXPECT_EQ(mech.entries[0].path[1].code, "R2");
    EXPECT_EQ(mech.entries[0].path[1].code_text, std::optional<std::string>("Value 12"));
    ASSERT_EQ(mech.entries[0].children.size(), 1u);
    EXPECT_EQ(mech.entries[0].children[0].entries[0].path[0].code, "S1");
    ASSERT_TRUE(mech.entries[1].path[0].part.has_value());
    EXPECT_EQ(mech.entries[1].path[0].part->cost, "2.50");

    EXPECT_EQ((*history)[1].imei, "222");
    EXPECT_EQ((*history)[1].runs->results->int_value, 30);
  }
}

TEST_F(ManagerLinkTest, HistoryBadInput) {
  const std::string long_imei(300, 'x');
  struct Case {
    const char* why;
    std::string reply;
    bool gives_history;
    std::vector<std::string> boxes;
  };
  const Case kCases[] = {
      {"an unknown record name", "DATALOG" E "1" S "BOGUS" S "END" S EOT, false,
       {"Unknown Kestrova-Manager Record Type: BOGUS"}},
      {"EOT in place of SYN", "DATALOG" E "1" E "P" EOT, false, {}},
      {"the server closing mid-reply", Visit(SmallUnit("111")), false,
       {"Read error on Kestrova-Manager connection"}},
      {"a NUL mid-reply drops the rest of that receive",
       std::string("DATALOG" E "1" E "P") + '\0' + E "Repaired" S "END" S EOT, false,
       {"Read error on Kestrova-Manager connection"}},
      {"a DATALOG of five fields", "DATALOG" E "1" E "U" E "open" E "0503070904.05" E "x" S
                                   "END" S EOT,
       true, {}},
      {"a field past 255 bytes", "DATALOG" E + long_imei + E "P" S "END" S EOT, true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ui.log.clear();
    server.AnswerOnce(FakeManager::kHistory, c.reply);
    std::optional<DatalogList> history = client.QueryHistory("1");
    EXPECT_EQ(history.has_value(), c.gives_history);
    EXPECT_EQ(ui.Boxes(), c.boxes);
    EXPECT_FALSE(client.socket().IsOpen());
    EXPECT_EQ(ui.log.back(), "status 27307");
  }
  server.AnswerOnce(FakeManager::kHistory,
                    "DATALOG" E "1" E "U" E "open" E "0503070904.05" E "x" S "END" S EOT);
  std::optional<DatalogList> five = client.QueryHistory("1");
  ASSERT_TRUE(five && five->size() == 1);
  const DatalogRecord& v = five->front();
  EXPECT_EQ(v.status_text, "open");
  EXPECT_EQ(v.start_time, 1110186245);
  EXPECT_EQ(v.end_time, 0) << "a stamp that is no stamp reads as 0";
  EXPECT_EQ(v.repair_seconds, 0);
  EXPECT_EQ(v.operator_name, "");
  EXPECT_EQ(v.replacement_imei, "");

  server.AnswerOnce(FakeManager::kHistory, "DATALOG" E + long_imei + E "P" S "END" S EOT);
  std::optional<DatalogList> split = client.QueryHistory("1");
  ASSERT_TRUE(split && split->size() == 1);
  EXPECT_EQ(split->front().imei, std::string(255, 'x'));
  EXPECT_EQ(split->front().status_code, std::string(45, 'x')) << "the remainder is the next field";
  EXPECT_EQ(split->front().status_text, "P");
}

// Issue harden-2: replies of a broken or hostile manager. Within the
// bounds every record is read (appends take constant time); past them the
// reply is the link's read error, with no history and the connection
// closed, however long the server would go on.
std::string Repeat(int n, const std::function<std::string(int)>& record) {
  std::string text;
  for (int i = 0; i < n; ++i) text += record(i);
  return text;
}

std::string RepairAt(int level) {
  return "REPAIR" E "CODE" E + std::to_string(level) + E "Sec" E "K" + std::to_string(level) +
         E "C" E "t" S;
}

TEST_F(ManagerLinkTest, Harden2_HostileHistoryRepliesEndAtTheirBounds) {
  const std::string visit = "DATALOG" E "1" S;
  const int records = static_cast<int>(kMaxReplyRecords);
  struct Case {
    const char* why;
    std::string reply;   // empty: the endless answer below
    std::string head, repeat;
    int visits;          // -1: the read error
    std::function<void(const DatalogList&)> check = nullptr;
  };
  const Case kCases[] = {
      {"REPAIR records nesting one level deeper each",
       visit + Repeat(40000, RepairAt) + "END" S EOT, "", "", -1},
      {"a negative REPAIR level", visit + RepairAt(-1) + "END" S EOT, "", "", -1},
      {"REPAIR levels 0 to 63 over and over",
       visit + Repeat(records - 10, [](int i) { return RepairAt(i % (kMaxRepairLevel + 1)); }) +
           "END" S EOT,
       "", "", 1,
       [](const DatalogList& v) {
         // The first 64 records nest, each below the last entry above.
         const std::vector<RepairSection>* sections = &v[0].repair;
         int depth = 0;
         while (!sections->empty()) {
           ++depth;
           sections = &sections->front().entries.front().children;
         }
         EXPECT_EQ(depth, kMaxRepairLevel + 1);
       }},
      {"many runs of one TEST each",
       visit + Repeat(records / 2 - 10,
                      [](int i) {
                        return "TESTRUN" E "P" E E "1" E "0" E "op" E E E + std::to_string(i) +
                               S "TEST" E "SUMMARY" E "P" E E "0" S;
                      }) +
           "END" S EOT,
       "", "", 1,
       [&](const DatalogList& v) {
         int runs = 0;
         for (const RunRecord* r = v[0].runs.get(); r != nullptr; r = r->next, ++runs) {
           ASSERT_EQ(r->serial_number, std::to_string(runs));
           ASSERT_EQ(r->ResultCount(), 1u);
         }
         EXPECT_EQ(runs, records / 2 - 10);
       }},
      {"many TESTs in one run",
       visit + "TESTRUN" S +
           Repeat(records - 10, [](int i) {
             return "TEST" E "SUMMARY" E "P" E E + std::to_string(i) + S;
           }) + "END" S EOT,
       "", "", 1,
       [&](const DatalogList& v) {
         int n = 0;
         for (const ResultRecord* r = v[0].runs->results; r != nullptr; r = r->next, ++n) {
           ASSERT_EQ(r->error, n);
         }
         EXPECT_EQ(n, records - 10);
       }},
      {"visits up to the record bound", Repeat(records - 1, [&](int) { return visit; }) +
                                            "END" S EOT,
       "", "", records - 1},
      {"visits past the record bound", Repeat(records + 1, [&](int) { return visit; }) +
                                           "END" S EOT,
       "", "", -1},
      {"one record of endless fields", "", visit.substr(0, 8), E, -1},
      {"an endless field", "", "DATALOG" E, "x", -1},
      {"visits without end", "", "", visit, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ui.log.clear();
    if (c.reply.empty()) {
      server.AnswerEndlesslyOnce(FakeManager::kHistory, c.head, c.repeat);
    } else {
      server.AnswerOnce(FakeManager::kHistory, c.reply);
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<DatalogList> history = client.QueryHistory("1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60))
        << "seconds, not minutes";
    EXPECT_FALSE(client.socket().IsOpen());
    if (c.visits < 0) {
      EXPECT_FALSE(history.has_value());
      EXPECT_EQ(ui.Boxes(), std::vector<std::string>{"Read error on Kestrova-Manager connection"});
      continue;
    }
    ASSERT_TRUE(history.has_value());
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(history->size(), static_cast<size_t>(c.visits));
    if (c.check) c.check(*history);
  }
}

TEST_F(ManagerLinkTest, Harden2_HostileHintsRepliesEndAtTheirBounds) {
  const std::string hint = "HINT" E "0" E "1" E "1.0" S;
  struct Case {
    const char* why;
    std::string reply;
    bool gives;
  };
  const Case kCases[] = {
      {"hints up to the record bound",
       Repeat(static_cast<int>(kMaxReplyRecords) - 1, [&](int) { return hint; }) + "END" S EOT,
       true},
      {"hints past the record bound",
       Repeat(static_cast<int>(kMaxReplyRecords) + 1, [&](int) { return hint; }) + "END" S EOT,
       false},
      {"a hint's REPAIR too deep", hint + RepairAt(kMaxRepairLevel + 1) + "END" S EOT, false},
  };
  DatalogRecord unit = SmallUnit("111");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ui.log.clear();
    server.AnswerOnce(FakeManager::kHints, c.reply);
    std::optional<HintList> hints = client.QueryHints("111", *unit.runs);
    EXPECT_EQ(hints.has_value(), c.gives);
    if (c.gives) {
      EXPECT_EQ(hints->size(), kMaxReplyRecords - 1);
      EXPECT_TRUE(ui.Boxes().empty());
    } else {
      EXPECT_EQ(ui.Boxes(), std::vector<std::string>{"Read error on Kestrova-Manager connection"});
    }
  }
}

TEST_F(ManagerLinkTest, HintsReplyReadsIntoRecords) {
  server.Banner(true);
  server.AnswerOnce(FakeManager::kHints,
                    "HINT" E "0" E "12" E "40.5" S
                    "REPAIR" E "CODE" E "0" E "Mechanical" E "MECH" E "K1" E "Keypad" S
                    "REPAIR" E "CODE" E "1" E "Sub" E "SB" E "S1" E "Dome" S
                    "HINT" E "2" E "3" S
                    "REPAIR" E "PART" E "0" E "Parts" E "P" E "P1" E "M1" E "U1" E "KEY" E "Pad" S
                    "END" S EOT);
  DatalogRecord unit = SmallUnit("111");
  std::optional<HintList> hints = client.QueryHints("111", *unit.runs);
  ASSERT_TRUE(hints.has_value());
  ASSERT_EQ(hints->size(), 2u);
  EXPECT_EQ((*hints)[0].failure_number, 0);
  EXPECT_EQ((*hints)[0].unit_count, 12);
  EXPECT_DOUBLE_EQ((*hints)[0].unit_percentage, 40.5);
  EXPECT_EQ((*hints)[1].failure_number, 2);
  EXPECT_EQ((*hints)[1].unit_count, 3);
  EXPECT_DOUBLE_EQ((*hints)[1].unit_percentage, 0.0) << "a record ending early leaves 0";
  ASSERT_EQ((*hints)[1].sections.size(), 1u);
  const RepairPathElement& part = (*hints)[1].sections[0].entries[0].path[0];
  ASSERT_TRUE(part.part.has_value());
  EXPECT_EQ(part.part->desc, "Pad");
  EXPECT_EQ(part.part->cost, "") << "a group that ends before COST";

  server.AnswerOnce(FakeManager::kHints, "REPAIR" E "CODE" S "END" S EOT);
  EXPECT_FALSE(client.QueryHints("111", *unit.runs).has_value());
  EXPECT_EQ(ui.Boxes().back(), "Unknown Kestrova-Manager Record Type: REPAIR");
}

// Issue 31: several REPAIR records after one HINT: the later replaces the
// earlier as the hint's section list (and the replaced one is freed, which
// the sanitizer run checks).
TEST_F(ManagerLinkTest, Issue31_LaterRepairAfterOneHintReplacesTheEarlier) {
  server.AnswerOnce(FakeManager::kHints,
                    "HINT" E "1" E "5" E "50.0" S
                    "REPAIR" E "CODE" E "0" E "First" E "A" E "K1" E "One" S
                    "REPAIR" E "CODE" E "0" E "Second" E "B" E "K2" E "Two" S
                    "END" S EOT);
  DatalogRecord unit = SmallUnit("111");
  std::optional<HintList> hints = client.QueryHints("111", *unit.runs);
  ASSERT_TRUE(hints && hints->size() == 1);
  ASSERT_EQ(hints->front().sections.size(), 1u);
  EXPECT_EQ(hints->front().sections[0].name, "Second");
  EXPECT_EQ(hints->front().sections[0].entries.size(), 1u);
}

TEST_F(ManagerLinkTest, ServerDownAsksRetryThenCancel) {
  SetPort(DeadPort());
  ui.answers = {kIdRetry, kIdCancel};
  EXPECT_FALSE(client.QueryHistory("1").has_value());
  const std::string connect_box = LinkText(kStrLinkConnect);
  EXPECT_EQ(ui.Boxes(), (std::vector<std::string>{connect_box, connect_box}));
  EXPECT_EQ(ui.log.back(), "status 27307");
  EXPECT_TRUE(ui.answers.empty());
}

// A peer that takes a connection and never reads from it. Its receive
// buffer is small, so that a send stalls as soon as the sender's buffer
// is full: the kernel's taking a little more now and then would otherwise
// keep the send going while a test's clock runs past the request's time
// limit.
class SilentPeer {
 public:
  SilentPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ >= 0 &&
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0 &&
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~SilentPeer() {
    if (peer_ >= 0) close(peer_);
    if (listener_ >= 0) close(listener_);
  }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  // 0 when it could not listen.
  uint16_t port() const { return port_; }
  // Takes the connection the link has made.
  bool Accept() {
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }
  // Bytes have come and wait unread: the link has begun to send.
  bool Waiting() const {
    char byte = 0;
    return peer_ >= 0 && recv(peer_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
};

// A wait of the link on a fake clock: moves the clock on until `done`,
// but only once `waiting` says the link has reached the wait meant (so
// that no earlier wait of a slow server's reply runs out instead).
bool AdvanceUntil(kplatform::FakeClock& clock, const std::function<bool()>& done,
                  const std::function<bool()>& waiting = [] { return true; }) {
  return ktest::Eventually([&] {
    if (done()) return true;
    if (waiting()) clock.Advance(kplatform::Millis(1000));
    return false;
  });
}

TEST_F(ManagerLinkTest, NoToTheNoResponseQuestionGivesNoHistoryAndClosesTheConnection) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  server.Answer(FakeManager::kHistory, std::nullopt);
  std::atomic<bool> finished{false};
  std::optional<DatalogList> history;
  std::thread query([&] {
    history = client.QueryHistory("1");
    finished = true;
  });
  EXPECT_TRUE(AdvanceUntil(clock, [&] { return finished.load(); }, [&] {
    const std::vector<std::string> seen = server.Connections();
    return !seen.empty() && seen.back().starts_with("HISTORY");
  }));
  query.join();
  EXPECT_FALSE(history.has_value());
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{LinkText(kStrLinkNoResponse)});
  EXPECT_FALSE(client.socket().IsOpen());
  WaitClosed(1);
}

// harden-4: a manager that sends one byte every ten seconds, inside every
// reply wait, is cut off at the reply's overall limit with the link's read
// error: no history, the connection closed. The clock moves on by a gap
// each time the server has sent a byte. A question the link may ask on the
// way (its thread held up past a whole reply wait) is answered Yes and
// only moves the limit on.
TEST_F(ManagerLinkTest, Harden4_ATricklingReplyEndsAtItsTimeLimitAsAReadError) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  const auto gap = std::chrono::seconds(10);
  // A visit whose first field never ends.
  server.AnswerTricklingOnce(FakeManager::kHistory, "DATALOG" E + std::string(100'000, '1'), gap);
  ui.answers.assign(100, kIdYes);
  std::atomic<bool> finished{false};
  std::optional<DatalogList> history;
  std::thread query([&] {
    history = client.QueryHistory("1");
    finished = true;
  });
  ASSERT_TRUE(ktest::Eventually([&] { return server.TrickledBytes() > 0 || finished; }));
  const kplatform::TimePoint first_byte = clock.Now();
  // Three times the limit's worth of bytes: the station still reading then
  // would read for as long as the byte bound allows.
  const size_t most = 3 * kMaxReplyMs / 10'000;
  for (size_t sent = 0; !finished && sent < most;) {
    ASSERT_TRUE(ktest::Eventually([&] { return finished || server.TrickledBytes() > sent; }))
        << "the server sent nothing more";
    sent = server.TrickledBytes();
    if (!finished) clock.Advance(gap);
  }
  EXPECT_TRUE(finished.load()) << "still reading after " << most << " bytes";
  client.socket().Close();  // ends a read still going on
  query.join();
  EXPECT_FALSE(history.has_value());
  const std::vector<std::string> boxes = ui.Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), LinkText(kStrLinkReadError));
  for (size_t i = 0; i + 1 < boxes.size(); ++i) EXPECT_EQ(boxes[i], LinkText(kStrLinkNoResponse));
  EXPECT_GE(clock.Now() - first_byte, kplatform::Millis(kMaxReplyMs) - gap);
  EXPECT_GE(server.TrickledBytes(), kMaxReplyMs / 10'000) << "a byte came within every wait";
  EXPECT_FALSE(client.socket().IsOpen());
  WaitClosed(1);
}

// Issue 31: connecting is bounded by the reply wait: a server that takes no
// connection (its queue is full) leads to 27912 instead of holding the
// thread in a blocking connect.
TEST_F(ManagerLinkTest, Issue31_ConnectingIsBoundedByTheReplyWait) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  // Fill the accept queue; a further SYN is then dropped.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  SetPort(ntohs(a.sin_port));

  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  std::atomic<bool> finished{false};
  bool reached = true;
  std::thread shake([&] {
    reached = client.Handshake();
    finished = true;
  });
  EXPECT_TRUE(AdvanceUntil(clock, [&] { return finished.load(); }));
  shake.join();
  EXPECT_FALSE(reached);
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{LinkText(kStrLinkConnect)});
  for (int fd : fillers) close(fd);
  close(listener);
}

// Issue 31: a send to a peer that has closed is the write error 27908 and
// closes the connection; it never raises SIGPIPE, which would end the
// program with the unit in hand.
TEST_F(ManagerLinkTest, Issue31_SendToAClosedPeerIsAWriteError) {
  server.Answer(FakeManager::kOther, std::string());  // answer nothing, close at once
  ManagerLinkSettings settings;
  settings.port = server.port();
  ASSERT_TRUE(client.socket().Connect(settings));
  ASSERT_TRUE(client.socket().SendBytes("x" EOT));
  EXPECT_TRUE(ktest::Eventually([&] { return !client.socket().SendBytes("more"); }));
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{"Write error on Kestrova-Manager connection"});
  EXPECT_FALSE(client.socket().IsOpen());
  std::string text;
  char separator = 1;
  EXPECT_FALSE(client.socket().ReadFieldAlloc(&text, &separator));
  EXPECT_EQ(ui.Boxes().back(), "Attempt to read on closed Kestrova-Manager connection");
  EXPECT_EQ(separator, 0);
}

// A peer that takes no more bytes: the send waits the reply wait on the
// clock, then asks 27923; Yes waits again, No closes and fails.
TEST_F(ManagerLinkTest, SendThatCannotGoOnAsksWhetherToKeepTrying) {
  SilentPeer peer;
  ASSERT_NE(peer.port(), 0);
  ManagerLinkSettings settings;
  settings.port = peer.port();
  // One clock from the connection on: the request's time limit counts from
  // it, and moves only once the send has begun.
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  ASSERT_TRUE(client.socket().Connect(settings));
  ASSERT_TRUE(peer.Accept());
  ui.answers = {kIdYes, kIdNo};
  const std::string bytes(64 << 20, 'x');
  std::atomic<bool> finished{false};
  bool sent = true;
  std::thread sender([&] {
    sent = client.socket().SendBytes(bytes);
    finished = true;
  });
  EXPECT_TRUE(AdvanceUntil(clock, [&] { return finished.load(); },
                           [&] { return peer.Waiting(); }));
  sender.join();
  EXPECT_FALSE(sent);
  const std::string question = LinkText(kStrLinkCannotSend);
  EXPECT_EQ(ui.Boxes(), (std::vector<std::string>{question, question}));
  EXPECT_FALSE(client.socket().IsOpen());
}

// harden-8: a manager that takes a few bytes of a large unit within every
// reply wait never let a wait of the send run out, and the unit went on
// for hours with no question. The send now ends at the request's overall
// limit with the link's write error: not acknowledged, the connection
// closed. The reply wait is longer than the limit, as a station's
// TolvexServerWait may be, so no question is due on the way; each step of
// the clock lets the manager take one more piece.
TEST_F(ManagerLinkTest, Harden8_AUnitTakenSlowlyEndsAtItsTimeLimitAsAWriteError) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  const auto step = std::chrono::seconds(10);
  server.ReadSlowlyOnce(FakeManager::kUnit, 512, step);
  client.socket().SetWaitSeconds(3600);
  // Far more than the connection's buffers hold, whatever they are tuned to.
  const std::string unit = "DATALOG" E + std::string(size_t{32} << 20, '1') + S "END" S EOT;
  std::atomic<bool> finished{false};
  ManagerLink::SendResult result = ManagerLink::SendResult::kAcknowledged;
  std::thread sender([&] {
    result = client.SendUnit(unit);
    finished = true;
  });
  const auto taken = [&] {
    const std::vector<std::string> seen = server.Connections();
    return seen.size() == 2 ? seen[1].size() : size_t{0};
  };
  ASSERT_TRUE(ktest::Eventually([&] { return finished || taken() > 0; }));
  const kplatform::TimePoint start = clock.Now();  // the unit's connection came at this time
  while (!finished && clock.Now() - start < kplatform::Millis(kMaxReplyMs)) {
    const size_t before = taken();
    clock.Advance(step);
    if (!ktest::Eventually([&] { return finished || taken() > before; })) {
      ADD_FAILURE() << "the manager took nothing more";
      break;
    }
  }
  // At the limit the send ends with no more time passing.
  if (!ktest::Eventually([&] { return finished.load(); })) {
    ADD_FAILURE() << "still sending at the limit";
    // Past the reply wait, whose question is answered No.
    EXPECT_TRUE(ktest::Eventually([&] {
      if (!finished) clock.Advance(std::chrono::minutes(1));
      return finished.load();
    }));
  }
  sender.join();
  EXPECT_EQ(result, ManagerLink::SendResult::kFailed);
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{LinkText(kStrLinkWriteError)});
  EXPECT_EQ(clock.Now() - start, kplatform::Millis(kMaxReplyMs));
  EXPECT_LT(taken(), unit.size());
  EXPECT_FALSE(client.socket().IsOpen());
}

// The limit counts from the operator's last answer to keep trying: a peer
// that takes nothing is asked about every reply wait, past the limit
// counted from the connection, until the operator says No.
TEST_F(ManagerLinkTest, Harden8_KeepingOnTryingMovesTheSendsTimeLimitOn) {
  SilentPeer peer;
  ASSERT_NE(peer.port(), 0);
  ManagerLinkSettings settings;
  settings.port = peer.port();

  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  ASSERT_TRUE(client.socket().Connect(settings));
  ASSERT_TRUE(peer.Accept());
  const kplatform::TimePoint start = clock.Now();
  client.socket().SetWaitSeconds(60);
  // Questions about every minute, the twelfth past ten minutes.
  ui.answers.assign(12, kIdYes);
  ui.answers.push_back(kIdNo);
  const std::string bytes(size_t{32} << 20, 'x');
  std::atomic<bool> finished{false};
  bool sent = true;
  std::thread sender([&] {
    sent = client.socket().SendBytes(bytes);
    finished = true;
  });
  EXPECT_TRUE(AdvanceUntil(clock, [&] { return finished.load(); },
                           [&] { return peer.Waiting(); }));
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>(13, LinkText(kStrLinkCannotSend)));
  EXPECT_GT(clock.Now() - start, kplatform::Millis(kMaxReplyMs) + std::chrono::seconds(60));
  EXPECT_FALSE(client.socket().IsOpen());
}

// The history query sends the spool's waiting units first; with an empty
// spool path it says so and still asks.
TEST_F(ManagerLinkTest, HistoryQuerySendsTheSpoolFirst) {
  FakeSpoolUi spool_ui;
  ManagerSpool spool(client, spool_ui);
  client.SetSpool(&spool);
  spool.SetPath(dir.Join("Kestrova-Manager.log"));
  server.AnswerOnce(FakeManager::kUnit, "\x15" S EOT);
  spool.LogUnit(SmallUnit("111"));
  ui.log.clear();
  const size_t before = server.Connections().size();
  spool_ui.backlog_answers = {kBacklogLogAll};
  EXPECT_TRUE(client.QueryHistory("111").has_value());
  std::vector<std::string> seen = server.Connections();
  seen.erase(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(seen, (std::vector<std::string>{"VERSION" S EOT, "", "VERSION" S EOT,
                                            EncodeUnit(SmallUnit("111")), "VERSION" S EOT,
                                            "HISTORY" E "111" S EOT}));

  spool.SetPath("");
  ui.log.clear();
  EXPECT_TRUE(client.QueryHistory("111").has_value());
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{"Failed to create intermediate results file"});

  spool.SetPath(dir.Join("Kestrova-Manager.log"));
  server.AnswerOnce(FakeManager::kUnit, "\x15" S EOT);
  spool.LogUnit(SmallUnit("111"));
  SetPort(DeadPort());
  ui.log.clear();
  EXPECT_FALSE(client.QueryHistory("111").has_value()) << "the server is away for the spool";
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{LinkText(kStrLinkConnect)});
}

// A window thread for the test: the test's own thread, whose loop is the
// test itself.
using testing::QuietWindow;

// The deadlock mend end to end: the history thread holds the data-source
// lock and asks 27922 through the bridge while the window thread waits for
// the lock to ask for hints; both finish.
TEST_F(ManagerLinkTest, HistoryQuestionIsAnsweredWhileTheWindowThreadWaitsForHints) {
  MessageBoxRecorder boxes;
  boxes.Answer({kIdNo});
  ManagerClient bridged;  // its boxes go through the bridge
  DataSources sources(&bridged, nullptr, nullptr);
  bridged.SetSpool(&sources.spool());
  DataSourceSettings settings;
  settings.db_history = 1;
  settings.spool_path = dir.Join("Kestrova-Manager.log");
  sources.SetSettings(settings);
  server.Answer(FakeManager::kHistory, std::nullopt);
  server.Answer(FakeManager::kHints, "HINT" E "0" E "1" E "100" S "END" S EOT);

  QuietWindow window;
  AttachUiWindow(&window);
  kplatform::FakeClock clock;
  std::optional<DatalogList> history;
  std::atomic<bool> history_done{false};
  std::optional<HintList> hints;
  {
    kplatform::ScopedClock scoped(&clock);
    std::thread history_thread([&] {
      history = sources.FetchHistory("111");
      history_done = true;
    });
    // The window thread serves the history thread's activity-line requests.
    EXPECT_TRUE(ktest::Eventually([&] {
      ServeWaitingUiRequest();
      const auto c = server.Connections();
      return !c.empty() && c.back().starts_with("HISTORY");
    }));
    std::atomic<bool> stop{false};
    // Time passes for the history thread's wait and for the window thread's
    // slices of waiting on the lock, until the history thread is through.
    std::thread ticker([&] {
      while (!stop && !history_done) {
        clock.Advance(kplatform::Millis(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    DatalogRecord unit = SmallUnit("111");
    hints = sources.FetchHints("111", *unit.runs);
    stop = true;
    ticker.join();
    history_thread.join();
  }
  ShutdownUiBridge();
  DetachUiWindow();
  EXPECT_TRUE(history_done);
  EXPECT_FALSE(history.has_value());
  ASSERT_TRUE(hints.has_value());
  EXPECT_EQ(hints->size(), 1u);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().text, LinkText(kStrLinkNoResponse));
  EXPECT_EQ(boxes.last().caption, "Kestrova-Manager Connection Error");
}

}  // namespace
}  // namespace kestrova
