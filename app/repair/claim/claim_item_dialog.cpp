// Item dialog layout and rules.
#include "repair/claim/claim_item_dialog.h"

#include <algorithm>
#include <strings.h>

namespace kestrova {
namespace {

// The kinds of ClaimFormItemDef. Kind 0, where no type was given, is laid out and valued like an
// edit.
constexpr int kEdit = 1, kCombo = 2, kCheck = 3, kSeparator = 4;

// strcasecmp folds ASCII case only, so names differing in other letters stay different.
bool SameName(const std::string& a, const std::string& b) {
  return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && ::strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}

}  // namespace

// Columns start at label 10 and control 95. Each separator records the column's height and resets
// the row to 10. For example, the first separator moves the label column to 10+95+100=205 and the
// control column to 2*95+100=290. A second separator moves them to 595 and 680.
ItemDialogLayout LayoutItemDialog(const std::vector<ClaimFormItemDef>& defs) {
  ItemDialogLayout layout;
  int label_column = 10, control_column = 95, row = 10, tallest = 10;
  for (size_t i = 0; i < defs.size(); ++i) {
    const ClaimFormItemDef& def = defs[i];
    if (def.kind == kSeparator) {
      tallest = std::max(tallest, row);
      row = 10;
      label_column = label_column + control_column + 100;
      control_column = 2 * control_column + 100;
      continue;
    }
    ItemDialogLayout::Item item;
    item.def = i;
    item.label = {label_column, row + 1, 80, 20};
    if (def.kind == kCombo) {
      // The combo height of 104 includes its dropped list, so the row advances by only 22, the
      // same as for a check box.
      item.control = {control_column, row, 100, 104};
      row += 22;
    } else if (def.kind == kCheck) {
      item.control = {control_column, row, 100, 12};
      row += 22;
    } else {
      // A mandatory edit is one unit bigger on every side. Each line past the first adds 8, so
      // lines=3 gives a height of 28 (30 if mandatory) and the row advances by height+10.
      item.control = def.mandatory ? DialogBox{control_column - 1, row - 1, 102, 14}
                                   : DialogBox{control_column, row, 100, 12};
      if (def.lines > 1) item.control.height += 8 * (def.lines - 1);
      row += item.control.height + 10;
    }
    layout.items.push_back(item);
  }
  // Below the tallest column: at the last column's row the buttons would
  // stand over a taller column's fields.
  const int buttons_row = std::max(tallest, row);
  // The buttons and the dialog width follow the last column's control position, not the widest
  // column.
  layout.ok = {control_column / 2, buttons_row, 50, 14};
  layout.cancel = {control_column / 2 + 60, buttons_row, 50, 14};
  layout.width = control_column + 110;
  layout.height = buttons_row + 14 + 10;
  return layout;
}

std::vector<ClaimFormItemDef> ItemsWithoutSeparators(const std::vector<ClaimFormItemDef>& defs) {
  std::vector<ClaimFormItemDef> items;
  for (const ClaimFormItemDef& def : defs) {
    if (def.kind != kSeparator) items.push_back(def);
  }
  return items;
}

// With initial_index -1, the first choice starting with initial_text (case-blind) is chosen. For
// example, {"Alpha","Beta"} with "be" gives 1. With no match or no text, 0 is chosen. The position
// is stored back into initial_index. Any other initial_index is taken as 1-based: 2 selects entry
// 1, and an out-of-range index selects 0.
int InitialComboSelection(ClaimFormItemDef* item) {
  const int count = static_cast<int>(item->choices.size());
  if (count == 0) return -1;
  if (item->initial_index == -1) {
    if (!item->initial_text.empty()) {
      for (int i = 0; i < count; ++i) {
        if (StartsWithNoCase(item->choices[static_cast<size_t>(i)].first, item->initial_text)) {
          item->initial_index = i;
          return i;
        }
      }
    }
    item->initial_index = 0;
    return 0;
  }
  const int entry = item->initial_index - 1;
  return entry >= 0 && entry < count ? entry : 0;
}

// A single forward pass. An item already disabled by an earlier one applies its rules as if it
// showed its fallback state. A rule matches every item of that name, duplicates included. Missing
// states count as 0.
std::vector<bool> ApplyItemRules(const std::vector<ClaimFormItemDef>& items,
                                 const std::vector<int>& states) {
  std::vector<bool> disabled(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    const ClaimFormItemDef& item = items[i];
    if (item.kind != kCombo && item.kind != kCheck) continue;
    const int shown = i < states.size() ? states[i] : 0;
    int state = 0;
    // A disabled combo is judged by its stored initial_index, not by what it shows.
    if (item.kind == kCombo) state = disabled[i] ? item.initial_index : shown;
    if (item.kind == kCheck) state = disabled[i] ? 0 : shown;
    for (const auto& [number, name] : item.disable_rules) {
      if (number != state) continue;
      for (size_t j = 0; j < items.size(); ++j) {
        if (SameName(items[j].name, name)) disabled[j] = true;
      }
    }
  }
  return disabled;
}

std::string ItemValue(const ClaimFormItemDef& item, const std::string& text, int state,
                      bool disabled) {
  if (disabled) return {};
  if (item.kind == kCombo) {
    // A state outside the choices, such as -1 for an empty combo, gives an empty value.
    if (state < 0 || static_cast<size_t>(state) >= item.choices.size()) return {};
    return item.choices[static_cast<size_t>(state)].second;
  }
  // Any state other than 1 counts as unticked.
  if (item.kind == kCheck) return state == 1 ? item.ticked_output : item.unticked_output;
  return text;
}

}  // namespace kestrova
