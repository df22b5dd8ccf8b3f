/*
 * Chooses the source of each job lookup, history and hint request, and fans each unit's log out to
 * the sources the settings enable. The settings come from a replaceable function that each
 * operation reads as it starts. Calls into the manager link, the spool and the exchange run inside
 * the Locked guard. When no manager link is given, AwayLink stands in so the spool still has a
 * link to bind to.
 */
#include "repair/data_sources.h"

#include "core/config/config.h"
#include "core/config/settings.h"
#include "core/bridge/ui_bridge.h"

namespace kestrova {

namespace {
// How long the window thread waits on the lock before it looks for a
// request of the holder again.
constexpr uint32_t kServeSliceMs = 10;
}  // namespace

// Fails every operation, so a spool bound to it never gets a handshake or a send through.
class DataSources::AwayLink final : public ManagerLink {
 public:
  bool Handshake() override { return false; }
  SendResult SendUnit(std::string_view) override { return SendResult::kFailed; }
  std::optional<DatalogList> QueryHistory(const std::string&) override { return std::nullopt; }
  std::optional<HintList> QueryHints(const std::string&, const RunRecord&) override {
    return std::nullopt;
  }
};

// Releases in the destructor, so every early return inside a guarded block still lets go of the
// lock. Copying is deleted so that one hold cannot be released twice.
class DataSources::Locked {
 public:
  explicit Locked(DataSources& s) : s_(s) { s_.Lock(); }
  ~Locked() { s_.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  DataSources& s_;
};

DataSourceSettings DataSourceSettings::FromConfig() {
  DataSourceSettings s;
  s.db_job = cfg::DbJob;
  s.db_history = cfg::DbHistory;
  s.log_manager = cfg::LogVardeni != 0;
  s.log_exchange = cfg::LogODBC != 0;
  s.log_custom = cfg::LogCustom != 0;
  s.spool_path = cfg::VDfile;
  s.server_wait = ReadTolvexServerWait();
  return s;
}

// away_ is declared before spool_, so it is already built when spool_ binds to *away_. Swapping
// those two members would bind the spool through a null pointer.
DataSources::DataSources(ManagerLink* manager, ExchangeSource* exchange,
                         CustomerSource* customer, SpoolUi& spool_ui)
    : manager_(manager),
      exchange_(exchange),
      customer_(customer),
      away_(manager ? nullptr : new AwayLink),
      spool_(manager ? *manager : *away_, spool_ui) {}

void DataSources::SetSettingsSource(std::function<DataSourceSettings()> source) {
  Locked locked(*this);
  settings_ = std::move(source);
}

void DataSources::SetSettings(const DataSourceSettings& settings) {
  SetSettingsSource([settings] { return settings; });
}

void DataSources::Lock() {
  if (!IsUiThread()) {
    lock_.Lock(kplatform::kInfinite);
    return;
  }
  while (lock_.Lock(kServeSliceMs) == kplatform::kWaitTimeout) ServeWaitingUiRequest();
}

void DataSources::Unlock() { lock_.Release(); }

std::optional<JobRecord> DataSources::FetchJobData(JobKeyKind kind, const std::string& key_name,
                                                   const std::string& value) {
  switch (static_cast<DataSourceKind>(settings_().db_job)) {
    case DataSourceKind::kExchange: {
      if (!exchange_) return std::nullopt;
      Locked locked(*this);
      JobRecord job;
      // Only a reported success returns the job, so a partly filled record is dropped.
      if (!exchange_->LookupJobData(kind, key_name, value, &job)) return std::nullopt;
      return job;
    }
    case DataSourceKind::kCustomer:
      if (!customer_ || !customer_->Loaded()) return std::nullopt;
      return customer_->GetJob(kind, key_name, value);
    default:
      return std::nullopt;
  }
}

void DataSources::LogUnitData(const DatalogRecord& unit) {
  // One snapshot serves all three logs, so they agree on their targets even if the settings source
  // changes during the call. Each guarded log takes and drops the lock on its own.
  const DataSourceSettings s = settings_();
  if (s.log_manager) {
    Locked locked(*this);
    // Path and wait are pushed before every unit, so changed settings apply to the next unit
    // logged.
    spool_.SetPath(s.spool_path);
    spool_.SetWaitSeconds(s.server_wait);
    spool_.LogUnit(unit);
  }
  if (s.log_exchange && exchange_) {
    Locked locked(*this);
    exchange_->LogToExchange(unit);
  }
  if (s.log_custom && customer_ && customer_->Loaded()) customer_->LogData(unit);
}

std::optional<DatalogList> DataSources::FetchHistory(const std::string& imei) {
  switch (static_cast<DataSourceKind>(settings_().db_history)) {
    case DataSourceKind::kManager: {
      if (!manager_) return std::nullopt;
      Locked locked(*this);
      const DataSourceSettings s = settings_();
      spool_.SetPath(s.spool_path);  // the query's pass sends what waits
      spool_.SetWaitSeconds(s.server_wait);
      return manager_->QueryHistory(imei);
    }
    case DataSourceKind::kExchange: {
      if (!exchange_) return std::nullopt;
      Locked locked(*this);
      return exchange_->ReadUnitHistory(imei);
    }
    case DataSourceKind::kCustomer:
      if (!customer_ || !customer_->Loaded()) return std::nullopt;
      return customer_->GetHistory(imei);
    default:
      return std::nullopt;
  }
}

// Hints come only from the manager link; without one there are none.
std::optional<HintList> DataSources::FetchHints(const std::string& imei, const RunRecord& run) {
  if (!manager_) return std::nullopt;
  Locked locked(*this);
  return manager_->QueryHints(imei, run);
}

}  // namespace kestrova
