/*
 * Turns run records and settings into what the Go/NoGo window shows, with no window involved.
 * LastRunOutcome classifies the last run, and the caller stores the result through SetOutcome.
 * SetState then combines that outcome with the print and save flags from
 * GoNogoPrintSave::FromSettings to pick texts and the picture, and it keeps the flags so a later
 * busy state reuses them. The free functions each answer one question for the window: control
 * visibility, cable table choice, exit question, menu forwarding or layout size.
 */
#include "gonogo_model.h"

#include <cstdlib>
#include <locale>
#include <sstream>

#include "core/config/settings.h"

namespace kestrova {

int LastRunOutcome(const RunRecord* last) {
  // A missing record counts as aborted, and so does a closed run whose aborted field is set while
  // failed_and_aborted is zero.
  if (last == nullptr) return kOutcomeAborted;
  if (last->failed_and_aborted != 0) return kOutcomeFailedAborted;
  // Invariant 1: a run left open (every control script failed, or a path
  // that never ended it) has no counts to trust.
  if (last->complete == 0) return kOutcomeFailed;
  // A closed run that was not aborted passes only when failed is zero.
  if (last->aborted == 0) return last->failed != 0 ? kOutcomeFailed : kOutcomePassed;
  return kOutcomeAborted;
}

GoNogoPrintSave GoNogoPrintSave::FromSettings() {
  GoNogoPrintSave f;
  // Each print flag is set when any of the three print settings for that result is set; saving
  // depends on LogResults alone.
  f.print_pass = cfg::PrintResultsPass || cfg::PrintWarrantyFormPass || cfg::PrintLocalFormPass;
  f.save_pass = cfg::LogResultsPass != 0;
  f.print_fail = cfg::PrintResultsFail || cfg::PrintWarrantyFormFail || cfg::PrintLocalFormFail;
  f.save_fail = cfg::LogResultsFail != 0;
  return f;
}

GoNogoDisplay GoNogoModel::SetState(int state, const GoNogoPrintSave& flags) {
  GoNogoDisplay v;
  v.state = state;
  if (state == kGoNogoResult) {
    // The flags are recomputed only when the result state is entered. An aborted or no-run outcome
    // leaves both false, so the check below turns the state into clear.
    print_ = save_ = false;
    if (outcome_ == kOutcomePassed) {
      print_ = flags.print_pass != 0;
      save_ = flags.save_pass != 0;
    } else if (outcome_ == kOutcomeFailed || outcome_ == kOutcomeFailedAborted) {
      print_ = flags.print_fail != 0;
      save_ = flags.save_fail != 0;
    }
    // Example: a passed outcome with print_pass 1 and save_pass 0 stays in state 2 and gets action
    // text 30033 and status 30036. With both pass flags 0 it becomes state 3.
    if (!print_ && !save_) v.state = kGoNogoClear;
  }
  switch (v.state) {
    case kGoNogoReady:
      v.picture = kPictureIdle;
      v.action_text = 30023;
      v.status_text = 30020;
      break;
    case kGoNogoTesting:
      v.picture = kPictureRun;
      v.action_text = 30024;
      v.status_text = 30021;
      break;
    case kGoNogoResult:
      v.action_text = print_ && save_ ? 30035 : print_ ? 30033 : 30034;
      v.status_text = print_ && save_ ? 30038 : print_ ? 30036 : 30037;
      break;
    case kGoNogoClear:
      v.action_text = 30018;
      v.status_text = 30019;
      break;
    // Busy leaves print_ and save_ as the last result set them and carries the shown result text
    // over from view_. Its picture stays -1, so the previous picture remains.
    case kGoNogoBusy:
      v.action_enabled = false;
      v.status_text = print_ && save_ ? 30022 : print_ ? 30074 : 30073;
      v.result_text = view_.result_text;
      break;
  }
  // Ready and testing keep result_text 0. The default case covers both aborted and the no-run
  // outcome.
  if (v.state == kGoNogoResult || v.state == kGoNogoClear) {
    switch (outcome_) {
      case kOutcomePassed:
        v.picture = kPicturePass;
        v.result_text = 30025;
        break;
      case kOutcomeFailed:
        v.picture = kPictureFail;
        v.result_text = 30026;
        break;
      case kOutcomeFailedAborted:
        v.picture = kPictureFail;
        v.result_text = 30028;
        break;
      default:
        v.picture = kPictureAbort;
        v.result_text = 30027;
        break;
    }
  }
  v.print = print_;
  v.save = save_;
  // Stored so that state() and the next busy view see this display.
  view_ = v;
  return v;
}

GoNogoControls GoNogoControlsFor(int state, size_t cable_tables, bool use_notes) {
  GoNogoControls c{};
  c.action_enabled = state != kGoNogoBusy;
  c.script_visible = c.type_visible = state != kGoNogoReady;
  c.result_visible = state == kGoNogoResult || state == kGoNogoClear || state == kGoNogoBusy;
  // The table chooser appears only with two or more tables, and it can be changed only while
  // ready.
  c.table_visible = cable_tables >= 2;
  c.table_enabled = c.table_visible && state == kGoNogoReady;
  c.notes_visible = use_notes;
  return c;
}

int CableTableSelection(const std::vector<std::string>& tables,
                        const std::optional<std::string>& previous) {
  if (!previous) return tables.empty() ? -1 : 0;
  // Counting down means the last match wins when names repeat.
  for (size_t i = tables.size(); i-- > 0;) {
    if (tables[i] == *previous) return static_cast<int>(i);
  }
  return -1;
}

std::string SelectedCableTable(const std::vector<std::string>& tables, int selected) {
  if (selected >= 0 && static_cast<size_t>(selected) < tables.size()) return tables[selected];
  // With nothing selected, a one-entry list still yields its entry; every other case gives an
  // empty string.
  if (selected < 0 && tables.size() == 1) return tables.front();
  return std::string();
}

int GoNogoExitQuestion(int state) {
  switch (state) {
    case kGoNogoTesting: return 30070;
    case kGoNogoResult: return 30071;
    case kGoNogoBusy: return 30072;
    default: return 0;
  }
}

GoNogoForward GoNogoForwarding(int command_id) {
  static constexpr struct {
    int id;
    GoNogoForward how;
  } kTable[] = {
      {25842, kForwarded},       // Print Setup, Reports
      {25846, kForwarded},       // Print Setup, Warranty Claim/Local Forms
      {25855, kForwarded},       // Run Control Script(s)
      {25779, kForwarded},       // Abort script
      {25841, kForwarded},       // Halt Communications
      {25794, kForwarded},       // (Re)Initialise Test Set
      {25814, kForwarded},       // Display Test Set Information
      {57665, kForwarded},       // Exit
      {57664, kForwarded},       // About
      {25849, kBehindPassword},  // Load Settings File
      {25850, kBehindPassword},  // Save Settings File
      {25780, kBehindPassword},  // Current Settings
      {25789, kBehindPassword},  // Initial Settings
      {25795, kBehindPassword},  // System Configuration
      {25845, kBehindPassword},  // Configure Claim Forms
      {25810, kBehindPassword},  // Printer Fonts: Normal
      {25811, kBehindPassword},  // Small
      {25812, kBehindPassword},  // Large
      {25848, kBehindPassword},  // Huge
      {25808, kBehindPassword},  // Use simulated testset
  };
  // Linear search; a command missing from the table is not forwarded.
  for (const auto& row : kTable) {
    if (row.id == command_id) return row.how;
  }
  return kNotForwarded;
}

int LayoutDrawnSize(const std::string& percent_text, int own) {
  // Only this exact text is returned unchanged; "100" goes through the arithmetic below.
  if (percent_text == "100.0") return own;
  // Locale-free: "50.0" must not stop at the point under a comma locale.
  std::istringstream in(percent_text);
  in.imbue(std::locale::classic());
  double percent = 0.0;
  if (!(in >> percent)) percent = 0.0;
  // For positive sizes this rounds half up. "50.0" with own 200 gives 100.5, truncated to 100;
  // "33.3" with own 100 gives 33.8, so 33.
  return static_cast<int>(percent * own * 0.01 + 0.5);
}

}  // namespace kestrova
