// Property sheets: wizard flows (Back, Next, Finish, refusals) and plain
// sheets (tab changes, OK, Apply, Cancel).
#include "kui/property_sheet.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "gui_test_util.h"
#include "kui/ddx.h"
#include "kui/help.h"
#include "kui/message_box.h"
#include "kui/test_mode.h"

namespace kui {
namespace {

using kui::testing::Click;
using kui::testing::OnModal;

// Every page keeps one line edit (id 1100) tied to a text or a number, and
// writes what happens to it into the shared log.
class LogPage : public PropertyPage {
 public:
  // The caption is "Page <id>", which the wizard shows as its title. The edit is registered under
  // control id 1100, so the data exchange and GetDlgItemAs both reach it. `numeric` selects the
  // integer exchange.
  LogPage(int dialog_id, std::vector<std::string>* log, bool numeric = false)
      : PropertyPage(dialog_id, QStringLiteral("Page %1").arg(dialog_id)),
        log_(log),
        numeric_(numeric) {
    auto* layout = new QVBoxLayout(this);
    auto* edit = new QLineEdit(this);
    RegisterControl(1100, edit);
    layout->addWidget(edit);
  }

  // A numeric page refuses a non-integer when saving. Each such refusal shows one "Please enter an
  // integer." box and keeps the page, which several tests count.
  void DoDataExchange(DataExchange& dx) override {
    if (numeric_) {
      DDX_Text(dx, 1100, number);
    } else {
      DDX_Text(dx, 1100, text);
    }
  }
  // Each handler logs "<id> <event>" first and then defers to the base class, so the sheet's own
  // behaviour still runs.
  bool OnInitDialog() override {
    Log("init");
    return PropertyPage::OnInitDialog();
  }
  bool OnSetActive() override {
    Log("set");
    // The page's buttons are set before the refusal is returned. A page that refuses still changes
    // the buttons, so the sheet must restore them itself when it stays on the old page.
    if (wizard_flags != 0) GetSheet()->SetWizardButtons(wizard_flags);
    PropertyPage::OnSetActive();
    // False tells the sheet to pass over this page; the base handler has already run.
    return !refuse_activation;
  }
  bool OnKillActive() override {
    Log("kill");
    return PropertyPage::OnKillActive();
  }
  // Zero goes to the next page in the add order, -1 keeps the page, and any other value is the
  // dialog id of the page to jump to. With no function set the answer is always 0.
  int OnWizardNext() override {
    Log("next");
    return next_answer ? next_answer() : 0;
  }
  // Always 0, so Back goes to the previous page in the add order, not to the page last shown.
  int OnWizardBack() override {
    Log("back");
    return 0;
  }
  bool OnWizardFinish() override {
    Log("finish");
    return PropertyPage::OnWizardFinish();
  }
  // OnOK and OnCancel only log; neither calls the base class.
  void OnOK() override { Log("ok"); }
  void OnCancel() override { Log("cancel"); }

  QString text;
  int number = 0;
  // Zero leaves the sheet's buttons alone; only the wizard pages set flags.
  unsigned wizard_flags = 0;
  bool refuse_activation = false;
  std::function<int()> next_answer;

 private:
  // Entries read like "113 next", the dialog id and then the event.
  void Log(const char* what) { log_->push_back(std::to_string(GetDialogId()) + " " + what); }
  std::vector<std::string>* log_;
  bool numeric_;
};

// A four-page wizard in the manner of the script wizard: an introduction, a
// page that refuses an empty name and can jump to the end, a middle page and
// a finish page.
class SampleWizard : public PropertySheet {
 public:
  // The pages are members declared after `log`, so the log exists when each page takes its
  // address. The middle page (114) is numeric.
  SampleWizard()
      : PropertySheet(QStringLiteral("Wizard")),
        intro(177, &log),
        name(113, &log),
        middle(114, &log, true),
        last(117, &log) {
    intro.wizard_flags = PSWIZB_NEXT;
    name.wizard_flags = PSWIZB_BACK | PSWIZB_NEXT;
    middle.wizard_flags = PSWIZB_BACK | PSWIZB_NEXT;
    last.wizard_flags = PSWIZB_BACK | PSWIZB_FINISH;
    // Pulls the edit into `text` first. An empty name shows a box and returns -1 to stay. "short"
    // returns 117 and skips 114. Any other name gives 0, the next page.
    name.next_answer = [this] {
      name.UpdateData(true);
      if (name.text.isEmpty()) {
        MessageBox(this, QStringLiteral("Enter a name."), QStringLiteral("Kestrova"), MB_OK);
        return -1;
      }
      return name.text == "short" ? 117 : 0;
    };
    // The casts give the initializer list one element type, as the members are LogPage.
    for (PropertyPage* page : {static_cast<PropertyPage*>(&intro), static_cast<PropertyPage*>(&name),
                               static_cast<PropertyPage*>(&middle), static_cast<PropertyPage*>(&last)}) {
      AddPage(page);
    }
    // Called after the pages are added. It turns the sheet into Back/Next/Finish buttons, where a
    // plain sheet shows tabs.
    SetWizardMode();
  }

  // -1 before any page is active.
  int ActiveId() const { return GetActivePage() ? GetActivePage()->GetDialogId() : -1; }
  // Reaches the edit by the control id every LogPage registers.
  QLineEdit* Edit(PropertyPage& page) { return page.GetDlgItemAs<QLineEdit>(1100); }

  std::vector<std::string> log;
  LogPage intro, name, middle, last;
};

// Presses `keys` in the sheet as a person would: to the focused control of
// the sheet's active window, through the shortcut map.
void PressIn(PropertySheet& sheet, QKeyCombination keys) {
  // Shortcuts only fire in the active window, so the sheet is activated and awaited first. The key
  // goes to the focused control, or to the sheet if no control has focus.
  sheet.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &sheet;
  QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
}

struct PageKeyCase {
  const char* why;
  QKeyCombination keys;
  // Wizard tests compare dialog ids, plain sheet tests compare page indexes.
  int want;  // the page index (plain) or dialog id (wizard) shown after the key
};

// A scripted run: DriveDialog's function runs inside DoModal. A page gets its window only when
// first shown, so the name page has none at the start.
TEST(Wizard, BackNextFinish) {
  ScriptedUi ui;
  SampleWizard wizard;
  ui.DriveDialog([&](Dialog&) {
    EXPECT_EQ(wizard.ActiveId(), 177);
    EXPECT_FALSE(wizard.Button(ID_WIZBACK)->isEnabled());
    EXPECT_TRUE(wizard.Button(ID_WIZNEXT)->isEnabled());
    EXPECT_TRUE(wizard.Button(ID_WIZFINISH)->isHidden());
    EXPECT_FALSE(wizard.name.HasWindow());

    // Back is disabled on the first page, so pressing it by code changes nothing.
    wizard.PressButton(PSBTN_BACK);  // greyed: nothing happens
    EXPECT_EQ(wizard.ActiveId(), 177);

    Click(wizard.Button(ID_WIZNEXT));
    EXPECT_EQ(wizard.ActiveId(), 113);
    EXPECT_EQ(wizard.windowTitle(), "Page 113");
    QTest::keyClicks(wizard.Edit(wizard.name), QStringLiteral("Anna"));
    Click(wizard.Button(ID_WIZNEXT));
    EXPECT_EQ(wizard.ActiveId(), 114);

    Click(wizard.Button(ID_WIZBACK));
    EXPECT_EQ(wizard.ActiveId(), 113);
    // Back returned to the page without making it again, so "init" is not logged twice and the
    // edit keeps its text.
    EXPECT_EQ(wizard.Edit(wizard.name)->text(), "Anna");  // the page kept its value

    wizard.PressButton(PSBTN_NEXT);
    // "Anna" is not "short", so the two presses go 113 to 114 to 117.
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.ActiveId(), 117);
    // PSWIZB_FINISH on the last page hides Next and shows Finish in its place.
    EXPECT_TRUE(wizard.Button(ID_WIZNEXT)->isHidden());
    EXPECT_FALSE(wizard.Button(ID_WIZFINISH)->isHidden());
    wizard.Edit(wizard.last)->setText(QStringLiteral("done"));
    Click(wizard.Button(ID_WIZFINISH));
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(wizard.name.text, "Anna");
  // Finish stored the last page's edit, although no Next or "kill" ran there; the log ends with
  // "117 finish" alone.
  EXPECT_EQ(wizard.last.text, "done");  // Finish saved the last page too
  EXPECT_TRUE(ui.boxes().empty());
  // Next logs "next" and "kill" on the old page, then "init" (the first time only) and "set" on
  // the new one. Back is the same with "back".
  const std::vector<std::string> want = {
      "177 init", "177 set",                                    // start
      "177 next", "177 kill", "113 init", "113 set",             // Next
      "113 next", "113 kill", "114 init", "114 set",             // Next
      "114 back", "114 kill", "113 set",                         // Back
      "113 next", "113 kill", "114 set",                         // Next
      "114 next", "114 kill", "117 init", "117 set",             // Next
      "117 finish"};
  EXPECT_EQ(wizard.log, want);
}

// The empty name makes Next fail with a box, and the middle page is never made. The numeric page
// refuses "ten" when leaving by Next and by Back alike, so three boxes in all: one for the name,
// two for the integer.
TEST(Wizard, PageRefusesToBeLeft) {
  ScriptedUi ui;
  SampleWizard wizard;
  ui.DriveDialog([&](Dialog&) {
    wizard.PressButton(PSBTN_NEXT);
    ASSERT_EQ(wizard.ActiveId(), 113);
    wizard.PressButton(PSBTN_NEXT);  // empty name: the page says why and stays
    EXPECT_EQ(wizard.ActiveId(), 113);
    EXPECT_FALSE(wizard.middle.HasWindow());
    QTest::keyClick(wizard.Edit(wizard.name), Qt::Key_X);
    // Return in the edit presses the wizard's default button, which is Next here.
    QTest::keyClick(wizard.Edit(wizard.name), Qt::Key_Return);  // Enter presses Next
    EXPECT_EQ(wizard.ActiveId(), 114);
    // A value the page's data exchange refuses keeps the page too, Back included.
    wizard.Edit(wizard.middle)->setText(QStringLiteral("ten"));
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.ActiveId(), 114);
    wizard.PressButton(PSBTN_BACK);
    EXPECT_EQ(wizard.ActiveId(), 114);
    wizard.Edit(wizard.middle)->setText(QStringLiteral("10"));
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.ActiveId(), 117);
    wizard.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(wizard.middle.number, 10);
  const std::vector<BoxRecord> boxes = ui.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Enter a name.");
  EXPECT_EQ(boxes[1].text, "Please enter an integer.");
  EXPECT_EQ(boxes[2].text, "Please enter an integer.");
}

// "short" jumps from 113 to 117 without making 114. Back from 117 then goes to 114, the page
// before it in the add order, and makes it there.
TEST(Wizard, JumpsByDialogIdAndBackFollowsTheAddOrder) {
  ScriptedUi ui;
  SampleWizard wizard;
  ui.DriveDialog([&](Dialog&) {
    wizard.PressButton(PSBTN_NEXT);
    wizard.Edit(wizard.name)->setText(QStringLiteral("short"));
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.ActiveId(), 117);
    EXPECT_FALSE(wizard.middle.HasWindow());  // passed over, never shown
    wizard.PressButton(PSBTN_BACK);
    EXPECT_EQ(wizard.ActiveId(), 114);
    wizard.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

// Refusing pages are passed over both ways: Next from 113 lands on 117, and Back from 117 lands on
// 113. When every page ahead refuses, the wizard stays on 113, and 113's own buttons are set again
// although 117's OnSetActive changed them.
TEST(Wizard, PageRefusingActivationIsPassedOver) {
  ScriptedUi ui;
  SampleWizard wizard;
  wizard.middle.refuse_activation = true;
  ui.DriveDialog([&](Dialog&) {
    wizard.PressButton(PSBTN_NEXT);
    wizard.Edit(wizard.name)->setText(QStringLiteral("Bo"));
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.ActiveId(), 117);
    wizard.PressButton(PSBTN_BACK);
    EXPECT_EQ(wizard.ActiveId(), 113);
    // Last page refusing as well: Next finds no page and the old one stays,
    // with its own buttons back.
    wizard.last.refuse_activation = true;
    wizard.PressButton(PSBTN_NEXT);
    EXPECT_EQ(wizard.ActiveId(), 113);
    EXPECT_TRUE(wizard.Button(ID_WIZNEXT)->isEnabled());
    EXPECT_TRUE(wizard.Button(ID_WIZFINISH)->isHidden());
    wizard.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

// Escape cancels the wizard. OnCancel reaches only the pages that were made, 177 and 113, in the
// add order.
TEST(Wizard, CancelResetsOnlyPagesThatWereShown) {
  ScriptedUi ui;
  SampleWizard wizard;
  ui.DriveDialog([&](Dialog&) {
    wizard.PressButton(PSBTN_NEXT);
    // Cleared so the log holds only what Escape causes.
    wizard.log.clear();
    QTest::keyClick(&wizard, Qt::Key_Escape);
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  EXPECT_EQ(wizard.log, (std::vector<std::string>{"177 cancel", "113 cancel"}));
}

// PSWIZB_DISABLEDFINISH shows Finish but disables it; the intro's flags then hold no Next.
// SetFinishText hides Back and renames Finish, and Finish then ends the run.
TEST(Wizard, FinishTextAndDisabledFinish) {
  ScriptedUi ui;
  SampleWizard wizard;
  wizard.intro.wizard_flags = PSWIZB_DISABLEDFINISH;
  ui.DriveDialog([&](Dialog&) {
    EXPECT_FALSE(wizard.Button(ID_WIZFINISH)->isHidden());
    EXPECT_FALSE(wizard.Button(ID_WIZFINISH)->isEnabled());
    wizard.PressButton(PSBTN_FINISH);  // greyed
    EXPECT_TRUE(wizard.IsRunning());
    wizard.SetFinishText(QStringLiteral("Close"));
    EXPECT_TRUE(wizard.Button(ID_WIZBACK)->isHidden());
    EXPECT_EQ(wizard.Button(ID_WIZFINISH)->text(), "Close");
    wizard.PressButton(PSBTN_FINISH);
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
}

// The cases run in order on one wizard. Ctrl+PgUp on the first page does nothing because Back is
// disabled. Ctrl+PgDn from the empty name page is refused with one box. Ctrl+Shift+Tab arrives as
// Backtab with Shift. Leaving 177 has no check, so the last key reaches 113 again.
TEST(Wizard, ControlKeysPressNextAndBack) {
  ScriptedUi ui;
  SampleWizard wizard;
  const PageKeyCase kCases[] = {
      {"Back is greyed on the first page", Qt::CTRL | Qt::Key_PageUp, 177},
      {"Ctrl+Tab is Next", Qt::CTRL | Qt::Key_Tab, 113},
      {"Next refused: the name is empty", Qt::CTRL | Qt::Key_PageDown, 113},
      {"Ctrl+Shift+Tab is Back", Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 177},
      {"Ctrl+PgDn is Next", Qt::CTRL | Qt::Key_PageDown, 113},
  };
  ui.DriveDialog([&](Dialog&) {
    for (const PageKeyCase& c : kCases) {
      SCOPED_TRACE(c.why);
      PressIn(wizard, c.keys);
      EXPECT_EQ(wizard.ActiveId(), c.want);
    }
    Click(wizard.Button(IDCANCEL));
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Enter a name.");
}

// A real modal run, clicked through without scripting. The preset "short" is loaded into the edit
// when the page opens and read back by Next, so the second Next jumps to 117.
TEST(Wizard, RealModalRunClickedThrough) {
  SampleWizard wizard;
  wizard.name.text = QStringLiteral("short");
  OnModal<SampleWizard>([](SampleWizard* w) {
    Click(w->Button(ID_WIZNEXT));
    Click(w->Button(ID_WIZNEXT));
    Click(w->Button(ID_WIZFINISH));
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  // The active page stays set after the run ends.
  EXPECT_EQ(wizard.ActiveId(), 117);
}

// A plain sheet of three pages; the second is numeric.
class SampleSheet : public PropertySheet {
 public:
  // No SetWizardMode, so the sheet shows tabs. The second page (110) is numeric.
  SampleSheet()
      : PropertySheet(QStringLiteral("Kestrova System Configuration")),
        first(156, &log),
        second(110, &log, true),
        third(261, &log) {
    AddPage(&first);
    AddPage(&second);
    AddPage(&third);
  }
  // The tab bar is found by its object name.
  QTabBar* Tabs() { return findChild<QTabBar*>(QStringLiteral("tabs")); }

  std::vector<std::string> log;
  LogPage first, second, third;
};

// Changing the tab makes the shown page save first. "x" fails the numeric exchange, one box
// appears, and both the sheet and the tab bar return to index 1. Once the text is "4", the change
// goes through.
TEST(PlainSheet, TabChangeRefusedByTheShownPage) {
  ScriptedUi ui;
  SampleSheet sheet;
  ui.DriveDialog([&](Dialog&) {
    QTabBar* tabs = sheet.Tabs();
    ASSERT_NE(tabs, nullptr);
    // A plain sheet hides the wizard's Next button.
    EXPECT_TRUE(sheet.Button(ID_WIZNEXT)->isHidden());
    EXPECT_EQ(tabs->tabText(1), "Page 110");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    sheet.second.GetDlgItemAs<QLineEdit>(1100)->setText(QStringLiteral("x"));
    tabs->setCurrentIndex(2);  // the number is refused: the tab goes back
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    sheet.second.GetDlgItemAs<QLineEdit>(1100)->setText(QStringLiteral("4"));
    tabs->setCurrentIndex(2);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    Click(sheet.Button(IDCANCEL));
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Please enter an integer.");
}

// The cases run in order on one sheet, starting at page 0. Ctrl+Tab and Ctrl+PgDn go forward and
// Ctrl+Shift+Tab and Ctrl+PgUp go back, wrapping at both ends: from 2 to 0 and from 0 to 2. Plain
// Tab only moves the focus.
TEST(PlainSheet, ControlKeysTurnThePagesRound) {
  ScriptedUi ui;
  SampleSheet sheet;
  const PageKeyCase kCases[] = {
      {"Tab alone moves the focus only", Qt::Key_Tab, 0},
      {"Ctrl+Tab", Qt::CTRL | Qt::Key_Tab, 1},
      {"Ctrl+PgDn", Qt::CTRL | Qt::Key_PageDown, 2},
      {"Ctrl+Tab on the last page comes round", Qt::CTRL | Qt::Key_Tab, 0},
      {"Ctrl+Shift+Tab on the first page goes to the last", Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab,
       2},
      {"Ctrl+PgUp", Qt::CTRL | Qt::Key_PageUp, 1},
  };
  ui.DriveDialog([&](Dialog&) {
    for (const PageKeyCase& c : kCases) {
      SCOPED_TRACE(c.why);
      PressIn(sheet, c.keys);
      EXPECT_EQ(sheet.GetActiveIndex(), c.want);
      EXPECT_EQ(sheet.Tabs()->currentIndex(), c.want);
    }
    // A page that refuses to be left keeps the keys from turning it.
    sheet.second.GetDlgItemAs<QLineEdit>(1100)->setText(QStringLiteral("x"));
    // The numeric page holds "x", so leaving fails with the one box counted below, and the page
    // stays at 1.
    PressIn(sheet, Qt::CTRL | Qt::Key_Tab);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    Click(sheet.Button(IDCANCEL));
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_EQ(ui.boxes().size(), 1u);
}

// Each case adds pages to the three a SampleSheet has. The sheet must stay within the screen's
// available width. With nine tabs every tab must also lie whole inside the sheet. The driver
// closes nothing, and DoModal still returns IDCANCEL.
TEST(PlainSheet, TabsShowEveryCaptionWholeWithinTheScreen) {
  struct Case {
    const char* why;
    int pages;  // added to the sheet's three
    bool whole;  // every tab shown whole (else the sheet keeps to the screen)
  };
  const Case kCases[] = {
      {"nine tabs wider than the pages", 6, true},
      {"tabs wider than the screen", 60, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ScriptedUi ui;
    SampleSheet sheet;
    for (int i = 0; i < c.pages; ++i) {
      auto* page = new LogPage(300 + i, &sheet.log);
      page->SetCaption(QStringLiteral("Caption %1").arg(i));
      sheet.AddPage(page);
    }
    ui.DriveDialog([&](Dialog&) {
      // Lets pending layout and resize events run before sizes are read.
      QCoreApplication::processEvents();
      const QRect screen = sheet.screen()->availableGeometry();
      EXPECT_LE(sheet.frameGeometry().width(), screen.width());
      if (!c.whole) return;
      QTabBar* tabs = sheet.Tabs();
      for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        // tabRect is in the bar's coordinates; moving it by the bar's position compares it with
        // the sheet's own rect.
        EXPECT_TRUE(sheet.rect().contains(tabs->tabRect(i).translated(tabs->pos())));
      }
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
}

// ux-3: F1 on a page without a Help button (the wizard's introduction, the
// Information page of Initial Settings) did nothing. It opens the page's
// own topic; the Help button stays off.
TEST(PlainSheet, UX3_F1OnAPageWithoutHelpOpensItsTopic) {
  // The first page has no Help button, yet F1 must open its topic: HID_BASE_RESOURCE plus the
  // page's dialog id, 156. The help window is deleted before and after, so the topic read comes
  // from F1 and no window is left behind.
  ScriptedUi ui;
  SampleSheet sheet;
  sheet.first.SetHasHelp(false);
  int topic = -1;
  bool help_button = true;
  ui.DriveDialog([&](Dialog&) {
    delete HelpWindow::Instance(false);
    help_button = sheet.Button(IDHELP)->isEnabled();
    PressIn(sheet, Qt::Key_F1);
    if (HelpWindow* help = HelpWindow::Instance(false)) topic = help->CurrentTopic();
    delete HelpWindow::Instance(false);
  });
  sheet.DoModal();
  EXPECT_FALSE(help_button);
  EXPECT_EQ(topic, HID_BASE_RESOURCE + 156);
}

// OK makes the shown page save ("kill") and then calls its OnOK. Pages never shown get neither,
// and the third page is never made. The edit's "COM2" replaces the preset "COM1".
TEST(PlainSheet, OkAppliesThePagesThatWereShown) {
  ScriptedUi ui;
  SampleSheet sheet;
  sheet.first.text = QStringLiteral("COM1");
  ui.DriveDialog([&](Dialog&) {
    sheet.first.GetDlgItemAs<QLineEdit>(1100)->setText(QStringLiteral("COM2"));
    sheet.log.clear();
    Click(sheet.Button(IDOK));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(sheet.first.text, "COM2");
  EXPECT_FALSE(sheet.third.HasWindow());
  EXPECT_EQ(sheet.log, (std::vector<std::string>{"156 kill", "156 ok"}));
}

// Apply is enabled only after a page reports a change. Apply saves the page and keeps the sheet
// open, then disables itself again. An extra button with id 1441 appears under the object name
// "id_1441" and runs its handler.
TEST(PlainSheet, ApplyFollowsTheModifiedFlag) {
  ScriptedUi ui;
  SampleSheet sheet;
  int resets = 0;
  ui.DriveDialog([&](Dialog&) {
    QPushButton* apply = sheet.Button(ID_APPLY_NOW);
    EXPECT_FALSE(apply->isEnabled());
    sheet.first.SetModified();
    EXPECT_TRUE(apply->isEnabled());
    sheet.first.GetDlgItemAs<QLineEdit>(1100)->setText(QStringLiteral("applied"));
    Click(apply);
    EXPECT_TRUE(sheet.IsRunning());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(sheet.first.text, "applied");
    // A button of the sheet's own, left of OK.
    Click(sheet.findChild<QPushButton*>(QStringLiteral("id_1441")));
    EXPECT_EQ(resets, 1);
    Click(sheet.Button(IDCANCEL));
  });
  // The button and its handler are added before DoModal, because the driver function runs during
  // it.
  QPushButton* reset = sheet.AddButton(1441, QStringLiteral("Reset"));
  sheet.SetCommandHandler(1441, [&] { ++resets; });
  EXPECT_EQ(reset->text(), "Reset");
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);

  SampleSheet without_apply;
  // Set before the sheet is shown; the Apply button is hidden.
  without_apply.SetApplyButtonVisible(false);
  EXPECT_TRUE(without_apply.Button(ID_APPLY_NOW)->isHidden());
}

// A sheet with an OK sequence of its own, as the settings sheets have: every
// page validated first, in a fixed order, then every page stored.
class ValidatingSheet : public SampleSheet {
 public:
  // The second page is checked before the first. UpdateData runs only on pages that have a window,
  // but the negative check also covers pages never shown. Any failure returns without EndDialog,
  // so the sheet stays open on the same tab.
  void OnOK() override {
    for (LogPage* page : {&second, &first}) {
      if (page->HasWindow() && !page->UpdateData(true)) return;
      if (page->number < 0) {
        MessageBox(this, QStringLiteral("Negative."), QString(), MB_ICONEXCLAMATION);
        return;
      }
    }
    EndDialog(IDOK);
  }
};

// The first OK fails on the preset -1 with one box and keeps the sheet running. After the number
// becomes 5, OK ends with IDOK. The box had no caption, so its record holds the default caption.
TEST(PlainSheet, OwnOkSequenceKeepsTheSheetOpen) {
  ScriptedUi ui;
  ValidatingSheet sheet;
  sheet.second.number = -1;  // a page never opened still holds a bad value
  ui.DriveDialog([&](Dialog&) {
    Click(sheet.Button(IDOK));
    EXPECT_TRUE(sheet.IsRunning());
    EXPECT_EQ(sheet.GetActiveIndex(), 0);  // the shown tab does not change
    sheet.second.number = 5;
    Click(sheet.Button(IDOK));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Negative.");
  EXPECT_EQ(ui.boxes()[0].caption, DefaultCaption());
}

}  // namespace
}  // namespace kui
