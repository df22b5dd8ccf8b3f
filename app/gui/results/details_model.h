// What the Details page shows, without a window: the unit tree (the unit,
// its job details, and its history of earlier visits with their job
// details, test runs and repair data) and the detail text of each item.
// The page widget mirrors tree() into its tree view and shows ShowItem()'s
// text for the selected item.
//
// The history list and the current job are the model's; they are replaced
// only on the user-interface thread. FetchJobDetails (the job import of a
// unit that has just become current) touches no model state, so the history
// thread may run it and hand its answer over with SetJob.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/results/result_text.h"
#include "gui/unit/unit_services.h"

namespace kestrova {

// Item data of the fixed items; sessions and runs carry their index (>= 0).
inline constexpr int DETAILS_ROOT = -1;
inline constexpr int DETAILS_JOB = -2;
inline constexpr int DETAILS_HISTORY = -3;
inline constexpr int DETAILS_SESSION_JOB = -4;
inline constexpr int DETAILS_REPAIR = -5;
inline constexpr int DETAILS_RESULTS = -6;

// Tree images, in the order of the page's image list.
enum DetailsImage : int {
  kImageUnit = 0,
  kImageLeaf = 1,
  kImageFolder = 2,
  kImageOpenFolder = 3,
};

struct DetailsItem {
  std::string text;
  int image = kImageLeaf;
  int selected_image = kImageLeaf;
  int data = DETAILS_ROOT;
  bool expanded = false;
  std::vector<DetailsItem> children;
};

// The text of one item and how to lay it out.
struct DetailText {
  std::string text;           // CR LF lines, label TAB value
  std::vector<int> stops_px;  // tab stops in pixels
  bool print_enabled = false;
};

// The texts, each for a rich edit `width` pixels wide.
DetailText SessionSummaryText(const DatalogList& history, int session, int width);
DetailText JobDetailsText(const JobRecord* job, int width);
DetailText RepairDataText(const DatalogList& history, int session, int width);
DetailText HistoryRunText(const DatalogList& history, int session, int run,
                          const TextMetrics& font, int width);

// What the job import found for a unit.
struct JobFetch {
  bool attempted = false;  // a job source is configured (DbJob)
  std::optional<JobRecord> job;
};
// The import of AutoImportJobDetails: by IMEI (UseImei, or an IMEI typed in
// the Enter IMEI dialog), else by the operator's key (UseField) until a job
// is found or the operator cancels; a job whose IMEI differs from the
// unit's in its first 14 digits is taken with a warning. Any thread: it
// reaches the operator only through the services and the message helpers.
JobFetch FetchJobDetails(const UnitServices& services, const std::string& imei_digits,
                         bool typed_in);

class DetailsModel {
 public:
  // SetUnit(none) clears the unit; with a text the unit's three items.
  void SetUnit(const std::optional<std::string>& imei_text);
  void SetUnitLabel(const std::string& imei_text);
  // Takes the list over; an incomplete visit followed by one with the same
  // start time is dropped (the later record supersedes it).
  void SetHistory(DatalogList history);

  const std::optional<DetailsItem>& tree() const { return tree_; }
  const DatalogList& history() const { return history_; }

  // The current unit's job (imported or edited); none clears it.
  void SetJob(std::optional<JobRecord> job) { job_ = std::move(job); }
  const std::optional<JobRecord>& job() const { return job_; }
  std::optional<JobRecord>& job_for_edit() { return job_; }
  bool edit_enabled() const { return edit_enabled_; }
  void EnableEdit(bool enable) { edit_enabled_ = enable; }

  // The text of the item reached from the root by `data_path` (the item
  // data of each item on the way, root first).
  DetailText ShowItem(const std::vector<int>& data_path, const TextMetrics& font,
                      int width) const;
  // The run of a "Test Results" item; nullptr when it no longer exists.
  const RunRecord* RunAt(int session, int run) const;

 private:
  void BuildHistoryBranches();

  std::optional<DetailsItem> tree_;
  DatalogList history_;
  std::optional<JobRecord> job_;
  bool edit_enabled_ = false;
};

}  // namespace kestrova
