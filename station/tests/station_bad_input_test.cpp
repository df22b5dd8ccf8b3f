// A station's logging when something along the way goes wrong: a manager
// server that drops the connection in the middle of a unit, a full disk
// under the manager spool, a damaged exchange script and a database server
// that stops while the station works. Each gives the operator its message,
// and every unit still reaches a store that keeps it: the spool holds what
// the manager did not take until the next completion sends it, and the
// exchange, which keeps nothing for later, is backed by the manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "repair/tests/fake_manager.h"
#include "repair/tests/fakes.h"
#include "ktest/free_port.h"
#include "ktest/postgres_server.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "manager_station.h"
#include "repair/data_sources.h"
#include "repair/exchange/exchange.h"
#include "repair/manager/manager_client.h"
#include "repair/manager/manager_record.h"
#include "repair/tests/test_support.h"

namespace kestrova::station {
namespace {

using testing::FakeManager;

constexpr char kEot = 0x04;
constexpr const char* kSampleScript = KESTROVA_DIST_DIR "/Exchange/kestrova.odbc";

// One PostgreSQL server for every test that runs the exchange, made and
// loaded with the sample schema on first use, stopped after the last test.
// It is the program's only data source: the driver manager keeps what it
// read of its ini files for the process, so a second one would not be seen.
class SharedDatabase : public ::testing::Environment {
 public:
  // The server, or nullptr with the reason.
  ktest::PostgresServer* Get(std::string* why) {
    if (!server_ && why_.empty()) {
      auto server = std::make_unique<ktest::PostgresServer>();
      why_ = server->Unavailable();
      if (why_.empty() && server->Create(&why_)) {
        server->RunFile(KESTROVA_DIST_DIR "/Exchange/schema.sql");
        server->RunFile(KESTROVA_DIST_DIR "/Exchange/schema-postgresql.sql");
        server->UseDataSource();
        server_ = std::move(server);
      }
    }
    *why = why_;
    if (server_) {
      server_->Query("DELETE FROM testdata; DELETE FROM testruns; DELETE FROM repairs; "
                     "DELETE FROM jobdata; DELETE FROM sessions;");
    }
    return server_.get();
  }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<ktest::PostgresServer> server_;
  std::string why_;
};
SharedDatabase* const database =
    static_cast<SharedDatabase*>(::testing::AddGlobalTestEnvironment(new SharedDatabase));

class RecordingExchangeUi : public ExchangeUi {
 public:
  std::vector<std::string> messages;
  void Message(const std::string& text) override { messages.push_back(text); }
  void Status(int) override {}
};

// A whole unit (job details, two runs, repairs) under its own IMEI, long
// enough to go to the server in several pieces.
DatalogRecord Unit(const std::string& imei) {
  DatalogRecord unit = testing::FullUnit();
  unit.imei = imei;
  unit.start_time += std::atol(imei.substr(9).c_str()) % 100000;
  return unit;
}

// The station's logging as the program wires it: LogVardeni through the
// spool to the manager on `port`, LogODBC through the exchange script.
class StationLogging {
 public:
  StationLogging(const ktest::TempDir& dir, bool log_exchange) {
    link_.SetSettingsSource([this] {
      ManagerLinkSettings s;
      s.port = manager_port;
      s.server_wait = 5;
      return s;
    });
    link_.SetSpool(&sources_.spool());
    DataSourceSettings settings;
    settings.log_manager = true;
    settings.log_exchange = log_exchange;
    settings.spool_path = spool_path = dir.Join("Kestrova-Manager.log");
    settings.server_wait = 5;
    sources_.SetSettings(settings);
  }
  ~StationLogging() { exchange_.CloseExchange(); }

  void Complete(const DatalogRecord& unit) { sources_.LogUnitData(unit); }
  // The boxes of both logging paths and the spool's messages since the
  // last call.
  std::vector<std::string> TakeLinkBoxes() { return std::exchange(link_ui_.boxes, {}); }
  std::vector<std::string> TakeExchangeBoxes() { return std::exchange(exchange_ui_.messages, {}); }
  std::vector<int> TakeSpoolErrors() { return std::exchange(spool_ui.errors, {}); }

  int manager_port = -1;
  std::string script = kSampleScript;
  std::string spool_path;
  testing::FakeSpoolUi spool_ui;

 private:
  BoxLinkUi link_ui_;
  ManagerClient link_{link_ui_};
  RecordingExchangeUi exchange_ui_;
  OdbcExchange exchange_{[this] { return script; }, exchange_ui_};
  DataSources sources_{&link_, &exchange_, nullptr, spool_ui};
};

// The IMEIs of the units still waiting in the spool (after its resume
// offset), in order; none when the file is gone.
std::vector<std::string> Waiting(const std::string& spool) {
  std::vector<std::string> imeis;
  if (access(spool.c_str(), F_OK) != 0) return imeis;
  const std::string data = ktest::ReadFile(spool);
  for (size_t at = std::strtoul(data.c_str(), nullptr, 10); at < data.size();) {
    const size_t end = data.find(kEot, at);
    imeis.push_back(data.substr(at + 8, 15));
    at = end == std::string::npos ? data.size() : end + 1;
  }
  return imeis;
}

// The units the server read whole from connection `from` on, in order.
std::vector<std::string> UnitsReadSince(const FakeManager& server, size_t from) {
  std::vector<std::string> units;
  const std::vector<std::string> connections = server.Connections();
  for (size_t i = from; i < connections.size(); ++i) {
    const std::string& c = connections[i];
    if (c.starts_with("DATALOG") && c.ends_with(std::string(1, kEot))) units.push_back(c);
  }
  return units;
}

std::string Rows(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  return all;
}

TEST(StationBadInput, AManagerThatDropsMidUnitLeavesItFirstInTheSpoolForTheNextCompletion) {
  testing::ScopedTimeZone utc("UTC");
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  FakeManager server;
  StationLogging station(dir, /*log_exchange=*/false);
  station.manager_port = server.port();
  const std::string read_error = "Read error on Kestrova-Manager connection";
  const std::string write_error = "Write error on Kestrova-Manager connection";
  const size_t unit_bytes = EncodeUnit(Unit("490154203237100")).size();
  ASSERT_GT(unit_bytes, 512u) << "a unit of several pieces, longer than one read of the server";

  struct Case {
    const char* why;
    FakeManager::Kind kind;
    size_t after_bytes;
    std::set<std::string> boxes;  // the one box is one of these
    const char* dropped;
    const char* next;
  };
  // Cut while the station still sends, the write fails; once it has sent
  // everything, the wait for the answer does. Which one a cut in the
  // middle meets is the machine's timing.
  const Case kCases[] = {
      {"during the version exchange", FakeManager::kVersion, 1, {read_error},
       "490154203237100", "490154203237110"},
      {"after the unit's first piece", FakeManager::kUnit, 100, {read_error, write_error},
       "490154203237200", "490154203237210"},
      {"after the whole unit, before its answer", FakeManager::kUnit, unit_bytes, {read_error},
       "490154203237300", "490154203237310"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const size_t before = server.Connections().size();
    server.DropOnce(c.kind, c.after_bytes);
    station.Complete(Unit(c.dropped));
    const std::vector<std::string> boxes = station.TakeLinkBoxes();
    ASSERT_EQ(boxes.size(), 1u) << Rows(boxes);
    EXPECT_EQ(c.boxes.count(boxes[0]), 1u) << boxes[0];
    EXPECT_EQ(Waiting(station.spool_path), std::vector<std::string>{c.dropped});
    if (c.kind == FakeManager::kUnit && c.after_bytes < unit_bytes) {
      const std::string got = server.Connections().back();
      EXPECT_LT(got.size(), unit_bytes) << "the server did not drop in the middle";
    }

    station.spool_ui.backlog_answers = {kBacklogLogAll};
    station.spool_ui.asked.clear();
    station.Complete(Unit(c.next));
    EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{});
    EXPECT_EQ(station.spool_ui.asked, std::vector<std::string>{"backlog"});
    EXPECT_EQ(Waiting(station.spool_path), std::vector<std::string>{});
    EXPECT_EQ(station.TakeSpoolErrors(), std::vector<int>{});
    std::vector<std::string> want;
    if (c.after_bytes == unit_bytes) want.push_back(EncodeUnit(Unit(c.dropped)));
    want.push_back(EncodeUnit(Unit(c.dropped)));
    want.push_back(EncodeUnit(Unit(c.next)));
    EXPECT_EQ(UnitsReadSince(server, before), want);
  }
}

// The spool's write fails as on a full disk: the unit that could not be
// appended is not the manager's (so it has always been), but the exchange
// has it, and the units already waiting stay whole and go on the next pass.
TEST(StationBadInput, AFullDiskUnderTheSpoolLosesNoUnit) {
  std::string why;
  ktest::PostgresServer* db = database->Get(&why);
  if (db == nullptr) GTEST_SKIP() << why;
  testing::ScopedTimeZone utc("UTC");
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  struct Countdown {
    ~Countdown() { SetSpoolWriteFailureCountdown(0); }
  } reset_countdown;
  FakeManager server;
  StationLogging station(dir, /*log_exchange=*/true);
  station.manager_port = ktest::FreeLoopbackPort();  // nothing listens: the manager is away
  const std::string connect_question =
      "Error connecting to Kestrova-Manager server.\r\n\r\nIf the Kestrova-Manager server is not "
      "running, start it now and press Retry.\r\n\r\nPress Cancel to abort this attempt.";

  // No spool yet, and it cannot be made.
  SetSpoolWriteFailureCountdown(1);
  station.Complete(Unit("490154203237100"));
  EXPECT_EQ(station.TakeSpoolErrors(), std::vector<int>{kStrSpoolCreateFailed});
  RegisterRepairStrings();
  EXPECT_EQ(LoadStr(kStrSpoolCreateFailed), "Failed to create intermediate results file");
  EXPECT_NE(access(station.spool_path.c_str(), F_OK), 0) << "a spool without its filler was left";
  EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{});

  // A unit waits for the manager; the next one does not fit on the disk.
  SetSpoolWriteFailureCountdown(0);
  station.Complete(Unit("490154203237200"));
  EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{connect_question});
  ASSERT_EQ(Waiting(station.spool_path), std::vector<std::string>{"490154203237200"});
  const std::string kept = ktest::ReadFile(station.spool_path);
  SetSpoolWriteFailureCountdown(1);
  station.Complete(Unit("490154203237300"));
  EXPECT_EQ(station.TakeSpoolErrors(), std::vector<int>{kStrSpoolCreateFailed});
  EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{});
  EXPECT_TRUE(ktest::ReadFile(station.spool_path) == kept) << "the waiting unit was touched";

  // The manager is back: the waiting unit goes first.
  SetSpoolWriteFailureCountdown(0);
  station.manager_port = server.port();
  station.spool_ui.backlog_answers = {kBacklogLogAll};
  station.Complete(Unit("490154203237400"));
  EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{});
  EXPECT_EQ(Waiting(station.spool_path), std::vector<std::string>{});
  EXPECT_EQ(UnitsReadSince(server, 0),
            (std::vector<std::string>{EncodeUnit(Unit("490154203237200")),
                                      EncodeUnit(Unit("490154203237400"))}));
  EXPECT_EQ(station.TakeExchangeBoxes(), std::vector<std::string>{});
  EXPECT_EQ(db->Query("SELECT IMEI, count(*) FROM sessions GROUP BY IMEI ORDER BY IMEI"),
            (std::vector<std::string>{"490154203237100|1", "490154203237200|1",
                                      "490154203237300|1", "490154203237400|1"}));
  EXPECT_EQ(station.TakeSpoolErrors(), std::vector<int>{});
}

// A damaged exchange script stops the exchange's logging with its box; the
// manager takes the unit all the same. The script's data source is up: the
// library connects before it reads the blocks.
TEST(StationBadInput, ADamagedExchangeScriptGivesItsBoxAndTheManagerTakesTheUnit) {
  std::string why;
  if (database->Get(&why) == nullptr) GTEST_SKIP() << why;
  testing::ScopedTimeZone utc("UTC");
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  FakeManager server;
  StationLogging station(dir, /*log_exchange=*/true);
  station.manager_port = server.port();
  const std::string sample = ktest::ReadFile(kSampleScript);
  auto damaged = [&](const char* name, const std::string& from, const std::string& to) {
    std::string text = sample;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the sample script changed: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return dir.Write(name, text);
  };
  auto line_of = [&](const std::string& text) {
    const size_t at = sample.find(text);
    return 1 + std::count(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  };
  const std::string session_tail =
      "\r\n\r\nScript Section: Datalog\r\n\r\nScript sub-section: Session";
  const std::string missing = dir.Join("missing.odbc");
  const std::string in_file = "\r\n\r\nKestrova-Exchange Configuration File: ";

  struct Case {
    const char* why;
    std::string script;
    std::string box_starts;  // the box is this, or this and then the line, column and block
    std::string imei;
  };
  const Case kCases[] = {
      {"no file", missing,
       "Failed to open Kestrova-Exchange configuration file" + in_file + missing,
       "490154203237500"},
      {"no section for logging", damaged("section.odbc", "{Datalog}", "{DataLog Old}"),
       "Unable to  locate Kestrova-Exchange script section" + in_file + dir.Join("section.odbc") +
           session_tail,
       "490154203237600"},
      {"a statement without its colon",
       damaged("colon.odbc", "<Session>\n1: INSERT INTO sessions",
               "<Session>\n1 INSERT INTO sessions"),
       "Expected colon (:)" + in_file + dir.Join("colon.odbc") + "\r\n\r\nLine: " +
           std::to_string(line_of("1: INSERT INTO sessions")) + "   Column: ",
       "490154203237700"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    station.script = c.script;
    const size_t before = server.Connections().size();
    station.Complete(Unit(c.imei));
    const std::vector<std::string> boxes = station.TakeExchangeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << Rows(boxes);
    EXPECT_EQ(boxes[0].rfind(c.box_starts, 0), 0u) << boxes[0];
    if (boxes[0] != c.box_starts) {
      EXPECT_TRUE(boxes[0].ends_with(session_tail)) << boxes[0];
    }
    EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{});
    EXPECT_EQ(UnitsReadSince(server, before), std::vector<std::string>{EncodeUnit(Unit(c.imei))});
    EXPECT_EQ(Waiting(station.spool_path), std::vector<std::string>{});
  }
}

// The database server stops while the station works: the unit completed in
// the outage gives the exchange's box and is kept by the manager alone (the
// exchange keeps no unit for a later resend); once the server is back the
// next unit reaches the database again.
TEST(StationBadInput, ADatabaseThatStopsMidRunShowsTheExchangeErrorAndTheManagerKeepsTheUnit) {
  std::string why;
  ktest::PostgresServer* db = database->Get(&why);
  if (db == nullptr) GTEST_SKIP() << why;
  testing::ScopedTimeZone utc("UTC");
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  FakeManager server;
  StationLogging station(dir, /*log_exchange=*/true);
  station.manager_port = server.port();

  station.Complete(Unit("490154203237800"));
  EXPECT_EQ(station.TakeExchangeBoxes(), std::vector<std::string>{});
  ASSERT_TRUE(db->Stop(&why)) << why;
  struct Restart {
    ktest::PostgresServer* db;
    bool stopped = true;
    ~Restart() {
      std::string why;
      if (stopped && !db->Start(&why)) ADD_FAILURE() << why;
    }
  } restart{db};

  station.Complete(Unit("490154203237810"));
  const std::vector<std::string> boxes = station.TakeExchangeBoxes();
  ASSERT_EQ(boxes.size(), 1u) << Rows(boxes);
  const std::string file_part = "\r\n\r\nKestrova-Exchange Configuration File: " +
                                std::string(kSampleScript) + "\r\n\r\nLine: ";
  EXPECT_GT(boxes[0].find(file_part), 0u) << "the library's message comes first: " << boxes[0];
  EXPECT_NE(boxes[0].find(file_part), std::string::npos) << boxes[0];
  EXPECT_TRUE(boxes[0].ends_with("\r\n\r\nScript Section: Datalog\r\n\r\nScript sub-section: Session"))
      << boxes[0];
  EXPECT_EQ(station.TakeLinkBoxes(), std::vector<std::string>{});

  ASSERT_TRUE(db->Start(&why)) << why;
  restart.stopped = false;
  station.Complete(Unit("490154203237820"));
  EXPECT_EQ(station.TakeExchangeBoxes(), std::vector<std::string>{});
  EXPECT_EQ(db->Query("SELECT IMEI FROM sessions ORDER BY IMEI"),
            (std::vector<std::string>{"490154203237800", "490154203237820"}));
  EXPECT_EQ(UnitsReadSince(server, 0),
            (std::vector<std::string>{EncodeUnit(Unit("490154203237800")),
                                      EncodeUnit(Unit("490154203237810")),
                                      EncodeUnit(Unit("490154203237820"))}));
  EXPECT_EQ(Waiting(station.spool_path), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrova::station
