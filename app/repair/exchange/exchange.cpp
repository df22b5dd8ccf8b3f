/*
 * Implements the exchange's job lookup and the pieces that the history reader and the logger
 * share: the job-column helpers, the operator bridge and the block runner. Every operation first
 * reads the script path into path_ and then runs its blocks through RunBlock. RunBlock reports
 * failures to the ExchangeUi and closes the library's connections after an error. used_ records
 * that some block has run, so CloseExchange tidies up only then.
 */
#include "repair/exchange/exchange.h"

#include <ctime>

#include "core/bridge/message_box.h"
#include "core/bridge/ui_requests.h"
#include "repair/manager/manager_spool.h"

namespace kestrova {
namespace {

// FIELD and COLUMN of each key kind; USER's column is the typed key name.
constexpr const char* kKeyFields[] = {"NAME", "IMEI", "MSN", "JOBNUMBER", "USER"};

}  // namespace

// A field with no text member is the integer warranty status, and every other field is a text. All
// three helpers walk the same table, so parameters, returns and reads line up column for column.
void AddJobParams(ExchangeBlock& block, const JobRecord& job) {
  for (const JobRecordField& c : JobRecordFields()) {
    if (c.text == nullptr) {
      block.Int(c.name, job.warranty_status);
    } else {
      block.Text(c.name, job.*c.text);
    }
  }
}

void AddJobReturns(ExchangeBlock& block) {
  for (const JobRecordField& c : JobRecordFields()) {
    if (c.text == nullptr) {
      block.ReturnInt(c.name);
    } else {
      block.ReturnText(c.name);
    }
  }
}

JobRecord ReadJobReturns(const ExchangeBlock& block) {
  JobRecord job;
  for (const JobRecordField& c : JobRecordFields()) {
    if (c.text == nullptr) {
      job.warranty_status = block.IntOf(c.name);
    } else {
      job.*c.text = block.TextOf(c.name);
    }
  }
  return job;
}

// A single function-local Bridge serves the whole process. The strings are registered on each use,
// which call_once makes cheap after the first time.
ExchangeUi& BridgeExchangeUi() {
  class Bridge final : public ExchangeUi {
   public:
    void Message(const std::string& text) override {
      RegisterExchangeStrings();
      ShowMessageText(text.c_str(), kStrExchangeCaption, kMbOk | kMbIconExclamation, 0);
    }
    void Status(int text_id) override {
      RegisterExchangeStrings();
      UiLinkStatusText(text_id);
    }
  };
  static Bridge bridge;
  return bridge;
}

OdbcExchange::OdbcExchange(std::function<std::string()> script_path, ExchangeUi& ui,
                           std::function<int64_t()> now)
    : script_path_(std::move(script_path)), ui_(ui), now_(std::move(now)) {
  // With no clock given, logging times come from the system's current time.
  if (!now_) now_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

int OdbcExchange::RunBlock(ExchangeBlock& block, const char* section, const char* subsection,
                           const char* row_name, bool logging) {
  const BlockName name{path_, section, subsection};
  const int result = block.Run(name, row_name);
  // Set even when the run fails, so that a failed connect is still tidied up by CloseExchange.
  used_ = true;
  if (result != OD_RESULT_RAN) ShowExchangeError(result, block.error(), name, logging);
  // The library keeps a connection whose server went away, and a connect
  // that failed, until tidy-up: without this a database back after an
  // outage would stay out of reach until the program restarts.
  if (result == OD_RESULT_ERROR) CloseExchange();
  return result;
}

void OdbcExchange::ShowExchangeError(int result, const OD_Error& error, const BlockName& block,
                                     bool logging) {
  const std::string text = ExchangeErrorText(result, error, block, logging);
  if (!text.empty()) ui_.Message(text);
}

bool OdbcExchange::LookupJobData(JobKeyKind kind, const std::string& key_name,
                                 const std::string& value, JobRecord* job) {
  const int k = static_cast<int>(kind);
  // A kind outside 0..kUser would index past kKeyFields, so it reports not found without running
  // any block.
  if (k < 0 || k > static_cast<int>(JobKeyKind::kUser)) return false;
  path_ = script_path_();
  ui_.Status(kStrExchangeJobLookup);
  ExchangeBlock block;
  block.Int("INDEX", 0);
  block.Text("KEY", value);
  block.Text("FIELD", kKeyFields[k]);
  block.Text("COLUMN", kind == JobKeyKind::kUser ? key_name : std::string(kKeyFields[k]));
  // Only an IMEI key gets a base key; every other kind passes the empty text rather than no value.
  block.Text("BASEKEY", kind == JobKeyKind::kImei ? ExchangeBaseKey(value) : std::string());
  AddJobReturns(block);
  const bool found = RunBlock(block, "JobData", "JobData", "INDEX") == OD_RESULT_RAN;
  if (found) *job = ReadJobReturns(block);
  // The activity line is cleared whether or not a row was found.
  ui_.Status(kStrClearStatus);
  return found;
}

void OdbcExchange::CloseExchange() {
  if (used_) OD_TidyUpSQL();
  used_ = false;
}

}  // namespace kestrova
