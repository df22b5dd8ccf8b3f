// Page 2 of the script wizard (the protocol page) without its window: the
// system type and control channel, the protocol tests, and the two lists
// that every measurement of the new script walks, the traffic channels and
// the MS power levels.
//
// The lists keep their own order (the list boxes do not sort):
//  - channels by ARFCN, equal ARFCNs in the order they were added;
//  - levels as Highest family, Middle family, levels 25 and above
//    ascending, levels 0 to 24 ascending, Lowest family (for GSM1800 and
//    GSM1900 the levels 29 to 31 are the highest powers, above level 0).
// `lists_changed` is set by every channel added or removed and cleared only
// by ResetChannelList, so the type's default channels are no change.
#pragma once

#include <string>
#include <vector>

namespace kestrova {

// What the Add Traffic Channel dialog hands back on OK.
struct AddChannelRequest {
  std::string first;
  std::string last;
  std::string timeslot;
  int auto_increment = 0;
  int channel_increment = 1;
  int timeslot_increment = 1;
};

// What the Add Power Level dialog hands back on OK (a word level already
// in English).
struct AddPowerLevelRequest {
  std::string first;
  std::string last;
  int auto_increment = 0;
  int increment = 1;
};

class WizardPage2Model {
 public:
  WizardPage2Model();

  // The page's values, at their construction values.
  int system_type = -1;
  std::string control_channel;
  int registration = 1;
  int gprs_attach = 0;
  int place_call = 0;
  int clear_from_mobile = 0;
  int page_mobile = 1;
  int clear_from_land = 1;
  int speech_quality = 1;
  int use_efr = 0;
  int sms_to_mobile = 0;
  std::string sms_text;
  int sms_from_mobile = 0;
  // Filled by Next, in list order.
  std::vector<int> channels;
  std::vector<int> timeslots;
  std::vector<int> power_levels;
  int no_tx_tests = 0;
  int no_rx_tests = 0;
  int lists_changed = 0;
  int default_system_type = 0;
  int default_bcch = 0;
  int visited = 0;

  // The lines of the two lists and their selections (-1: none).
  std::vector<std::string> ChannelLines() const;
  std::vector<std::string> PowerLines() const;
  int channel_selection() const { return channel_selection_; }
  int power_selection() const { return power_selection_; }
  void SelectChannel(int row);
  void SelectPowerLevel(int row);

  // The line formats: "%.3d/%d", and a level as "%d" or its localized word
  // alone or with its offset from the word's base ("Highest 2").
  static std::string ChannelLine(int arfcn, int timeslot);
  std::string PowerLine(int level) const;

  // The first showing with the defaults of `source` (0 built-in, 1 stored
  // initial settings, 2 the test set).
  void FirstShowing(int source);
  void ResetChannelList(int source);
  void AddChannel(int arfcn, int timeslot);
  void AddPowerLevel(int level);
  void RemoveSelectedChannel();
  void RemoveSelectedPowerLevel();

  // A type chosen in the Mobile Type list: after edited lists the operator
  // is asked first (27425); false when he said No and nothing changed.
  bool ChooseSystemType(int new_type, int source);
  // "Include GPRS Attach" is enabled only with Registration; unticked when
  // Registration is off. Returns whether it is enabled.
  bool ApplyRegistrationRule();

  // The Add dialogs' ranges expanded into the lists: channels or levels
  // that the system type does not have are left out without a message.
  void AddChannels(const AddChannelRequest& request);
  void AddPowerLevels(const AddPowerLevelRequest& request, int dialog_system_type);

  // Next, after the values were read: the control channel check, the
  // questions, the arrays, the shared system type. True: go on.
  bool Next();

  // The localized word of a level family to its English word, and back:
  // texts that are no word come back unchanged.
  std::string EnglishWord(const std::string& text) const;

 private:
  struct ChannelEntry {
    int arfcn;
    int timeslot;
  };
  std::vector<ChannelEntry> channel_entries_;
  std::vector<int> level_entries_;
  int channel_selection_ = -1;
  int power_selection_ = -1;
  std::string highest_, middle_, lowest_;
};

// Page 2's decision from its tests and list sizes: the two flags and the
// question to ask first (0: none).
struct ProtocolDecision {
  int no_tx = 0;
  int no_rx = 0;
  int question = 0;
};
ProtocolDecision DecideProtocolTests(const WizardPage2Model& page, int channel_count,
                                     int level_count);

// The default channels and control channel of a system type; an empty list
// for a type outside 0..6.
struct DefaultChannels {
  std::vector<int> channels;
  int control_channel = -1;  // -1: unchanged
};
DefaultChannels DefaultChannelsFor(int system_type);

}  // namespace kestrova
