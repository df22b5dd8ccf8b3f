// The window's side of a unit history that arrives for the current unit:
// when its newest visit was left incomplete, the operator may carry that
// visit's results and repairs into the present one. The runs go in front of
// the results store; what else the visit held (maker and type, job, repair
// sections, start time, repair time) is handed back for the window to place
// (type line, Details page, repair tree, unit completion). The visit and
// the records that share its start time leave the list; the rest is the
// unit history that the Details page shows.
#pragma once

#include <optional>
#include <vector>

#include "core/results/results_store.h"
#include "unit_services.h"

namespace kestrova {

struct TakenOverSession {
  std::string manufacturer;
  std::string type;
  std::optional<JobRecord> job;
  std::vector<RepairSection> repair;
  int32_t warranty = 1;  // the visit's repairs used the warranty codes
  int64_t session_start = 0;
  int32_t repair_seconds = 0;
  int runs = 0;  // how many runs went in front of the store
};

// Asks (27449) when the last visit is incomplete ("U"); on Yes takes it over
// into `store` and cuts `history` before it. Without a question or on No the
// list is left whole. The user-interface thread only (it changes the store's
// runs).
std::optional<TakenOverSession> TakeOverIncompleteSession(DatalogList& history,
                                                          TestRunList& store);

}  // namespace kestrova
