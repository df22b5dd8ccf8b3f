// Wizard button states and page order.
#include "kui/wizard_flow.h"

#include <algorithm>

#include "kui/win_ids.h"

namespace kui {

// Either finish flag swaps Next for Finish and ignores PSWIZB_NEXT: PSWIZB_BACK |
// PSWIZB_DISABLEDFINISH gives Back enabled and Finish shown but disabled.
WizardButtonState WizardButtonState::FromFlags(unsigned flags) {
  WizardButtonState state;
  state.back_enabled = (flags & PSWIZB_BACK) != 0;
  if ((flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0) {
    state.next_shown = false;
    state.finish_shown = true;
    state.finish_enabled = (flags & PSWIZB_FINISH) != 0;
  } else {
    state.next_enabled = (flags & PSWIZB_NEXT) != 0;
  }
  return state;
}

int WizardPageOrder::IndexOf(int dialog_id) const {
  const auto it = std::find(ids_.begin(), ids_.end(), dialog_id);
  return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

// -1 stays on the current page, 0 moves one page by `step`, and any other answer is a dialog id;
// an unlisted id gives no target.
std::optional<int> WizardPageOrder::Target(int current, WizardStep step, int answer) const {
  if (answer == -1) return std::nullopt;
  if (answer == 0) return Beyond(current, step);
  const int index = IndexOf(answer);
  if (index < 0) return std::nullopt;
  return index;
}

// kNext from the last index, size() - 1, gives size() and so no page.
std::optional<int> WizardPageOrder::Beyond(int index, WizardStep step) const {
  const int next = step == WizardStep::kNext ? index + 1 : index - 1;
  if (next < 0 || next >= size()) return std::nullopt;
  return next;
}

}  // namespace kui
