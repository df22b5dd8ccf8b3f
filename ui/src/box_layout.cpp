// Message-box layouts from style flags.
#include "kui/box_layout.h"

#include <algorithm>

#include "kui/win_ids.h"

namespace kui {
namespace {

// The low nibble picks the set: 0 and the unused values 7 to 15 fall to OK alone, so every layout
// has at least one button. The order of each set is the order the default-button nibble counts in.
std::vector<int> ButtonSet(unsigned type) {
  switch (type) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

BoxIcon IconOf(unsigned icon) {
  switch (icon) {
    case MB_ICONHAND: return BoxIcon::kStop;
    case MB_ICONQUESTION: return BoxIcon::kQuestion;
    case MB_ICONEXCLAMATION: return BoxIcon::kExclamation;
    case MB_ICONASTERISK: return BoxIcon::kInformation;
    default: return BoxIcon::kNone;
  }
}

}  // namespace

BoxLayout DescribeBox(unsigned flags) {
  BoxLayout layout;
  layout.buttons = ButtonSet(flags & MB_TYPEMASK);
  // The third nibble counts into the set. MB_YESNO | MB_DEFBUTTON2 is 0x104, which is index 1, so
  // No is the default. An index past the set, such as MB_DEFBUTTON3 on Yes/No, falls back to the
  // first button.
  const size_t def_index = (flags & MB_DEFMASK) >> 8;
  layout.default_button =
      def_index < layout.buttons.size() ? layout.buttons[def_index] : layout.buttons.front();
  // Escape answers Cancel where the set has one, and the lone button of a one-button set. For
  // Yes/No and Abort/Retry/Ignore, escape_button keeps its initial value.
  if (IsBoxAnswer(layout, IDCANCEL)) {
    layout.escape_button = IDCANCEL;
  } else if (layout.buttons.size() == 1) {
    layout.escape_button = layout.buttons.front();
  }
  layout.help = (flags & MB_HELP) != 0;
  layout.icon = IconOf(flags & MB_ICONMASK);
  return layout;
}

bool IsBoxAnswer(const BoxLayout& layout, int id) {
  return std::find(layout.buttons.begin(), layout.buttons.end(), id) != layout.buttons.end();
}

}  // namespace kui
