// The ODBC exchange: job lookup, unit history and data logging through the
// installation's exchange script file (ODBCfile), run block by block in
// libkxodbc. The program knows no table: each block takes the variables
// named below and the file's SQL maps them to the database.
//
// NOTES ON THE DESIGN
//
// 1. Every call is made under the data-source lock (data_sources.h): the
//    library's connections and statement are process-wide and unguarded.
// 2. History reads ask row n of a block's query for item n (the block's
//    INDEX); the script orders its rows so (see dist/Exchange/).
// 3. Logging reports every block that does not give 2, once for the unit,
//    results 1 and 6 included: a silent stop would leave a partly stored
//    unit that completion then clears.
// 4. A result whose kind has no row of the result types is not logged, as
//    the manager record skips it; the rest of the unit still is.
// 5. A block that ends in an error closes the library's connections, so
//    the next block connects afresh: a database server that went away and
//    came back is reached again without a restart of the program.
#pragma once

#include <functional>
#include <string>

#include "repair/data_sources.h"
#include "repair/exchange/exchange_block.h"

namespace kestrova {

// The operator's side of the exchange.
class ExchangeUi {
 public:
  virtual ~ExchangeUi() = default;
  // A box captioned 27446 with an OK button.
  virtual void Message(const std::string& text) = 0;
  // The activity line (28801-28803; 27307 clears it).
  virtual void Status(int text_id) = 0;
};
ExchangeUi& BridgeExchangeUi();

class OdbcExchange final : public ExchangeSource {
 public:
  // `script_path` is read at every operation (ODBCfile); `now` gives the
  // time of logging in seconds since 1970 UTC.
  OdbcExchange(std::function<std::string()> script_path, ExchangeUi& ui = BridgeExchangeUi(),
               std::function<int64_t()> now = nullptr);

  bool LookupJobData(JobKeyKind kind, const std::string& key_name, const std::string& value,
                     JobRecord* job) override;
  void LogToExchange(const DatalogRecord& unit) override;
  std::optional<DatalogList> ReadUnitHistory(const std::string& imei) override;

  // Closes the library's connections when a block has run in this process.
  void CloseExchange();
  bool used() const { return used_; }

 private:
  class Logger;
  class Reader;

  // Runs one block; any result but 2 shows its box (results 1 and 6 only
  // when `logging`).
  int RunBlock(ExchangeBlock& block, const char* section, const char* subsection,
               const char* row_name = nullptr, bool logging = false);
  void ShowExchangeError(int result, const OD_Error& error, const BlockName& block,
                         bool logging);

  std::function<std::string()> script_path_;
  ExchangeUi& ui_;
  std::function<int64_t()> now_;
  std::string path_;  // of the operation in progress
  bool used_ = false;
};

// The nineteen job columns in their block order.
void AddJobParams(ExchangeBlock& block, const JobRecord& job);
void AddJobReturns(ExchangeBlock& block);
JobRecord ReadJobReturns(const ExchangeBlock& block);

}  // namespace kestrova
