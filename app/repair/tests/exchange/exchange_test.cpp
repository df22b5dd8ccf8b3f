// The ODBC exchange against the bundled sample exchange script on a SQLite
// file: units logged block by block and checked through libsqlite3, read
// back through History, and jobs looked up by each key kind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include "core/bridge/string_table.h"
#include "core/bridge/ui_bridge.h"
#include "ktest/scoped_env.h"
#include "ktest/sqlite_file.h"
#include "ktest/temp_dir.h"
#include "repair/exchange/exchange.h"
#include "repair/manager/manager_spool.h"
#include "repair/tests/test_support.h"

namespace kestrova {
namespace {

using testing::FullUnit;
using testing::ScopedTimeZone;

// Keeps every box text and every status id in the order the exchange reported them.
class RecordingUi : public ExchangeUi {
 public:
  std::vector<std::string> messages;
  std::vector<int> statuses;
  void Message(const std::string& text) override { messages.push_back(text); }
  void Status(int id) override { statuses.push_back(id); }
};

using ktest::SqliteRows;

// SqliteExec returns the error text, empty on success; EXPECT lets the test run on after a failed
// statement.
void Exec(const std::string& db_path, const std::string& sql) {
  EXPECT_EQ(ktest::SqliteExec(db_path, sql), "");
}

// The data source "kestrova" on one database file for the whole program:
// the driver manager reads its ini files once per process.
class OdbcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Kept loaded: the driver manager unloads the driver at each disconnect.
    dlopen(KXODBC_SQLITE_DRIVER, RTLD_NOW | RTLD_NODELETE);
    // The installer library is kept in memory the same way, with RTLD_NODELETE.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    // One directory and one database file for every test; ExchangeTest empties the tables instead
    // of making a new file.
    dir = std::make_unique<ktest::TempDir>();
    db = dir->Join("kestrova.db");
    ktest::UseSqliteDataSource(*dir, "kestrova", db, KXODBC_SQLITE_DRIVER);
  }
  // Removes the directory and the database after the last test.
  void TearDown() override { dir.reset(); }
  std::unique_ptr<ktest::TempDir> dir;
  std::string db;
};
// gtest owns the environment; the pointer is kept only to read db.
OdbcEnvironment* const odbc =
    static_cast<OdbcEnvironment*>(::testing::AddGlobalTestEnvironment(new OdbcEnvironment));

// A fresh database from the sample schema and the sample script.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty driver path means no SQLite ODBC driver was found when the tests were built; the
    // assertion stops the test with that reason.
    ASSERT_STRNE(KXODBC_SQLITE_DRIVER, "") << "the SQLite ODBC driver (libsqliteodbc) is missing";
    db_ = odbc->db;
    // All six tables are dropped and rebuilt from the schema, so no test sees the rows of an
    // earlier one.
    Exec(db_, "DROP TABLE IF EXISTS jobs; DROP TABLE IF EXISTS sessions;"
              "DROP TABLE IF EXISTS jobdata; DROP TABLE IF EXISTS testruns;"
              "DROP TABLE IF EXISTS testdata; DROP TABLE IF EXISTS repairs;");
    Exec(db_, ktest::ReadFile(KESTROVA_DIST_DIR "/Exchange/schema.sql"));
    script_ = ktest::ReadFile(KESTROVA_DIST_DIR "/Exchange/kestrova.odbc");
    UseScript(script_);
  }
  // Closes the connection before the next test drops the tables.
  void TearDown() override { exchange_.CloseExchange(); }

  // path_ is read by the exchange's lambda on every call, so writing a new script or setting path_
  // changes what the next call opens.
  void UseScript(const std::string& text) { path_ = dir_.Write("kestrova.odbc", text); }
  std::vector<std::string> Q(const std::string& query) { return SqliteRows(db_, query); }

  ktest::TempDir dir_;
  std::string db_, script_, path_;
  RecordingUi ui_;
  // The clock always gives 1234, which is the DATETIME stored for every session below.
  OdbcExchange exchange_{[this] { return path_; }, ui_, [] { return int64_t{1234}; }};
};

TEST(ExchangeErrorText, EachResultAsTheBoxShowsIt) {
  OD_Error error{};
  error.code = 17;
  error.line = 12;
  error.column = 4;
  std::snprintf(error.message, sizeof error.message, "Unknown variable");
  const BlockName block{"/x/k.odbc", "Datalog", "Session"};
  const std::string tail = "\r\n\r\nScript Section: Datalog\r\n\r\nScript sub-section: Session";
  const std::string file = "\r\n\r\nKestrova-Exchange Configuration File: /x/k.odbc";
  struct Case {
    const char* why;
    int result;
    const char* item;
    bool logging;
    std::string want;
  };
  // Results 1 (no row) and 6 (nothing run) are silent unless the unit is being logged; 2 always
  // is; the rest give their box.
  const Case cases[] = {
      {"no file", 0, "", false, "Failed to open Kestrova-Exchange configuration file" + file},
      {"no row is silent", 1, "", false, ""},
      {"ran is silent", 2, "", true, ""},
      {"no section, two blanks kept", 3, "",
       false, "Unable to  locate Kestrova-Exchange script section" + file + tail},
      {"no subsection", 4, "", false,
       "Unable to locate Kestrova-Exchange script sub-section" + file + tail},
      {"error without item", 5, "", false,
       "Unknown variable" + file + "\r\n\r\nLine: 12   Column: 4" + tail},
      {"error with item", 5, "$X", false,
       "Unknown variable: $X" + file + "\r\n\r\nLine: 12   Column: 4" + tail},
      {"nothing run is silent", 6, "", false, ""},
      {"logging: no row", 1, "", true,
       "Kestrova-Exchange found no row: the unit was not logged completely" + file + tail},
      {"logging: nothing run", 6, "", true,
       "Kestrova-Exchange ran no statement: the unit was not logged completely" + file + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The item is rewritten in every case, so "$X" does not leak into the cases after it.
    std::snprintf(error.item, sizeof error.item, "%s", c.item);
    EXPECT_EQ(ExchangeErrorText(c.result, error, block, c.logging), c.want);
  }
}

TEST(ExchangeBaseKey, CutsToFourteen) {
  // Only the first 14 characters are kept; a shorter key passes unchanged.
  EXPECT_EQ(ExchangeBaseKey("351234567890123"), "35123456789012");
  EXPECT_EQ(ExchangeBaseKey("3512"), "3512");
}

TEST_F(ExchangeTest, LoggedUnitIsStoredColumnByColumn) {
  exchange_.LogToExchange(FullUnit());
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front();
  EXPECT_EQ(ui_.statuses, (std::vector<int>{28803, 27307}));
  // IKEY 1 is the first session, and SKEY "S1" is the script's 'S' || IKEY.
  EXPECT_EQ(Q("SELECT IKEY, SKEY, IMEI, STATUS, DATETIME, STARTTIME, ELAPSED, WCODES FROM sessions"),
            std::vector<std::string>{"1|S1|351234567890123|P|1234|1110186245|600|1"});
  EXPECT_EQ(Q("SELECT IKEY, SKEY, NAME, WARRANTYSTATUS, USERFIELD4 FROM jobdata"),
            std::vector<std::string>{"1|S1|Ann|1|u4"});
  // Both runs, the inhibited one too.
  EXPECT_EQ(Q("SELECT RUN, STATUS, PASSED, FAILED, SCRIPT, SERIAL FROM testruns ORDER BY RUN"),
            (std::vector<std::string>{"0|F|7|1|auto.scr|123456/789", "1|P|0|0||"}));
  EXPECT_EQ(Q("SELECT RESULT, TESTTYPE FROM testdata WHERE REPORT_IKEY = 1 AND TESTTYPE IN "
              "('SYSTYPE', 'HEADER', 'REGISTER', 'GPRS_REGISTER', 'SUMMARY') ORDER BY RESULT"),
            (std::vector<std::string>{"0|SYSTYPE", "1|HEADER", "2|REGISTER", "3|GPRS_REGISTER",
                                      "9|SUMMARY"}));
  EXPECT_EQ(Q("SELECT NAME, ADDRESS, TELEPHONE, STATUS, ERRORCODE FROM testdata "
              "WHERE TESTTYPE = 'HEADER'"),
            std::vector<std::string>{"Co|Street|0123||0"});
  // The class packs bytes low first: 4 | 1<<8 | 2<<16 = 4 + 256 + 131072 = 131332.
  EXPECT_EQ(Q("SELECT CLASS, REVISION, ENCRYPTION, AUTHRESPONSE, AUTHDONE, AUTHENTICATED, IMSI, "
              "IMEI, TYPE, GPRS_MCLASS1, GPRS_MCLASS3 FROM testdata WHERE TESTTYPE = "
              "'REGISTER'"),
            std::vector<std::string>{
                std::to_string(4 | 1 << 8 | 2 << 16) + "|3|5|42|1|1|001-01-123|35-1234|Maker (T1)|0|0"});
  // Likewise 1 | 2<<8 | 4<<16 | 5<<24 = 84148737, stored as a plain integer.
  EXPECT_EQ(Q("SELECT GPRS_ENCRYPTION, GPRS_MCLASS1, GPRS_MCLASS2, GPRS_MCLASS3 FROM testdata "
              "WHERE TESTTYPE = 'GPRS_REGISTER'"),
            std::vector<std::string>{"1|" + std::to_string(1 | 2 << 8 | 4 << 16 | 5 << 24) + "|" +
                                     std::to_string(3 | 8 << 8 | 6 << 16 | 7 << 24) + "|9"});
  // Integer kind with limits; cable gain with 99999 keeps its offsets.
  EXPECT_EQ(Q("SELECT IRESULT, ILOLIMIT, IHILIMIT, FRESULT FROM testdata WHERE RESULT IN (6, 7) "
              "AND REPORT_IKEY = 1 ORDER BY RESULT"),
            (std::vector<std::string>{"5|3|63|0.0", "99999|-15|20|0.0"}));
  EXPECT_EQ(Q("SELECT FRESULT, FLOLIMIT, FHILIMIT, TCH, TN, TA, PL, GENLEVEL, IRESULT FROM "
              "testdata WHERE RESULT = 4 AND REPORT_IKEY = 1"),
            std::vector<std::string>{"12.5|-90.0|90.0|62|3|1|5|-80.5|0"});
  EXPECT_EQ(Q("SELECT ERRORCODE, ERRORSTRING != '' FROM testdata WHERE RESULT = 8 AND "
              "REPORT_IKEY = 1"),
            std::vector<std::string>{"30|1"});
  EXPECT_EQ(Q("SELECT SYSTEM FROM testdata WHERE TESTTYPE = 'SYSTYPE'"),
            std::vector<std::string>{"GSM 1800"});
  // Depth first: the entry of two codes, its child one level deeper with the
  // next INDEX, then the part.
  EXPECT_EQ(Q("SELECT ENTRY, ELEMENT, ISPART, LEVEL, NAME, SECTION, CODE, TEXT, ID, COST FROM "
              "repairs ORDER BY rowid"),
            (std::vector<std::string>{"0|0|0|0|Mechanical|MECH|K1|Keypad||",
                                      "0|1|0|0|Mechanical|MECH|R2|Value 12||",
                                      "1|0|0|1|Sub|SB|S1|Dome||",
                                      "2|0|1|0|Mechanical|MECH|||P1|2.50"}));
}

TEST_F(ExchangeTest, CableGainWithoutTheMarkerStoresNoLimits) {
  DatalogRecord unit = FullUnit();
  ResultRecord* gain = unit.runs->results;
  while (gain->kind != kResultCableGain) gain = gain->next;
  // Any value other than 99999 stores zero limits, as the check below shows.
  gain->int_value = 7;
  // Without job details no jobdata row is written at all.
  unit.job.reset();
  exchange_.LogToExchange(unit);
  EXPECT_EQ(Q("SELECT IRESULT, ILOLIMIT, IHILIMIT FROM testdata WHERE RESULT = 7 AND "
              "REPORT_IKEY = 1"),
            std::vector<std::string>{"7|0|0"});
  EXPECT_EQ(Q("SELECT count(*) FROM jobdata"), std::vector<std::string>{"0"});
}

// What History gives back for a logged unit: the same unit, its runs with
// the enabled flag clear and values read back into the code texts.
void MergeValues(std::vector<RepairSection>& sections) {
  for (RepairSection& section : sections) {
    for (RepairEntry& entry : section.entries) {
      for (RepairPathElement& e : entry.path) {
        if (!e.value) continue;
        // A value is appended to the code text and then dropped, so a text and its value read back
        // as one text, as "Value 12" below.
        e.code_text = e.code_text.value_or("") + *e.value;
        e.value.reset();
      }
      // Recurses into the child sections, so values at any depth are merged.
      MergeValues(entry.children);
    }
  }
}

DatalogRecord AsReadBack(DatalogRecord unit) {
  for (RunRecord* run = unit.runs.get(); run; run = run->next) {
    // Every run of a visit read back has enabled 0 and complete 1, whatever was logged.
    run->enabled = 0;
    run->complete = 1;
  }
  MergeValues(unit.repair);
  return unit;
}

void ExpectSameVisit(const DatalogRecord& got, const DatalogRecord& want) {
  EXPECT_EQ(got.imei, want.imei);
  EXPECT_EQ(got.status_code, want.status_code);
  EXPECT_EQ(got.status_text, want.status_text);
  EXPECT_EQ(got.start_time, want.start_time);
  EXPECT_EQ(got.end_time, want.end_time);
  EXPECT_EQ(got.repair_seconds, want.repair_seconds);
  EXPECT_EQ(got.notes, want.notes);
  EXPECT_EQ(got.warranty_codes, want.warranty_codes);
  ASSERT_EQ(got.job.has_value(), want.job.has_value());
  if (want.job) {
    EXPECT_EQ(got.job->user_field4, want.job->user_field4);
  }
  const RunRecord* g = got.runs.get();
  // got's runs are walked in step with want's; the assertion stops if got has fewer.
  for (const RunRecord* w = want.runs.get(); w; w = w->next, g = g->next) {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->enabled, 0);
    EXPECT_EQ(g->start_time, w->start_time);
    EXPECT_EQ(g->script_name, w->script_name);
    EXPECT_EQ(g->system_type, w->system_type);
    EXPECT_EQ(g->tester_type, w->tester_type);
    EXPECT_EQ(g->company_name, w->company_name);
    ASSERT_EQ(g->ResultCount(), w->ResultCount());
    const ResultRecord* gr = g->results;
    for (const ResultRecord* wr = w->results; wr; wr = wr->next, gr = gr->next) {
      SCOPED_TRACE("kind " + std::to_string(wr->kind));
      EXPECT_TRUE(SameResult(*gr, *wr));
    }
  }
  // After the walk, got must have no extra run.
  EXPECT_EQ(g, nullptr);
  // Repair sections are compared only by count here; the tests check their contents one by one.
  ASSERT_EQ(got.repair.size(), want.repair.size());
}

TEST_F(ExchangeTest, LoggedUnitReadsBackWhole) {
  exchange_.LogToExchange(FullUnit());
  exchange_.LogToExchange(testing::SmallUnit("351234567890123"));
  // Statuses from logging are cleared, so only the history's statuses are checked.
  ui_.statuses.clear();
  std::optional<DatalogList> history = exchange_.ReadUnitHistory("351234567890123");
  ASSERT_TRUE(history);
  // Both units share one IMEI, so they come back as two visits in the order they were logged.
  ASSERT_EQ(history->size(), 2u);
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front();
  EXPECT_EQ(ui_.statuses, (std::vector<int>{28802, 27307}));
  const DatalogRecord want = AsReadBack(FullUnit());
  ExpectSameVisit((*history)[0], want);
  const RepairSection& top = (*history)[0].repair.at(0);
  ASSERT_EQ(top.entries.size(), 2u);
  EXPECT_EQ(top.entries[0].path.size(), 2u);
  EXPECT_EQ(top.entries[0].path[1].code_text, "Value 12");
  ASSERT_EQ(top.entries[0].children.size(), 1u);
  EXPECT_EQ(top.entries[0].children[0].entries.at(0).path.at(0).code, "S1");
  EXPECT_EQ(top.entries[1].path.at(0).part->cost, "2.50");
  ExpectSameVisit((*history)[1], AsReadBack(testing::SmallUnit("351234567890123")));
}

// Three repair entries of 1, 3 and 2 elements and a nested child section
// come back whole, not only the first entry.
TEST_F(ExchangeTest, Issue32_EveryRepairEntryOfAVisitReadsBack) {
  DatalogRecord unit = testing::SmallUnit("351234567890123");
  auto element = [](const char* code) {
    RepairPathElement e;
    e.code = code;
    e.code_text = std::string("t") + code;
    return e;
  };
  // A section named Child with key CH at level 1, holding one entry of two codes.
  RepairSection child{"Child", {RepairEntry{{element("C1"), element("C2")}, {}}}, "CH", 1};
  RepairSection top{"Top", {}, "TP", 0};
  top.entries.push_back(RepairEntry{{element("A1")}, {}});
  top.entries.push_back(RepairEntry{{element("B1"), element("B2"), element("B3")}, {child}});
  top.entries.push_back(RepairEntry{{element("D1"), element("D2")}, {}});
  unit.repair = {top};
  exchange_.LogToExchange(unit);
  std::optional<DatalogList> history = exchange_.ReadUnitHistory(unit.imei);
  ASSERT_TRUE(history && history->size() == 1u);
  const std::vector<RepairSection>& got = (*history)[0].repair;
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].entries.size(), 3u);
  std::string codes;
  for (const RepairEntry& e : got[0].entries) {
    for (const RepairPathElement& p : e.path) codes += p.code + " ";
    for (const RepairSection& s : e.children) {
      for (const RepairEntry& c : s.entries) {
        for (const RepairPathElement& p : c.path) codes += s.key + ":" + p.code + " ";
      }
    }
    codes += "| ";
  }
  // Each entry's codes, then its children's codes with their section key, then "| ": three
  // entries, the middle one with its child.
  EXPECT_EQ(codes, "A1 | B1 B2 B3 CH:C1 CH:C2 | D1 D2 | ");
}

// An installation that keys on IKEY only leaves SKEY without a value: the
// blocks after it get the empty text and the unit is stored whole.
TEST_F(ExchangeTest, Issue32_AKeyWithoutValuePassesOnAsEmptyText) {
  std::string script = script_;
  // The script's session block selects both keys; the replacement selects IKEY only and leaves
  // SKEY without a value.
  const std::string from = "1: $SKEY, $IKEY = SELECT 'S' || IKEY, IKEY FROM sessions";
  const size_t at = script.find(from);
  ASSERT_NE(at, std::string::npos);
  script.replace(at, from.size(), "1: $IKEY = SELECT IKEY FROM sessions");
  UseScript(script);
  exchange_.LogToExchange(FullUnit());
  EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front();
  EXPECT_EQ(Q("SELECT IKEY, SKEY FROM jobdata"), std::vector<std::string>{"1|"});
  // All four repair rows of FullUnit are stored with the empty SKEY.
  EXPECT_EQ(Q("SELECT count(*) FROM repairs WHERE SKEY = ''"), std::vector<std::string>{"4"});
}

// A logging block that finds no row says so once and stops the unit; the
// blocks before it stay stored.
TEST_F(ExchangeTest, Issue32_LoggingThatStopsShowsOneBox) {
  struct Case {
    const char* why;
    const char* from;
    const char* to;
    const char* first_line;
  };
  // The first case makes the run-key SELECT find nothing; the second renames the Repair
  // sub-section header so the block is missing.
  const Case cases[] = {
      {"no row", "REPORT_IKEY FROM testruns WHERE IKEY = $IKEY AND RUN = $INDEX",
       "REPORT_IKEY FROM testruns WHERE 0", "Kestrova-Exchange found no row"},
      {"no subsection", "<Repair>\n1: INSERT", "<Repairs>\n1: INSERT",
       "Unable to locate Kestrova-Exchange script sub-section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Rows of the case before are removed, so the session count below is this case's alone.
    Exec(db_, "DELETE FROM sessions; DELETE FROM testruns; DELETE FROM repairs;");
    ui_.messages.clear();
    std::string script = script_;
    const size_t at = script.find(c.from);
    ASSERT_NE(at, std::string::npos);
    script.replace(at, std::strlen(c.from), c.to);
    UseScript(script);
    exchange_.LogToExchange(FullUnit());
    ASSERT_EQ(ui_.messages.size(), 1u);
    // rfind at position 0 returns 0 only when the box starts with the expected line.
    EXPECT_EQ(ui_.messages[0].rfind(c.first_line, 0), 0u) << ui_.messages[0];
    // The session block ran before the stop and its row stays.
    EXPECT_EQ(Q("SELECT count(*) FROM sessions"), std::vector<std::string>{"1"});
  }
}

// A kind without a result-type row (kind 0 of a history taken over) is
// skipped and the rest of the unit is stored.
TEST_F(ExchangeTest, Issue32_AResultWithoutARowIsSkipped) {
  DatalogRecord unit = FullUnit();
  // A default ResultRecord has kind 0 and goes to the front of the first run's result list.
  auto* odd = new ResultRecord;  // kind 0, first in the run
  odd->next = unit.runs->results;
  unit.runs->results = odd;
  exchange_.LogToExchange(unit);
  EXPECT_TRUE(ui_.messages.empty());
  // The kind-0 result adds no row, and the results after it are stored.
  EXPECT_EQ(Q("SELECT count(*) FROM testdata WHERE REPORT_IKEY = 1"),
            std::vector<std::string>{"10"});
  EXPECT_EQ(Q("SELECT count(*) FROM repairs"), std::vector<std::string>{"4"});
}

// Start before the change to summer time, end after it: each stamp has the
// daylight-saving state of its own instant.
TEST_F(ExchangeTest, StampsTakeTheirOwnDaylightSavingState) {
  ScopedTimeZone london("Europe/London");
  DatalogRecord unit = testing::SmallUnit("351234567890123");
  unit.start_time = 1711846800 - 1800;  // 2024-03-31 00:30 GMT
  unit.end_time = 1711846800 + 1800;    // 2024-03-31 02:30 BST
  // The run starts at the end time, so SQLDATE is in summer time while SQLSTART is not.
  unit.runs->start_time = unit.end_time;
  exchange_.LogToExchange(unit);
  EXPECT_EQ(Q("SELECT SQLSTART, SQLEND FROM sessions"),
            std::vector<std::string>{"2024-03-31 00:30:00.000|2024-03-31 02:30:00.000"});
  EXPECT_EQ(Q("SELECT SQLDATE FROM testruns"),
            std::vector<std::string>{"2024-03-31 02:30:00.000"});
}

TEST_F(ExchangeTest, JobLookupByEachKeyKind) {
  // Two jobs, so a lookup that ignored the key would be seen giving the wrong name.
  Exec(db_,
       "INSERT INTO jobs (NAME, IMEI, MSN, JOBNUMBER, WARRANTYSTATUS, USERFIELD1, CUSTOMERREF) "
       "VALUES ('Ann', '351234567890123', 'M1', 'J1', 1, 'one', 'C-1'),"
       "('Bob', '490154203237518', 'M2', 'J2', 0, 'two', 'C-2');");
  struct Case {
    const char* why;
    JobKeyKind kind;
    const char* key_name;
    const char* value;
    const char* want_name;  // nullptr: no job
  };
  const Case cases[] = {
      {"name", JobKeyKind::kName, "", "Bob", "Bob"},
      {"IMEI by its base, any check digit", JobKeyKind::kImei, "", "351234567890129", "Ann"},
      {"MSN", JobKeyKind::kMsn, "", "M2", "Bob"},
      {"job number", JobKeyKind::kJobNumber, "", "J1", "Ann"},
      {"user key", JobKeyKind::kUser, "CUSTOMERREF", "C-2", "Bob"},
      {"no such job", JobKeyKind::kName, "", "Cy", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ui_.messages.clear();
    JobRecord job;
    // Returns whether a job was found, filling job only then; no case may show a box.
    const bool found = exchange_.LookupJobData(c.kind, c.key_name, c.value, &job);
    EXPECT_TRUE(ui_.messages.empty());
    ASSERT_EQ(found, c.want_name != nullptr);
    if (found) {
      EXPECT_EQ(job.name, c.want_name);
    }
  }
  JobRecord job;
  // One more lookup checks that fields other than the name come through.
  ASSERT_TRUE(exchange_.LookupJobData(JobKeyKind::kMsn, "", "M1", &job));
  EXPECT_EQ(job.warranty_status, 1);
  EXPECT_EQ(job.user_field1, "one");
  EXPECT_EQ(job.imei, "351234567890123");
}

TEST_F(ExchangeTest, BadInputGivesItsBoxAndChangesNothing) {
  Exec(db_, "INSERT INTO jobs (NAME, IMEI) VALUES ('Ann', '351234567890123');");
  struct Case {
    const char* why;
    const char* key_name;
    const char* starts;
  };
  const Case cases[] = {
      {"statement in the key", "NAME; DROP TABLE jobs", ""},
      {"quote in the key", "NAME' OR '1'='1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ui_.messages.clear();
    JobRecord job;
    // The key name enters the lookup, so these names must be rejected with a box naming a line
    // instead of running.
    EXPECT_FALSE(exchange_.LookupJobData(JobKeyKind::kUser, c.key_name, "Ann", &job));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].find("Line: "), std::string::npos) << ui_.messages[0];
    // The jobs table still has its one row after each attempt.
    EXPECT_EQ(Q("SELECT count(*) FROM jobs"), std::vector<std::string>{"1"});
  }
  ui_.messages.clear();
  // The lambda reads path_ on every call, so this lookup opens a file that does not exist.
  path_ = dir_.Join("missing.odbc");
  JobRecord job;
  EXPECT_FALSE(exchange_.LookupJobData(JobKeyKind::kName, "", "Ann", &job));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].rfind("Failed to open Kestrova-Exchange configuration file", 0), 0u);
}

// A history whose rows stop in the middle of a visit's runs gives what was
// read so far; the visits after it still come.
TEST_F(ExchangeTest, HistoryMissingRowsGivesWhatWasRead) {
  exchange_.LogToExchange(FullUnit());
  // Only results below 3 remain, so the first run breaks off after three results.
  Exec(db_, "DELETE FROM testdata WHERE RESULT >= 3;");
  std::optional<DatalogList> history = exchange_.ReadUnitHistory("351234567890123");
  ASSERT_TRUE(history && history->size() == 1u);
  EXPECT_EQ((*history)[0].runs->ResultCount(), 3u);
  EXPECT_EQ((*history)[0].repair.size(), 1u);
  EXPECT_TRUE(ui_.messages.empty());
}

// harden-4: a repair LEVEL outside the manager link's bound 0..63 is a read
// error: no history, one box naming the level and the block. A level within
// it nests as deep as it says.
TEST_F(ExchangeTest, Harden4_RepairLevelOutsideItsBoundIsAReadError) {
  struct Case {
    const char* why;
    const char* level;
    bool read;
  };
  // 63 is the largest level read; 64, negative values and the integer limits are all rejected.
  const Case kCases[] = {
      {"the deepest level", "63", true},
      {"one past it", "64", false},
      {"negative", "-1", false},
      {"the largest integer", "2147483647", false},
      {"the smallest integer", "-2147483648", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case logs into empty tables, so the entry with the largest ENTRY is this case's part
    // entry.
    Exec(db_, "DELETE FROM sessions; DELETE FROM repairs; DELETE FROM testruns;"
              "DELETE FROM testdata; DELETE FROM jobdata;");
    exchange_.LogToExchange(FullUnit());
    ASSERT_TRUE(ui_.messages.empty()) << ui_.messages.front();
    // The second entry's rows (the deepest one last) carry the level.
    Exec(db_, std::string("UPDATE repairs SET LEVEL = ") + c.level +
                  " WHERE ENTRY = (SELECT MAX(ENTRY) FROM repairs);");
    std::optional<DatalogList> history = exchange_.ReadUnitHistory("351234567890123");
    if (c.read) {
      ASSERT_TRUE(history && history->size() == 1u);
      EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front();
      // The part's entry nests below the deepest section before it, one
      // level down whatever its number says.
      const RepairSection* deepest = nullptr;
      int depth = 0;
      // Descends through the last entry of the last section at each level until a level has no
      // children.
      for (const std::vector<RepairSection>* level = &(*history)[0].repair; !level->empty();
           level = &level->back().entries.back().children) {
        deepest = &level->back();
        ++depth;
      }
      // Three levels: the top section, its child, and the part's entry nested one below that.
      EXPECT_EQ(depth, 3);
      ASSERT_NE(deepest, nullptr);
      EXPECT_EQ(deepest->level, 63);
    } else {
      EXPECT_FALSE(history.has_value());
      ASSERT_EQ(ui_.messages.size(), 1u);
      // The box starts with the bad-level text, then ": " and the level as stored.
      EXPECT_EQ(ui_.messages[0].rfind(LoadStr(kStrExchangeBadLevel) + ": " + c.level, 0), 0u)
          << ui_.messages[0];
      EXPECT_NE(ui_.messages[0].find("Script sub-section: Repair"), std::string::npos);
    }
    // Every case, read or rejected, ends with the clear-status id.
    EXPECT_EQ(ui_.statuses.back(), kStrClearStatus);
    ui_.messages.clear();
  }
}

// Boxes go to the window thread through the request bridge, as in the
// program; the window thread here is the test's own.
class BridgedUi : public ExchangeUi {
 public:
  // Set by Status when the history status arrives, so the main thread knows the history call is
  // under way.
  std::atomic<bool> history_started{false};
  std::vector<std::string> shown;  // on the window thread only
  void Message(const std::string& text) override {
    // The box runs on the window thread, which keeps only the box's first line, the text before
    // its first CR.
    SendUiRequest(UIREQ_MESSAGE_BOX, 0, [this, text] {
      shown.push_back(text.substr(0, text.find('\r')));
      return 1;
    });
  }
  void Status(int id) override {
    if (id == kStrExchangeHistory) history_started = true;
  }
};

using testing::QuietWindow;

// The history thread holds the data-source lock and raises an exchange
// error box while the operator presses Import: the window thread answers
// the box while it waits for the lock, and both finish.
TEST_F(ExchangeTest, Issue32_BoxOnTheHistoryThreadIsAnsweredDuringAnImport) {
  QuietWindow window;
  AttachUiWindow(&window);
  BridgedUi ui;
  OdbcExchange exchange([this] { return path_; }, ui);
  // DataSources with only the exchange; it takes no ui argument here.
  DataSources sources(nullptr, &exchange, nullptr);
  DataSourceSettings settings;
  settings.db_job = 2;
  settings.db_history = 2;
  sources.SetSettings(settings);
  // The script has a connection line and an empty JobData block, and no History section.
  UseScript("1 = \"DSN=kestrova;UID=u;PWD=p\"\n{JobData}\n<JobData>\n");  // no History
  std::thread history([&] { sources.FetchHistory("351234567890123"); });
  while (!ui.history_started) std::this_thread::yield();
  // This lookup waits for the lock held by the history thread, and is meant to serve the history's
  // box while it waits.
  std::optional<JobRecord> job =
      sources.FetchJobData(JobKeyKind::kName, "", "Ann");  // would hang without serving
  history.join();
  ShutdownUiBridge();
  DetachUiWindow();
  exchange.CloseExchange();
  // The empty JobData block runs nothing, so no job is found and no box is shown for it.
  EXPECT_FALSE(job);
  // The lookup's empty block runs nothing, which is silent.
  EXPECT_EQ(ui.shown,
            std::vector<std::string>{"Unable to  locate Kestrova-Exchange script section"});
}

// The dispatch reaches the exchange for DbJob 2, DbHistory 2 and LogODBC.
TEST_F(ExchangeTest, DispatchUsesTheExchangeForItsSettings) {
  Exec(db_, "INSERT INTO jobs (NAME, IMEI) VALUES ('Ann', '351234567890123');");
  DataSources sources(nullptr, &exchange_, nullptr);
  DataSourceSettings settings;
  settings.db_job = 2;
  settings.db_history = 2;
  settings.log_exchange = true;
  sources.SetSettings(settings);
  // The unit is logged through the exchange first, so the history below finds exactly this one
  // visit.
  sources.LogUnitData(testing::SmallUnit("351234567890123"));
  std::optional<JobRecord> job = sources.FetchJobData(JobKeyKind::kImei, "", "351234567890123");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->name, "Ann");
  std::optional<DatalogList> history = sources.FetchHistory("351234567890123");
  ASSERT_TRUE(history);
  EXPECT_EQ(history->size(), 1u);
  EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
}  // namespace kestrova
