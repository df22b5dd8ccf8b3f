// Message-box layouts from style flags, without a window.
#include "kui/box_layout.h"

#include <gtest/gtest.h>

#include "kui/win_ids.h"

namespace kui {
namespace {

// Expected buttons are listed in display order; an escape_button of 0 means Escape answers
// nothing, as in the Yes/No and Abort/Retry/Ignore sets, while a lone OK is answered by Escape as
// IDOK.
TEST(DescribeBox, ButtonSetsDefaultsAndEscape) {
  struct Case {
    const char* why;
    unsigned flags;
    std::vector<int> buttons;
    int default_button;
    int escape_button;
  };
  // MB_DEFBUTTONn picks the nth listed button; an n past the set falls back to the first, so
  // MB_YESNO | MB_DEFBUTTON3 defaults to IDYES.
  const Case kCases[] = {
      {"plain OK", MB_OK, {IDOK}, IDOK, IDOK},
      {"OK/Cancel", MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
      {"OK/Cancel, second default", MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL,
       IDCANCEL},
      {"Abort/Retry/Ignore cannot be escaped", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3,
       {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0},
      {"Yes/No/Cancel", MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO, IDCANCEL},
      {"Yes/No cannot be escaped", MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0},
      {"Retry/Cancel", MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
      {"Cancel/Try Again/Continue", MB_CANCELTRYCONTINUE | MB_DEFBUTTON2,
       {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDTRYAGAIN, IDCANCEL},
      {"default beyond the set falls back to the first", MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO},
       IDYES, 0},
      {"fourth default on three buttons", MB_YESNOCANCEL | MB_DEFBUTTON4,
       {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
      {"unknown set shows as OK", 0x9, {IDOK}, IDOK, IDOK},
      {"modality bits change nothing", MB_YESNO | MB_SYSTEMMODAL | MB_TOPMOST, {IDYES, IDNO},
       IDYES, 0},
  };
  for (const Case& c : kCases) {
    // All cases run in one test, so the trace names the case that failed.
    SCOPED_TRACE(c.why);
    const BoxLayout layout = DescribeBox(c.flags);
    EXPECT_EQ(layout.buttons, c.buttons);
    EXPECT_EQ(layout.default_button, c.default_button);
    EXPECT_EQ(layout.escape_button, c.escape_button);
  }
}

// The icon and help flags are read apart from the button set, and icon bits that match no known
// icon give kNone.
TEST(DescribeBox, IconsAndHelp) {
  struct Case {
    const char* why;
    unsigned flags;
    BoxIcon icon;
    bool help;
  };
  const Case kCases[] = {
      {"none", MB_OK, BoxIcon::kNone, false},
      {"stop", MB_ICONSTOP, BoxIcon::kStop, false},
      {"question", MB_YESNO | MB_ICONQUESTION, BoxIcon::kQuestion, false},
      {"exclamation with help", MB_ICONEXCLAMATION | MB_HELP, BoxIcon::kExclamation, true},
      {"information", MB_ICONINFORMATION, BoxIcon::kInformation, false},
      {"unknown icon", 0x70, BoxIcon::kNone, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const BoxLayout layout = DescribeBox(c.flags);
    EXPECT_EQ(layout.icon, c.icon);
    EXPECT_EQ(layout.help, c.help);
  }
}

// The help button is no answer and does not count among the buttons: MB_DEFBUTTON2 on OK with help
// finds no second button and falls back to IDOK.
TEST(DescribeBox, HelpIsNeverAnAnswer) {
  const BoxLayout layout = DescribeBox(MB_OK | MB_HELP | MB_DEFBUTTON2);
  EXPECT_EQ(layout.default_button, IDOK);
  EXPECT_TRUE(IsBoxAnswer(layout, IDOK));
  EXPECT_FALSE(IsBoxAnswer(layout, IDHELP));
}

}  // namespace
}  // namespace kui
