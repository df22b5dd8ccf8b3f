// A script dialog as DIALOG describes it: the eight parallel description
// arrays, checked and read into plain records, and the option letters turned
// into control properties. No window here: the Qt side (script_dialogs.h)
// builds widgets from a DialogSpec, and a failed read leaves nothing behind.
//
// The arrays (index 0 the dialog, index i control i):
//   1 integer  type letter (unused at 0)   5 integer  width
//   2 text     font "face:size" / name     6 integer  height
//   3 integer  x                           7 text     option letters
//   4 integer  y                           8 text     caption / control text
// Coordinates are dialog units; control ids are 300 + i.
#pragma once

#include <string>
#include <vector>

#include "language/node.h"

namespace kmorv {

class Runtime;

constexpr int kMaxDialogControls = 255;
constexpr int kFirstControlId = 300;

enum class ControlClass { kButton, kEdit, kStatic, kListBox, kComboBox };
enum class TextAlign { kLeft, kCentre, kRight };

// Kinds and flags keep the numbers of the control record.
constexpr int kKindPush = 0, kKindRadio = 1, kKindCheck = 2;
constexpr int kKindMultiLine = 0x40;    // edit
constexpr int kKindMultiSelect = 0x40;  // list box: multiple or extended
constexpr int kKindDropList = 0x10;     // combo box
constexpr int kFlagDisabled = 0x10, kFlagHidden = 8;

struct ControlStyle {
  char type = 0;  // upper-case type letter
  ControlClass cls = ControlClass::kStatic;
  int kind = 0;
  int flags = 0;
  bool group_box = false;
  bool group = false, tabstop = false;
  bool default_button = false, text_left = false;
  TextAlign align = TextAlign::kLeft;
  bool border = true, password = false, read_only = false, want_return = false;
  bool hscroll = false, vscroll = false, auto_hscroll = false, auto_vscroll = false;
  bool extended = false, sorted = false, multi_column = false;
  bool editable_combo = true;  // simple and drop-down combo boxes have an edit field
  bool drop_down = false;
  bool prefix = false;
};

// False for a type letter that names no control.
bool ParseControlStyle(char type, const std::string& letters, ControlStyle* style);

struct DialogControlSpec {
  ControlStyle style;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  // Names of the variables of the three per-control sources; empty: none.
  // Kept as names and looked up when used, so a dialog never holds a
  // variable that its function's return took away.
  std::string initial, list, result;
};

struct DialogSpec {
  std::string handler;  // empty: none
  std::string face = "MS Sans Serif";
  int point_size = 8;
  int x = 0, y = 0, width = 0, height = 0;
  std::string caption;
  bool modeless = false;
  bool caption_bar = false, system_menu = false;
  std::vector<DialogControlSpec> controls;  // control i at [i - 1]
};

// The font text of array 2's element 0: "face:size"; empty gives
// "MS Sans Serif" 8, no colon size 8.
void ParseDialogFont(const std::string& text, std::string* face, int* size);

// Checks and reads DIALOG's arguments. On failure returns kFailed with the
// failure text set (default "Error in Dialog box"); else 1.
int ReadDialogSpec(Runtime& rt, ValueNode* args, DialogSpec* desc);

}  // namespace kmorv
