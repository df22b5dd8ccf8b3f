// The rules of the claim-form item dialog, without a window: where its
// controls go (in dialog units), what each control shows first, which
// items the disabling rules switch off, and the values handed back.
#pragma once

#include <string>
#include <vector>

#include "repair/claim/claim_form.h"

namespace kestrova {

struct DialogBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const DialogBox&) const = default;
};

struct ItemDialogLayout {
  struct Item {
    size_t def = 0;  // the definition's index, separators counted
    DialogBox label;
    DialogBox control;
  };
  std::vector<Item> items;  // item i owns the controls 1000 + 2i and 1001 + 2i
  DialogBox ok, cancel;
  int width = 0, height = 0;
};

// The layout in dialog units: a separator starts a new column.
ItemDialogLayout LayoutItemDialog(const std::vector<ClaimFormItemDef>& defs);

// The definitions less the separators, in order.
std::vector<ClaimFormItemDef> ItemsWithoutSeparators(const std::vector<ClaimFormItemDef>& defs);

// The entry a combo selects first; its initial index becomes the entry's
// position when none was given (-1). -1 for a combo without choices.
int InitialComboSelection(ClaimFormItemDef* item);

// What each item's control holds: a combo's selected position, a check
// box's 1 ticked or 0; edits ignore it.
// Returns which items are disabled.
std::vector<bool> ApplyItemRules(const std::vector<ClaimFormItemDef>& items,
                                 const std::vector<int>& states);

// The value an item hands back: an edit its text, a combo the output
// text of its selection (empty without one), a check box its ticked or
// unticked output; a disabled item nothing.
std::string ItemValue(const ClaimFormItemDef& item, const std::string& text, int state,
                      bool disabled);

}  // namespace kestrova
