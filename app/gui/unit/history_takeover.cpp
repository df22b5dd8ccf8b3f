/*
 * Takes over the newest incomplete visit of a unit history. Question builds the Yes/No text by
 * putting the visit's end date in place of "%1". CountRuns measures the run chain before that
 * chain moves into the store. TakeOverIncompleteSession then moves the visit's data out and
 * truncates the list.
 */
#include "history_takeover.h"

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr int kStrTakeOverSession = 27449;

std::string Question(const DatalogRecord& session) {
  const std::string text = LoadStr(kStrTakeOverSession);
  const std::string date = FormatShortDate(static_cast<std::time_t>(session.end_time), 0);
  const size_t at = text.find("%1");
  // A text without "%1" is shown unchanged; only the first "%1" is replaced.
  if (at == std::string::npos) return text;
  return text.substr(0, at) + date + text.substr(at + 2);
}

// Follows the `next` links to the end; a null head gives 0.
int CountRuns(const RunRecord* run) {
  int n = 0;
  for (; run != nullptr; run = run->next) ++n;
  return n;
}

}  // namespace

std::optional<TakenOverSession> TakeOverIncompleteSession(DatalogList& history,
                                                          TestRunList& store) {
  if (history.empty()) return std::nullopt;
  DatalogRecord& last = history.back();
  // An empty status code counts as complete, so nothing is asked.
  if (last.status_code.empty() || last.status_code[0] != 'U') return std::nullopt;
  if (ShowMessageText(Question(last).c_str(), kStrKestrova, kMbYesNo | kMbIconQuestion, 0) !=
      kIdYes) {
    return std::nullopt;
  }
  // The records before the last that share its start time describe the same
  // visit and go with it.
  size_t keep = 0;
  // Scans back from the end for the first change of start time. With start times [A, B, B, B], i=3
  // and i=2 find equal pairs and i=1 finds A≠B, so keep=1 and only the A record stays. When every
  // record shares the start time, keep stays 0 and the list empties.
  for (size_t i = history.size() - 1; i > 0; --i) {
    if (history[i - 1].start_time != history[i].start_time) {
      keep = i;
      break;
    }
  }
  TakenOverSession taken;
  taken.manufacturer = last.manufacturer;
  taken.type = last.type;
  taken.job = std::move(last.job);
  taken.repair = std::move(last.repair);
  taken.warranty = last.warranty_codes;
  taken.session_start = last.start_time;
  taken.repair_seconds = last.repair_seconds;
  // Counted before the move, since moving leaves last.runs empty.
  taken.runs = CountRuns(last.runs.get());
  if (last.runs) store.AppendRuns(std::move(last.runs));
  // Resized only after every move, because `last` refers into `history` and is invalid once the
  // list shrinks.
  history.resize(keep);
  return taken;
}

}  // namespace kestrova
