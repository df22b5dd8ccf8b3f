// The one-line wrappers of the bridge requests that the engine, the run
// threads and the results store send, and the results store's observer that
// turns its notifications into requests. Each wrapper packs its parameters
// into a block on its own stack, sends, and returns what SendUiRequest
// returned (0: refused, no window or shutting down). The wrappers of the
// manual loop, the dialogs and the Go/NoGo window come with their senders.
#pragma once

#include <cstdint>

#include "core/results_store.h"
#include "core/ui_bridge.h"

namespace kestrova {

struct UiRunCountsArgs {
  int32_t show = 0;
  int32_t tested = 0;
  int32_t passed = 0;
  int32_t failed = 0;
};

struct UiResultAddedArgs {
  RunRecord* run = nullptr;
  ResultRecord* result = nullptr;
};

int UiShowAutoResults();                 // 0 with argument 2
int UiStatusText(int string_id);         // 41
int UiRunCounts(int show, int tested, int passed, int failed);  // 42
int UiRunsInserted(int count);           // 48
int UiRunStarted(int index);             // 49
int UiRunEnded(int index);               // 50
int UiResultAdded(RunRecord* run, ResultRecord* result);  // 51
int UiScriptRunning(int flag);           // 52
int UiControlScriptRunning(int flag);    // 53
int UiManualModeRunning(int flag);       // 54
int UiEnableManualButton();              // 55
int UiEnableImeiButton();                // 56
int UiSetHistoryBusy(int value);         // 57
int UiRefreshView();                     // 58
// 80: the unit history; ownership passes to the window side when sent.
int UiHistoryReceived(void* history);
// 100: the file name part of the path; nullptr names the current script.
int UiScriptName(const char* path);
int UiRunDiscarded();                    // 101
int UiSetGoNogoState(int state);         // 103
int UiShowLastRunStatus();               // 105
int UiRunRenamed(int index);             // 106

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
