/*
 * Builds the Details page's unit tree and the text of each item, with no widget involved. SetUnit
 * makes a root with a job item and a history folder. SetHistory filters the visit list and hangs
 * one branch per visit under that folder. ShowItem takes a root-first path of item data and hands
 * it to one of the free text builders. Fixed items carry negative data while visits and runs carry
 * zero-based indices, so ShowItem tells them apart by sign and by the parent's data;
 * FetchJobDetails touches only settings and the services.
 */
#include "details_model.h"

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr int kStrJobDetails = 27115;
constexpr int kStrUnitHistory = 27116;
constexpr int kStrNoDetails = 27127;
constexpr int kStrTestResults = 27144;
constexpr int kStrRepairData = 27145;
constexpr int kStrNoHistory = 27146;
constexpr int kStrImeiDiffers = 27207;
constexpr char kEol[] = "\r\n";

// Tab stops as percentages of the edit's width.
std::vector<int> PercentStops(std::initializer_list<int> percents, int width) {
  std::vector<int> stops;
  // Integer division truncates each stop: a width of 500 with 20 and 33 gives stops at 100 and 165
  // pixels.
  for (int percent : percents) stops.push_back(width * percent / 100);
  return stops;
}

// A line break inside a value keeps the value's column.
std::string Indented(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    out += value[i];
    // Each CR LF pair is followed by a tab, so "a\r\nb" becomes "a\r\n\tb" and the continuation
    // line lands on the value's tab stop; a lone CR or LF is copied unchanged.
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
      out += "\n\t";
      // The LF was already written together with the tab, so the loop skips it here.
      ++i;
    }
  }
  return out;
}

// The value is appended as given, so a multi-line value must go through Indented first to keep its
// column.
void AddLine(std::string* text, int label_id, const std::string& value) {
  *text += LoadStr(label_id) + "\t" + value + kEol;
}

std::string StatusName(const std::string& code) {
  // Only the first character of the code picks the name; an empty code or an unlisted letter gives
  // an empty name, which leaves just the bracketed status text.
  switch (code.empty() ? '\0' : code[0]) {
    case 'C': return LoadStr(27167);
    case 'P': return LoadStr(27149);
    case 'S': return LoadStr(27150);
    case 'U': return LoadStr(27151);
    default: return "";
  }
}

// Writes one line per entry, indented by one tab per nesting level. It then recurses into the
// entry's child sections one level deeper, so a child's lines follow directly under their parent
// entry.
void AppendRepairLines(const RepairSection& section, int depth, std::string* text) {
  for (const RepairEntry& entry : section.entries) {
    std::string line(static_cast<size_t>(depth), '\t');
    line += section.name + ": ";
    bool first = true;
    // Code texts along the path are joined with slashes. A part element ends the line with the
    // part's six fields, preceded by a slash only when a code text came before it. Any elements
    // after the part are ignored.
    for (const RepairPathElement& element : entry.path) {
      if (element.part) {
        const RepairPart& p = *element.part;
        if (!first) line += "/";
        line += p.id + ", " + p.man_stock_code + ", " + p.user_stock_code + ", " + p.cost + ", " +
                p.type + ", " + p.desc;
        break;
      }
      if (element.code_text) {
        if (!first) line += "/";
        line += *element.code_text;
        first = false;
      }
    }
    *text += line + kEol;
    for (const RepairSection& child : entry.children) AppendRepairLines(child, depth + 1, text);
  }
}

DetailsItem Item(std::string text, int image, int selected_image, int data) {
  DetailsItem item;
  item.text = std::move(text);
  item.image = image;
  item.selected_image = selected_image;
  item.data = data;
  return item;
}

std::string RunItemText(int n, const RunRecord& run) {
  // Runs are numbered from one, so index 0 becomes " #1 ". The aborted label wins when both flags
  // are set, and a run with neither flag gets no label.
  std::string text = " #" + std::to_string(n + 1) + " ";
  if (run.aborted != 0) text += LoadStr(kStrRunAborted);
  else if (run.failed != 0) text += LoadStr(kStrRunFailed);
  return text;
}

}  // namespace

DetailText SessionSummaryText(const DatalogList& history, int session, int width) {
  DetailText out;
  out.stops_px = PercentStops({20, 33, 0, 0, 0}, width);
  // An out-of-range session, including -1, shows the no-history text but still returns the tab
  // stops.
  if (session < 0 || session >= static_cast<int>(history.size())) {
    out.text = LoadStr(kStrNoHistory);
    return out;
  }
  const DatalogRecord& s = history[static_cast<size_t>(session)];
  AddLine(&out.text, 27169, FormatImei(s.imei, -1));
  AddLine(&out.text, 27147, s.operator_name);
  AddLine(&out.text, 27148, StatusName(s.status_code) + " (" + s.status_text + ")");
  AddLine(&out.text, 27152, FormatLongDateTime(static_cast<std::time_t>(s.start_time), 0, 0));
  AddLine(&out.text, 27153, FormatLongDateTime(static_cast<std::time_t>(s.end_time), 0, 0));
  // The repair time is split into whole minutes and remaining seconds: 125 gives 2 and 5, each
  // followed by its loaded unit label.
  const int seconds = s.repair_seconds;
  AddLine(&out.text, 27154,
          std::to_string(seconds / 60) + " " + LoadStr(27155) + " " + std::to_string(seconds % 60) +
              " " + LoadStr(27156));
  AddLine(&out.text, 27159, Indented(s.notes));
  AddLine(&out.text, 27160, s.replacement_imei);
  return out;
}

DetailText JobDetailsText(const JobRecord* job, int width) {
  DetailText out;
  out.stops_px = PercentStops({26, 33}, width);
  // ShowItem passes null both for a unit without a job and for a visit whose job is empty, so both
  // show the no-details text.
  if (job == nullptr) {
    out.text = LoadStr(kStrNoDetails);
    return out;
  }
  const JobRecord& j = *job;
  AddLine(&out.text, 27128, j.name);
  AddLine(&out.text, 27129, Indented(j.address));
  AddLine(&out.text, 27130, j.telephone);
  AddLine(&out.text, 27132, j.imei);
  AddLine(&out.text, 27143, j.msn);
  AddLine(&out.text, 27134, j.datecode);
  AddLine(&out.text, 27157, j.purchase_date);
  AddLine(&out.text, 27131, j.proof_of_purchase);
  AddLine(&out.text, 27133, Indented(j.problem));
  AddLine(&out.text, 27135, j.job_number);
  AddLine(&out.text, 27136, j.date_received);
  AddLine(&out.text, 27137, LoadStr(j.warranty_status != 0 ? 27138 : 27139));
  AddLine(&out.text, 27140, j.warranty_ref);
  AddLine(&out.text, 27141, j.contract_ref);
  AddLine(&out.text, 27142, j.centre_code);
  // The four user fields take their labels from the configured names, not the string table, and
  // are written even when empty.
  const std::pair<const std::string*, const std::string*> kUser[] = {
      {&cfg::Field1, &j.user_field1},
      {&cfg::Field2, &j.user_field2},
      {&cfg::Field3, &j.user_field3},
      {&cfg::Field4, &j.user_field4}};
  for (const auto& [label, value] : kUser) out.text += *label + "\t" + *value + kEol;
  return out;
}

DetailText RepairDataText(const DatalogList& history, int session, int width) {
  DetailText out;
  out.stops_px = PercentStops({4, 8, 12, 16, 20, 24, 28, 32, 36, 40}, width);
  // An out-of-range session gives only the stops and no text. The stops fall every 4% of the
  // width, giving each repair nesting level its own column.
  if (session < 0 || session >= static_cast<int>(history.size())) return out;
  for (const RepairSection& section : history[static_cast<size_t>(session)].repair) {
    AppendRepairLines(section, 0, &out.text);
  }
  return out;
}

DetailText HistoryRunText(const DatalogList& history, int session, int run,
                          const TextMetrics& font, int width) {
  DetailText out;
  ResultColumns layout;
  // Tab stops come from the result column layout for this font and width. They are set before the
  // range checks, so even an empty answer is laid out.
  InitResultColumnsForWindow(font, width, &layout, false);
  out.stops_px.assign(layout.tab_stops.begin(), layout.tab_stops.end());
  if (session < 0 || session >= static_cast<int>(history.size()) || run < 0) return out;
  const RunRecord* r = history[static_cast<size_t>(session)].runs.get();
  // Walks the session's linked list of runs; a run index past the end leaves r null and the text
  // empty.
  for (int i = 0; r != nullptr && i < run; ++i) r = r->next;
  if (r == nullptr) return out;
  std::string line;
  for (const ResultRecord* result = r->results; result != nullptr; result = result->next) {
    // Only results for which FormatResultLine returns 1 are appended; an aborted run then gets its
    // note after the last result.
    if (FormatResultLine(*r, *result, &line, false, layout) == 1) out.text += line;
  }
  if (r->aborted != 0) FormatAbortedNote(&out.text, false, layout);
  return out;
}

JobFetch FetchJobDetails(const UnitServices& services, const std::string& imei_digits,
                         bool typed_in) {
  JobFetch fetch;
  if (cfg::DbJob == 0) return fetch;
  fetch.attempted = true;
  JobRecord job;
  // The IMEI lookup runs when the settings ask for it or the operator typed the IMEI. A hit is
  // returned at once, skipping the 14-digit check below.
  if ((cfg::UseImei != 0 || typed_in) && services.import_job &&
      services.import_job(kJobKeyImei, "", imei_digits, &job)) {
    fetch.job = std::move(job);
    return fetch;
  }
  // The key prompt needs the user-field setting and both services; without them the fetch stays
  // attempted but has no job.
  if (cfg::UseField == 0 || !services.ask_job_key || !services.import_job) return fetch;
  int key_kind = cfg::Field;
  std::string key_name = cfg::UserKey;
  std::string value;
  // ask_job_key may change the key kind, name and value in place, so each retry starts from the
  // operator's last answer. The loop ends when an import succeeds or the prompt returns false.
  while (services.ask_job_key(&key_kind, &key_name, &value)) {
    // The record is reset before each attempt, so a failed import leaves nothing from the previous
    // one.
    job = JobRecord{};
    if (!services.import_job(key_kind, key_name, value, &job)) continue;
    const std::string job_digits = DigitsOnly(job.imei);
    // Only the first 14 digits are compared, and a shorter string is compared whole. A mismatch
    // shows a warning, but the job is still taken.
    if (job_digits.substr(0, 14) != imei_digits.substr(0, 14)) {
      ShowMessage(kStrImeiDiffers, kStrKestrova, kMbIconExclamation, 0);
    }
    fetch.job = std::move(job);
    break;
  }
  return fetch;
}

// Every unit change first drops the job, the history, the edit flag and the tree, so with no text
// the tree stays empty.
void DetailsModel::SetUnit(const std::optional<std::string>& imei_text) {
  job_.reset();
  history_.clear();
  edit_enabled_ = false;
  tree_.reset();
  if (!imei_text) return;
  DetailsItem root = Item("IMEI: " + *imei_text, kImageUnit, kImageUnit, DETAILS_ROOT);
  // The job item must stay at index 0 and the history folder at index 1, because SetHistory and
  // BuildHistoryBranches reach the folder as children[1].
  root.children.push_back(Item(LoadStr(kStrJobDetails), kImageLeaf, kImageLeaf, DETAILS_JOB));
  root.children.push_back(
      Item(LoadStr(kStrUnitHistory), kImageFolder, kImageOpenFolder, DETAILS_HISTORY));
  root.expanded = true;
  tree_ = std::move(root);
}

void DetailsModel::SetUnitLabel(const std::string& imei_text) {
  if (tree_) tree_->text = "IMEI: " + imei_text;
}

void DetailsModel::SetHistory(DatalogList history) {
  history_.clear();
  for (size_t i = 0; i < history.size(); ++i) {
    // A record whose status starts with 'U' is dropped when the next record has the same start
    // time: with A('U', 100) then B('C', 100), only B is kept. The last record is never dropped
    // this way.
    const bool superseded = !history[i].status_code.empty() && history[i].status_code[0] == 'U' &&
                            i + 1 < history.size() &&
                            history[i + 1].start_time == history[i].start_time;
    if (!superseded) history_.push_back(std::move(history[i]));
  }
  if (tree_) {
    tree_->children[1].children.clear();
    if (!history_.empty()) BuildHistoryBranches();
  }
}

void DetailsModel::BuildHistoryBranches() {
  DetailsItem& unit_history = tree_->children[1];
  for (size_t k = 0; k < history_.size(); ++k) {
    const DatalogRecord& s = history_[k];
    // Each visit's data is its index in history_, which ShowItem and RunAt use as the session
    // index. Its label shows the one-based number and the short start date.
    DetailsItem session = Item(
        "#" + std::to_string(k + 1) + " (" +
            FormatShortDate(static_cast<std::time_t>(s.start_time), 0) + ")",
        kImageFolder, kImageOpenFolder, static_cast<int>(k));
    session.children.push_back(
        Item(LoadStr(kStrJobDetails), kImageLeaf, kImageLeaf, DETAILS_SESSION_JOB));
    DetailsItem results =
        Item(LoadStr(kStrTestResults), kImageFolder, kImageOpenFolder, DETAILS_RESULTS);
    int n = 0;
    // Run items carry their zero-based position in the list, which is the run index that RunAt and
    // HistoryRunText walk to.
    for (const RunRecord* run = s.runs.get(); run != nullptr; run = run->next, ++n) {
      results.children.push_back(Item(RunItemText(n, *run), kImageLeaf, kImageLeaf, n));
    }
    results.expanded = true;
    session.children.push_back(std::move(results));
    session.children.push_back(
        Item(LoadStr(kStrRepairData), kImageLeaf, kImageLeaf, DETAILS_REPAIR));
    unit_history.children.push_back(std::move(session));
  }
  unit_history.expanded = true;
}

const RunRecord* DetailsModel::RunAt(int session, int run) const {
  // Uses the same walk as HistoryRunText, so printing finds the run whose text is shown; it
  // returns null once the history no longer holds that run.
  if (session < 0 || session >= static_cast<int>(history_.size()) || run < 0) return nullptr;
  const RunRecord* r = history_[static_cast<size_t>(session)].runs.get();
  for (int i = 0; r != nullptr && i < run; ++i) r = r->next;
  return r;
}

DetailText DetailsModel::ShowItem(const std::vector<int>& data_path, const TextMetrics& font,
                                  int width) const {
  if (data_path.empty()) return {};
  const size_t depth = data_path.size();
  // A missing parent or grandparent counts as the root. For a run the path is {-1, -3, 2, -6, 0}:
  // data 0, parent DETAILS_RESULTS, grandparent 2, which is the third visit.
  const int data = data_path[depth - 1];
  const int parent = depth >= 2 ? data_path[depth - 2] : DETAILS_ROOT;
  const int grandparent = depth >= 3 ? data_path[depth - 3] : DETAILS_ROOT;
  switch (data) {
    case DETAILS_JOB:
      return JobDetailsText(job_ ? &*job_ : nullptr, width);
    case DETAILS_HISTORY: {
      DetailText out;
      if (history_.empty()) out.text = LoadStr(kStrNoHistory);
      return out;
    }
    case DETAILS_SESSION_JOB: {
      // The parent is the visit's index. An out-of-range index and a visit without a job both end
      // up as the no-details text.
      const bool known = parent >= 0 && parent < static_cast<int>(history_.size());
      const std::optional<JobRecord>* job = known ? &history_[static_cast<size_t>(parent)].job : nullptr;
      return JobDetailsText(job != nullptr && job->has_value() ? &**job : nullptr, width);
    }
    case DETAILS_REPAIR:
      return RepairDataText(history_, parent, width);
    case DETAILS_ROOT:
    case DETAILS_RESULTS:
      return {};
    default:
      break;
  }
  // What is left are visits and runs with non-negative data, told apart by their parent; any other
  // negative value shows nothing.
  if (data < 0) return {};
  if (parent == DETAILS_RESULTS) {
    DetailText out = HistoryRunText(history_, grandparent, data, font, width);
    // Only a run's text allows printing; every other branch leaves print_enabled false.
    out.print_enabled = true;
    return out;
  }
  if (parent == DETAILS_HISTORY) return SessionSummaryText(history_, data, width);
  return {};
}

}  // namespace kestrova
