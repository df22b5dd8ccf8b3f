// LogToExchange: one unit into the exchange, block by block.
#include "core/results/helpers.h"
#include "repair/exchange/exchange.h"
#include "repair/exchange/exchange_testdata.h"
#include "repair/manager/manager_spool.h"

namespace kestrova {

// Keys of the unit's visit and the blocks' common parameters. Every run
// stops at the first block that does not give 2; that block's box has been
// shown, and the blocks before it stay stored.
class OdbcExchange::Logger {
 public:
  // base_key_ is worked out once from the IMEI, and every block of the visit carries it.
  Logger(OdbcExchange& x, const DatalogRecord& unit)
      : x_(x), unit_(unit), base_key_(ExchangeBaseKey(unit.imei)) {}

  // Must run first: the SKEY and IKEY it gets back are stored, and VisitKeys puts them into every
  // later block (job, runs, repairs).
  bool Session() {
    ExchangeBlock b;
    b.Int("INDEX", 0);
    b.Text("KEY", unit_.imei);
    b.Text("BASEKEY", base_key_);
    b.Text("STATUS", unit_.status_code);
    b.Text("SUBSTATUS", unit_.status_text);
    // DATETIME is the clock when logging happens, not the unit's start or end time. Times are
    // narrowed to 32 bits here, while SQLSTART and SQLEND carry the start and end as stamps.
    b.Int("DATETIME", static_cast<int32_t>(x_.now_()));
    b.Int("START", static_cast<int32_t>(unit_.start_time));
    b.Int("END", static_cast<int32_t>(unit_.end_time));
    b.Int("ELAPSED", unit_.repair_seconds);
    b.Text("OPERATOR", unit_.operator_name);
    b.Text("MANUFACTURER", unit_.manufacturer);
    b.Text("TYPE", unit_.type);
    b.Int("WCODES", unit_.warranty_codes);
    b.Text("NOTES", unit_.notes);
    b.Text("NEWIMEI", unit_.replacement_imei);
    b.Stamp("SQLSTART", unit_.start_time);
    b.Stamp("SQLEND", unit_.end_time);
    // These declare output parameters. Their values are read with TextOf and IntOf only after Run
    // reports OD_RESULT_RAN.
    b.ReturnText("SKEY");
    b.ReturnInt("IKEY");
    if (!Run(b, "Session")) return false;
    skey_ = b.TextOf("SKEY");
    ikey_ = b.IntOf("IKEY");
    return true;
  }

  bool Job() {
    // A unit without job data counts as success, so the runs still get logged.
    if (!unit_.job) return true;
    ExchangeBlock b;
    b.Int("INDEX", 0);
    b.Text("KEY", unit_.imei);
    b.Text("BASEKEY", base_key_);
    VisitKeys(b);
    AddJobParams(b, *unit_.job);
    return Run(b, "JobData");
  }

  bool Runs() {
    int32_t number = 0;
    // number gives each run in the list its INDEX from 0, and a failed run stops the runs after
    // it.
    for (const RunRecord* run = unit_.runs.get(); run != nullptr; run = run->next) {
      if (!TestRun(*run, number++)) return false;
    }
    return true;
  }

  bool Repairs() {
    int32_t entry = 0;
    // entry is shared by the whole repair tree through the pointer, so INDEX numbers entries
    // depth-first with no reset between sections or levels.
    return Sections(unit_.repair, 0, &entry);
  }

 private:
  void VisitKeys(ExchangeBlock& b) {
    b.Text("SKEY", skey_);
    b.Int("IKEY", ikey_);
  }

  bool Run(ExchangeBlock& b, const char* subsection) {
    // Every block goes to the Datalog section under the given subsection; any result other than
    // OD_RESULT_RAN counts as failure.
    return x_.RunBlock(b, "Datalog", subsection, nullptr, true) == OD_RESULT_RAN;
  }

  bool TestRun(const RunRecord& run, int32_t number) {
    ExchangeBlock b;
    b.Text("KEY", unit_.imei);
    VisitKeys(b);
    b.Int("INDEX", number);
    // Aborted takes precedence over failed, which takes precedence over passed: an aborted run
    // with 3 failures is "A".
    b.Text("STATUS", run.aborted ? "A" : run.failed > 0 ? "F" : "P");
    b.Int("DATE", static_cast<int32_t>(run.start_time));
    b.Int("PASSED", run.passed);
    b.Int("FAILED", run.failed);
    b.Text("OPERATOR", run.operator_name);
    b.Text("SCRIPT", run.script_name.value_or(std::string()));
    b.Text("SYSTEM", BandName(run.system_type));
    b.Text("TESTERTYPE", TestSetModelName(run.tester_type));
    b.Text("SERIAL", run.serial_number);
    b.Stamp("SQLDATE", run.start_time);
    b.Text("BASEKEY", base_key_);
    b.ReturnText("REPORT_SKEY");
    b.ReturnInt("REPORT_IKEY");
    // The run's row is stored first because its REPORT_SKEY and REPORT_IKEY link each TestData row
    // to it.
    if (!Run(b, "TestRun")) return false;
    const std::string report_skey = b.TextOf("REPORT_SKEY");
    const int32_t report_ikey = b.IntOf("REPORT_IKEY");
    // index counts only rows that are actually sent. Results of kinds X, unknown and Y give INDEX
    // 0 and 1, with no gap.
    int32_t index = 0;
    for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
      TestDataColumns columns;
      if (!TestDataOf(run, *r, &columns)) continue;  // a kind without a row
      ExchangeBlock d;
      d.Text("KEY", unit_.imei);
      VisitKeys(d);
      d.Text("REPORT_SKEY", report_skey);
      d.Int("REPORT_IKEY", report_ikey);
      d.Int("INDEX", index++);
      d.Text("BASEKEY", base_key_);
      AddTestDataParams(d, columns);
      if (!Run(d, "TestData")) return false;
    }
    return true;
  }

  // Each entry's path elements are sent first, then the entry number rises, then its children are
  // sent at level + 1. An entry A with one child B sends A's elements with INDEX 0 and B's with
  // INDEX 1.
  bool Sections(const std::vector<RepairSection>& sections, int32_t level, int32_t* entry) {
    for (const RepairSection& section : sections) {
      for (const RepairEntry& e : section.entries) {
        int32_t offset = 0;
        for (const RepairPathElement& element : e.path) {
          // offset numbers the elements within one entry's path from 0, so all of an entry's
          // elements share its INDEX and differ by OFFSET.
          if (!Element(section, element, level, *entry, offset++)) return false;
        }
        ++*entry;
        if (!Sections(e.children, level + 1, entry)) return false;
      }
    }
    return true;
  }

  bool Element(const RepairSection& section, const RepairPathElement& element, int32_t level,
               int32_t entry, int32_t offset) {
    const RepairPart none;
    // none supplies empty part columns for a code element, so every Repair block sends the same
    // parameters.
    const RepairPart& part = element.part ? *element.part : none;
    ExchangeBlock b;
    b.Text("KEY", unit_.imei);
    VisitKeys(b);
    b.Int("INDEX", entry);
    b.Int("ISPART", element.part ? 1 : 0);
    b.Int("LEVEL", level);
    b.Text("NAME", section.name);
    b.Text("SECTION", section.key);
    b.Int("OFFSET", offset);
    // A part element sends an empty CODE and TEXT, while a code element sends empty part columns.
    // TEXT joins code_text and value, with a missing one counted as empty.
    b.Text("CODE", element.part ? std::string() : element.code);
    b.Text("TEXT", element.part ? std::string()
                                : element.code_text.value_or(std::string()) +
                                      element.value.value_or(std::string()));
    b.Text("ID", part.id);
    b.Text("USERSTOCKCODE", part.user_stock_code);
    b.Text("MANSTOCKCODE", part.man_stock_code);
    b.Text("TYPE", part.type);
    b.Text("DESC", part.desc);
    b.Text("COST", part.cost);
    b.Text("BASEKEY", base_key_);
    return Run(b, "Repair");
  }

  OdbcExchange& x_;
  const DatalogRecord& unit_;
  const std::string base_key_;
  std::string skey_;  // "" when the script keys on IKEY only
  int32_t ikey_ = 0;
};

void OdbcExchange::LogToExchange(const DatalogRecord& unit) {
  // path_ is refreshed from script_path_ on each call, before any block runs.
  path_ = script_path_();
  ui_.Status(kStrExchangeLogging);
  Logger log(*this, unit);
  (void)(log.Session() && log.Job() && log.Runs() && log.Repairs());
  ui_.Status(kStrClearStatus);
}

}  // namespace kestrova
