/*
 * Holds the window-free rules of the two Add dialogs: a fixed table of channels and increment
 * bounds per system type, the power-level numbers per type, and the enabling that follows from the
 * first-level text.
 */
#include "authoring/wizard/wizard_add_dialogs_model.h"

namespace kestrova {

// Each known type gives its first channel, the channels its list offers, its last channel and the
// up-down bounds. Type 5, for instance, gives 128, then 128/190/251, then 251, with an increment
// range of 128..251.
ChannelDialogOffer ChannelOfferFor(int system_type) {
  switch (system_type) {
    case 0:
      return {true, 1, {1, 63, 124}, 124, 1, 124};
    case 1:
      return {true, 512, {512, 699, 885}, 885, 1, 885};
    case 2:
      return {true, 512, {512, 661, 810}, 810, 1, 810};
    case 3:
      return {true, 512, {1, 63, 124, 512, 699, 885}, 885, 1, 885};
    case 4:
      return {true, 512, {1, 63, 124, 512, 661, 810}, 810, 1, 810};
    case 5:
      return {true, 128, {128, 190, 251}, 251, 128, 251};
    case 6:
      return {true, 512, {128, 190, 251, 512, 661, 810}, 810, 128, 810};
    default:
      return {};
  }
}

std::vector<int> PowerLevelNumbersFor(int system_type) {
  switch (system_type) {
    case 0:
    case 5:
      return {2, 5, 10, 15, 19};
    case 1:
    case 2:
      return {0, 5, 10, 15};
    case 3:
    case 4:
    case 6:
      return {0, 5, 10, 15, 19};
    default:
      return {};
  }
}

bool IsNumericLevelText(const std::string& text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// "Highest" gives everything off plus a reset of the increment. "5" with the tick gives everything
// on and no reset. "5" without the tick enables only the tick.
PowerDialogEnabling PowerDialogRule(const std::string& first_text, bool auto_ticked) {
  const bool numeric = IsNumericLevelText(first_text);
  PowerDialogEnabling e;
  e.auto_increment = numeric;
  e.range = numeric && auto_ticked;
  e.reset_increment = !e.range;
  return e;
}

}  // namespace kestrova
