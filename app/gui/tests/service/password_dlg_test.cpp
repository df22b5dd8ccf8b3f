/*
 * Tests the advanced-mode password prompt and the operator-name prompt. Each test registers ui_
 * handlers before the call that opens a dialog, and they act on it in order. The checks then look
 * at both the call's result and what the dialog showed or reported in message boxes. The password
 * cases first store a password through the core.
 */
#include "gui/service/password_dlg.h"

#include <QLabel>
#include <QLineEdit>

#include "core/bridge/core_strings.h"
#include "core/config/password.h"
#include "core/config/services.h"
#include "gui/tests/gui_fixture.h"
#include "kui/dialog.h"

namespace kestrova {
namespace {

using testing::GuiTest;
using PasswordPrompt = GuiTest;

// Selecting all first makes the typed text replace any existing text. The assert ends the helper
// early if the control is missing.
void Type(kui::Dialog& dlg, int id, const QString& text) {
  auto* edit = dlg.GetDlgItemAs<QLineEdit>(id);
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

TEST_F(PasswordPrompt, AcceptsTheRightEntry) {
  StoreUiPassword("Bench-42", 1);
  QString prompt;
  bool masked = false;
  ui_.DriveDialog([&](kui::Dialog& dlg) {
    prompt = dlg.GetDlgItemText(IDC_PROMPT_TEXT);
    masked = dlg.GetDlgItemAs<QLineEdit>(IDC_PASSWORD)->echoMode() == QLineEdit::Password;
    Type(dlg, IDC_PASSWORD, "Bench-42");
    dlg.OnCommand(kui::IDOK);
  });
  EXPECT_TRUE(AskAdvancedPassword(nullptr, kStrPasswordPromptStartup));
  EXPECT_EQ(prompt,
            "Please enter theAdvanced Mode Password, or press CANCEL to use Go/NoGo Mode.");
  EXPECT_TRUE(masked);
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(PasswordPrompt, RefusesAWrongEntryAndStaysOpen) {
  StoreUiPassword("Bench-42", 1);
  bool still_open = false;
  QString selected;
  ui_.DriveDialog([&](kui::Dialog& dlg) {
    // The entry differs only in letter case, and it is refused.
    Type(dlg, IDC_PASSWORD, "bench-42");
    dlg.OnCommand(kui::IDOK);
    still_open = dlg.IsRunning();
    selected = dlg.GetDlgItemAs<QLineEdit>(IDC_PASSWORD)->selectedText();
    dlg.OnCommand(kui::IDCANCEL);
  });
  EXPECT_FALSE(AskAdvancedPassword(nullptr, kStrPasswordPromptAbort));
  EXPECT_TRUE(still_open);
  // The refused entry stays selected, ready to be typed over.
  EXPECT_EQ(selected, "bench-42");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, "Invalid Password");
  EXPECT_EQ(ui_.last_box().caption, "Kestrova");
  EXPECT_EQ(ui_.last_box().flags & kui::MB_ICONMASK, kui::MB_ICONEXCLAMATION);
}

TEST_F(PasswordPrompt, EmptyEntryWhenNoPasswordIsStored) {
  ui_.DriveDialog([](kui::Dialog& dlg) { dlg.OnCommand(kui::IDOK); });
  EXPECT_TRUE(AskAdvancedPassword(nullptr, kStrPasswordPromptAbort));
}

using UserIdentification = GuiTest;

TEST_F(UserIdentification, AsksUntilANameIsEntered) {
  // Routes the core's name request to this dialog for the test's duration.
  Services().ask_user_name = [] { return AskUserName(nullptr); };
  QString title;
  ui_.DriveDialog([&](kui::Dialog& dlg) {
    title = dlg.windowTitle();
    dlg.OnCommand(kui::IDOK);  // empty
  });
  ui_.DriveDialog([](kui::Dialog& dlg) { dlg.OnCommand(kui::IDCANCEL); });  // empty again
  ui_.DriveDialog([](kui::Dialog& dlg) {
    Type(dlg, IDC_USER_NAME, "Ann Smith");
    dlg.OnCommand(kui::IDCANCEL);  // whatever button, the name counts
  });
  // An empty name makes the core ask. Each empty answer shows a message and asks again, which
  // gives two boxes before the third answer is accepted.
  EXPECT_TRUE(GetOperatorNameFrom(""));
  Services().ask_user_name = nullptr;
  EXPECT_EQ(TheStation().operator_name, "Ann Smith");
  EXPECT_EQ(title, "User Identification");
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.last_box().text, "User Name must be specified");
}

}  // namespace
}  // namespace kestrova
