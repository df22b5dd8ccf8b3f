// Several stations, one database: each station logs its completed units to
// one PostgreSQL server through the ODBC exchange and the bundled sample
// exchange script, and reads unit histories back from it. A station is a
// process of its own, as in a shop: the exchange library keeps one set of
// connections per process.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ktest/postgres_server.h"
#include "repair/data_sources.h"
#include "repair/exchange/exchange.h"
#include "repair/tests/test_support.h"

namespace kestrova::station {
namespace {

constexpr const char* kScript = KESTROVA_DIST_DIR "/Exchange/kestrova.odbc";
constexpr const char* kSharedImei = "351234567890123";  // FullUnit's

class RecordingUi : public ExchangeUi {
 public:
  std::vector<std::string> messages;
  void Message(const std::string& text) override { messages.push_back(text); }
  void Status(int) override {}
};

// One station's data sources as the program sets them for DbHistory 2 and
// LogODBC: the exchange on the sample script.
class Station {
 public:
  // A handset is at one station at a time: each station's visits start at
  // its own hour.
  Station(std::string operator_name, int number)
      : operator_(std::move(operator_name)), hour_(number) {
    DataSourceSettings settings;
    settings.db_history = 2;
    settings.log_exchange = true;
    sources_.SetSettings(settings);
  }
  ~Station() { exchange_.CloseExchange(); }

  DatalogRecord Unit(const std::string& imei) const {
    DatalogRecord unit = imei == kSharedImei ? testing::FullUnit() : testing::SmallUnit(imei);
    unit.operator_name = operator_;
    unit.start_time += 3600 * hour_;
    unit.end_time += 3600 * hour_;
    return unit;
  }
  void Complete(const std::string& imei) { sources_.LogUnitData(Unit(imei)); }
  std::optional<DatalogList> History(const std::string& imei) {
    return sources_.FetchHistory(imei);
  }
  std::vector<std::string>& messages() { return ui_.messages; }

 private:
  std::string operator_;
  int hour_;
  RecordingUi ui_;
  OdbcExchange exchange_{[] { return std::string(kScript); }, ui_};
  DataSources sources_{nullptr, &exchange_, nullptr};
};

// A visit as one line: who, status, results of its runs, repair sections.
std::string VisitLine(const DatalogRecord& visit) {
  return visit.operator_name + " " + visit.status_code + " results " +
         std::to_string(visit.runs ? visit.runs->ResultCount() : 0) + " repairs " +
         std::to_string(visit.repair.size());
}

std::vector<std::string> StationImeis(int station) {
  std::vector<std::string> imeis;
  for (int i = 0; i < 4; ++i) {
    imeis.push_back("49015420323" + std::to_string(station) + std::to_string(i) + "00");
  }
  imeis.insert(imeis.begin() + 2, kSharedImei);
  return imeis;
}

// A station in a child process. It completes its units, says "logged",
// waits for the word to read the shared IMEI's history, and then sends one
// line per visit and one per exchange box. Nothing of the test framework
// runs in the child.
class StationProcess {
 public:
  StationProcess(int number, const std::string& operator_name) {
    int report[2], go[2];
    if (pipe(report) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      close(go[1]);
      _exit(Body(number, operator_name, report[1], go[0]));
    }
    close(report[1]);
    close(go[0]);
    report_ = report[0];
    go_ = go[1];
  }
  ~StationProcess() {
    if (go_ >= 0) close(go_);
    if (report_ >= 0) close(report_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  // Reads up to the next line end; false at the end of the output or when
  // the station says nothing for the bound.
  bool ReadLine(std::string* line) {
    line->clear();
    for (;;) {
      pollfd p{report_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return false;
      char c;
      const ssize_t n = read(report_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (c == '\n') return true;
      *line += c;
    }
  }
  void Go() {
    if (write(go_, "g", 1) != 1) ADD_FAILURE() << "the station went away";
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static void Say(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
  }
  static int Body(int number, const std::string& operator_name, int report, int go) {
    {
      Station station(operator_name, number);
      for (const std::string& imei : StationImeis(number)) station.Complete(imei);
      Say(report, "logged");
      char c;
      if (read(go, &c, 1) != 1) return 2;
      std::optional<DatalogList> history = station.History(kSharedImei);
      if (!history) {
        Say(report, "no history");
      } else {
        for (const DatalogRecord& visit : *history) Say(report, "visit " + VisitLine(visit));
      }
      for (const std::string& m : station.messages()) Say(report, "box " + m);
    }
    return 0;
  }

  pid_t pid_ = -1;
  int report_ = -1, go_ = -1;
};

// The PostgreSQL data source of the bundled sample odbc.ini, named
// "kestrova" and pointed at this server's port and database.
std::string SampleDataSource(int port) {
  const std::string ini = ktest::ReadFile(KESTROVA_DIST_DIR "/Exchange/odbc.ini");
  const size_t at = ini.find("[kestrova-postgresql]");
  EXPECT_NE(at, std::string::npos) << "the sample odbc.ini lost its PostgreSQL data source";
  if (at == std::string::npos) return "";
  std::istringstream lines(ini.substr(at));
  std::string header;
  std::getline(lines, header);
  std::string section = "[kestrova]\n";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) break;
    if (line.starts_with("Port")) line = "Port = " + std::to_string(port);
    if (line.starts_with("Database")) line = "Database = postgres";
    section += line + "\n";
  }
  return section;
}

class SharedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why_not = server_.Unavailable();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    std::string why;
    ASSERT_TRUE(server_.Create(&why)) << why;
    server_.RunFile(KESTROVA_DIST_DIR "/Exchange/schema.sql");
    server_.RunFile(KESTROVA_DIST_DIR "/Exchange/schema-postgresql.sql");
    server_.UseDataSource();
    // The stations read it after this: they start later.
    server_.dir().Write("odbc.ini", SampleDataSource(server_.port()));
  }

  ktest::PostgresServer server_;
};

TEST_F(SharedDatabaseTest, TwoStationsAtOnceLogEveryUnitOnceAndSeeEachOthersVisits) {
  StationProcess a(1, "station-a"), b(2, "station-b");
  ASSERT_TRUE(a.started() && b.started());
  std::string line;
  ASSERT_TRUE(a.ReadLine(&line)) << "station a did not finish logging";
  EXPECT_EQ(line, "logged");
  ASSERT_TRUE(b.ReadLine(&line)) << "station b did not finish logging";
  EXPECT_EQ(line, "logged");
  a.Go();
  b.Go();
  std::vector<std::string> said_a, said_b;
  while (a.ReadLine(&line)) said_a.push_back(line);
  while (b.ReadLine(&line)) said_b.push_back(line);
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);

  // Both stations read the same two visits of the shared IMEI, whole, in
  // the order the database gave them keys.
  const std::vector<std::string> want_visits = server_.Query(
      "SELECT 'visit ' || OPERATOR FROM sessions WHERE IMEI = '351234567890123' ORDER BY IKEY");
  ASSERT_EQ(want_visits.size(), 2u);
  EXPECT_NE(want_visits[0], want_visits[1]);
  for (const auto* said : {&said_a, &said_b}) {
    SCOPED_TRACE(said == &said_a ? "station a" : "station b");
    std::string all;
    for (const std::string& l : *said) all += l + "\n";
    ASSERT_EQ(said->size(), 2u) << all;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ((*said)[i].rfind(want_visits[i] + " ", 0), 0u) << (*said)[i];
    }
    // "visit <operator> ...": the same unit from either station reads the same.
    auto without_operator = [](const std::string& l) { return l.substr(l.find(' ', 6)); };
    EXPECT_EQ(without_operator((*said)[0]), without_operator((*said)[1]));
    EXPECT_EQ((*said)[0].find(" results 0 "), std::string::npos) << (*said)[0];
  }

  // Every unit of both once, each with its own keys and its run.
  std::vector<std::string> want_units;
  for (int station : {1, 2}) {
    for (const std::string& imei : StationImeis(station)) {
      want_units.push_back(std::string(station == 1 ? "station-a" : "station-b") + "|" + imei +
                           "|1");
    }
  }
  std::sort(want_units.begin(), want_units.end());
  EXPECT_EQ(server_.Query("SELECT OPERATOR, IMEI, count(*) FROM sessions "
                          "GROUP BY OPERATOR, IMEI ORDER BY OPERATOR, IMEI"),
            want_units);
  EXPECT_EQ(server_.Query("SELECT count(*), count(DISTINCT IKEY), count(DISTINCT SKEY) "
                          "FROM sessions"),
            std::vector<std::string>{"10|10|10"});
  EXPECT_EQ(server_.Query("SELECT count(*) - count(DISTINCT REPORT_IKEY) FROM testruns"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(server_.Query("SELECT count(*) FROM sessions s WHERE NOT EXISTS "
                          "(SELECT 1 FROM testruns r WHERE r.IKEY = s.IKEY AND r.SKEY = s.SKEY)"),
            std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace kestrova::station
