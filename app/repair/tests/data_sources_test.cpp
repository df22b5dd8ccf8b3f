/*
 * Tests DataSources, which picks the source of job details and histories from the settings and
 * sends each logged unit to the chosen targets. Fakes for the manager link, the exchange and the
 * customer library answer with a status code or name of their own ("M", "X", "C"), so a result
 * shows which source served it. Each fake also writes a note into the global list that the fixture
 * installs, so a test can check which sources were called and in what order. The last test checks
 * that a thread waiting for the data-source lock still serves requests to the window.
 */
#include "repair/data_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/bridge/ui_bridge.h"
#include "fakes.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "repair/manager/manager_record.h"
#include "repair/tests/test_support.h"
#include "test_support.h"

namespace kestrova {
namespace {

using testing::FakeLink;
using testing::FakeSpoolUi;
using testing::ScopedTimeZone;
using testing::SmallUnit;

// Set only while a DispatchTest exists; when it is null, Note drops the text, so fakes used
// elsewhere record nothing.
std::vector<std::string>* noted_calls = nullptr;
void Note(const std::string& what) {
  if (noted_calls) noted_calls->push_back(what);
}

// Answers every call: a job named after the looked-up value, and a one-visit history with status
// "X".
class FakeExchange : public ExchangeSource {
 public:
  bool LookupJobData(JobKeyKind, const std::string&, const std::string& value,
                     JobRecord* job) override {
    Note("exchange job");
    job->name = "from exchange " + value;
    return true;
  }
  void LogToExchange(const DatalogRecord& unit) override { Note("exchange " + unit.imei); }
  std::optional<DatalogList> ReadUnitHistory(const std::string& imei) override {
    Note("exchange history");
    DatalogList list(1);
    list[0].imei = imei;
    list[0].status_code = "X";
    return list;
  }
};

// loaded lets a test make the library look absent without changing the settings.
class FakeCustomer : public CustomerSource {
 public:
  bool loaded = true;
  bool Loaded() const override { return loaded; }
  std::optional<JobRecord> GetJob(JobKeyKind, const std::string&, const std::string&) override {
    Note("customer job");
    JobRecord job;
    job.name = "from customer";
    return job;
  }
  void LogData(const DatalogRecord& unit) override { Note("customer " + unit.imei); }
  std::optional<DatalogList> GetHistory(const std::string& imei) override {
    Note("customer history");
    DatalogList list(1);
    list[0].imei = imei;
    list[0].status_code = "C";
    return list;
  }
};

class LoggingLink : public FakeLink {
 public:
  // Each handshake is noted as "manager", so a unit sent to the manager shows up once in the call
  // order.
  bool Handshake() override {
    Note("manager");
    return FakeLink::Handshake();
  }
  std::optional<DatalogList> QueryHistory(const std::string& imei) override {
    Note("manager history");
    DatalogList list(1);
    list[0].imei = imei;
    list[0].status_code = "M";
    return list;
  }
};

class DispatchTest : public ::testing::Test {
 protected:
  // The fixture owns calls; it clears the global pointer in its destructor so no note is written
  // into a destroyed vector.
  DispatchTest() { noted_calls = &calls; }
  ~DispatchTest() override { noted_calls = nullptr; }

  DataSourceSettings Settings() const {
    DataSourceSettings s;
    // Spool file in the temporary directory, so each fixture starts without a spool left by an
    // earlier test.
    s.spool_path = dir.Join("Kestrova-Manager.log");
    return s;
  }

  ScopedTimeZone utc{"UTC"};
  ktest::TempDir dir;
  ktest::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  std::vector<std::string> calls;
  LoggingLink link;
  FakeExchange exchange;
  FakeCustomer customer;
  FakeSpoolUi ui;
};

TEST_F(DispatchTest, JobDetailsByDbJob) {
  struct Case {
    int db_job;
    bool customer_loaded;
    std::optional<std::string> want_name;
  };
  // Only db_job 2 (exchange) and 3 (customer, when it is loaded) give details; 0, 1 and the
  // unknown 7 give none.
  const Case kCases[] = {
      {0, true, std::nullopt},
      {1, true, std::nullopt},  // the manager gives no job details
      {2, true, "from exchange 123"},
      {3, true, "from customer"},
      {3, false, std::nullopt},  // no customer library
      {7, true, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.db_job);
    // A new DataSources for every case, so no setting carries over from the case before.
    DataSources sources(&link, &exchange, &customer, ui);
    DataSourceSettings s = Settings();
    s.db_job = c.db_job;
    sources.SetSettings(s);
    // Set after SetSettings: a different answer for the same settings shows that Loaded is read
    // when the lookup runs.
    customer.loaded = c.customer_loaded;
    std::optional<JobRecord> job = sources.FetchJobData(JobKeyKind::kImei, "", "123");
    EXPECT_EQ(job ? std::optional<std::string>(job->name) : std::nullopt, c.want_name);
  }
}

TEST_F(DispatchTest, HistoryByDbHistory) {
  struct Case {
    int db_history;
    std::optional<std::string> want_status;
  };
  // 1 manager, 2 exchange, 3 customer; 0 and the unknown 9 give no history at all.
  const Case kCases[] = {{0, std::nullopt}, {1, "M"}, {2, "X"}, {3, "C"}, {9, std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.db_history);
    DataSources sources(&link, &exchange, &customer, ui);
    DataSourceSettings s = Settings();
    s.db_history = c.db_history;
    sources.SetSettings(s);
    std::optional<DatalogList> history = sources.FetchHistory("123");
    ASSERT_EQ(history.has_value(), c.want_status.has_value());
    if (history) {
      EXPECT_EQ(history->front().status_code, *c.want_status);
    }
  }
}

TEST_F(DispatchTest, UnitIsLoggedToEachChosenTargetInOrder) {
  DataSources sources(&link, &exchange, &customer, ui);
  DataSourceSettings s = Settings();
  s.log_manager = s.log_exchange = s.log_custom = true;
  sources.SetSettings(s);
  sources.LogUnitData(SmallUnit("111"));
  // Order manager, exchange, customer; the manager also receives exactly one encoded copy of the
  // unit.
  EXPECT_EQ(calls, (std::vector<std::string>{"manager", "exchange 111", "customer 111"}));
  EXPECT_EQ(link.sent, std::vector<std::string>{EncodeUnit(SmallUnit("111"))});

  calls.clear();
  // With the manager and the library turned off, only the exchange is called for the next unit.
  s.log_manager = false;
  s.log_custom = false;
  sources.SetSettings(s);
  sources.LogUnitData(SmallUnit("222"));
  EXPECT_EQ(calls, std::vector<std::string>{"exchange 222"});
}

// With the manager away, the exchange and the customer library still get
// the unit, and the unit waits in the spool.
TEST_F(DispatchTest, ManagerAwayWhileTheOtherTargetsStillGetTheUnit) {
  // Both a missing link and an unreachable one must leave the unit in the spool.
  for (bool no_link : {false, true}) {
    SCOPED_TRACE(no_link ? "no link at all" : "link unreachable");
    calls.clear();
    // The old spool is removed, so the file read below holds only this case's unit.
    std::remove(Settings().spool_path.c_str());
    link.reachable = false;
    DataSources sources(no_link ? nullptr : &link, &exchange, &customer, ui);
    DataSourceSettings s = Settings();
    s.log_manager = s.log_exchange = s.log_custom = true;
    sources.SetSettings(s);
    sources.LogUnitData(SmallUnit("111"));
    EXPECT_EQ(calls.back(), "customer 111");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "exchange 111"), calls.end());
    std::ifstream in(s.spool_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // After the first 810 bytes of the spool file, the rest must be exactly the encoded unit.
    EXPECT_EQ(bytes.str().substr(810), EncodeUnit(SmallUnit("111")));
  }
}

// A window thread for the test: the test's own thread, whose loop is the
// test itself.
using testing::QuietWindow;

// Issue 30: a history thread that holds the data-source lock and asks the
// operator is answered while the window thread waits for the lock, instead
// of both waiting for ever.
TEST_F(DispatchTest, Issue30_WindowThreadServesTheHolderWhileItWaits) {
  QuietWindow window;
  // QuietWindow is the window thread for SendUiRequest while it is attached.
  AttachUiWindow(&window);
  DataSources sources(&link, &exchange, &customer, ui);
  std::atomic<bool> holding{false};
  int answer = 0;
  std::thread history([&] {
    sources.Lock();
    holding = true;
    // The request is sent while the lock is held, so only a waiting Lock that serves requests can
    // answer it.
    answer = SendUiRequest(UIREQ_MANAGER_BACKLOG, 0, [] { return 3; });
    sources.Unlock();
  });
  while (!holding) std::this_thread::yield();
  sources.Lock();  // would never return if the window thread only waited
  sources.Unlock();
  history.join();
  // The bridge is shut down before the window is detached, and the answer is checked only after
  // both.
  ShutdownUiBridge();
  DetachUiWindow();
  EXPECT_EQ(answer, 1);
}

}  // namespace
}  // namespace kestrova
