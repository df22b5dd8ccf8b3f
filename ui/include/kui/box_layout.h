// What a message box of given style flags looks like and answers: its
// buttons left to right, the default button, what Esc and the close box
// return, the icon and whether there is a Help button.
//
// Plain C++ so that the rules can be tested without a window; the box window
// (message_box.h) and the scripted answers of the test mode both use it.
#pragma once

#include <vector>

namespace kui {

enum class BoxIcon { kNone, kStop, kQuestion, kExclamation, kInformation };

struct BoxLayout {
  // Answer buttons in the order shown, left to right (IDOK, IDYES ...).
  std::vector<int> buttons;
  // The button Enter presses and the one that has the focus at first.
  int default_button = 0;
  // What Esc and the close box return: IDCANCEL when the box has Cancel,
  // IDOK for a box with OK alone; 0 when the box must be answered with a
  // button (Yes/No, Abort/Retry/Ignore).
  int escape_button = 0;
  // MB_HELP: a Help button after the others. It opens the help topic and
  // never closes the box, so it is not an answer.
  bool help = false;
  BoxIcon icon = BoxIcon::kNone;
};

// An unknown button set shows as an OK box, an unknown icon as none, and a
// default button beyond the set (MB_DEFBUTTON3 on Yes/No) falls back to the
// first button. Help is never the default button: Enter must answer a box.
BoxLayout DescribeBox(unsigned flags);

// True when `id` is one of the answer buttons of `layout`.
bool IsBoxAnswer(const BoxLayout& layout, int id);

}  // namespace kui
