// The Go/NoGo window's rules without the window: the outcome of the last
// run, and what each state shows (texts, picture, which controls are
// visible). The cycle:
//
//   0 ready --Start--> 1 testing --run ends--> 2 result --Print/Save--> 4 busy --> 0
//                        |                       (neither flag set: 3 instead)
//                        +--aborted/no flags--> 3 clear --Clear--> 0
//
// Invariants:
//  1. A run that was never closed is never "Passed": it counts as failed.
//  2. State 4 keeps the print and save flags of the last state 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/results/results_store.h"

namespace kestrova {

enum GoNogoState : int { kGoNogoReady = 0, kGoNogoTesting, kGoNogoResult, kGoNogoClear, kGoNogoBusy };
enum GoNogoOutcome : int {
  kOutcomePassed = 0,
  kOutcomeFailed = 1,
  kOutcomeAborted = 2,
  kOutcomeFailedAborted = 3,
  kOutcomeNone = 4,  // before any run: treated as aborted
};
// The status picture's states (-1: none).
enum StatusPicture : int { kPictureIdle = 0, kPictureRun, kPicturePass, kPictureFail, kPictureAbort };

// The outcome of `last` (nullptr: no run).
int LastRunOutcome(const RunRecord* last);

struct GoNogoPrintSave {
  int print_pass = 0, save_pass = 0, print_fail = 0, save_fail = 0;
  // From the settings PrintResults/PrintWarrantyForm/PrintLocalForm and
  // LogResults, each for pass and fail.
  static GoNogoPrintSave FromSettings();
};

// What the window shows in one state.
struct GoNogoDisplay {
  int state = kGoNogoReady;  // 2 becomes 3 when there is nothing to print or save
  int picture = -1;          // -1: unchanged
  int action_text = 0;       // string id, 0: empty
  bool action_enabled = true;
  int status_text = 0;
  int result_text = 0;  // 0: none
  bool print = false, save = false;
};

class GoNogoModel {
 public:
  // SetGoNogoState: the view of `state` under the current outcome.
  GoNogoDisplay SetState(int state, const GoNogoPrintSave& flags);
  void SetOutcome(int outcome) { outcome_ = outcome; }
  int outcome() const { return outcome_; }
  int state() const { return view_.state; }
  const GoNogoDisplay& view() const { return view_; }

 private:
  int outcome_ = kOutcomeNone;
  bool print_ = false, save_ = false;  // of the last state 2
  GoNogoDisplay view_;
};

// Which controls UpdateControls shows.
struct GoNogoControls {
  bool action_enabled, script_visible, type_visible, result_visible, table_visible,
      table_enabled, notes_visible;
};
GoNogoControls GoNogoControlsFor(int state, size_t cable_tables, bool use_notes);

// FillCableTableCombo's choice after a refill with `tables`: the last entry
// equal (with case) to `previous`, none (-1) when it is gone; with nothing
// selected before, entry 0 (-1 for an empty list).
int CableTableSelection(const std::vector<std::string>& tables,
                        const std::optional<std::string>& previous);
// GetSelectedCableTable: the entry at `selected`; with no selection the only
// entry of a one-entry list; else empty.
std::string SelectedCableTable(const std::vector<std::string>& tables, int selected);

// The exit question in Go/NoGo mode, by the window's state: its text id,
// 0 for none (testing 30070, a result not printed or saved 30071, printing
// or saving 30072).
int GoNogoExitQuestion(int state);

// How menu 260 passes a command on to the main window: not at all, at once,
// or only after the advanced-mode password (when one is stored).
enum GoNogoForward : int { kNotForwarded = 0, kForwarded, kBehindPassword };
GoNogoForward GoNogoForwarding(int command_id);

// The Width/Height rule of the layout files: exactly "100.0" keeps `own`;
// any other text is read as its leading decimal number (none: 0) and the
// size is percent * own * 0.01 + 0.5, truncated.
int LayoutDrawnSize(const std::string& percent_text, int own);

}  // namespace kestrova
