// The rules of the Add Traffic Channel and Add Power Level dialogs that need
// no window: what each system type offers, and which controls a tick or a
// typed level enables.
#pragma once

#include <string>
#include <vector>

namespace kestrova {

// Add Traffic Channel by system type. A type outside 0..6 offers nothing and
// leaves the texts and the increment range as they were (`known` false).
struct ChannelDialogOffer {
  bool known = false;
  int first = 0;
  std::vector<int> items;
  int last = 0;
  int increment_min = 1;  // the channel increment's up-down range
  int increment_max = 1;
};
ChannelDialogOffer ChannelOfferFor(int system_type);

// Add Power Level: the numbers both lists offer (the first list has the
// three words before them).
std::vector<int> PowerLevelNumbersFor(int system_type);

// Add Power Level's control rule for a first-level text.
struct PowerDialogEnabling {
  bool auto_increment = false;  // "Use Auto Increment"
  bool range = false;           // last level, increment and their labels
  bool reset_increment = false; // the increment edit goes back to "1"
};
// A text is numeric when it is not empty and begins with a digit.
bool IsNumericLevelText(const std::string& text);
PowerDialogEnabling PowerDialogRule(const std::string& first_text, bool auto_ticked);

}  // namespace kestrova
