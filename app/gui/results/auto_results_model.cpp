/*
 * Keeps the Auto Results page's state as plain data: a text-and-icon row per stored run, the shown
 * run's text, and the Print, Hints and Notes flags. Run events and clicks update rows_ and text_
 * from the store, and the store's lock is held while run and result fields are read. shown_run_
 * and last_result_ make sure new results are appended only to the shown run's text, and only once
 * each. ClearText bumps a generation, so a viewer can tell replaced text from extended text.
 */
#include "auto_results_model.h"

#include <algorithm>

#include "core/bridge/core_strings.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr int kStrInProgress = 27120;

std::string RowNumber(int index) { return "#" + std::to_string(index + 1); }

}  // namespace

// Example: index 2 of an aborted run with failures gives "#3" plus the aborted string and
// kIconAbortedWithFailures. If that run's enabled is not 1, the icon becomes kIconInhibited while
// the text keeps its suffix.
RunRow StatusRow(int index, const RunRecord& run) {
  RunRow row;
  row.text = RowNumber(index);
  if (run.aborted != 0) {
    row.text += LoadStr(kStrRunAborted);
    row.icon = run.failed != 0 ? kIconAbortedWithFailures : kIconAborted;
  } else if (run.failed != 0) {
    row.text += LoadStr(kStrRunFailed);
    row.icon = kIconFailed;
  } else {
    row.icon = kIconPassed;
  }
  if (run.enabled != 1) row.icon = kIconInhibited;
  return row;
}

RunRow InProgressRow(int index) { return {RowNumber(index) + LoadStr(kStrInProgress), kIconInProgress}; }

AutoResultsModel::AutoResultsModel(TestRunList& store, const ResultColumns& layout)
    : store_(store), layout_(layout) {}

void AutoResultsModel::Initialise() {
  ClearText();
  rows_.clear();
  selected_row_ = -1;
  shown_run_ = nullptr;
  last_result_ = nullptr;
  hints_flag_ = false;
  initialised_ = true;
  UpdateButtons();
  print_enabled_ = false;
}

void AutoResultsModel::SetHistoryBusy(bool busy) {
  history_busy_ = busy;
  ApplyHints();
}

void AutoResultsModel::SetRow(int row, RunRow value) {
  if (row < 0) return;
  // Rows follow the store, so a row past the end is the next one.
  if (row < static_cast<int>(rows_.size())) rows_[row] = std::move(value);
  else rows_.insert(rows_.end(), std::move(value));
  // Example: with two rows, SetRow(5, v) appends a third row and selects min(5, 2) = 2, so the
  // selection names an existing row.
  selected_row_ = std::min(row, static_cast<int>(rows_.size()) - 1);
}

void AutoResultsModel::SetStatusRow(int row, const RunRecord& run) {
  auto lock = store_.Lock();
  SetRow(row, StatusRow(row, run));
}

void AutoResultsModel::ClearText() {
  text_.clear();
  ++text_generation_;
}

// Hints need the flag and no history fetch in progress; SetHistoryBusy calls this again to
// re-evaluate.
void AutoResultsModel::ApplyHints() { hints_enabled_ = hints_flag_ && !history_busy_; }

void AutoResultsModel::NoButtons() {
  print_enabled_ = false;
  hints_flag_ = false;
  hints_enabled_ = false;
}

void AutoResultsModel::SetButtons(const RunRecord* run) {
  if (run == nullptr) {
    NoButtons();
    return;
  }
  auto lock = store_.Lock();
  print_enabled_ = run->complete != 0;
  hints_flag_ = run->complete != 0 && run->failed != 0 && cfg::UseRepair != 0;
  ApplyHints();
}

void AutoResultsModel::UpdateButtons() {
  if (!initialised_) return;
  notes_enabled_ = !cfg::NotesCommand.empty();
  ApplyHints();
}

void AutoResultsModel::ShowRun(int row) {
  // Hints are cleared before the store is read, so a missing run leaves them off; for a real run,
  // SetButtons sets them again at the end.
  hints_flag_ = false;
  hints_enabled_ = false;
  ClearText();
  const RunRecord* run = row >= 0 ? store_.GetRun(row) : nullptr;
  shown_run_ = run;
  last_result_ = nullptr;
  if (run == nullptr) {
    print_enabled_ = false;
    return;
  }
  auto lock = store_.Lock();
  std::string line;
  // Every result is walked, so last_result_ ends on the final one even when its line isn't
  // formatted. OnResultAdded then skips that result later.
  for (const ResultRecord* result = run->results; result != nullptr; result = result->next) {
    if (FormatResultLine(*run, *result, &line, false, layout_) == 1) text_ += line;
    last_result_ = result;
  }
  if (run->aborted != 0) FormatAbortedNote(&text_, false, layout_);
  SetButtons(run);
}

void AutoResultsModel::OnRunStarted(int index) {
  SetRow(index, InProgressRow(index));
  ClearText();
  shown_run_ = store_.GetRun(index);
  last_result_ = nullptr;
  SetButtons(shown_run_);
}

void AutoResultsModel::OnResultAdded(const RunRecord* run, const ResultRecord* result) {
  // Only the shown run's results are appended. A result equal to last_result_ is already in the
  // text, so a repeated notification adds no duplicate line.
  if (run == nullptr || result == nullptr || run != shown_run_ || result == last_result_) return;
  auto lock = store_.Lock();
  std::string line;
  if (FormatResultLine(*run, *result, &line, false, layout_) != 1) return;
  text_ += line;
  last_result_ = result;
}

void AutoResultsModel::OnRunEnded(int index) {
  const RunRecord* run = store_.GetRun(index);
  if (run == nullptr) {
    NoButtons();
    return;
  }
  SetStatusRow(index, *run);
  // This lock is taken after SetStatusRow has released its own, so the two are not nested.
  auto lock = store_.Lock();
  if (run->aborted != 0 && run == shown_run_) {
    FormatAbortedNote(&text_, false, layout_);
    last_result_ = nullptr;
  }
  print_enabled_ = true;
  // Unlike SetButtons, complete is not checked here: an ended run enables Print and may enable
  // Hints.
  hints_flag_ = run->failed != 0 && cfg::UseRepair != 0;
  ApplyHints();
}

void AutoResultsModel::OnRunsInserted(int count) {
  const RunRecord* last = store_.last_run();
  for (int i = 0; i < count; ++i) {
    const RunRecord* run = store_.GetRun(i);
    if (run == nullptr) {
      NoButtons();
      return;
    }
    SetStatusRow(i, *run);
    if (run == last) ShowRun(i);
  }
  // The rows already listed move down by count, keeping their state.
  for (int i = count; const RunRecord* run = store_.GetRun(i); ++i) {
    auto lock = store_.Lock();
    SetRow(i, run->complete != 0 ? StatusRow(i, *run) : InProgressRow(i));
  }
}

void AutoResultsModel::OnRunDiscarded() {
  const int n = GetRowCount();
  if (n == 0) return;
  const RunRecord* discarded = store_.GetRun(n - 1);
  rows_.pop_back();
  if (selected_row_ >= n - 1) selected_row_ = n - 2;
  NoButtons();
  ClearText();
  if (discarded == shown_run_) {
    shown_run_ = nullptr;
    last_result_ = nullptr;
    // The shown run is forgotten, and the previous run shown, before DeleteLastRun, so no pointer
    // into the deleted run remains.
    if (n - 2 >= 0) ShowRun(n - 2);
  }
  store_.DeleteLastRun();
}

void AutoResultsModel::OnRunRenamed(int index) {
  const RunRecord* run = store_.GetRun(index);
  if (run != nullptr && run == shown_run_) ShowRun(index);
}

void AutoResultsModel::SetUnit(const std::string& imei_text, bool keep_last, bool clear) {
  unit_text_ = imei_text;
  if (!clear) return;
  rows_.clear();
  selected_row_ = -1;
  ClearText();
  shown_run_ = nullptr;
  last_result_ = nullptr;
  NoButtons();
  // keep_last lists store run 0 as in progress, then rebuilds its text from the results it already
  // has.
  if (keep_last) {
    OnRunStarted(0);
    ShowRun(0);
  }
}

void AutoResultsModel::SetRunEnabled(int row, int value) {
  if (store_.GetRun(row) == nullptr) return;
  store_.SetRunEnabled(row, value);
  SetStatusRow(row, *store_.GetRun(row));
}

bool AutoResultsModel::IsRunEnabled(int row) const { return store_.IsRunEnabled(row) == 1; }

}  // namespace kestrova
