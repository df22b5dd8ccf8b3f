// The current unit (current_unit.h).
#include "core/unit/current_unit.h"

#include <map>
#include <mutex>
#include <utility>

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/unit/lookup_files.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/process.h"

namespace kestrova {
namespace {

// String table ids. 27400 is the question asked before a unit with data is dropped. 27405 is the
// message shown when a Notes command would not start; its %1 is replaced by the command line.
inline constexpr int kStrChangingImei = 27400;
inline constexpr int kStrErrorRunningCommand = 27405;
// TAC, FAC and serial number with their separators: the same handset when
// these agree, whatever its check digit or spare digits say.
inline constexpr size_t kUnitIdentityChars = 16;
// The leading digits that %i in the Notes command gives: the digits 490154203237518 give 490154.
inline constexpr size_t kTacDigits = 6;

// Hands a history list to the free hook. A null list or an unset hook does nothing, and the list
// is then simply dropped.
void FreeHistory(void* history) {
  if (history != nullptr && RunHooks().free_history) RunHooks().free_history(history);
}

}  // namespace

// Prefers the full lookup, which gives both manufacturer and type. When that service is set, its
// answer is final, even a miss. Only without it does the TAC lookup run; that gives a manufacturer
// and an empty type, and an empty name counts as no match.
std::optional<ImeiRefMatch> FindImeiRef(const std::string& imei) {
  const CoreServices& services = Services();
  if (services.find_imei_ref != nullptr) {
    ImeiRefMatch match;
    if (services.find_imei_ref(imei, &match.manufacturer, &match.type)) return match;
    return std::nullopt;
  }
  if (services.find_manufacturer_by_tac != nullptr) {
    std::string manufacturer = services.find_manufacturer_by_tac(imei);
    if (!manufacturer.empty()) return ImeiRefMatch{std::move(manufacturer), std::string()};
  }
  return std::nullopt;
}

UnitHandOver& TheUnitHandOver() {
  static UnitHandOver hand_over;
  return hand_over;
}

// Each member is cleared under its own lock, one after the other, so the two locks are never held
// together.
void UnitHandOver::Reset() {
  {
    std::lock_guard lock(pending_mu);
    pending.reset();
  }
  std::lock_guard lock(tags_mu);
  history_tags.clear();
}

void SetPendingIdentity(std::optional<ImeiRefMatch> match) {
  UnitHandOver& hand_over = TheUnitHandOver();
  std::lock_guard lock(hand_over.pending_mu);
  hand_over.pending = std::move(match);
}

// Moves the identity out and leaves none, so one registration serves at most one change of unit.
// An outer value holding an empty inner one means the registration looked and found nothing;
// SetCurrentMobile then uses that rather than looking up again.
std::optional<std::optional<ImeiRefMatch>> TakePendingIdentity() {
  UnitHandOver& hand_over = TheUnitHandOver();
  std::lock_guard lock(hand_over.pending_mu);
  return std::exchange(hand_over.pending, std::nullopt);
}

// A second tag for the same list address replaces the first.
void TagHistory(void* history, const std::string& imei_digits) {
  UnitHandOver& hand_over = TheUnitHandOver();
  std::lock_guard lock(hand_over.tags_mu);
  hand_over.history_tags[history] = imei_digits;
}

std::optional<std::string> TakeHistoryTag(void* history) {
  UnitHandOver& hand_over = TheUnitHandOver();
  std::lock_guard lock(hand_over.tags_mu);
  auto it = hand_over.history_tags.find(history);
  if (it == hand_over.history_tags.end()) return std::nullopt;
  std::string tag = std::move(it->second);
  hand_over.history_tags.erase(it);
  return tag;
}

CurrentUnit& TheCurrentUnit() {
  static CurrentUnit unit;
  return unit;
}

void CurrentUnit::Reset() {
  std::lock_guard lock(mu_);
  imei_text_.clear();
  manufacturer_.clear();
  type_.clear();
}

std::string CurrentUnit::imei_text() const {
  std::lock_guard lock(mu_);
  return imei_text_;
}

std::string CurrentUnit::manufacturer() const {
  std::lock_guard lock(mu_);
  return manufacturer_;
}

std::string CurrentUnit::type() const {
  std::lock_guard lock(mu_);
  return type_;
}

std::string CurrentUnit::CurrentImeiDigits() const { return DigitsOnly(imei_text()); }

void CurrentUnit::SetManufacturerType(std::string manufacturer, std::string type) {
  std::lock_guard lock(mu_);
  manufacturer_ = std::move(manufacturer);
  type_ = std::move(type);
}

// Answers 1 at once when there is nothing to lose: no current IMEI, or no runs and no repair data.
// The box defaults to its second button, No, so anything but Yes keeps the previous unit.
int CurrentUnit::ConfirmUnitChange() {
  if (imei_text().empty()) return 1;
  const bool repairs = view_ != nullptr && view_->RepairDataPresent();
  if (TestRuns().first_run() == nullptr && !repairs) return 1;
  return ShowMessage(kStrChangingImei, kStrKestrova, kMbYesNo | kMbIconExclamation | kMbDefButton2,
                     0) == kIdYes
             ? 1
             : 0;
}

int CurrentUnit::SetCurrentMobile(const char* text, int imei_kind, int keep_last_run) {
  // Empty text clears the texts, the runs (all but the last with keep_last_run) and the Go/NoGo
  // cable table choice without asking.
  if (text == nullptr || *text == '\0') {
    Reset();
    TestRuns().DeleteAllRuns(nullptr, keep_last_run != 0);
    ForgetCableTableChoice();
    if (view_ != nullptr) view_->UnitCleared(keep_last_run != 0);
    return 1;
  }
  // The formatted text is capped at 63 characters.
  const std::string formatted = FormatImei(text, imei_kind).substr(0, 63);
  const std::string digits = DigitsOnly(formatted);
  const std::string previous = imei_text();
  // Only the first 16 characters decide whether this is another handset. Texts that differ only
  // after them count as the same unit: they go to UnitRewritten, with no question and no new
  // history fetch.
  if (formatted.substr(0, kUnitIdentityChars) != previous.substr(0, kUnitIdentityChars)) {
    if (!ConfirmUnitChange()) {
      // If the change is refused and keep_last_run is set, the run that brought the new IMEI is
      // dropped. This goes through the view when there is one, so its page follows; otherwise it
      // is deleted straight from the store.
      if (keep_last_run) {
        if (view_ != nullptr) {
          view_->DiscardLastRun();
        } else {
          TestRuns().DeleteLastRun();
        }
      }
      return 0;
    }
    // An identity the registration already looked up is used in place of a fresh lookup, even when
    // that lookup found nothing.
    std::optional<std::optional<ImeiRefMatch>> pending = TakePendingIdentity();
    std::optional<ImeiRefMatch> match = pending ? *pending : FindImeiRef(digits);
    SetManufacturerType(match ? match->manufacturer : std::string(),
                        match ? match->type : std::string());
    // Runs are deleted only when a previous unit existed, so runs made before the first unit is
    // set are kept.
    if (!previous.empty()) TestRuns().DeleteAllRuns(nullptr, keep_last_run != 0);
    if (view_ != nullptr) {
      view_->UnitStarted(formatted, digits, !previous.empty(), keep_last_run != 0);
      view_->StartHistory(digits);
    }
  } else if (formatted != previous && view_ != nullptr) {
    view_->UnitRewritten(formatted);
  }
  {
    // The new text is stored only after the view has been told, so during UnitStarted, imei_text()
    // still gives the previous unit.
    std::lock_guard lock(mu_);
    imei_text_ = formatted;
  }
  if (view_ != nullptr) view_->ShowUnit(formatted);
  return 1;
}

bool CurrentUnit::OnHistoryReceived(void* history) {
  // The tag is taken first, so it is erased whatever happens next. The list is freed, and false is
  // returned, when it has no tag, no unit is current, the unit differs, there is no view, or the
  // view refuses it.
  const std::optional<std::string> tag = TakeHistoryTag(history);
  // A reply that arrives after the unit changed belongs to another handset:
  // showing it, or taking its incomplete session over, would mix two units.
  const std::string current = CurrentImeiDigits();
  if (!tag || current.empty() || *tag != current || view_ == nullptr ||
      !view_->TakeHistory(history)) {
    FreeHistory(history);
    return false;
  }
  return true;
}

int CurrentUnit::RunNotesCommand() {
  // An empty setting means there is nothing to start, which counts as success.
  if (cfg::NotesCommand.empty()) return 1;
  const std::vector<std::string> argv =
      BuildNotesArgv(cfg::NotesCommand, CurrentImeiDigits(), manufacturer());
  // Not waited for: the handle is dropped at once and the program reaped
  // when it ends.
  if (!argv.empty() && kplatform::Process::Start(argv) != nullptr) return 1;
  // Only the first %1 in the message is replaced, by the vector joined back into one command line.
  std::string message = LoadStr(kStrErrorRunningCommand);
  const size_t at = message.find("%1");
  if (at != std::string::npos) message.replace(at, 2, JoinCommandLine(argv));
  ShowMessageText(message.c_str(), kStrKestrova, kMbOk, 0);
  return 0;
}

std::vector<std::string> BuildNotesArgv(std::string_view setting, std::string_view imei_digits,
                                        std::string_view manufacturer) {
  // With setting "notes %s-%i" and digits 490154203237518, the words are notes and %s-%i, and the
  // second becomes 490154203237518-490154.
  std::vector<std::string> argv = SplitCommandLine(setting);
  for (std::string& word : argv) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
      // A '%' that ends a word is copied as it stands.
      if (word[i] != '%' || i + 1 >= word.size()) {
        out.push_back(word[i]);
        continue;
      }
      switch (word[i + 1]) {
        case 's': out.append(imei_digits); ++i; break;
        case 'i': out.append(imei_digits.substr(0, kTacDigits)); ++i; break;
        case 'm': out.append(manufacturer); ++i; break;
        // Since i is not advanced, the next character is then handled on its own: "%%s" gives '%'
        // followed by the digits, and "%%" stays "%%".
        default: out.push_back('%'); break;  // the next character is read as it stands
      }
    }
    word = std::move(out);
  }
  return argv;
}

}  // namespace kestrova
