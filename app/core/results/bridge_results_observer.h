// The results store's observer that turns its notifications into requests
// to the window (ui_requests.h). It sits with the store, above the bridge,
// so that the bridge's requests need not know the store.
#pragma once

#include "core/bridge/ui_requests.h"
#include "core/results/results_store.h"

namespace kestrova {

// The results store's notifications as requests 48 to 51, 42 and 106.
class BridgeResultsObserver final : public ResultsObserver {
 public:
  void RunStarted(int index) override { UiRunStarted(index); }
  void RunRenamed(int index) override { UiRunRenamed(index); }
  void RunEnded(int index) override { UiRunEnded(index); }
  void RunCounts(int show, int total, int passed, int failed) override {
    UiRunCounts(show, total, passed, failed);
  }
  void ResultAdded(RunRecord* run, ResultRecord* result) override { UiResultAdded(run, result); }
  void RunsInserted(int count) override { UiRunsInserted(count); }
};

}  // namespace kestrova
