// What the data logging needs of the manager link: the handshake that opens
// a pass, sending one unit, and the two queries. The link itself (TCP,
// version exchange, reply parsing, its own messages such as the rejection
// 27915) is built apart; tests give fakes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/results/results_store.h"
#include "repair/repair_records.h"

namespace kestrova {

class ManagerLink {
 public:
  virtual ~ManagerLink() = default;
  // The server handshake that starts a sending pass; false when the server
  // cannot be reached (the link has told the operator).
  virtual bool Handshake() = 0;
  enum class SendResult { kAcknowledged, kRejected, kFailed };
  // One whole unit message, EOT included.
  virtual SendResult SendUnit(std::string_view unit) = 0;
  // QueryHistory: the unit's visits, none when the server has none or
  // cannot be asked.
  virtual std::optional<DatalogList> QueryHistory(const std::string& imei) = 0;
  // QueryHints for the results of `run`.
  virtual std::optional<HintList> QueryHints(const std::string& imei, const RunRecord& run) = 0;
};

}  // namespace kestrova
