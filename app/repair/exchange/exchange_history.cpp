// ReadUnitHistory: a unit's visits out of the exchange, item n of each
// list being row n of its block's query.
#include "core/results/helpers.h"
#include "repair/exchange/exchange.h"
#include "repair/exchange/exchange_testdata.h"
#include "repair/manager/manager_spool.h"

namespace kestrova {

class OdbcExchange::Reader {
 public:
  // The base key is computed once here and passed to every block of the read.
  Reader(OdbcExchange& x, const std::string& imei)
      : x_(x), imei_(imei), base_key_(ExchangeBaseKey(imei)) {}

  // Visit n, or false after the last one or on a read error.
  bool Visit(int32_t n, DatalogRecord* visit) {
    ExchangeBlock b;
    b.Text("KEY", imei_);
    b.Int("INDEX", n);
    b.Text("BASEKEY", base_key_);
    b.ReturnText("SKEY");
    b.ReturnInt("IKEY");
    for (const char* name : {"STATUS", "SUBSTATUS"}) b.ReturnText(name);
    for (const char* name : {"START", "END", "ELAPSED"}) b.ReturnInt(name);
    for (const char* name : {"OPERATOR", "MANUFACTURER", "TYPE"}) b.ReturnText(name);
    b.ReturnInt("WCODES");
    for (const char* name : {"NOTES", "NEWIMEI", "IMEI"}) b.ReturnText(name);
    // A Session block that finds no row for n ends the history, so visits are numbered from 0
    // without gaps.
    if (!Run(b, "Session")) return false;
    // SKEY and IKEY are kept for this visit's job, run and repair blocks, which pass them back
    // through VisitKeys.
    skey_ = b.TextOf("SKEY");
    ikey_ = b.IntOf("IKEY");
    visit->status_code = b.TextOf("STATUS");
    visit->status_text = b.TextOf("SUBSTATUS");
    visit->start_time = b.IntOf("START");
    visit->end_time = b.IntOf("END");
    visit->repair_seconds = b.IntOf("ELAPSED");
    visit->operator_name = b.TextOf("OPERATOR");
    visit->manufacturer = b.TextOf("MANUFACTURER");
    visit->type = b.TextOf("TYPE");
    visit->warranty_codes = b.IntOf("WCODES");
    visit->notes = b.TextOf("NOTES");
    visit->replacement_imei = b.TextOf("NEWIMEI");
    visit->imei = b.TextOf("IMEI");
    Job(n, visit);
    Runs(visit);
    Repairs(visit);
    // A bad repair level makes this visit fail too, so the caller stops reading and drops it.
    return !bad_level_;
  }

  // The LEVEL outside 0..kMaxRepairLevel that ended the read, if any.
  std::optional<int32_t> bad_level() const { return bad_level_; }

 private:
  bool Run(ExchangeBlock& b, const char* subsection) {
    return x_.RunBlock(b, "History", subsection, "INDEX") == OD_RESULT_RAN;
  }
  void VisitKeys(ExchangeBlock& b) {
    b.Text("SKEY", skey_);
    b.Int("IKEY", ikey_);
  }

  void Job(int32_t n, DatalogRecord* visit) {
    ExchangeBlock b;
    b.Text("KEY", imei_);
    b.Int("INDEX", n);
    VisitKeys(b);
    b.Text("BASEKEY", base_key_);
    AddJobReturns(b);
    // A missing job row leaves the visit's job at its default; it is not treated as an error.
    if (Run(b, "JobData")) visit->job = ReadJobReturns(b);
  }

  void Runs(DatalogRecord* visit) {
    RunRecord* last = nullptr;
    // Runs are read as INDEX 0, 1, 2 and so on until the TestRun block fails. Each run is appended
    // to a singly linked list: the visit owns the head, and last tracks the tail.
    for (int32_t v = 0;; ++v) {
      ExchangeBlock b;
      b.Text("KEY", imei_);
      VisitKeys(b);
      b.Int("INDEX", v);
      b.Text("BASEKEY", base_key_);
      b.ReturnText("REPORT_SKEY");
      b.ReturnInt("REPORT_IKEY");
      b.ReturnText("STATUS");
      for (const char* name : {"DATE", "PASSED", "FAILED"}) b.ReturnInt(name);
      for (const char* name : {"OPERATOR", "SCRIPT", "SYSTEM", "TESTERTYPE", "SERIAL"}) {
        b.ReturnText(name);
      }
      if (!Run(b, "TestRun")) return;
      auto* run = new RunRecord;
      if (last == nullptr) {
        visit->runs.reset(run);
      } else {
        last->next = run;
      }
      last = run;
      // Only the first letter is tested, and the test is case-sensitive: a status starting with a
      // lowercase "a" counts as not aborted.
      run->aborted = b.TextOf("STATUS").starts_with("A") ? 1 : 0;
      run->start_time = b.IntOf("DATE");
      run->passed = b.IntOf("PASSED");
      run->failed = b.IntOf("FAILED");
      run->operator_name = b.TextOf("OPERATOR");
      // An empty SCRIPT keeps the run's default script name instead of blanking it.
      if (std::string script = b.TextOf("SCRIPT"); !script.empty()) run->script_name = script;
      run->system_type = BandCode(b.TextOf("SYSTEM").c_str());
      run->tester_type = IsR760ModelName(b.TextOf("TESTERTYPE").c_str()) ? 1 : 0;
      run->serial_number = b.TextOf("SERIAL");
      // A run read back from the exchange is marked complete.
      run->complete = 1;
      // Each run's results are read with that run's own report keys, so the script can tell the
      // runs apart.
      Results(b.TextOf("REPORT_SKEY"), b.IntOf("REPORT_IKEY"), run);
    }
  }

  void Results(const std::string& report_skey, int32_t report_ikey, RunRecord* run) {
    ResultRecord* last = nullptr;
    for (int32_t i = 0;; ++i) {
      ExchangeBlock b;
      b.Text("KEY", imei_);
      VisitKeys(b);
      b.Text("REPORT_SKEY", report_skey);
      b.Int("REPORT_IKEY", report_ikey);
      b.Int("INDEX", i);
      b.Text("BASEKEY", base_key_);
      AddTestDataReturns(b);
      if (!Run(b, "TestData")) return;
      auto* result = new ResultRecord(ResultOf(ReadTestDataReturns(b), run));
      if (last == nullptr) {
        run->results = result;
      } else {
        last->next = result;
      }
      last = result;
    }
  }

  void Repairs(DatalogRecord* visit) {
    // Repairs are read as a grid: k picks the repair entry, and OFFSET picks the element within
    // its path. An empty entry at some k ends the list. For example, rows at offsets 0 and 1 for
    // k=0 and none for k=1 give one section with a two-element path.
    for (int32_t k = 0;; ++k) {
      RepairEntry entry;
      std::string name, key;
      int32_t level = 0;
      for (int32_t offset = 0;; ++offset) {
        ExchangeBlock b;
        b.Text("KEY", imei_);
        VisitKeys(b);
        b.Int("INDEX", k);
        b.Int("OFFSET", offset);
        b.Text("BASEKEY", base_key_);
        b.ReturnInt("ISPART");
        b.ReturnInt("LEVEL");
        for (const char* n : {"NAME", "SECTION", "CODE", "TEXT", "ID", "USERSTOCKCODE",
                              "MANSTOCKCODE", "TYPE", "DESC", "COST"}) {
          b.ReturnText(n);
        }
        if (!Run(b, "Repair")) break;
        RepairPathElement element;
        // ISPART 1 gives a part element; any other value gives a code with its text.
        if (b.IntOf("ISPART") == 1) {
          element.part = RepairPart{b.TextOf("ID"),   b.TextOf("MANSTOCKCODE"),
                                    b.TextOf("USERSTOCKCODE"), b.TextOf("COST"),
                                    b.TextOf("TYPE"), b.TextOf("DESC")};
        } else {
          element.code = b.TextOf("CODE");
          element.code_text = b.TextOf("TEXT");
        }
        entry.path.push_back(std::move(element));
        // Name, section key and level are overwritten on each row, so the entry's last row decides
        // them.
        name = b.TextOf("NAME");
        key = b.TextOf("SECTION");
        level = b.IntOf("LEVEL");
        // The manager link's bound: a deeper level would nest the sections
        // as deep as the database has rows.
        if (level < 0 || level > kMaxRepairLevel) {
          bad_level_ = level;
          // Returning at once drops the entry in progress and all remaining entries; bad_level_
          // then fails the visit.
          return;
        }
      }
      if (entry.path.empty()) return;
      AddRepairSection(visit->repair, std::move(entry), name, key, level);
    }
  }

  OdbcExchange& x_;
  const std::string imei_;
  const std::string base_key_;
  std::string skey_;
  int32_t ikey_ = 0;
  std::optional<int32_t> bad_level_;
};

std::optional<DatalogList> OdbcExchange::ReadUnitHistory(const std::string& imei) {
  path_ = script_path_();
  ui_.Status(kStrExchangeHistory);
  Reader reader(*this, imei);
  DatalogList visits;
  // Visits are read in order until Visit returns false, which happens both after the last visit
  // and on a bad level.
  for (int32_t n = 0;; ++n) {
    DatalogRecord visit;
    if (!reader.Visit(n, &visit)) break;
    visits.push_back(std::move(visit));
  }
  ui_.Status(kStrClearStatus);
  // A read error gives no history, as the manager link's does.
  if (const std::optional<int32_t> level = reader.bad_level()) {
    // The message names the Repair subsection, where the level was read.
    ui_.Message(ExchangeLevelErrorText(*level, BlockName{path_, "History", "Repair"}));
    return std::nullopt;
  }
  return visits;
}

}  // namespace kestrova
