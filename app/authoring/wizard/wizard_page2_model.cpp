/*
 * Keeps the protocol page's values and its two ordered lists. FirstShowing takes the source's
 * values and builds the default lists. The Add methods expand a dialog's range into single
 * AddChannel and AddPowerLevel calls. Next checks the control channel, asks its questions and
 * copies the lists into the public arrays. A power level is kept either as a number 0 and up or as
 * a negative code whose range picks the Highest, Middle or Lowest family, and a new entry that
 * shows the same line as a listed one only moves the selection.
 */
#include "authoring/wizard/wizard_page2_model.h"

#include <cstdio>

#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "authoring/wizard/wizard_shared.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

namespace {

// The level a line reads back as: a word line is its family's base (the
// reader takes the word and nothing after it).
int LineLevel(int level) {
  if (level >= 0) return level;
  // The same bounds as PowerLine: below -250 Highest, -250 to -151 Middle, the rest of the
  // negatives Lowest.
  if (level < -250) return kMsPowerHighest;
  if (level <= -151) return kMsPowerMiddle;
  return kMsPowerLowest;
}

bool InLowestFamily(int c) { return c >= -149 && c <= -1; }

// Whether the new level `a` goes before the line whose level is `c`.
bool GoesBefore(int a, int c) {
  // `c` is always a LineLevel result, so a family line compares as its base. Numbers 25 and up
  // sort among themselves before 0 to 24: with [30, 3, 7], adding 28 stops at 30 (index 0), while
  // adding 5 passes 30 and 3 and stops at 7 (index 2), giving [30, 3, 5, 7].
  if (a >= -150 && a <= -1) return InLowestFamily(c) && c < a;
  // A Highest or Middle code goes before every number line and before any line with a larger code.
  if (a < -150) return c >= 0 || a < c;
  if (a > 24) return (c > 24 && a < c) || (c >= 0 && c <= 24) || InLowestFamily(c);
  return (a < c && c <= 24) || InLowestFamily(c);
}

// After a line was removed: the line now at its place, else the new last.
int SelectionAfterRemove(int removed, int remaining) {
  // With three lines, removing index 2 leaves two and selects index 1; removing index 0 selects
  // the new index 0.
  if (remaining == 0) return -1;
  return removed < remaining ? removed : remaining - 1;
}

std::string IntText(int value) { return std::to_string(value); }

}  // namespace

// Each type 0 to 6 has its own list. Any other type gets no channels and a control channel of -1,
// which ResetChannelList does not apply.
DefaultChannels DefaultChannelsFor(int system_type) {
  switch (system_type) {
    case 0:
      return {{1, 63, 124}, 62};
    case 1:
      return {{512, 699, 885}, 699};
    case 2:
      return {{512, 661, 810}, 661};
    case 3:
      return {{1, 63, 124, 512, 699, 885}, 62};
    case 4:
      return {{1, 63, 124, 512, 661, 810}, 62};
    case 5:
      return {{128, 190, 251}, 189};
    case 6:
      return {{128, 190, 251, 512, 661, 810}, 189};
    default:
      return {};
  }
}

// The three family words are loaded once. PowerLine shows them and EnglishWord matches against
// them, so both use the same localized texts.
WizardPage2Model::WizardPage2Model()
    : highest_(LoadStr(kStrPowerHighest)),
      middle_(LoadStr(kStrPowerMiddle)),
      lowest_(LoadStr(kStrPowerLowest)) {}

std::string WizardPage2Model::ChannelLine(int arfcn, int timeslot) {
  char line[32];
  // %.3d pads the ARFCN to three digits: ARFCN 1 on timeslot 1 shows as 001/1, and 512 on timeslot
  // 3 as 512/3.
  std::snprintf(line, sizeof line, "%.3d/%d", arfcn, timeslot);
  return line;
}

std::string WizardPage2Model::PowerLine(int level) const {
  if (level >= 0) return IntText(level);
  const std::string* word = &lowest_;
  int base = kMsPowerLowest;
  if (level < -250) {
    word = &highest_;
    base = kMsPowerHighest;
  } else if (level <= -151) {
    word = &middle_;
    base = kMsPowerMiddle;
  }
  // A family code equal to its base shows as the word alone; any other code in the family shows
  // the word followed by its signed offset from the base.
  if (level == base) return *word;
  return *word + " " + IntText(level - base);
}

std::string WizardPage2Model::EnglishWord(const std::string& text) const {
  // Only a whole text equal to a word is mapped; a word followed by an offset comes back
  // unchanged.
  if (text == highest_) return "Highest";
  if (text == middle_) return "Middle";
  if (text == lowest_) return "Lowest";
  return text;
}

std::vector<std::string> WizardPage2Model::ChannelLines() const {
  std::vector<std::string> lines;
  for (const ChannelEntry& e : channel_entries_) lines.push_back(ChannelLine(e.arfcn, e.timeslot));
  return lines;
}

std::vector<std::string> WizardPage2Model::PowerLines() const {
  std::vector<std::string> lines;
  for (int level : level_entries_) lines.push_back(PowerLine(level));
  return lines;
}

void WizardPage2Model::SelectChannel(int row) {
  // A row outside the list clears the selection rather than keeping the old one.
  channel_selection_ = row >= 0 && row < static_cast<int>(channel_entries_.size()) ? row : -1;
}

void WizardPage2Model::SelectPowerLevel(int row) {
  power_selection_ = row >= 0 && row < static_cast<int>(level_entries_.size()) ? row : -1;
}

void WizardPage2Model::FirstShowing(int source) {
  const DefaultTestSettingsValues& d = DefaultTestSettings();
  // The source fills only the default type, the default BCCH, the SMS text and the EFR choice. An
  // unknown source takes none of them but still builds the lists below.
  switch (source) {
    case kWizardSourceDefault:
      default_system_type = d.system_type;
      default_bcch = d.bcch;
      sms_text = d.sms_text;
      use_efr = d.use_efr;
      break;
    case kWizardSourceInitial:
      default_system_type = cfg::SystemType;
      default_bcch = cfg::BCCH;
      sms_text = cfg::DefaultSMS;
      use_efr = cfg::UseEFRCodec;
      break;
    case kWizardSourceCurrent: {
      // A read that fails leaves its target as it was.
      testset_calls::Call("GetSystemType", ::GetSystemType, &TheWizardDefaults().system_type);
      default_system_type = TheWizardDefaults().system_type;
      // The BCCH is read for the type just taken, and default_bcch keeps its earlier value when
      // the read fails.
      testset_calls::Call("GetBcchArfcn", ::GetBcchArfcn, default_system_type, &default_bcch);
      sms_text = TheRun().mt_sms_text;
      // `requested` starts from the page's current choice, so a failed read leaves use_efr
      // unchanged; only the requested value is taken.
      int requested = use_efr, active = 0;
      testset_calls::Call("GetEnableEFRCodec", ::GetEnableEFRCodec, &requested, &active);
      use_efr = requested;
      break;
    }
    default:
      break;
  }
  system_type = default_system_type;
  // The three family words start the level list, each at its family's base. On a repeated call
  // AddPowerLevel finds them already listed and only selects.
  for (int word : {kMsPowerHighest, kMsPowerMiddle, kMsPowerLowest}) AddPowerLevel(word);
  ResetChannelList(source);
  // Clears GPRS attach when Registration is off, so the starting values keep the rule.
  ApplyRegistrationRule();
}

void WizardPage2Model::ResetChannelList(int source) {
  channel_entries_.clear();
  channel_selection_ = -1;
  const DefaultChannels defaults = DefaultChannelsFor(system_type);
  for (int arfcn : defaults.channels) AddChannel(arfcn, 1);
  if (defaults.control_channel >= 0) control_channel = IntText(defaults.control_channel);
  // Cleared after the adds because each AddChannel sets it, so the type's own defaults do not
  // count as an edit.
  lists_changed = 0;
  // On the source's own type, the source's BCCH wins. On another type only the test set is asked,
  // starting from the type's default so a failed read keeps it; built-in and stored sources keep
  // the type's default.
  if (system_type == default_system_type) {
    control_channel = IntText(default_bcch);
  } else if (source == kWizardSourceCurrent) {
    int bcch = defaults.control_channel;
    testset_calls::Call("GetBcchArfcn", ::GetBcchArfcn, system_type, &bcch);
    control_channel = IntText(bcch);
  }
}

void WizardPage2Model::AddChannel(int arfcn, int timeslot) {
  const std::string line = ChannelLine(arfcn, timeslot);
  size_t at = 0;
  for (; at < channel_entries_.size(); ++at) {
    const ChannelEntry& e = channel_entries_[at];
    // The same ARFCN and timeslot give the same line, so the existing entry is selected and
    // nothing is added or marked changed.
    if (ChannelLine(e.arfcn, e.timeslot) == line) {
      channel_selection_ = static_cast<int>(at);
      return;
    }
  }
  // The entry goes before the first larger ARFCN, so equal ARFCNs keep the order they were added.
  // Adding 63 on timeslot 3 to 001/1, 063/1, 124/1 lands at index 2, after 063/1.
  for (at = 0; at < channel_entries_.size(); ++at) {
    if (channel_entries_[at].arfcn > arfcn) break;
  }
  channel_entries_.insert(channel_entries_.begin() + static_cast<std::ptrdiff_t>(at),
                          {arfcn, timeslot});
  lists_changed = 1;
  channel_selection_ = static_cast<int>(at);
}

void WizardPage2Model::AddPowerLevel(int level) {
  const std::string line = PowerLine(level);
  size_t at = 0;
  for (; at < level_entries_.size(); ++at) {
    // Duplicates are judged by the shown text: two codes that give the same line count as one
    // level.
    if (PowerLine(level_entries_[at]) == line) {
      power_selection_ = static_cast<int>(at);
      return;
    }
  }
  for (at = 0; at < level_entries_.size(); ++at) {
    // Existing entries compare as LineLevel gives them, which is also the value Next saves.
    if (GoesBefore(level, LineLevel(level_entries_[at]))) break;
  }
  level_entries_.insert(level_entries_.begin() + static_cast<std::ptrdiff_t>(at), level);
  power_selection_ = static_cast<int>(at);
}

void WizardPage2Model::RemoveSelectedChannel() {
  // Without a selection nothing is removed.
  if (channel_selection_ < 0) return;
  channel_entries_.erase(channel_entries_.begin() + channel_selection_);
  channel_selection_ =
      SelectionAfterRemove(channel_selection_, static_cast<int>(channel_entries_.size()));
  // Removing marks the list as edited, so a later type change asks first.
  lists_changed = 1;
}

void WizardPage2Model::RemoveSelectedPowerLevel() {
  if (power_selection_ < 0) return;
  level_entries_.erase(level_entries_.begin() + power_selection_);
  power_selection_ =
      SelectionAfterRemove(power_selection_, static_cast<int>(level_entries_.size()));
}

bool WizardPage2Model::ChooseSystemType(int new_type, int source) {
  // Any answer but Yes keeps the type and both lists; No is the default button.
  if (lists_changed &&
      ShowMessage(kStrWizardTypeChangeLosesChannels, kStrWizardWarningCaption,
                  kMbYesNo | kMbIconExclamation | kMbDefButton2, 0) != kIdYes) {
    return false;
  }
  system_type = new_type;
  // Only the channel list is rebuilt for the new type; the power levels stay.
  ResetChannelList(source);
  return true;
}

bool WizardPage2Model::ApplyRegistrationRule() {
  // When Registration is off the tick is cleared as well as the box disabled.
  if (!registration) gprs_attach = 0;
  return registration != 0;
}

void WizardPage2Model::AddChannels(const AddChannelRequest& r) {
  int first = 0, last = 0, timeslot = 0;
  // A field that does not parse adds nothing.
  if (!ParseTchArfcnForSystem(r.first.c_str(), nullptr, system_type, &first, true) ||
      !ParseTchArfcnForSystem(r.last.c_str(), nullptr, system_type, &last, true) ||
      !ParseTimeslot(r.timeslot.c_str(), &timeslot)) {
    return;
  }
  // Only channels valid for the page's type are added, and the timeslot advances only for those,
  // wrapping at 8. First 1, last 5, increment 2, timeslot 6 and timeslot increment 1 give 001/6,
  // 003/7, 005/0. Without auto increment, or with first above last, only the first channel is
  // tried.
  for (int channel = first;; channel += r.channel_increment) {
    if (ValidateTchArfcnForSystem(channel, system_type, nullptr, false)) {
      AddChannel(channel, timeslot);
      timeslot = (timeslot + r.timeslot_increment) % 8;
    }
    // An increment below 1 would never reach the last channel.
    if (!r.auto_increment || r.channel_increment < 1 || channel + r.channel_increment > last) {
      break;
    }
  }
}

void WizardPage2Model::AddPowerLevels(const AddPowerLevelRequest& r, int dialog_system_type) {
  int first = 0;
  if (!ParseMsPower(r.first.c_str(), &first)) return;
  // A negative result is a word level, added alone with the range fields ignored.
  if (first < 0) {
    AddPowerLevel(first);
    return;
  }
  int last = first;
  // Without auto increment the range is the first level alone. Levels are checked against the
  // dialog's system type, not the page's, and invalid ones are skipped.
  if (r.auto_increment && !ParseMsPower(r.last.c_str(), &last)) return;
  for (int level = first;; level += r.increment) {
    if (ValidateMsPowerForSystem(level, dialog_system_type, nullptr, false)) AddPowerLevel(level);
    if (!r.auto_increment || r.increment < 1 || level + r.increment > last) break;
  }
}

ProtocolDecision DecideProtocolTests(const WizardPage2Model& p, int channel_count,
                                     int level_count) {
  // Without a call or paging, both flags are set. The question is about listed channels or levels
  // without GPRS attach; otherwise it is about ticked clearing or speech tests.
  if (!p.place_call && !p.page_mobile) {
    ProtocolDecision d{1, 1, 0};
    if (!p.gprs_attach && (channel_count != 0 || level_count != 0)) {
      d.question = kStrWizardNothingToTestChannels;
    } else if (p.clear_from_mobile || p.clear_from_land || p.speech_quality) {
      d.question = kStrWizardNoCallTests;
    }
    return d;
  }
  // With a call or paging: no channels sets both flags, and no power levels sets only no_tx. When
  // both lists are filled there are no flags and no question.
  if (channel_count == 0) return {1, 1, kStrWizardNoTrafficChannels};
  if (level_count == 0) return {1, 0, kStrWizardNoPowerLevels};
  return {0, 0, 0};
}

bool WizardPage2Model::Next() {
  int bcch = 0;
  // A control channel that does not parse for the system type stops Next before anything is
  // stored.
  if (!ParseBcchArfcnForSystem(control_channel.c_str(), system_type, &bcch, true)) return false;
  const ProtocolDecision d = DecideProtocolTests(*this, static_cast<int>(channel_entries_.size()),
                                                 static_cast<int>(level_entries_.size()));
  // The flags are stored before the question, so they hold even when the operator answers No.
  no_tx_tests = d.no_tx;
  no_rx_tests = d.no_rx;
  if (d.question != 0 &&
      ShowMessage(d.question, kStrKestrova, kMbYesNo | kMbIconQuestion | kMbDefButton2, 0) !=
          kIdYes) {
    return false;
  }
  // With a call or paging but neither clearing test ticked, the operator must confirm before going
  // on.
  if ((place_call || page_mobile) && !clear_from_mobile && !clear_from_land &&
      ShowMessage(kStrWizardClearFromLandUsed, kStrKestrova, kMbYesNo, 0) != kIdYes) {
    return false;
  }
  power_levels.clear();
  channels.clear();
  timeslots.clear();
  // Each word line is saved as its family's base, so an offset shown after the word is dropped,
  // matching what the reader takes back.
  for (int level : level_entries_) power_levels.push_back(LineLevel(level));
  for (const ChannelEntry& e : channel_entries_) {
    channels.push_back(e.arfcn);
    timeslots.push_back(e.timeslot);
  }
  // A type changed after an earlier Next warns; the first Next only stores it.
  if (visited && TheWizardDefaults().system_type != system_type) WarnPagesNotReinitialised();
  TheWizardDefaults().system_type = system_type;
  visited = 1;
  return true;
}

}  // namespace kestrova
