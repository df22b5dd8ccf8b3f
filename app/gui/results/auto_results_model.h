// What the Auto Results page shows, without a window: one row per run of
// the results store (text and icon), the shown run's screen text, and the
// state of the Print, Hints and Notes buttons. The page widget calls the
// operations below for the run requests and the operator's clicks, then
// shows rows(), text() and the button flags.
//
// The model keeps a pointer to the shown run and to the last result whose
// text is shown between calls. Runs are deleted only on the user-interface
// thread, and every deletion path here (SetUnit, OnRunDiscarded) forgets the
// shown run first.
#pragma once

#include <string>
#include <vector>

#include "core/results/result_text.h"
#include "core/results/results_store.h"

namespace kestrova {

// Row icons, in the order of the page's image list.
enum RunIcon : int {
  kIconInProgress = 0,
  kIconPassed = 1,
  kIconFailed = 2,
  kIconAborted = 3,
  kIconAbortedWithFailures = 4,
  kIconInhibited = 5,
};

struct RunRow {
  std::string text;  // "#3(aborted)"
  int icon = kIconInProgress;
  friend bool operator==(const RunRow&, const RunRow&) = default;
};

// The row of run `index` (0-based) from its flags: suffix and icon.
RunRow StatusRow(int index, const RunRecord& run);
RunRow InProgressRow(int index);

class AutoResultsModel {
 public:
  // `store` and `layout` outlive the model; the layout may be rebuilt in
  // place (a new font) between calls.
  AutoResultsModel(TestRunList& store, const ResultColumns& layout);

  const std::vector<RunRow>& rows() const { return rows_; }
  int selected_row() const { return selected_row_; }
  const std::string& text() const { return text_; }
  // Bumped whenever the text is replaced rather than appended to.
  int text_generation() const { return text_generation_; }
  bool print_enabled() const { return print_enabled_; }
  bool hints_enabled() const { return hints_enabled_; }
  bool notes_enabled() const { return notes_enabled_; }
  const RunRecord* shown_run() const { return shown_run_; }
  const std::string& unit_text() const { return unit_text_; }
  TestRunList& store() const { return store_; }
  // The run of the selected row; nullptr when none is selected.
  const RunRecord* SelectedRun() const {
    return selected_row_ >= 0 ? store_.GetRun(selected_row_) : nullptr;
  }

  // The page finished its set-up (OnInitDialog).
  void Initialise();
  // CMainDlg::m_historyBusy: Hints waits while the unit history is fetched.
  void SetHistoryBusy(bool busy);

  // The run requests.
  void OnRunsInserted(int count);
  void OnRunStarted(int index);
  void OnRunEnded(int index);
  void OnResultAdded(const RunRecord* run, const ResultRecord* result);
  void OnRunDiscarded();
  void OnRunRenamed(int index);

  // CMainDlg::SetCurrentMobile.
  void SetUnit(const std::string& imei_text, bool keep_last, bool clear);
  void SetUnitText(const std::string& imei_text) { unit_text_ = imei_text; }
  void UpdateButtons();
  int GetRowCount() const { return static_cast<int>(rows_.size()); }

  // A click on row `row` (-1: none): that run is shown.
  void ShowRun(int row);
  // Select a row without showing it (the list's own selection).
  void SelectRow(int row) { selected_row_ = row; }
  // Enable (1) or inhibit (0) the run of `row`; its row is rewritten.
  void SetRunEnabled(int row, int value);
  bool IsRunEnabled(int row) const;

 private:
  void SetRow(int row, RunRow value);
  void SetStatusRow(int row, const RunRecord& run);
  void ClearText();
  void SetButtons(const RunRecord* run);
  void NoButtons();
  void ApplyHints();

  TestRunList& store_;
  const ResultColumns& layout_;
  std::vector<RunRow> rows_;
  int selected_row_ = -1;
  std::string text_;
  int text_generation_ = 0;
  const RunRecord* shown_run_ = nullptr;
  const ResultRecord* last_result_ = nullptr;
  std::string unit_text_;
  bool hints_flag_ = false;
  bool history_busy_ = false;
  bool initialised_ = false;
  bool print_enabled_ = false;
  bool hints_enabled_ = false;
  bool notes_enabled_ = false;
};

}  // namespace kestrova
