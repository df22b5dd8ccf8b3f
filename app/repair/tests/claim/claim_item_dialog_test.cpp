// The item dialog's layout, initial selections, disabling rules and values.
#include <gtest/gtest.h>

#include "repair/claim/claim_item_dialog.h"

namespace kestrova {
namespace {

// Only name and kind are set; in these tests kind 1 behaves as an edit, 2 as a combo with choices,
// 3 as a check box and 4 with an empty name as a column break.
ClaimFormItemDef Def(const std::string& name, int kind) {
  ClaimFormItemDef def;
  def.name = name;
  def.kind = kind;
  return def;
}

TEST(ItemDialogLayout, SeparatorsStartColumns) {
  std::vector<ClaimFormItemDef> defs = {Def("a", 1), Def("", 4), Def("b", 2), Def("", 4),
                                        Def("c", 3)};
  ItemDialogLayout layout = LayoutItemDialog(defs);
  ASSERT_EQ(layout.items.size(), 3u);
  // Each label starts 85 units left of its control, as 10 to 95, 205 to 290 and 595 to 680 show; a
  // one-line edit is 12 high and a combo 104 high.
  EXPECT_EQ(layout.items[0].label, (DialogBox{10, 11, 80, 20}));
  EXPECT_EQ(layout.items[0].control, (DialogBox{95, 10, 100, 12}));
  EXPECT_EQ(layout.items[1].label.x, 205);
  EXPECT_EQ(layout.items[1].control, (DialogBox{290, 10, 100, 104}));
  EXPECT_EQ(layout.items[2].label.x, 595);
  EXPECT_EQ(layout.items[2].control, (DialogBox{680, 10, 100, 12}));
  // def indexes the full defs vector with separators counted, so c, the fifth def, is 4.
  EXPECT_EQ(layout.items[2].def, 4u);
  // The width is the last control's right edge plus a margin: 680 + 100 + 10 = 790.
  EXPECT_EQ(layout.width, 790);
  // Rows: first column 10 + 12 + 10 = 32 tallest; the last column's row 32.
  EXPECT_EQ(layout.ok, (DialogBox{340, 32, 50, 14}));
  EXPECT_EQ(layout.cancel, (DialogBox{400, 32, 50, 14}));
  EXPECT_EQ(layout.height, 32 + 14 + 10);
}

// ux-5: the shipped printer forms have a combo and a mandatory edit in
// their first column and a check box in the second; at the last column's
// row the buttons stood over the edit field. They go below the tallest
// column, and the dialog ends below them.
TEST(ItemDialogLayout, UX5_TheButtonsStandBelowTheTallestColumn) {
  ClaimFormItemDef reference = Def("Reference", 1);
  // A mandatory edit's box grows by one unit on every side, giving x 94, width 102 and height 14
  // below.
  reference.mandatory = true;
  const ItemDialogLayout layout =
      LayoutItemDialog({Def("Return", 2), reference, Def("", 4), Def("Informed", 3)});
  ASSERT_EQ(layout.items.size(), 3u);
  const DialogBox& field = layout.items[1].control;
  // The combo's row starts at 10 and takes 12 + 10, so the edit's row is 32 and its grown box
  // starts at 31; the next row comes 24 later, at 56, where the buttons stand.
  EXPECT_EQ(field, (DialogBox{94, 31, 102, 14}));
  for (const DialogBox& button : {layout.ok, layout.cancel}) {
    EXPECT_GE(button.y, field.y + field.height) << "x " << button.x;
  }
  EXPECT_EQ(layout.ok, (DialogBox{145, 56, 50, 14}));
  EXPECT_EQ(layout.height, 56 + 14 + 10);
}

TEST(ItemDialogLayout, EditHeightsAndRows) {
  struct Case {
    const char* why;
    bool mandatory;
    int lines;
    DialogBox control;
    int next_row;
  };
  // An edit is 12 high plus 8 per extra line, so three lines give 28, and the next row follows
  // height + 10 later; a mandatory edit adds 2 to both, so one line gives 14 and row 34, and two
  // lines give 22 and row 42.
  const Case kCases[] = {
      {"one line", false, 1, {95, 10, 100, 12}, 32},
      {"three lines", false, 3, {95, 10, 100, 28}, 48},
      {"mandatory", true, 1, {94, 9, 102, 14}, 34},
      {"mandatory, two lines", true, 2, {94, 9, 102, 22}, 42},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ClaimFormItemDef def = Def("e", 1);
    def.mandatory = c.mandatory;
    def.lines = c.lines;
    ItemDialogLayout layout = LayoutItemDialog({def, Def("x", 3)});
    EXPECT_EQ(layout.items[0].control, c.control);
    EXPECT_EQ(layout.items[1].control.y, c.next_row);
  }
}

TEST(ItemDialogRules, InitialComboSelection) {
  struct Case {
    const char* why;
    std::string text;
    int index;
    int selected;
    int index_after;
  };
  // initial_index is counted from 1 with 0 also meaning the first entry, and an index past the end
  // selects 0 but is left stored as given; with no index the call writes the chosen 0-based
  // position back, so "co", matching Courier, leaves 1.
  const Case kCases[] = {
      {"no initial values: the first", "", -1, 0, 0},
      {"initial text matches the start, any case", "co", -1, 1, 1},
      {"initial text matching nothing", "zz", -1, 0, 0},
      {"initindex 1 is the first entry", "", 1, 0, 1},
      {"initindex 0 is the first entry too", "", 0, 0, 0},
      {"initindex 2 is the second", "", 2, 1, 2},
      {"initindex past the end", "", 9, 0, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ClaimFormItemDef def = Def("r", 2);
    def.choices = {{"Post", "POST"}, {"Courier", "COURIER"}};
    def.initial_text = c.text;
    def.initial_index = c.index;
    EXPECT_EQ(InitialComboSelection(&def), c.selected);
    EXPECT_EQ(def.initial_index, c.index_after);
  }
  ClaimFormItemDef empty = Def("none", 2);
  // A combo without choices selects -1 and prints an empty value.
  EXPECT_EQ(InitialComboSelection(&empty), -1);
  EXPECT_EQ(ItemValue(empty, "", -1, false), "") << "a combo without choices prints empty";
}

TEST(ItemDialogRules, DisablingFollowsTheStates) {
  ClaimFormItemDef combo = Def("Return", 2);
  combo.choices = {{"A", "a"}, {"B", "b"}};
  combo.disable_rules = {{1, "NOTE"}};
  ClaimFormItemDef check = Def("Informed", 3);
  check.disable_rules = {{0, "Return"}};
  check.initial_index = 0;
  ClaimFormItemDef note = Def("Note", 1);
  std::vector<ClaimFormItemDef> items = {combo, check, note};
  struct Case {
    const char* why;
    std::vector<int> states;
    std::vector<bool> disabled;
  };
  // A rule {state, name} disables the named item while its owner's state equals state, and the
  // name matches in any case, as "NOTE" disables Note.
  const Case kCases[] = {
      {"A and ticked: nothing disabled", {0, 1, 0}, {false, false, false}},
      {"B disables the note, by name in any case", {1, 1, 0}, {false, false, true}},
      {"unticked disables the combo", {0, 0, 0}, {true, false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ApplyItemRules(items, c.states), c.disabled);
  }
  // A combo disabled before its turn answers with its initial index.
  ClaimFormItemDef first = Def("First", 3);
  first.disable_rules = {{0, "Return"}};
  combo.initial_index = 1;
  EXPECT_EQ(ApplyItemRules({first, combo, note}, {0, 0, 0}),
            (std::vector<bool>{false, true, true}));
}

TEST(ItemDialogRules, Values) {
  ClaimFormItemDef check = Def("c", 3);
  check.ticked_output = "Yes";
  check.unticked_output = "No";
  ClaimFormItemDef combo = Def("r", 2);
  combo.choices = {{"Post", "POST"}};
  // A check box prints its ticked or unticked text for state 1 or 0, while a combo prints the
  // second string of the chosen pair, so POST rather than Post.
  EXPECT_EQ(ItemValue(check, "", 1, false), "Yes");
  EXPECT_EQ(ItemValue(check, "", 0, false), "No");
  EXPECT_EQ(ItemValue(combo, "", 0, false), "POST");
  EXPECT_EQ(ItemValue(Def("e", 1), "typed", 0, false), "typed");
  EXPECT_EQ(ItemValue(Def("e", 1), "typed", 0, true), "") << "disabled prints empty";
}

}  // namespace
}  // namespace kestrova
