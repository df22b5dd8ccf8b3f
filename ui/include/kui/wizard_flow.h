// The rules of a wizard-mode property sheet that need no window: which
// buttons the flags of SetWizardButtons show and enable, and which page a
// page's answer to Back or Next leads to.
//
// A page answers Back and Next with 0 for its neighbour in the order the
// pages were added, -1 to stay (after showing its own message), or the
// dialog id of the page to go to. Back follows the add order too, not the
// path that Next took: wizards whose Back must retrace a path say so in their
// own answers.
#pragma once

#include <optional>
#include <vector>

namespace kui {

struct WizardButtonState {
  // Back is hidden only by PropertySheet::SetFinishText.
  bool back_shown = true;
  bool back_enabled = false;
  bool next_shown = true;
  bool next_enabled = false;
  // Finish takes the place of Next when PSWIZB_FINISH or
  // PSWIZB_DISABLEDFINISH is given; the latter shows it greyed.
  bool finish_shown = false;
  bool finish_enabled = false;

  static WizardButtonState FromFlags(unsigned flags);
  bool operator==(const WizardButtonState&) const = default;
};

enum class WizardStep { kBack, kNext };

class WizardPageOrder {
 public:
  WizardPageOrder() = default;
  explicit WizardPageOrder(std::vector<int> dialog_ids) : ids_(std::move(dialog_ids)) {}

  void Add(int dialog_id) { ids_.push_back(dialog_id); }
  int size() const { return static_cast<int>(ids_.size()); }
  // -1 when no page of the wizard has that dialog id.
  int IndexOf(int dialog_id) const;
  int DialogId(int index) const { return ids_.at(static_cast<size_t>(index)); }

  // The index of the page to show when the page at `current` answered
  // `answer` to `step`; nullopt to stay: answer -1, no neighbour in that
  // direction, or a dialog id that is not in the wizard.
  std::optional<int> Target(int current, WizardStep step, int answer) const;

  // The neighbour of `index` in the direction of `step`, used when the target
  // page refuses to be activated and the one beyond it is tried; nullopt at
  // either end.
  std::optional<int> Beyond(int index, WizardStep step) const;

 private:
  std::vector<int> ids_;
};

}  // namespace kui
