// Data sources and dispatch: where job details, unit histories and repair
// hints come from, where every completed unit is logged, and the one lock
// under which the manager link and the ODBC exchange are called.
//
//   DbJob      2 exchange, 3 customer library; anything else: no job details
//   DbHistory  1 manager, 2 exchange, 3 customer library, 0 none
//   LogVardeni, LogODBC, LogCustom: log to the manager (through the spool),
//              the exchange and the customer library, in that order
//
// NOTES ON THE DESIGN
//
// 1. The manager link and the exchange keep process-wide state without
//    locks of their own, so every call into them is made inside the
//    data-source lock. Customer library calls are made outside it.
// 2. The lock is held across operator prompts (the spool's backlog prompt,
//    the link's and exchange's messages), which a history thread sends to
//    the window thread through the request bridge. The window thread must
//    therefore never simply block on the lock: while it waits, it carries
//    out the requests that the holder is waiting for, so the holder can
//    finish and let go.
// 3. Each source sits behind ManagerLink, ExchangeSource or
//    CustomerSource; one that is not configured (null) behaves as an
//    unreachable or absent source.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kplatform/sync.h"
#include "repair/customer_library.h"
#include "repair/manager/manager_link.h"
#include "repair/manager/manager_spool.h"
#include "repair/repair_records.h"

namespace kestrova {

// The ODBC exchange as the dispatch calls it.
class ExchangeSource {
 public:
  virtual ~ExchangeSource() = default;
  // LookupJobData: true with the job filled.
  virtual bool LookupJobData(JobKeyKind kind, const std::string& key_name,
                             const std::string& value, JobRecord* job) = 0;
  virtual void LogToExchange(const DatalogRecord& unit) = 0;
  virtual std::optional<DatalogList> ReadUnitHistory(const std::string& imei) = 0;
};

// The settings that choose the sources (read from the configuration by
// FromConfig; tests set them).
struct DataSourceSettings {
  int db_job = 0;
  int db_history = 0;
  bool log_manager = false;
  bool log_exchange = false;
  bool log_custom = false;
  std::string spool_path;  // VDfile
  int server_wait = -1;    // TolvexServerWait, -1 when absent

  static DataSourceSettings FromConfig();
};

class DataSources {
 public:
  // Any of the sources may be null: that source is away or absent.
  DataSources(ManagerLink* manager, ExchangeSource* exchange, CustomerSource* customer,
              SpoolUi& spool_ui = BridgeSpoolUi());

  // The settings every operation reads when it starts (the program reads
  // its configuration; tests give fixed values).
  void SetSettingsSource(std::function<DataSourceSettings()> source);
  void SetSettings(const DataSourceSettings& settings);

  // LockDataSources / UnlockDataSources (recursive).
  void Lock();
  void Unlock();

  std::optional<JobRecord> FetchJobData(JobKeyKind kind, const std::string& key_name,
                                        const std::string& value);
  void LogUnitData(const DatalogRecord& unit);
  std::optional<DatalogList> FetchHistory(const std::string& imei);
  std::optional<HintList> FetchHints(const std::string& imei, const RunRecord& run);

  ManagerSpool& spool() { return spool_; }

 private:
  class Locked;

  ManagerLink* manager_;
  ExchangeSource* exchange_;
  CustomerSource* customer_;
  std::function<DataSourceSettings()> settings_ = [] { return DataSourceSettings(); };
  // With no link the spool still takes every unit; they wait for one.
  class AwayLink;
  std::unique_ptr<ManagerLink> away_;
  ManagerSpool spool_;
  kplatform::Mutex lock_;
};

}  // namespace kestrova
