/*
 * Drives the unit pages' smaller dialogs offscreen: IMEI entry, mobile type selection with its
 * reference-file helpers, the Tch group name, the advanced password, and the manager log, plus the
 * command functions that open them and return their results. In each test, a script queued with
 * ui_.DriveDialog runs inside the dialog once it is open, types or clicks, and ends it. The test
 * then checks what the modal call returned and what the dialog holds. boxes_ records every message
 * box and answers questions from a queue, so tests can count boxes and check their text, caption
 * and flags.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "core/bridge/message_box.h"
#include "core/config/password.h"
#include "core/config/settings.h"
#include "gui/unit/enter_imei_dlg.h"
#include "gui/unit/entry_dlgs.h"
#include "gui/repair/manager_log_dlg.h"
#include "gui/unit/manufacturer_dlg.h"
#include "core/config/config.h"
#include "gui/unit/unit_commands.h"
#include "gui/unit/unit_dialog_rules.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using testing::UnitPagesTest;

// Selects the existing text first so the typed text replaces it, and types through key events so
// the edit's own input handling applies; an empty text therefore leaves the old text in place.
// ASSERT_NE only returns from this helper.
void Type(kui::Dialog& dlg, int id, const QString& text) {
  auto* edit = dlg.GetDlgItemAs<QLineEdit>(id);
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

using EnterImei = UnitPagesTest;

// 49015420323751 has the check digit 8.
TEST_F(EnterImei, KeepsTheDigitsAndWarnsAboutTheCheckDigit) {
  struct Case {
    const char* why;
    const char* typed;
    const char* digits;
    const char* message;  // "" when no box
  };
  // Blanks and dashes are dropped and the digits are kept. A wrong check digit only warns, and OK
  // still closes the dialog. With 17 digits only 8 is named; with 15 a final 0 is accepted too; 16
  // digits get no check.
  const Case kCases[] = {
      {"blanks and dashes", "49 0154-20 32-3751 8", "490154203237518", ""},
      {"17 digits, wrong check digit", "49015420-323751-9-01", "49015420323751901",
       "Warning: Expected '8' for IMEI Check-Digit"},
      {"15 digits, wrong check digit", "490154203237513", "490154203237513",
       "Warning: Expected '0' or '8' for IMEI Check-Digit"},
      {"15 digits, a spare 0 for the check digit", "490154203237510", "490154203237510", ""},
      {"16 digits carry no check digit", "4901542032375101", "4901542032375101", ""},
  };
  UnitServices services;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    // Each case gets a fresh dialog and a cleared box log, so it counts only its own boxes.
    CEnterImeiDlg dlg(services);
    ui_.DriveDialog([&](kui::Dialog& d) {
      Type(d, IDC_IMEI_EDIT, c.typed);
      d.OnCommand(kui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), kui::IDOK);
    EXPECT_EQ(dlg.imei, c.digits);
    if (*c.message == '\0') {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text, c.message);
      EXPECT_EQ(boxes_.last().caption, "Kestrova");
      EXPECT_EQ(boxes_.last().flags, kMbIconExclamation);
    }
  }
}

TEST_F(EnterImei, RefusesAMalformedEntryAndStaysOpen) {
  UnitServices services;
  CEnterImeiDlg dlg(services);
  bool still_open = false;
  ui_.DriveDialog([&](kui::Dialog& d) {
    // Text with no digits and a 13-digit entry are both refused with "Invalid Imei"; the dialog
    // stays open after each, so two boxes are shown.
    Type(d, IDC_IMEI_EDIT, "no digits here");
    d.OnCommand(kui::IDOK);
    still_open = d.IsRunning();
    Type(d, IDC_IMEI_EDIT, "4901542032375");  // 13 digits
    d.OnCommand(kui::IDOK);
    still_open = still_open && d.IsRunning();
    d.OnCommand(kui::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDCANCEL);
  EXPECT_TRUE(still_open);
  ASSERT_EQ(boxes_.count(), 2u);
  EXPECT_EQ(boxes_.last().text, "Invalid Imei");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  EXPECT_EQ(boxes_.last().flags, kMbOk);
}

TEST_F(EnterImei, ExtractsTheImeiFromTheJobDetails) {
  UnitServices services;
  int asked_kind = -1;
  std::string asked_key;
  // Records the kind and key the dialog asks with and answers J-77, which must then reach
  // import_job as the value.
  services.ask_job_key = [&](int* kind, std::string* key, std::string* value) {
    asked_kind = *kind;
    asked_key = *key;
    *value = "J-77";
    return true;
  };
  std::string imported_value;
  services.import_job = [&](int, const std::string&, const std::string& value, JobRecord* job) {
    imported_value = value;
    job->imei = "490154203237518";
    return true;
  };
  // cfg::Field and cfg::UserKey become the kind and key passed to ask_job_key.
  cfg::Field = 3;
  cfg::UserKey = "JOBNO";

  struct Case {
    const char* why;
    int db_job;
    bool extract_enabled;
    QString text_after;
  };
  // With DbJob 0 the Extract button is disabled and the edit stays empty; with 1 the imported
  // job's IMEI is written into the edit.
  const Case kCases[] = {{"no job source", 0, false, ""}, {"job source", 1, true, "490154203237518"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::DbJob = c.db_job;
    CEnterImeiDlg dlg(services);
    bool enabled = !c.extract_enabled;
    QString text;
    ui_.DriveDialog([&](kui::Dialog& d) {
      enabled = d.IsControlEnabled(IDC_EXTRACT_IMEI);
      if (enabled) d.OnCommand(IDC_EXTRACT_IMEI);
      text = d.GetDlgItemText(IDC_IMEI_EDIT);
      d.OnCommand(kui::IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(enabled, c.extract_enabled);
    EXPECT_EQ(text, c.text_after);
  }
  EXPECT_EQ(asked_kind, 3);
  EXPECT_EQ(asked_key, "JOBNO");
  EXPECT_EQ(imported_value, "J-77");
}

using SelectMobileType = UnitPagesTest;

TEST_F(SelectMobileType, OffersTheAddOptionOnlyWithBothTextsAndAWritableFile) {
  UnitServices services;
  // Only list_manufacturer_names is set; its names fill the maker combo in order.
  services.list_manufacturer_names = [] { return std::vector<std::string>{"Norvik", "Tessla"}; };
  struct Step {
    const char* why;
    QString manufacturer;
    QString type;
    bool enabled;
  };
  // The Add check is enabled only when both maker and type are non-empty, and in the outer loop
  // only while the local file is writable.
  const Step kSteps[] = {
      {"both empty", "", "", false},
      {"maker only", "Norvik", "", false},
      {"maker and type", "Norvik", "NX-200", true},
      {"type only", "", "NX-200", false},
  };
  for (int writable : {1, 0}) {
    SCOPED_TRACE(writable ? "local file writable" : "local file read-only");
    CSelectMobileTypeDlg dlg(services);
    dlg.local_reference_writable = writable;
    dlg.type_approval_code = "490154";
    QStringList listed;
    int add_after_ok = -1;
    ui_.DriveDialog([&](kui::Dialog& d) {
      auto* combo = d.GetDlgItemAs<QComboBox>(IDC_MANUFACTURER);
      for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
      EXPECT_EQ(d.GetDlgItemText(IDC_TYPE_APPROVAL_CODE), "490154");
      for (const Step& s : kSteps) {
        SCOPED_TRACE(s.why);
        combo->setEditText(s.manufacturer);
        Type(d, IDC_TYPE_TEXT, s.type);
        // Type with empty text would leave the old text present, so the edit is cleared
        // explicitly.
        if (s.type.isEmpty()) d.GetDlgItemAs<QLineEdit>(IDC_TYPE_TEXT)->clear();
        EXPECT_EQ(d.IsControlEnabled(IDC_ADD_TO_IMEI_REF), s.enabled && writable);
      }
      // After the steps the type edit holds NX-200, so setting the maker lets OK return both.
      combo->setEditText("Norvik");
      d.OnCommand(kui::IDOK);
      add_after_ok = dlg.add_to_reference;
    });
    EXPECT_EQ(dlg.DoModal(), kui::IDOK);
    EXPECT_EQ(listed, QStringList({"Norvik", "Tessla"}));
    EXPECT_EQ(dlg.manufacturer, "Norvik");
    EXPECT_EQ(dlg.type, "NX-200");
    // The box is ticked from the start; it counts only while offered.
    EXPECT_EQ(add_after_ok, writable);
  }
}

TEST_F(SelectMobileType, APastedTabDoesNotReachTheReferenceFile) {
  UnitServices services;
  CSelectMobileTypeDlg dlg(services);
  dlg.local_reference_writable = 1;
  ui_.DriveDialog([](kui::Dialog& d) {
    d.GetDlgItemAs<QComboBox>(IDC_MANUFACTURER)->setEditText("Nor\tvik");
    d.GetDlgItemAs<QLineEdit>(IDC_TYPE_TEXT)->setText("NX\t200");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  // Tabs in either field become spaces, so the tab-separated reference file keeps its columns.
  EXPECT_EQ(dlg.manufacturer, "Nor vik");
  EXPECT_EQ(dlg.type, "NX 200");
  EXPECT_EQ(dlg.add_to_reference, 1);
}

TEST(ImeiRefAppend, NeedsTheTickAndASixCharacterCode) {
  // Appending needs both the tick and a code of six characters; "4901" is too short.
  EXPECT_TRUE(ShouldAppendImeiRef(true, "490154"));
  EXPECT_FALSE(ShouldAppendImeiRef(false, "490154"));
  EXPECT_FALSE(ShouldAppendImeiRef(true, "4901"));
}

TEST(ImeiRefAppend, FieldsCannotSplitTheFilesLines) {
  // Tab, CR and LF each become one space: "Nor\tvik\r\nX" gives "Nor vik  X", with two spaces for
  // the CR LF pair.
  EXPECT_EQ(ImeiRefField("Nor\tvik\r\nX"), "Nor vik  X");
  EXPECT_EQ(ImeiRefField("NX-200"), "NX-200");
}

using TchGroupName = UnitPagesTest;

TEST_F(TchGroupName, TakesTheName) {
  CTchGroupNameDlg dlg;
  ui_.DriveDialog([](kui::Dialog& d) {
    Type(d, IDC_TCH_GROUP_NAME, "Band edges");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(dlg.group_name, "Band edges");
  EXPECT_EQ(dlg.windowTitle(), "Tch Test Mode Settings");
}

using PasswordChange = UnitPagesTest;

TEST_F(PasswordChange, ChecksTheCurrentPasswordAndTheConfirmation) {
  // Stores Old-1 as the current password; the first case shows the match is case-sensitive.
  StoreUiPassword("Old-1", 0);
  struct Case {
    const char* why;
    const char* current;
    const char* fresh;
    const char* confirm;
    std::initializer_list<int> answers;
    bool closes;
    const char* last_box;  // "" when none
    int focus;             // the control given the focus when it stays open
  };
  // A wrong current password moves the focus to its field, and a mismatched confirmation moves it
  // to the new password field. Empty new and confirmation fields mean deletion, which asks first:
  // No keeps the dialog open, Yes closes it.
  const Case kCases[] = {
      {"wrong current password", "old-1", "New-2", "New-2", {}, false, "Invalid Password",
       IDC_CURRENT_PASSWORD},
      {"confirmation differs", "Old-1", "New-2", "New-3", {}, false,
       "Password and Confirmation do not match", IDC_NEW_PASSWORD},
      {"change", "Old-1", "New-2", "New-2", {}, true, "", 0},
      {"delete, answered No", "Old-1", "", "", {kIdNo}, false,
       "Password will be deleted - are you sure ?", 0},
      {"delete, answered Yes", "Old-1", "", "", {kIdYes}, true,
       "Password will be deleted - are you sure ?", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    boxes_.Answer(c.answers);
    CAdvancedPasswordDlg dlg;
    bool open_after_ok = false;
    QWidget* focus = nullptr;
    ui_.DriveDialog([&](kui::Dialog& d) {
      Type(d, IDC_CURRENT_PASSWORD, c.current);
      Type(d, IDC_NEW_PASSWORD, c.fresh);
      Type(d, IDC_CONFIRM_PASSWORD, c.confirm);
      d.OnCommand(kui::IDOK);
      open_after_ok = d.IsRunning();
      // Read while the dialog is still open, before Cancel closes it.
      focus = QApplication::focusWidget();
      if (open_after_ok) d.OnCommand(kui::IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(open_after_ok, !c.closes);
    if (*c.last_box == '\0') {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text, c.last_box);
      EXPECT_EQ(boxes_.last().caption, "Kestrova");
    }
    // The focus is compared only when some widget has it, since an offscreen window may have none.
    if (c.focus != 0 && focus != nullptr) {
      EXPECT_EQ(focus, dlg.GetDlgItem(c.focus));
    }
    if (c.closes) {
      // After closing, new_password holds the entered text, which is empty for a deletion.
      EXPECT_EQ(dlg.new_password, c.fresh);
    }
  }
}

TEST_F(PasswordChange, NoStoredPasswordTakesAnEmptyCurrentOne) {
  // No password is stored in this test, so an empty current field is accepted without a box.
  CAdvancedPasswordDlg dlg;
  dlg.startup_password = 1;
  ui_.DriveDialog([&](kui::Dialog& d) {
    // The startup check is preset from startup_password and read back unchanged.
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_STARTUP_PASSWORD), 1);
    Type(d, IDC_NEW_PASSWORD, "First");
    Type(d, IDC_CONFIRM_PASSWORD, "First");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(dlg.new_password, "First");
  EXPECT_EQ(dlg.startup_password, 1);
  EXPECT_EQ(boxes_.count(), 0u);
}

using ManagerLog = UnitPagesTest;

TEST_F(ManagerLog, OnlyItsFiveButtonsEndIt) {
  // Each of the five buttons ends the dialog with its own result, 0 to 4.
  const std::pair<int, int> kButtons[] = {{IDC_LOG_THIS, 0}, {IDC_LOG_ALL, 1}, {IDC_SKIP_THIS, 2},
                                          {IDC_SKIP_ALL, 3}, {IDC_LOG_IGNORE, 4}};
  for (const auto& [id, want] : kButtons) {
    SCOPED_TRACE(id);
    QString shown;
    bool open_after_keys = false;
    // id = id copies the structured binding, which C++17 does not let a lambda capture.
    ui_.DriveDialog([&, id = id](kui::Dialog& d) {
      shown = d.GetDlgItemText(IDC_LOG_IMEI);
      // Escape, Return and Cancel all leave the dialog open; only the button then ends it.
      QTest::keyClick(&d, Qt::Key_Escape);
      QTest::keyClick(&d, Qt::Key_Return);
      d.OnCommand(kui::IDCANCEL);
      open_after_keys = d.IsRunning();
      d.OnCommand(id);
    });
    EXPECT_EQ(AskManagerLogChoice(nullptr, "490154203237518"), want);
    EXPECT_TRUE(open_after_keys);
    // The 15-digit IMEI is shown grouped 6-2-6-1.
    EXPECT_EQ(shown, "490154-20-323751-8");
  }
}

TEST_F(ManagerLog, ADialogEndedWithoutAButtonKeepsTheData) {
  // Closing without any of the five buttons returns kKeepForLater.
  ui_.DriveDialog([](kui::Dialog& d) { d.EndDialog(kui::IDCANCEL); });
  EXPECT_EQ(AskManagerLogChoice(nullptr, "490154203237518"), kKeepForLater);
}

using UnitCommands = UnitPagesTest;

TEST_F(UnitCommands, MakerAndTypeArePresetAndTheAppendIsDecided) {
  UnitServices services;
  struct Case {
    const char* why;
    std::string imei_line;
    bool writable;
    bool append;
  };
  // The code shown is the first six characters of the IMEI line. Appending needs a writable file
  // and a six-character code, so both the read-only case and "4901" decline.
  const Case kCases[] = {
      {"code of six", "490154-20-323751-8", true, true},
      {"read-only file", "490154-20-323751-8", false, false},
      {"short IMEI line", "4901", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QString code, maker;
    ui_.DriveDialog([&](kui::Dialog& d) {
      code = d.GetDlgItemText(IDC_TYPE_APPROVAL_CODE);
      maker = d.GetDlgItemText(IDC_MANUFACTURER);
      Type(d, IDC_TYPE_TEXT, "NX-300");
      d.OnCommand(kui::IDOK);
    });
    // Maker and type are only presets; the returned type is what was typed, NX-300.
    const std::optional<MobileTypeChoice> choice =
        AskMobileType(nullptr, services, c.imei_line, "Norvik", "NX-200", c.writable);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(code, QString::fromStdString(c.imei_line.substr(0, 6)));
    EXPECT_EQ(maker, "Norvik");
    EXPECT_EQ(choice->manufacturer, "Norvik");
    EXPECT_EQ(choice->type, "NX-300");
    EXPECT_EQ(choice->append_reference, c.append);
  }
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); });
  // Cancel returns no choice at all.
  EXPECT_FALSE(AskMobileType(nullptr, services, "490154", "", "", true).has_value());
}

TEST_F(UnitCommands, APasswordChangeIsStored) {
  // No current password is typed, which is accepted only while none is stored, as the previous
  // password test shows.
  ui_.DriveDialog([](kui::Dialog& d) {
    Type(d, IDC_NEW_PASSWORD, "Bench-9");
    Type(d, IDC_CONFIRM_PASSWORD, "Bench-9");
    d.CheckDlgButton(IDC_STARTUP_PASSWORD, 1);
    d.OnCommand(kui::IDOK);
  });
  EXPECT_TRUE(ChangeAdvancedPassword(nullptr));
  // After the change only the new password matches; CheckUiPassword returns 1 for a match and 0
  // otherwise.
  EXPECT_EQ(CheckUiPassword("Bench-9"), 1);
  EXPECT_EQ(CheckUiPassword(""), 0);
  EXPECT_EQ(ReadStartupPasswd(), 1);
  int preset = -1;
  // The next dialog's startup check is preset from the stored flag.
  ui_.DriveDialog([&](kui::Dialog& d) {
    preset = d.IsDlgButtonChecked(IDC_STARTUP_PASSWORD);
    d.OnCommand(kui::IDCANCEL);
  });
  EXPECT_FALSE(ChangeAdvancedPassword(nullptr));
  EXPECT_EQ(preset, 1);
  EXPECT_EQ(CheckUiPassword("Bench-9"), 1) << "Cancel stores nothing";
}

TEST_F(UnitCommands, EnterImeiAndGroupNameGiveTheirEntries) {
  UnitServices services;
  ui_.DriveDialog([](kui::Dialog& d) {
    Type(d, IDC_IMEI_EDIT, "490154 203237518");
    d.OnCommand(kui::IDOK);
  });
  // AskImei returns the digits with the blank removed, or nothing on Cancel.
  EXPECT_EQ(AskImei(nullptr, services), std::optional<std::string>("490154203237518"));
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); });
  EXPECT_FALSE(AskImei(nullptr, services).has_value());
  ui_.DriveDialog([](kui::Dialog& d) {
    Type(d, IDC_TCH_GROUP_NAME, "Edges");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(AskTchGroupName(nullptr), std::optional<std::string>("Edges"));
}

}  // namespace
}  // namespace kestrova
