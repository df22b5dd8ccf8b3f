// Every dialog, property-sheet page and window of the main program at its
// first size, offscreen on the 1400x1000 display the operators' complaints
// came from (ux-1): no label, button or column heading cut, no column
// narrower than its heading or texts, every window inside the screen.
//
// One row per window. A row opens its window the way the program does where
// a menu command reaches it (the modal run is then driven by the scripted
// test mode, which checks it), or builds it with the fixtures of the
// window's own tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/wizard/wizard_add_dialogs.h"
#include "core/bridge/ui_requests.h"
#include "core/connection/testset_session.h"
#include "core/config/settings.h"
#include "core/results/helpers.h"
#include "core/testkit/sim_test_set.h"
#include "gui/main/about_splash.h"
#include "gui/main/main_dlg.h"
#include "gui/main/model/command_states.h"
#include "gui/repair/claim_form_data_dlg.h"
#include "gui/repair/claim_forms_dlgs.h"
#include "gui/repair/claim_item_dlg.h"
#include "gui/repair/manager_backlog_dlg.h"
#include "gui/repair/manager_log_dlg.h"
#include "gui/repair/printing_hooks.h"
#include "gui/repair/repair_entry_dlgs.h"
#include "gui/results/hints_wnd.h"
#include "gui/run/cable_gain_dlg.h"
#include "gui/run/stabilise_wait_dlg.h"
#include "gui/run/step_dialogs.h"
#include "gui/service/debug_trace.h"
#include "gui/service/password_dlg.h"
#include "gui/tests/gui_fixture.h"
#include "gui/unit/completed_phone_dlg.h"
#include "gui/unit/entry_dlgs.h"
#include "gui/unit/job_details_dlg.h"
#include "gui/unit/manufacturer_dlg.h"
#include "gui/unit/manufacturer_select_dlg.h"
#include "ktest/temp_dir.h"
#include "kui/help.h"
#include "kui/property_sheet.h"
#include "kui/testkit/layout_check.h"
#include "kui/testkit/other_programs.h"
#include "kui/window_fit.h"
#include "manual/display/manual_display_state.h"
#include "manual/display/manual_displays.h"
#include "manual/mobile_info/mobile_info_wnd.h"
#include "manual/settings/manual_settings_dlg.h"
#include "manual/tch/tch_stored_settings_dlg.h"
#include "manual/tch/tch_test_store.h"
#include "manual/trace/trace_wnd.h"

namespace kestrova {
namespace {

using Problems = std::vector<std::string>;

class WindowsAtFirstSize : public testing::MainWindowTest {
 protected:
  WindowsAtFirstSize() {
    // Every modal run is checked as it comes up and then left (Cancel).
    ui_.SetDialogDriver([this](kui::Dialog& dialog) { CheckShown(dialog); });
  }

  // The window's problems, each line led by its title (and page); or, with
  // ask_help_, what its help asks for.
  void CheckShown(QWidget& window) {
    QCoreApplication::processEvents();
    const std::string title = window.windowTitle().toStdString();
    if (visit_) {
      checked_.insert(&window);
      visit_(window, title);
      return;
    }
    if (ask_help_) {
      checked_.insert(&window);
      AskHelp(window, title);
      return;
    }
    auto add = [&](const std::string& where, const Problems& found) {
      for (const std::string& p : found) problems_.push_back(where + ": " + p);
    };
    checked_.insert(&window);
    auto* sheet = dynamic_cast<kui::PropertySheet*>(&window);
    if (sheet == nullptr) {
      add(title, kui::testing::LayoutProblems(&window));
      return;
    }
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      // A wizard page that its flow refuses to show is not reached.
      if (!sheet->SetActivePage(i) || sheet->GetActiveIndex() != i) continue;
      QCoreApplication::processEvents();
      add(title + " / " + sheet->GetPage(i)->Caption().toStdString(),
          kui::testing::LayoutProblems(sheet));
    }
  }

  // A window built by the row: brought up as the program brings it up.
  void Show(QWidget& window) {
    if (window.isVisible()) {  // the main window, up since the start
      CheckShown(window);
      return;
    }
    // A dialog comes up through its run, which the test mode checks.
    if (auto* dialog = dynamic_cast<kui::Dialog*>(&window)) {
      dialog->DoModal();
      return;
    }
    // A page shown alone stands where the main window would hold it.
    kui::PlaceWindow(&window, main_);
    window.show();
    CheckShown(window);
    window.hide();
  }

  // Windows that the row left shown (modeless ones) are checked too.
  void CheckLeftOpen() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || top == main_ || checked_.count(top) != 0) continue;
      CheckShown(*top);
      top->hide();
    }
  }

  // A page arranged anew lays itself out over a few turns of the event
  // loop (group boxes in the page, the page in the main window).
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // The manual display's rows leave no values behind for the next rows.
  void LeaveManualMode() {
    OnWorker([] { UiManualModeRunning(0); });
    ManualDisplay().Reset(EmptyManualDisplay());
  }

  // The topic that `ask` opens the help window on, and whether its page
  // was found; nullopt when it opens none.
  static std::optional<std::pair<int, bool>> HelpOf(const std::function<void()>& ask) {
    delete kui::HelpWindow::Instance(false);
    ask();
    kui::HelpWindow* help = kui::HelpWindow::Instance(false);
    if (help == nullptr) return std::nullopt;
    std::pair<int, bool> topic{help->CurrentTopic(), help->TopicFound()};
    delete help;
    return topic;
  }

  void NoteHelp(const std::string& where, const std::function<void()>& ask) {
    if (std::optional<std::pair<int, bool>> topic = HelpOf(ask)) {
      asked_.insert(topic->first);
      if (!topic->second) missing_.insert(std::to_string(topic->first) + " (" + where + ")");
    }
  }

  // What F1 and the Help buttons of a window and of the dialogs inside it
  // ask for: every dialog's own help, each page of a sheet, a dialog box's
  // Help button.
  void AskHelp(QWidget& window, const std::string& title) {
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* w : widgets) {
      if (auto* sheet = dynamic_cast<kui::PropertySheet*>(w)) {
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
          if (!sheet->SetActivePage(i) || sheet->GetActiveIndex() != i) continue;
          NoteHelp(title + " / " + sheet->GetPage(i)->Caption().toStdString(),
                   [sheet] { sheet->OnCommand(kui::IDHELP); });
        }
      } else if (auto* dialog = dynamic_cast<kui::Dialog*>(w)) {
        if (dynamic_cast<kui::PropertySheet*>(w->window()) != nullptr) continue;  // its pages
        NoteHelp(title + " / dialog " + std::to_string(dialog->GetDialogId()),
                 [dialog] { dialog->OnHelp(); });
      } else if (auto* box = qobject_cast<QDialogButtonBox*>(w)) {
        if (QPushButton* help = box->button(QDialogButtonBox::Help)) {
          NoteHelp(title, [help] { help->click(); });
        }
      }
    }
  }

  // Opens every window of the program, row by row; `after_row` checks what
  // the row's windows left in problems_ (or in the help sets). With `runs`,
  // each row opens its windows that many times (run_ counts them), or as
  // many as after_row leaves in row_runs_.
  void Tour(const std::function<void()>& after_row, int runs = 1);

  CMainDlg* main_ = nullptr;
  Problems problems_;
  std::set<const QWidget*> checked_;
  bool ask_help_ = false;
  std::set<int> asked_;
  std::set<std::string> missing_;
  ktest::TempDir dir_;

  // The ux-3 sweeps (F1 in every dialog; keys against the mouse in every
  // list): what CheckShown does with each window instead, and which of a
  // row's runs this is.
  std::function<void(QWidget&, const std::string&)> visit_;
  int run_ = 0;
  int row_runs_ = 1;
  std::string row_why_;
};

struct Row {
  const char* why;
  std::function<void(CMainDlg& main, std::function<void(QWidget&)> show)> open;
};

std::vector<PartRecord> SomeParts() {
  return {{"P1", "MAN-0001", "LOC-0001", "1234.99", "LCD-ASSY", "Display panel"},
          {"P200", "M-2", "L-2", "1.00", "KEY", "Keypad"}};
}

std::vector<ClaimFormItemDef> SomeClaimItems() {
  ClaimFormItemDef combo;
  combo.name = "Return";
  combo.label = "Return by";
  combo.kind = 2;
  combo.choices = {{"Post", "POST"}, {"Courier", "COURIER"}};
  ClaimFormItemDef check;
  check.name = "Informed";
  check.label = "Customer informed";
  check.kind = 3;
  return {combo, check};
}

void Menu(CMainDlg& main, int id) { main.OnMenuCommand(id); }

// Measured values with limits, as the loop leaves them on the control
// channel after an access burst: every gauge with its limit texts.
void FillTxValues() {
  SetManualProfileState(27204, 0, 2, 0);
  SetManualTxPowerState(33.4, 0, 2, 37.0, 41.0);
  SetManualRmsPhaseState(1.2, 0, 2, 5.0);
  SetManualPeakPhaseState(4.1, 0, 2, 20.0);
  SetManualFreqErrorState(-12.5, 0, 2, 89.0);
  SetManualTimingState(0.1, 0, 2, -1.0, 1.0);
  SetManualReportedPowerState(1, 9, 33.0);
  SetManualReportedTimingState(1, 0);
}

void FillRxValues() {
  SetManualRxLevState(30, 0, 1, 20, 40);
  SetManualRxQualState(2, 0, 1, 4);
  SetManualRxRow1State(0.5, 40, 0, 1, 2.0);
  SetManualRxRow2State(12.5, 100, 1, 2, 5.0);
  SetManualRxRow3State(1.0, 100, 0, 2, 1.0);
}

void WindowsAtFirstSize::Tour(const std::function<void()>& after_row, int runs) {
  testing::SimulatedTestSet sim;
  auto main = StartWindowOn(nullptr);
  main_ = main.get();
  const RepairCodeFile codes =
      ReadCodeDefinition(dir_.Write("codes.txt", "[OPTIONS]\n[Main]\nA = Display, SA\n"
                                                 "B = No power\n[SA]\n1 = Cracked\n"));
  RepairIndexNode section;
  section.name = "Symptom";
  section.codes = codes;
  const std::vector<PartRecord> parts = SomeParts();
  auto no_value = [](const RepairCodeDef&) { return std::string(); };
  CompletionInputs completion;
  CompletionServices completion_services;
  ManualModeState manual_state;

  const Row kRows[] = {
      {"main window", [](CMainDlg& m, auto show) { show(m); }},
      // ux-2: inside the main window the page had less height than its
      // contents: limit texts cut to their bottom rows, mode buttons and
      // the stored-settings lists squashed.
      {"manual display in the main window, on the control channel",
       [&](CMainDlg& m, auto show) {
         OnWorker([] {
           UiManualModeRunning(1);
           UiSetManualProtocolLayout(3, 1);
           FillTxValues();
           UiRefreshManualTx();
         });
         Settle();
         show(m);
         LeaveManualMode();
       }},
      {"manual display in the main window, TCH test mode",
       [&](CMainDlg& m, auto show) {
         OnWorker([] {
           UiManualModeRunning(1);
           UiSetManualProtocolLayout(9, 1);
           FillTxValues();
           UiRefreshManualTx();
         });
         Settle();
         show(m);
         LeaveManualMode();
       }},
      {"manual display in the main window, Rx layout in an RBER loop",
       [&](CMainDlg& m, auto show) {
         OnWorker([] {
           UiManualModeRunning(1);
           UiSetManualProtocolLayout(6, 1);
           FillTxValues();
           FillRxValues();
         });
         m.ShowManualRxLayout();
         OnWorker([] {
           UiRefreshManualTx();
           UiRefreshManualRx();
         });
         Settle();
         show(m);
         m.ShowManualTxLayout();
         LeaveManualMode();
       }},
      {"manual display, Tx layout",
       [](CMainDlg&, auto show) {
         CManualDisplays w;
         w.ShowLayout(true);
         show(w);
       }},
      {"manual display, Rx layout",
       [](CMainDlg&, auto show) {
         CManualDisplays w;
         w.ShowLayout(false);
         show(w);
       }},
      {"script wizard", [](CMainDlg& m, auto) { Menu(m, ID_NEW_SCRIPT); }},
      {"initial settings", [](CMainDlg& m, auto) { Menu(m, ID_INITIAL_SETTINGS); }},
      {"current settings", [](CMainDlg& m, auto) { Menu(m, ID_CURRENT_SETTINGS); }},
      {"system configuration", [](CMainDlg& m, auto) { Menu(m, ID_SYSTEM_CONFIGURATION); }},
      {"testset information", [](CMainDlg& m, auto) { Menu(m, ID_TEST_SET_INFORMATION); }},
      {"advanced mode password", [](CMainDlg& m, auto) { Menu(m, ID_SET_ADVANCED_PASSWORD); }},
      {"enter IMEI", [](CMainDlg& m, auto) { Menu(m, ID_ENTER_IMEI); }},
      {"select manufacturer and type",
       [](CMainDlg& m, auto show) {
         CSelectMobileTypeDlg d(m.unit_services(), &m);
         show(d);
       }},
      {"about", [](CMainDlg& m, auto) { Menu(m, ID_APP_ABOUT); }},
      {"help topics", [](CMainDlg& m, auto) { Menu(m, ID_HELP_FINDER); }},
      {"configure claim forms",
       [](CMainDlg& m, auto show) {
         CConfigureFormsDlg d(&m);
         show(d);
       }},
      {"select forms",
       [&](CMainDlg& m, auto show) {
         dir_.Write("claim.wcf", "<head><title name=\"Warranty claim\"></head><body>x</body>");
         dir_.Write("local.wcf", "<head><title name=\"Local repair\"></head><body>x</body>");
         CSelectFormsDlg d("Warranty", "Nokter", dir_.Write("Forms", "claim.wcf\r\n"), &m);
         show(d);
       }},
      {"claim form items",
       [](CMainDlg& m, auto show) {
         CItemConfigDlg d(SomeClaimItems(), &m);
         show(d);
       }},
      {"printing report",
       [](CMainDlg& m, auto show) {
         CPrintingReportDlg d(&m);
         show(d);
       }},
      {"claim form data",
       [](CMainDlg& m, auto show) {
         CClaimFormDataDlg d(&m);
         show(d);
       }},
      {"manager backlog",
       [](CMainDlg& m, auto show) {
         CManagerBacklogDlg d(&m);
         show(d);
       }},
      {"manager log",
       [](CMainDlg& m, auto show) {
         CManagerLogDlg d(&m);
         show(d);
       }},
      {"import job",
       [](CMainDlg& m, auto show) {
         CImportJobDlg d(&m);
         show(d);
       }},
      {"job details",
       [](CMainDlg& m, auto show) {
         CJobDetailsDlg d(m.unit_services(), [] { return std::string("490154203237518"); },
                          [] { return false; }, &m);
         show(d);
       }},
      {"completed phone",
       [&](CMainDlg& m, auto show) {
         CCompletedPhoneDlg d(completion, completion_services, &m);
         show(d);
       }},
      {"manufacturer choice",
       [](CMainDlg& m, auto show) {
         // The dialog keeps a reference to its candidates.
         const ImeiRefList candidates = {{"490154", "Nokter", "6310i"},
                                         {"490154", "Zorvik", "Z1"}};
         CManufacturerSelectDlg d(candidates, &m);
         show(d);
       }},
      {"TCH group name",
       [](CMainDlg& m, auto show) {
         CTchGroupNameDlg d(&m);
         show(d);
       }},
      {"advanced password prompt",
       [](CMainDlg& m, auto show) {
         CAdvancedPasswordPromptDlg d(&m);
         show(d);
       }},
      {"user identification",
       [](CMainDlg& m, auto show) {
         CUserIdentificationDlg d(&m);
         show(d);
       }},
      {"enter text",
       [](CMainDlg& m, auto show) {
         CEnterTextDlg d("Cracked display glass", &m);
         show(d);
       }},
      {"enter integer data",
       [](CMainDlg& m, auto show) {
         CEnterIntegerDataDlg d("Count", &m);
         show(d);
       }},
      {"enter integer",
       [](CMainDlg& m, auto show) {
         CEnterIntegerDlg d("Level", 1, 5, &m);
         show(d);
       }},
      {"selection",
       [&](CMainDlg& m, auto show) {
         CSelectionDlg d(codes, no_value, &m);
         show(d);
       }},
      {"repair data",
       [&](CMainDlg& m, auto show) {
         CRepairCodeDlg d(section, no_value, &m);
         show(d);
       }},
      {"parts selection",
       [&](CMainDlg& m, auto show) {
         CPartsSelectDlg d(parts, &m);
         show(d);
       }},
      {"part information",
       [](CMainDlg& m, auto show) {
         CPartInfoDlg d(&m);
         show(d);
       }},
      {"repair hints",
       [](CMainDlg& m, auto show) {
         CHintsDlg d(&m);
         show(d);
       }},
      {"stabilise wait",
       [](CMainDlg& m, auto show) {
         CStabiliseWaitDlg d(&m);
         show(d);
       }},
      {"cable gain",
       [](CMainDlg& m, auto show) {
         CCableGainDlg d({{"Holder 6310i", 12, 15, true, true}, {"Default", 0, 0, true, true}},
                         true, &m);
         show(d);
       }},
      {"cable gain, one table",
       [](CMainDlg& m, auto show) {
         CCableGainDlg d({{"Default", 0, 0, false, false}}, false, &m);
         show(d);
       }},
      {"execution warning",
       [](CMainDlg& m, auto show) {
         CTestExecutionWarningDlg d("Invalid LAC [01234]", WarningButtons{}, &m);
         show(d);
       }},
      {"test timeout",
       [](CMainDlg& m, auto show) {
         CTestTimeoutDlg d("The mobile did not answer the call", &m);
         show(d);
       }},
      {"user action",
       [](CMainDlg& m, auto show) {
         CUserActionDlg d(180, &m);
         show(d);
       }},
      {"the other operator prompts",
       [](CMainDlg& m, auto show) {
         for (int prompt : {178, 179, 181, 182, 311, 238, 239, 248}) {
           CUserActionDlg d(prompt, &m);
           show(d);
         }
       }},
      {"handoff",
       [](CMainDlg& m, auto show) {
         CHandoffDlg d(600, 3, 1, &m);
         show(d);
       }},
      {"add traffic channel",
       [](CMainDlg& m, auto show) {
         CAddTrafficChannelDlg d(&m);
         show(d);
       }},
      {"add power level",
       [](CMainDlg& m, auto show) {
         CAddPowerLevelDlg d(&m);
         show(d);
       }},
      {"debug window",
       [](CMainDlg&, auto show) {
         DebugWindow w;
         show(w);
       }},
      {"trace window",
       [](CMainDlg&, auto show) {
         CTraceWnd w;
         show(w);
       }},
      {"manual mode settings",
       [&](CMainDlg&, auto show) {
         CManualSettingsDlg d(manual_state);
         show(d);
       }},
      {"stored TCH settings",
       [&](CMainDlg& m, auto show) {
         CTchStoredSettingsDlg d(TchStore(), manual_state, 1, 0,
                                 [](QWidget*) { return std::optional<std::string>(); }, &m);
         show(d);
       }},
      {"mobile information",
       [](CMainDlg&, auto show) {
         CMobileInfoWnd w;
         w.ShowCommand(1);
         show(w);
       }},
      {"mobile information holding its longest texts",
       [](CMainDlg&, auto show) {
         CMobileInfoWnd w;
         MobileInfoFields f;
         f.imei = FormatImei("3520990017614823", 0);
         f.imsi = FormatImsi("234150123456789", 1);
         f.power_class = PowerClassText(4, 4, 1, kBandEgsm900 | kBandGsm1800);
         f.revision = RevisionText(2);
         f.frequency_capability = FrequencyCapabilityText(0x3f);
         f.sms = SmsSupportText(2);
         f.encryption = CipherSetText(0x7f);
         f.auth_response = AuthResponseText(0xdeadbeef, 1);
         f.gprs_encryption = GprsCipherSetText(0x7f);
         f.capabilities = {{3, 12}};
         w.dialog().Fill(f, true);
         w.ShowCommand(1);
         show(w);
       }},
      {"short messages",
       [](CMainDlg&, auto show) {
         CSmsWnd w;
         w.ShowCommand(1);
         show(w);
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    row_why_ = row.why;
    row_runs_ = runs;
    for (run_ = 0; run_ < row_runs_; ++run_) {
      problems_.clear();
      checked_.clear();
      row.open(*main, [this](QWidget& w) { Show(w); });
      CheckLeftOpen();
      EXPECT_FALSE(checked_.empty()) << "nothing was opened";
      after_row();
    }
  }
}

TEST_F(WindowsAtFirstSize, NoTextIsCutAndEveryWindowIsOnTheScreen) {
  Tour([this] { EXPECT_THAT(problems_, ::testing::IsEmpty()); });
}

// The main window grows when its Manual Display page is built, just after
// its first showing. Openbox puts a shown window that the program moves one
// title bar lower than asked, so a window that had to be moved back inside
// the screen hung off its bottom: it now first stands where it can grow.
TEST_F(WindowsAtFirstSize, UX2_TheMainWindowGrowsWhereItStandsInsideTheScreen) {
  testing::SimulatedTestSet sim;
  auto main = std::make_unique<CMainDlg>(nullptr);
  main->m_bConnectAtStart = 0;
  main->OnInitDialog();
  main->show();
  const QPoint first = main->pos();
  const int first_height = main->height();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->StartupTasksDone(); }, 5000));
  EXPECT_GT(main->height(), first_height) << "the Manual Display page made it grow";
  EXPECT_EQ(main->pos(), first) << "moved after its showing";
  const QRect area = main->screen()->availableGeometry();
  constexpr int kTitleBar = 30;  // the window manager's, still to come offscreen
  EXPECT_TRUE(area.contains(QRect(main->pos(), main->size() + QSize(0, kTitleBar))))
      << "off the screen";
}

// ux-3: the station's window stood at the top of the screen whatever was
// there, over the manager's or kdbm's menu bar when they were started
// first. It opens where Windows puts a program's first window, at the top
// left, stepped clear of other programs' title and menu bars, and stays
// there, whole on the screen, when the Manual Display page makes it grow.
TEST_F(WindowsAtFirstSize, UX3_TheMainWindowOpensClearOfOtherProgramsMenus) {
  const QRect area = kui::testing::AvailableArea();
  struct Row {
    const char* why;
    std::vector<QRect> heads;
  };
  const Row kRows[] = {
      {"alone on the screen", {}},
      {"the manager started first", {{area.left(), area.top(), 460, 60}}},
      {"kdbm and the manager stepped down from the top left",
       {{area.left(), area.top(), 700, 60}, {area.left() + 32, area.top() + 32, 460, 60}}},
  };
  testing::SimulatedTestSet sim;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    kui::testing::OtherPrograms others(row.heads);
    auto main = std::make_unique<CMainDlg>(nullptr);
    main->m_bConnectAtStart = 0;
    main->OnInitDialog();
    main->show();
    const QPoint first = main->pos();
    EXPECT_THAT(kui::testing::FirstWindowProblems(*main, row.heads), ::testing::IsEmpty())
        << "at its first size";
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->StartupTasksDone(); }, 5000));
    EXPECT_EQ(main->pos(), first) << "moved after its showing";
    EXPECT_THAT(kui::testing::FirstWindowProblems(*main, row.heads), ::testing::IsEmpty())
        << "after it grew";
  }
}

// The main window's saved position, on a screen wider and taller than the
// window, so that a position it can take whole is told from the first-window
// place.
using MainWindowPlacement = testing::MainWindowTest;

TEST_F(MainWindowPlacement, SavedPositionIsUsedOnlyWhenOnScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  struct Case {
    const char* why;
    SavedWindowPos pos;
    bool used;
  };
  const int w = screen->size().width(), h = screen->size().height();
  const Case kCases[] = {
      {"on screen", {1, 40, 30, 0, 0}, true},
      {"right of the screen", {1, w + 5, 30, 0, 0}, false},
      {"below the screen", {1, 40, h - 5, 0, 0}, false},
      {"not stored", {0, 40, 30, 0, 0}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::MainWindowPos = c.pos;
    CMainDlg dlg(&link_);
    dlg.move(3, 4);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.pos() == QPoint(c.pos.x, c.pos.y), c.used);
  }
}

// ux-3: a saved position wins over the first-window rule, even over another
// program's menu bar; one that the rule finds usable with part of the
// window off the screen (saved on a larger screen) brings the whole window
// onto it.
TEST_F(MainWindowPlacement, UX3_ASavedPositionWinsAndKeepsTheWindowWhole) {
  const QRect area = kui::testing::AvailableArea();
  const QRect across_the_top(area.left(), area.top(), area.width(), 60);
  struct Case {
    const char* why;
    QPoint saved;
    bool keeps_x;
    bool keeps_y;
  };
  const Case kCases[] = {
      {"on the screen, over another program's menu bar", {40, 30}, true, true},
      {"partly off the right", {area.right() - 100, 30}, false, true},
      {"partly off the bottom", {40, area.bottom() - 100}, true, false},
  };
  kui::testing::OtherPrograms others({across_the_top});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::MainWindowPos = {1, c.saved.x(), c.saved.y(), 0, 0};
    CMainDlg dlg(&link_);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.pos().x() == c.saved.x(), c.keeps_x);
    EXPECT_EQ(dlg.pos().y() == c.saved.y(), c.keeps_y);
    const QRect frame = kui::testing::FrameWithTitle(dlg);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height();
  }
}

// ux-2: Help in System Configuration showed "There is no help topic for
// context 131228". Every help the windows ask for (F1 in every dialog and
// page, the Help buttons), the boxes with Help and the contents have their
// page under dist/help.
TEST_F(WindowsAtFirstSize, UX2_EveryHelpTheProgramAsksForHasItsPage) {
  kui::SetHelpDirectory(QStringLiteral(KESTROVA_DIST_DIR "/help"));
  ask_help_ = true;
  Tour([] {});
  EXPECT_GT(asked_.size(), 40u) << "the tour reached the windows";
  // Boxes about test-set errors carry a Help button: each error's topic.
  for (int error = 0; error <= 100; ++error) {
    const int topic = TestSetHelpContext(error);
    if (topic == 0) continue;
    NoteHelp("test-set error " + std::to_string(error), [topic] { kui::ShowHelp(topic); });
  }
  NoteHelp("Help Topics (the contents)", [] { kui::ShowHelp(0); });
  EXPECT_THAT(missing_, ::testing::IsEmpty());
}

// --- ux-3: F1 in every dialog; the keys against the mouse in every list ------

// The control of `window` that keys go to: the one with the focus, else the
// first that takes it; nullptr for a window that no key reaches (a note
// shown while the program works, with nothing to focus).
QWidget* KeyTarget(QWidget& window) {
  auto takes_keys = [&window](QWidget* w) {
    return w != nullptr && w->window() == &window && w->isVisibleTo(&window) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) != 0;
  };
  if (takes_keys(window.focusWidget())) return window.focusWidget();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (takes_keys(w)) return w;
  }
  return nullptr;
}

// ux-3: F1 did nothing in Configure Forms (its Help button worked) and in
// the claim item dialog of Done (Return by, Claim reference). F1 in every
// dialog, and on every page of a sheet, opens a help page that is there.
TEST_F(WindowsAtFirstSize, UX3_F1InEveryDialogOpensAPage) {
  kui::SetHelpDirectory(QStringLiteral(KESTROVA_DIST_DIR "/help"));
  std::vector<std::string> silent;
  int pressed = 0;
  visit_ = [&](QWidget& window, const std::string& title) {
    if (qobject_cast<QDialog*>(&window) == nullptr) return;  // windows, not dialogs
    auto press = [&](const std::string& where) {
      QWidget* target = KeyTarget(window);
      if (target == nullptr) return;
      ++pressed;
      const auto topic = HelpOf([target] { QTest::keyClick(target, Qt::Key_F1); });
      if (!topic) {
        silent.push_back(where + ": F1 opened no help");
      } else if (!topic->second) {
        silent.push_back(where + ": no page for topic " + std::to_string(topic->first));
      }
    };
    auto* sheet = dynamic_cast<kui::PropertySheet*>(&window);
    if (sheet == nullptr) return press(title);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      if (!sheet->SetActivePage(i) || sheet->GetActiveIndex() != i) continue;
      QCoreApplication::processEvents();
      press(title + " / " + sheet->GetPage(i)->Caption().toStdString());
    }
  };
  Tour([] {});
  EXPECT_GT(pressed, 40) << "the tour reached the dialogs";
  EXPECT_THAT(silent, ::testing::IsEmpty());
}

// A list the operator chooses from: flat, selectable, not empty, in sight,
// and the sheet page it stands on (-1 outside a sheet).
struct ChoiceList {
  int page;
  QAbstractItemView* view;
};

std::vector<QAbstractItemView*> ListsInSight(QWidget& window) {
  std::vector<QAbstractItemView*> lists;
  for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    if (qobject_cast<QHeaderView*>(view) != nullptr || view->window() != &window) continue;
    if (!view->isVisibleTo(&window) || !view->isEnabled() || view->model() == nullptr) continue;
    if (view->selectionMode() == QAbstractItemView::NoSelection) continue;
    if (auto* tree = qobject_cast<QTreeView*>(view); tree != nullptr && tree->rootIsDecorated()) {
      continue;  // a tree, not a list
    }
    if (view->model()->rowCount(view->rootIndex()) > 0) lists.push_back(view);
  }
  return lists;
}

std::vector<ChoiceList> ChoiceLists(QWidget& window) {
  std::vector<ChoiceList> lists;
  auto* sheet = dynamic_cast<kui::PropertySheet*>(&window);
  if (sheet == nullptr) {
    for (QAbstractItemView* view : ListsInSight(window)) lists.push_back({-1, view});
    return lists;
  }
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    if (!sheet->SetActivePage(i) || sheet->GetActiveIndex() != i) continue;
    QCoreApplication::processEvents();
    for (QAbstractItemView* view : ListsInSight(window)) lists.push_back({i, view});
  }
  return lists;
}

// What `window` shows an operator: its state, and the text, state or choice
// of every control in sight.
std::string WhatItShows(QWidget& window) {
  std::ostringstream out;
  out << "shown " << window.isVisible();
  if (auto* dialog = dynamic_cast<kui::Dialog*>(&window)) {
    out << ", running " << dialog->IsRunning() << ", result " << dialog->ModalResult();
  } else if (auto* plain = qobject_cast<QDialog*>(&window)) {
    out << ", result " << plain->result();
  }
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->window() != &window || !w->isVisibleTo(&window)) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      out << "\nedit " << edit->text().toStdString();
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      out << "\nlabel " << label->text().toStdString();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      out << "\nbutton " << button->text().toStdString() << " enabled " << button->isEnabled()
          << " checked " << button->isChecked();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      out << "\ncombo " << combo->currentIndex();
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
      out << "\ntext " << text->toPlainText().toStdString();
    } else if (auto* plain_text = qobject_cast<QPlainTextEdit*>(w)) {
      out << "\ntext " << plain_text->toPlainText().toStdString();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w);
               view != nullptr && qobject_cast<QHeaderView*>(w) == nullptr && view->model()) {
      const QAbstractItemModel& model = *view->model();
      out << "\nlist of";
      for (int r = 0; r < model.rowCount(view->rootIndex()); ++r) {
        out << " [" << model.index(r, 0, view->rootIndex()).data().toString().toStdString() << "]";
      }
      std::set<int> selected;
      for (const QModelIndex& i : view->selectionModel()->selectedIndexes()) selected.insert(i.row());
      out << ", chosen";
      for (int r : selected) out << " " << r;
      const QModelIndex current = view->currentIndex();
      if (current.isValid() && view->selectionModel()->isSelected(current)) {
        out << ", current " << current.row();
      }
    }
  }
  return out.str();
}

// Closes every window that runs a modal loop of its own while it lives
// (the plain dialogs a list opens), noting its title; the dialogs on kui
// come to the test mode instead.
class ModalWatch {
 public:
  explicit ModalWatch(std::vector<std::string>* titles) {
    const QWidget* before = QApplication::activeModalWidget();
    QObject::connect(&timer_, &QTimer::timeout, [before, titles] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == before) return;
      titles->push_back(modal->windowTitle().toStdString());
      modal->close();
    });
    timer_.start(0);
  }

 private:
  QTimer timer_;
};

// ux-3: in Parts Selection the arrow keys marked a part but chose nothing,
// and Enter did nothing; in R740Test's list the first Down skipped the
// first program. In every list of every dialog, the keys that choose a row
// (Down, Space in a list of several choices) leave the dialog as a click on
// that row does, and where a double click takes a row, Enter on the chosen
// row does the same.
//
// Each row's windows are opened again for every pass and list: a click on
// the row, the keys, a double click, the keys and Enter; what the window
// then shows (and what it opened) is compared.
TEST_F(WindowsAtFirstSize, UX3_KeysChooseAsTheMouseInEveryList) {
  enum Pass { kClick, kKeys, kDoubleClick, kKeysAndEnter, kPasses };
  constexpr int kMostListsInAWindow = 3;
  std::map<std::string, std::string> shown[kPasses];
  std::vector<std::string> opened;  // by the action under way
  bool acting = false;
  int visit = 0;  // of the row's run
  size_t most_lists = 0, row_lists = 0;

  visit_ = [&](QWidget& window, const std::string& title) {
    if (acting) {
      opened.push_back(title);  // a dialog the action opened, left at once
      return;
    }
    if (qobject_cast<QDialog*>(&window) == nullptr) return;  // windows, not dialogs
    const std::string where = row_why_ + " / " + std::to_string(visit++) + " " + title;
    const std::vector<ChoiceList> lists = ChoiceLists(window);
    most_lists = std::max(most_lists, lists.size());
    row_lists = std::max(row_lists, lists.size());
    const Pass pass = static_cast<Pass>(run_ % kPasses);
    const size_t k = static_cast<size_t>(run_ / kPasses);
    if (k >= lists.size()) return;
    auto* sheet = dynamic_cast<kui::PropertySheet*>(&window);
    if (sheet != nullptr) sheet->SetActivePage(lists[k].page);
    QAbstractItemView* list = lists[k].view;
    const std::string key = where + " / list " + std::to_string(k);
    if (pass == kKeysAndEnter && shown[kDoubleClick][key] == shown[kClick][key]) return;

    // The row the keys choose: the one the focus marks (the current row, or
    // the first when there is none), or the next when that one is chosen.
    const bool several = list->selectionMode() == QAbstractItemView::MultiSelection;
    const QModelIndex root = list->rootIndex();
    const int last = list->model()->rowCount(root) - 1;
    const int marked = list->currentIndex().isValid() ? list->currentIndex().row() : 0;
    int row = marked;
    if (!several && list->selectionModel()->isSelected(list->model()->index(marked, 0, root))) {
      row = std::min(marked + 1, last);
    }
    const QPoint at = list->visualRect(list->model()->index(row, 0, root)).center();

    opened.clear();
    acting = true;
    {
      ModalWatch watch(&opened);
      if (pass == kClick || pass == kDoubleClick) {
        list->scrollTo(list->model()->index(row, 0, root));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (pass == kDoubleClick) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      } else {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << key;
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(list, several ? Qt::Key_Space : Qt::Key_Down);
        if (pass == kKeysAndEnter) QTest::keyClick(list, Qt::Key_Return);
      }
      QCoreApplication::processEvents();
    }
    acting = false;
    std::string what = WhatItShows(window);
    for (const std::string& t : opened) what += "\nopened " + t;
    shown[pass][key] = what;
  };
  // A row whose dialogs hold no list is opened once.
  Tour(
      [&] {
        visit = 0;
        if (run_ == 0) row_runs_ = row_lists == 0 ? 1 : kPasses * static_cast<int>(row_lists);
        if (run_ + 1 == row_runs_) row_lists = 0;
      },
      kPasses * kMostListsInAWindow);
  ASSERT_LE(most_lists, static_cast<size_t>(kMostListsInAWindow)) << "a window with more lists";

  std::vector<std::string> differ;
  int compared = 0;
  for (const auto& [key, by_click] : shown[kClick]) {
    ++compared;
    if (shown[kKeys][key] != by_click) {
      differ.push_back(key + ": a click gives\n" + by_click + "\n-- the keys give\n" +
                       shown[kKeys][key]);
    }
    const std::string& by_double_click = shown[kDoubleClick][key];
    if (by_double_click == by_click) continue;  // a double click takes nothing here
    if (shown[kKeysAndEnter][key] != by_double_click) {
      differ.push_back(key + ": a double click gives\n" + by_double_click +
                       "\n-- the keys and Enter give\n" + shown[kKeysAndEnter][key]);
    }
  }
  EXPECT_GE(compared, 6) << "the tour reached the lists";
  EXPECT_THAT(differ, ::testing::IsEmpty());
}

}  // namespace
}  // namespace kestrova
