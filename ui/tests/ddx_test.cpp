// The dialog base: data exchange both ways, refused entries, controls by id,
// modal runs real and scripted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "gui_test_util.h"
#include "kui/ddx.h"
#include "kui/dialog.h"
#include "kui/message_box.h"
#include "kui/test_mode.h"

namespace kui {
namespace {

using kui::testing::Click;
using kui::testing::OnModal;

// Control ids that RegisterControl, MakeButton and the DDX calls take. Radio value 2 checks
// kRadioC, the third id of the group registered below.
enum : int {
  kName = 1000,
  kCount = 1001,
  kLevel = 1002,
  kTitle = 1003,
  kFlag = 1004,
  kRadioA = 1005,
  kRadioB = 1006,
  kRadioC = 1007,
  kBand = 1008,
  kMaker = 1009,
  kSource = 1010,
  kUnits = 1011,
  kStatus = 1012,
  kNotes = 1013,
  kExtract = 1014,
};

// A dialog with one control of every kind the data exchange knows.
class SampleDialog : public Dialog {
 public:
  // The 149 comes back as dialog_id in ScriptedUi's record of each modal run.
  explicit SampleDialog(QWidget* parent = nullptr) : Dialog(149, parent) {
    auto* form = new QFormLayout;
    // Each control is registered under its id before its row is added, so GetDlgItem and every DDX
    // call below find it by that id. The ampersand in a label marks its mnemonic letter.
    auto add = [&](int id, const char* label, QWidget* control) {
      RegisterControl(id, control);
      form->addRow(QString::fromLatin1(label), control);
    };
    add(kName, "&Name:", new QLineEdit(this));
    add(kCount, "&Count:", new QLineEdit(this));
    add(kLevel, "&Level:", new QLineEdit(this));
    add(kTitle, "&Title:", new QLineEdit(this));
    // The check box and the radio buttons carry their own text, so their rows get an empty label.
    add(kFlag, "", new QCheckBox(QStringLiteral("&Flag"), this));
    add(kRadioA, "", new QRadioButton(QStringLiteral("A"), this));
    add(kRadioB, "", new QRadioButton(QStringLiteral("B"), this));
    add(kRadioC, "", new QRadioButton(QStringLiteral("C"), this));
    // The three radios are grouped so that DDX_Radio exchanges one index over them. The
    // none-values test expects -1 to leave all three unchecked and to read back as -1.
    RegisterRadioGroup({kRadioA, kRadioB, kRadioC});
    auto* band = new QComboBox(this);
    // DDX_CBIndex works by position, so band 1 loads as "GSM 1800" and index 2 saves from "GSM
    // 1900".
    band->addItems({QStringLiteral("GSM 900"), QStringLiteral("GSM 1800"), QStringLiteral("GSM 1900")});
    add(kBand, "&Band:", band);
    auto* maker = new QComboBox(this);
    // Because the combo is editable, DDX_CBString sets and reads its edit text as it stands.
    // "Gamma" is not an item but still loads unchanged.
    maker->setEditable(true);
    maker->addItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    add(kMaker, "&Manufacturer:", maker);
    auto* source = new QComboBox(this);
    // This combo is not editable, so loading "init" selects the first item that starts with it,
    // "Initial settings". Saving returns the selected item's full text.
    source->addItems({QStringLiteral("Default settings"), QStringLiteral("Initial settings"),
                      QStringLiteral("Current settings")});
    add(kSource, "&Source:", source);
    auto* units = new QListWidget(this);
    units->addItems({QStringLiteral("dBm"), QStringLiteral("dB"), QStringLiteral("W")});
    add(kUnits, "&Units:", units);
    // Output only: DDX_Text writes status into the label. The load test expects plain-text format,
    // so "<b>ready</b>" shows literally.
    add(kStatus, "Status:", new QLabel(this));
    add(kNotes, "N&otes:", new QPlainTextEdit(this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // MakeButton registers the button under kExtract. The controls-by-id and command tests find,
    // enable and click it by that id.
    layout->addWidget(MakeButton(kExtract, QStringLiteral("E&xtract")));
    // OK is the default button, so Enter in an edit accepts the dialog, as the real modal run
    // shows.
    layout->addLayout(MakeButtonRow({IDOK, IDCANCEL, IDHELP}));
  }

  // Runs both ways. On load it fills each control from its member. On save it reads them back in
  // this order and stops at the first refused entry. Because of that order, a refused count, level
  // or notes leaves name saved but flag unsaved. Each DDV call checks the value its preceding DDX
  // call just exchanged.
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, kName, name);
    DDX_Text(dx, kCount, count);
    // Text that is no integer at all is refused by DDX_Text with "Please enter an integer.". An
    // integer outside 1..99, such as 0 or 100, is refused here with the range prompt.
    DDV_MinMaxInt(dx, count, 1, 99);
    DDX_Text(dx, kLevel, level);
    DDX_Text(dx, kNotes, notes);
    DDV_MaxChars(dx, notes, 10);
    DDX_Text(dx, kTitle, title);
    // The load test expects the title edit's maxLength to become 8, so typing "abcdefghij" keeps
    // "abcdefgh". The notes are a plain-text edit, where an 11-character entry is refused on save
    // instead.
    DDV_MaxChars(dx, title, 8);
    DDX_Check(dx, kFlag, flag);
    DDX_Radio(dx, kRadioA, radio);
    DDX_CBIndex(dx, kBand, band);
    DDX_CBString(dx, kMaker, maker);
    DDX_CBString(dx, kSource, source);
    DDX_LBIndex(dx, kUnits, unit);
    DDX_Text(dx, kStatus, status);
    // Binds name_edit to the control registered as kName. The load test compares the pointer after
    // DoModal.
    DDX_Control(dx, kName, name_edit);
  }

  // Counts the calls so a test can see initialisation on every DoModal. The base call stays so the
  // dialog's own initialisation still runs.
  bool OnInitDialog() override {
    ++init_count;
    return Dialog::OnInitDialog();
  }

  // Defaults the load test expects in the controls, e.g. level -80.5 shown as "-80.5" and radio 2
  // checking the third button.
  QString name = QStringLiteral("unit");
  int count = 3;
  double level = -80.5;
  std::string title = "T1";
  // flag is an int rather than a bool because the check box has a third state, 2, which
  // CheckDlgButton sets and IsDlgButtonChecked and the save both return.
  int flag = 1;
  int radio = 2;
  int band = 1;
  QString maker = QStringLiteral("Gamma");
  QString source = QStringLiteral("init");
  int unit = 0;
  QString status = QStringLiteral("<b>ready</b>");
  QString notes;
  // Stays null until a data exchange has bound it.
  QLineEdit* name_edit = nullptr;
  int init_count = 0;
};

// Reads whatever text the control with that id shows, through the dialog's own lookup.
QString Text(Dialog& dialog, int id) { return dialog.GetDlgItemText(id); }

// Writes into a line edit or a plain-text edit, whichever the id names. For any other kind of
// control, nothing happens.
void SetText(Dialog& dialog, int id, const QString& text) {
  if (auto* edit = dialog.GetDlgItemAs<QLineEdit>(id)) {
    edit->setText(text);
  } else if (auto* edit = dialog.GetDlgItemAs<QPlainTextEdit>(id)) {
    edit->setPlainText(text);
  }
}

// DriveDialog's callback runs while the dialog is up and loaded. Ending with IDCANCEL skips the
// save.
TEST(Ddx, LoadsEveryKindOfControl) {
  ScriptedUi ui;
  SampleDialog dialog;
  ui.DriveDialog([](Dialog& d) {
    EXPECT_EQ(Text(d, kName), "unit");
    EXPECT_EQ(Text(d, kCount), "3");
    EXPECT_EQ(Text(d, kLevel), "-80.5");
    EXPECT_EQ(Text(d, kTitle), "T1");
    EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(kTitle)->maxLength(), 8);
    EXPECT_EQ(d.IsDlgButtonChecked(kFlag), 1);
    EXPECT_FALSE(d.GetDlgItemAs<QRadioButton>(kRadioA)->isChecked());
    EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(kRadioC)->isChecked());
    EXPECT_EQ(d.GetDlgItemAs<QComboBox>(kBand)->currentIndex(), 1);
    EXPECT_EQ(Text(d, kMaker), "Gamma");  // editable: taken as it stands
    EXPECT_EQ(Text(d, kSource), "Initial settings");  // list: first item starting so
    EXPECT_EQ(d.GetDlgItemAs<QListWidget>(kUnits)->currentRow(), 0);
    // A message with '<' is shown as it stands, not as markup.
    EXPECT_EQ(d.GetDlgItemAs<QLabel>(kStatus)->textFormat(), Qt::PlainText);
    d.EndDialog(IDCANCEL);
  });
  // The result of EndDialog is what DoModal returns.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.name_edit, dialog.GetDlgItem(kName));
  // A plain load raises no message box.
  EXPECT_TRUE(ui.boxes().empty());
}

TEST(Ddx, SavesEveryKindOfControlOnOk) {
  ScriptedUi ui;
  SampleDialog dialog;
  ui.DriveDialog([](Dialog& d) {
    SetText(d, kName, QStringLiteral("Prüfling 7"));
    // The spaces around 42 are accepted; the count saves as 42.
    SetText(d, kCount, QStringLiteral(" 42 "));
    // Exponent notation is accepted: "1e-3" saves as 0.001.
    SetText(d, kLevel, QStringLiteral("1e-3"));
    SetText(d, kTitle, QStringLiteral("abcdefghij"));  // the edit keeps 8
    d.CheckDlgButton(kFlag, 2);
    // On the indicator: a radio button stretched by the layout does not take
    // clicks in the empty space right of its text.
    auto* radio = d.GetDlgItemAs<QRadioButton>(kRadioA);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    d.GetDlgItemAs<QComboBox>(kBand)->setCurrentIndex(2);
    // On the editable combo, the edit text is what DDX_CBString saves, whether or not it matches
    // an item.
    d.GetDlgItemAs<QComboBox>(kMaker)->setEditText(QStringLiteral("Delta"));
    d.GetDlgItemAs<QComboBox>(kSource)->setCurrentIndex(2);
    d.GetDlgItemAs<QListWidget>(kUnits)->setCurrentRow(2);
    SetText(d, kNotes, QStringLiteral("two\nlines"));
    // Clicking OK runs the save and, with every entry accepted, closes with IDOK.
    Click(d.GetDlgItemAs<QPushButton>(IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.name, QStringLiteral("Prüfling 7"));
  EXPECT_EQ(dialog.count, 42);
  EXPECT_DOUBLE_EQ(dialog.level, 0.001);
  EXPECT_EQ(dialog.title, "abcdefgh");
  EXPECT_EQ(dialog.flag, 2);
  // Index 0 is kRadioA, the radio clicked above.
  EXPECT_EQ(dialog.radio, 0);
  EXPECT_EQ(dialog.band, 2);
  EXPECT_EQ(dialog.maker, "Delta");
  EXPECT_EQ(dialog.source, "Current settings");
  EXPECT_EQ(dialog.unit, 2);
  EXPECT_EQ(dialog.notes, "two\nlines");
  // ScriptedUi keeps one record per modal run, with the dialog id and the result.
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(ui.dialogs()[0].dialog_id, 149);
  EXPECT_EQ(ui.dialogs()[0].result, IDOK);
}

TEST(Ddx, NoneValuesClearTheControls) {
  ScriptedUi ui;
  SampleDialog dialog;
  dialog.radio = -1;
  dialog.band = -1;
  // The none-values test expects this out-of-range row to leave nothing selected.
  dialog.unit = 7;  // beyond the list: nothing selected
  ui.DriveDialog([](Dialog& d) {
    for (int id : {kRadioA, kRadioB, kRadioC}) {
      EXPECT_FALSE(d.GetDlgItemAs<QRadioButton>(id)->isChecked()) << id;
    }
    EXPECT_EQ(d.GetDlgItemAs<QComboBox>(kBand)->currentIndex(), -1);
    EXPECT_EQ(d.GetDlgItemAs<QListWidget>(kUnits)->currentRow(), -1);
    // OnOK saves as the OK button does. The radio and band stay -1, and unit comes back as -1
    // because no row is selected.
    d.OnOK();
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.radio, -1);
  EXPECT_EQ(dialog.band, -1);
  EXPECT_EQ(dialog.unit, -1);
}

TEST(Ddx, RefusedEntriesKeepTheDialogOpen) {
  struct Case {
    const char* why;
    int id;
    QString text;
    QString prompt;
  };
  // Each case puts one refused text into one control. "4294967296" is too large for an int, so it
  // gets the integer prompt, not the range prompt.
  const Case kCases[] = {
      {"letters in an integer", kCount, QStringLiteral("12x"), QStringLiteral("Please enter an integer.")},
      {"empty integer", kCount, QString(), QStringLiteral("Please enter an integer.")},
      {"decimal in an integer", kCount, QStringLiteral("1.5"), QStringLiteral("Please enter an integer.")},
      {"integer out of range", kCount, QStringLiteral("4294967296"),
       QStringLiteral("Please enter an integer.")},
      {"below the minimum", kCount, QStringLiteral("0"),
       QStringLiteral("Please enter an integer between 1 and 99.")},
      {"above the maximum", kCount, QStringLiteral("100"),
       QStringLiteral("Please enter an integer between 1 and 99.")},
      {"decimal comma", kLevel, QStringLiteral("-80,5"), QStringLiteral("Please enter a number.")},
      {"not a number", kLevel, QStringLiteral("nan"), QStringLiteral("Please enter a number.")},
      {"too long for a multi-line edit", kNotes, QStringLiteral("eleven char"),
       QStringLiteral("Please enter no more than 10 characters.")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ScriptedUi ui;
    SampleDialog dialog;
    ui.DriveDialog([&](Dialog& d) {
      SetText(d, kName, QStringLiteral("changed"));
      // The flag is unchecked after the refused entry is set. Because flag still reads 1
      // afterwards, saving must have stopped before reaching it.
      SetText(d, c.id, c.text);
      d.CheckDlgButton(kFlag, 0);
      Click(d.GetDlgItemAs<QPushButton>(IDOK));
      // A refused OK keeps the modal run going and moves focus to the refused control.
      EXPECT_TRUE(d.IsRunning());
      EXPECT_EQ(d.focusWidget(), d.GetDlgItem(c.id));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // left open by the script, then cancelled
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, c.prompt);
    // One box per refused OK, with an OK button and an exclamation icon.
    EXPECT_EQ(ui.boxes()[0].flags, MB_OK | MB_ICONEXCLAMATION);
    // Members before the refused one were saved; the ones after it were not.
    EXPECT_EQ(dialog.name, "changed");
    EXPECT_EQ(dialog.flag, 1);
    // The run's record notes that the script returned with the dialog still open.
    EXPECT_TRUE(ui.dialogs()[0].left_open);
  }
}

TEST(Ddx, CorrectedEntryThenCloses) {
  ScriptedUi ui;
  SampleDialog dialog;
  ui.DriveDialog([](Dialog& d) {
    SetText(d, kCount, QStringLiteral("many"));
    d.OnOK();
    ASSERT_TRUE(d.IsRunning());
    auto* edit = d.GetDlgItemAs<QLineEdit>(kCount);
    EXPECT_EQ(edit->selectedText(), "many");  // selected, ready to be typed over
    // The typed digits replace the selected "many", so the edit holds "17".
    QTest::keyClicks(edit, QStringLiteral("17"));
    d.OnOK();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.count, 17);
  // Only the first OK was refused, so there is exactly one box.
  EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST(Ddx, NumbersIgnoreTheLocale) {
  // A default-constructed QLocale copies the current default, which is restored at the end. EXPECT
  // failures do not skip that restore.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ScriptedUi ui;
  SampleDialog dialog;
  ui.DriveDialog([](Dialog& d) {
    // Under the German locale the number is still written with a point. "2.25" is still read as
    // 2.25, not refused.
    EXPECT_EQ(Text(d, kLevel), "-80.5");
    SetText(d, kLevel, QStringLiteral("2.25"));
    d.OnOK();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_DOUBLE_EQ(dialog.level, 2.25);
  QLocale::setDefault(saved);
}

// No modal run is needed, because the constructor has already created and registered every
// control.
TEST(Dialog, ControlsById) {
  SampleDialog dialog;
  // An id with no registered control gives null.
  EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
  EXPECT_EQ(dialog.GetControlId(dialog.GetDlgItem(kCount)), kCount);
  // Registration names each control "id_" followed by its decimal id.
  EXPECT_EQ(dialog.GetDlgItem(kCount)->objectName(), "id_1001");

  dialog.EnableControl(kExtract, false);
  EXPECT_FALSE(dialog.IsControlEnabled(kExtract));
  dialog.EnableControl(kExtract);
  EXPECT_TRUE(dialog.IsControlEnabled(kExtract));
  // An unknown id reports disabled rather than failing.
  EXPECT_FALSE(dialog.IsControlEnabled(4242));

  dialog.ShowControl(kStatus, false);
  EXPECT_TRUE(dialog.GetDlgItem(kStatus)->isHidden());

  dialog.SetDlgItemInt(kCount, -12);
  int value = 0;
  EXPECT_TRUE(dialog.GetDlgItemInt(kCount, &value));
  EXPECT_EQ(value, -12);
  dialog.SetDlgItemText(kCount, QStringLiteral("x1"));
  // "x1" is no integer, so GetDlgItemInt returns false and leaves value at -12.
  EXPECT_FALSE(dialog.GetDlgItemInt(kCount, &value));
  EXPECT_EQ(value, -12);

  dialog.CheckDlgButton(kFlag, 2);
  EXPECT_EQ(dialog.IsDlgButtonChecked(kFlag), 2);
  // A radio button is set by its own id, like the check box.
  dialog.CheckDlgButton(kRadioB, 1);
  EXPECT_EQ(dialog.IsDlgButtonChecked(kRadioB), 1);

  // On the editable combo, SetDlgItemText and GetDlgItemText work on the edit text.
  dialog.SetDlgItemText(kMaker, QStringLiteral("Omega"));
  EXPECT_EQ(dialog.GetDlgItemText(kMaker), "Omega");
}

TEST(Dialog, ButtonsRunTheirCommands) {
  ScriptedUi ui;
  SampleDialog dialog;
  int extracted = 0;
  // The handler runs once per click and does not end the dialog; two clicks give 2.
  dialog.SetCommandHandler(kExtract, [&] { ++extracted; });
  ui.DriveDialog([](Dialog& d) {
    Click(d.GetDlgItemAs<QPushButton>(kExtract));
    Click(d.GetDlgItemAs<QPushButton>(kExtract));
    EXPECT_TRUE(d.IsRunning());
    Click(d.GetDlgItemAs<QPushButton>(IDCANCEL));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(extracted, 2);
}

TEST(Dialog, InitialisesOnEveryModalRun) {
  ScriptedUi ui;
  SampleDialog dialog;
  // With no script queued, this run is cancelled at once, as the records below show.
  dialog.DoModal();
  dialog.count = 9;
  // The second run shows "9", so the controls are loaded again from the members on every DoModal.
  ui.DriveDialog([](Dialog& d) { EXPECT_EQ(d.GetDlgItemText(kCount), "9"); });
  dialog.DoModal();
  EXPECT_EQ(dialog.init_count, 2);
  // Without a script the dialog is cancelled at once, and that is on record.
  ASSERT_EQ(ui.dialogs().size(), 2u);
  EXPECT_FALSE(ui.dialogs()[0].scripted);
  EXPECT_EQ(ui.dialogs()[0].result, IDCANCEL);
  EXPECT_TRUE(ui.dialogs()[1].scripted);
}

class EndsAtOnce : public Dialog {
 public:
  EndsAtOnce() : Dialog(250) {}
  // EndDialog called during initialisation makes DoModal return IDRETRY without the window staying
  // up.
  bool OnInitDialog() override {
    EndDialog(IDRETRY);
    return true;
  }
};

TEST(Dialog, EndDialogInOnInitDialog) {
  EndsAtOnce dialog;
  EXPECT_EQ(dialog.DoModal(), IDRETRY);  // no modal loop was entered
  EXPECT_FALSE(dialog.isVisible());
}

TEST(Dialog, RealModalRunTypedAndAccepted) {
  SampleDialog dialog;
  OnModal<SampleDialog>([](SampleDialog* d) {
    auto* edit = d->GetDlgItemAs<QLineEdit>(kCount);
    // The edit is cleared first so the typed digits make exactly "55".
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("55"));
    QTest::keyClick(edit, Qt::Key_Return);  // Enter presses OK, the default button
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.count, 55);
}

TEST(Dialog, RealModalRunEscapeCancels) {
  SampleDialog dialog;
  OnModal<SampleDialog>([](SampleDialog* d) {
    d->GetDlgItemAs<QLineEdit>(kCount)->setText(QStringLiteral("77"));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Esc cancels without a save, so "77" never reaches count and it keeps its default 3.
  EXPECT_EQ(dialog.count, 3);
}

TEST(Dialog, RealModalRunRefusedEntryShowsARealBox) {
  SampleDialog dialog;
  int box_flags = -1;
  QString box_text;
  // The box appears inside OK's save with its own modal loop. Its callback therefore queues the
  // next OnModal, which finds the dialog again once the box closes.
  OnModal<SampleDialog>([&](SampleDialog* d) {
    d->GetDlgItemAs<QLineEdit>(kCount)->setText(QStringLiteral("abc"));
    OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
      box_flags = static_cast<int>(box->flags());
      box_text = box->text();
      Click(box->Button(IDOK));
      // Back in the dialog, which is still open: fix the entry and close it.
      OnModal<SampleDialog>([](SampleDialog* again) {
        again->GetDlgItemAs<QLineEdit>(kCount)->setText(QStringLiteral("8"));
        Click(again->GetDlgItemAs<QPushButton>(IDOK));
      });
    });
    // This click refuses "abc" and opens the box that the nested callbacks handle.
    Click(d->GetDlgItemAs<QPushButton>(IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(box_flags, static_cast<int>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(box_text, "Please enter an integer.");
  EXPECT_EQ(dialog.count, 8);
}

// A dialog that answers Cancel only after a box asked "really?", as a
// window that closes on a confirmed Esc does.
class ConfirmsCancel : public SampleDialog {
 public:
  using SampleDialog::SampleDialog;
  // The dialog ends only on Yes; any other answer leaves it open.
  void OnCancel() override {
    if (MessageBox(this, QStringLiteral("Close?"), QStringLiteral("Close"), MB_YESNO) == IDYES)
      EndDialog(IDCANCEL);
  }
};

// Once a modal run ends, the window it was opened from has the keyboard
// again, as on Windows; left to the window manager, the keyboard may end up
// on no window of ours at all, and the owner's accelerators do nothing.
TEST(Dialog, TheOwnerIsActiveAgainAfterAModalRun) {
  QWidget owner;
  owner.setWindowTitle(QStringLiteral("Owner"));
  owner.resize(300, 200);
  // The owner must be active first, so that the checks after each run show it regained activity.
  owner.show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  struct Case {
    const char* how;
    std::function<void(ConfirmsCancel*)> close;
  };
  const Case cases[] = {
      {"OK", [](ConfirmsCancel* d) { Click(d->GetDlgItemAs<QPushButton>(IDOK)); }},
      {"Esc, then Yes in the box",
       [](ConfirmsCancel* d) {
         // The box runs its own loop inside the Esc handling, so its action is queued before Esc
         // is pressed.
         OnModal<MessageBoxWindow>([](MessageBoxWindow* box) { Click(box->Button(IDYES)); });
         QTest::keyClick(d, Qt::Key_Escape);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ConfirmsCancel dialog(&owner);
    // Each case closes the dialog its own way: directly by OK, or through the confirmation box.
    OnModal<ConfirmsCancel>(c.close);
    dialog.DoModal();
    EXPECT_FALSE(dialog.isVisible());
    // The owner is active again after the run, however the dialog was closed.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
  }
  // A scripted run, as the tests of every program have them.
  ScriptedUi ui;
  ConfirmsCancel scripted(&owner);
  // Ending at once from the script must also return activity to the owner.
  ui.DriveDialog([](Dialog& d) { d.EndDialog(IDOK); });
  scripted.DoModal();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
}

}  // namespace
}  // namespace kui
