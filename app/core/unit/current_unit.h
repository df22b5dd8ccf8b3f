// The current unit: the one handset whose runs, repair data and details the
// main window shows. This is the headless half of it: the IMEI texts, the
// manufacturer and type, the rules of SetCurrentMobile (another unit or the
// same one with another check digit, the question that protects unsaved
// data), the identity the last registration already looked up, the history
// hand-over and the Notes command. The window implements CurrentUnitView
// for what it shows and carries requests 43, 44, 66 and 80 out by calling
// the operations here on its own thread.
//
// Every operation but the pending identity runs on the window thread (or,
// with no window at all, on the one thread that runs the steps).
//
// A unit history is fetched on a thread of its own and arrives later; each
// list is tagged with the IMEI it was fetched for, and a list whose unit is
// no longer the current one is dropped rather than shown or taken over for
// the wrong handset.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/command_line.h"

namespace kestrova {

// An Imei.Ref entry found for an IMEI.
struct ImeiRefMatch {
  std::string manufacturer;
  std::string type;
};
// FindManufacturerByTac through the repair services (services.h): the
// entry for the IMEI's type approval code, none when unknown or unset.
std::optional<ImeiRefMatch> FindImeiRef(const std::string& imei);

// What the window does for the current unit; every member has a do-nothing
// default so a headless caller implements only what it needs.
class CurrentUnitView {
 public:
  virtual ~CurrentUnitView() = default;
  // The repair tree holds repair data for the unit.
  virtual bool RepairDataPresent() { return false; }
  // The Auto Results page discards the run in progress (as request 101).
  virtual void DiscardLastRun() {}
  // Another unit became current: the Details page, the Auto Results page
  // (reset when `had_unit`), the repair tree.
  virtual void UnitStarted(const std::string& /*formatted*/, const std::string& /*digits*/,
                           bool /*had_unit*/, bool /*keep_last_run*/) {}
  // The same unit with another layout: the texts are rewritten.
  virtual void UnitRewritten(const std::string& /*formatted*/) {}
  // The IMEI line, the Go/NoGo IMEI, the type line and the title.
  virtual void ShowUnit(const std::string& /*formatted*/) {}
  virtual void UnitCleared(bool /*keep_last_run*/) {}
  // The history list of the current unit, now the view's; false: not taken
  // (the list is then freed).
  virtual bool TakeHistory(void* /*history*/) { return false; }
  // A new unit's history fetch starts (RunControl::UnitStarted).
  virtual void StartHistory(const std::string& /*digits*/) {}
};

class CurrentUnit {
 public:
  void SetView(CurrentUnitView* view) { view_ = view; }

  // SetCurrentMobile: null or empty text clears the unit; 1 done, 0 the
  // operator kept the previous unit.
  int SetCurrentMobile(const char* text, int imei_kind, int keep_last_run);
  // 1 when the current unit's data may be dropped (asks when there is some).
  int ConfirmUnitChange();
  // The digits of the current IMEI, "" when none.
  std::string CurrentImeiDigits() const;
  // Copies: the run thread reads them while the window thread may change
  // the unit.
  std::string imei_text() const;
  std::string manufacturer() const;
  std::string type() const;
  void SetManufacturerType(std::string manufacturer, std::string type);

  // Request 80: the list is kept when it was fetched for the current unit,
  // else freed (RunHooks().free_history). True when the view took it.
  bool OnHistoryReceived(void* history);

  // Request 66: starts the Notes command for the current unit. 1 started or
  // nothing to start; 0 could not start (message 27405 shown).
  int RunNotesCommand();

  void Reset();

 private:
  CurrentUnitView* view_ = nullptr;
  mutable std::mutex mu_;  // the three texts
  std::string imei_text_;  // control 1000: laid out by FormatImei
  std::string manufacturer_;
  std::string type_;
};

// The process's current unit.
CurrentUnit& TheCurrentUnit();

// What other threads hand over for the current unit: the identity the last
// registration found (set on the run thread, taken by the next change of
// unit on the window thread) and the IMEI each fetched history list was
// fetched for (tagged on the history thread, taken on the window thread).
// Each has its own lock, held only to copy or move a value. One per program;
// Reset gives what a fresh program has (the test fixtures call it).
struct UnitHandOver {
  std::mutex pending_mu;
  std::optional<std::optional<ImeiRefMatch>> pending;  // outer: set by a registration
  std::mutex tags_mu;
  std::map<void*, std::string> history_tags;

  void Reset();
};
UnitHandOver& TheUnitHandOver();

void SetPendingIdentity(std::optional<ImeiRefMatch> match);
std::optional<std::optional<ImeiRefMatch>> TakePendingIdentity();

// The history thread tags each list with the IMEI digits it was fetched for.
void TagHistory(void* history, const std::string& imei_digits);
// The tag of a list (and forgets it); none for an untagged list.
std::optional<std::string> TakeHistoryTag(void* history);

// The Notes command line as an argument vector: the setting is split into
// words first (blanks separate, double quotes group, as a command line is
// read), then in each word "%s" gives the IMEI digits, "%i" their first six,
// "%m" the manufacturer; "%" before any other character stays with it, and a
// final "%" is kept. A substituted text stays inside its word, so blanks or
// quotes in a manufacturer name never add or change an argument.
std::vector<std::string> BuildNotesArgv(std::string_view setting, std::string_view imei_digits,
                                        std::string_view manufacturer);
// Command lines are split and joined by the platform's rules
// (kplatform/command_line.h), shared with the run-time support library.
using kplatform::JoinCommandLine;
using kplatform::SplitCommandLine;

}  // namespace kestrova
