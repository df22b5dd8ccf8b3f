// The main window over the repair configuration: loaded with the start-up
// tasks, reloaded by its command (which a history fetch refuses), and the
// unit's maker and type looked up again.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "gui/results/auto_results_page.h"
#include "cdlib.h"
#include "gui/unit/completed_phone_dlg.h"
#include "core/config/config_dirs.h"
#include "core/config/language.h"
#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/connection/testset_session.h"
#include "core/unit/current_unit.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "gui/tests/gui_fixture.h"
#include "kplatform/sync.h"
#include "ktest/command_output.h"
#include "ktest/temp_dir.h"
#include "gui/main/main_dlg.h"
#include "gui/unit/manufacturer_select_dlg.h"
#include "repair/claim/claim_form_config.h"
#include "repair/printing/printer_setup.h"
#include "repair/repair_config.h"
#include "core/testkit/sim_test_set.h"
#include "gui/main/repair_hooks.h"
#include "gui/main/main_dlg_repair.h"
#include "gui/repair/claim_forms_dlgs.h"
#include "gui/repair/claim_item_dlg.h"
#include "gui/repair/repair_entry_dlgs.h"
#include "gui/repair/repair_tree_ctrl.h"
#include "kui/testkit/layout_check.h"

namespace kestrova {
namespace {

class RepairConfigWindow : public testing::MainWindowTest {
 protected:
  RepairConfigWindow() {
    saved_hooks_ = RunHooks();
    std::filesystem::create_directories(config_.Join("English/Custom"));
    WriteImeiRef("490154 Telvaro T-200 Classic\r\n");
    cfg::Configdir = config_.path();
    ResetConfigDirWarnings();
    InstallRepairConfigHooks();
  }
  ~RepairConfigWindow() override {
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
  }
  void WriteImeiRef(const std::string& text) {
    std::filesystem::create_directories(config_.Join("English/Standard"));
    config_.Write("English/Standard/Imei.Ref", text);
  }

  ktest::TempDir config_;
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

constexpr char kImei[] = "490154203237518";

TEST_F(RepairConfigWindow, ReloadLooksTheUnitUpAgain) {
  dlg_ = StartWindow();
  EXPECT_TRUE(TheRepairConfig().loaded) << "a start-up task";
  ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Telvaro (T-200 Classic)");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 5000));

  WriteImeiRef("490154 Mobrik M5 GPRS\r\n");
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Mobrik");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Mobrik (M5 GPRS)");

  WriteImeiRef("111111 Other O\r\n");
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "") << "a TAC no longer listed";
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(RepairConfigWindow, ReloadIsRefusedWhileAHistoryIsFetched) {
  dlg_ = StartWindow();
  kplatform::Event release(true, false);
  RunHooks().fetch_history = [&](const std::string&) -> void* {
    (void)kplatform::WaitForSingle(release, 5000);
    return nullptr;
  };
  ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() != 0; }, 5000));
  WriteImeiRef("490154 Mobrik M5 GPRS\r\n");
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  dlg_->OnReloadRepairConfig();
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Telvaro");
  release.Set();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 5000));
  dlg_->OnReloadRepairConfig();
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Mobrik");
}

// The bundled configuration and the bundled sample script: the handset the
// run registers gets its maker and type from the bundled Imei.Ref, asked
// for on the run thread, through the bridge when the TAC is shared.
class RegisteredHandset : public testing::MainWindowTest {
 protected:
  RegisteredHandset() {
    saved_hooks_ = RunHooks();
    InstallTestSetSession();
    cfg::Configdir = std::string(KESTROVA_DIST_DIR) + "/Config";
    ResetConfigDirWarnings();
    InstallRepairConfigHooks();
  }
  ~RegisteredHandset() override {
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
    TestRuns().DeleteAllRuns(nullptr, false);
    FreeCurrentScript();
  }
  void RunSampleWithTac(const char* tac) {
    dlg_ = StartWindowOn(nullptr);
    ASSERT_EQ(IsTestSetOpen(), 1);
    ASSERT_EQ(SetSimulationTAC(tac, 0, "20323751"), 15);
    ASSERT_EQ(LoadScriptFile(std::string(KESTROVA_DIST_DIR) + "/Scripts/GSM 900 Quick Test.seq"),
              1);
    dlg_->SetScriptName(TheScript().path.c_str());
    dlg_->OnRunScript();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->auto_results_page().GetRowCount() == 1; },
                                5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg_->run_control().RunActive() &&
                                             dlg_->run_control().idle_event().IsSet(); },
                                5000));
  }

  testing::SimulatedTestSet sim_{testing::SimulatedTestSet::Time::kTicking};
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

TEST_F(RegisteredHandset, GetsMakerAndTypeFromTheBundledImeiRef) {
  ASSERT_NO_FATAL_FAILURE(RunSampleWithTac("490154"));
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
  EXPECT_TRUE(ui_.dialogs().empty());
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Telvaro");
  EXPECT_EQ(TheCurrentUnit().type(), "T-200 Classic");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Telvaro (T-200 Classic)");
}

TEST_F(RegisteredHandset, ASharedTacIsChosenOnTheWindowThread) {
  std::thread::id dialog_thread;
  QStringList lines;
  ui_.DriveDialog([&](kui::Dialog& d) {
    dialog_thread = std::this_thread::get_id();
    auto* list = d.GetDlgItemAs<QListWidget>(IDC_MANUFACTURER_LIST);
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    list->setCurrentRow(1);
    d.OnCommand(kui::IDOK);
  });
  ASSERT_NO_FATAL_FAILURE(RunSampleWithTac("353456"));
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_MANUFACTURER_SELECT);
  EXPECT_EQ(dialog_thread, std::this_thread::get_id());
  EXPECT_EQ(lines, QStringList({"Mobrik (M7 Dual Band)", "Telvaro (T-700 Dual Band)"}));
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Telvaro");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Telvaro (T-700 Dual Band)");
}


// The repair tree of the main window over the bundled configuration.
class RepairTreeWindow : public testing::MainWindowTest {
 protected:
  RepairTreeWindow() {
    saved_hooks_ = RunHooks();
    cfg::Configdir = std::string(KESTROVA_DIST_DIR) + "/Config";
    cfg::LocalCodes = 0;
    ResetConfigDirWarnings();
    InstallRepairConfigHooks();
  }
  ~RepairTreeWindow() override {
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
    cfg::LocalCodes = 0;
  }
  void StartWithUnit() {
    dlg_ = StartWindow();
    ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 5000));
  }
  CRepairTreeCtrl& Tree() { return dlg_->repair_tree(); }
  QTreeWidgetItem* Root() { return Tree().topLevelItem(0); }
  // An option of the first section's menu: "No power".
  void EnterNoPower() {
    ASSERT_TRUE(Tree().OpenMenu(Root()->child(0)).has_value());
    Tree().OnMenuCommand(kFirstOptionCommand);
  }

  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

// Issue 34: a unit's tree always has its root, so counting the widget's
// top-level items found repair data on every unit; only entered codes and
// parts count.
TEST_F(RepairTreeWindow, Issue34_OnlyEnteredItemsAreRepairData) {
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());
  ASSERT_EQ(Tree().topLevelItemCount(), 1);
  EXPECT_EQ(Root()->text(0).toStdString(),
            "IMEI: " + TheCurrentUnit().imei_text() + " (Warranty Codes)");
  EXPECT_FALSE(dlg_->RepairDataPresent());
  EXPECT_FALSE(dlg_->CurrentInputs().repair_data);
  EXPECT_TRUE(dlg_->AskExitQuestion(false)) << "nothing to lose";
  EXPECT_TRUE(ui_.boxes().empty());
  // The command states follow the unit once its queued updates are served.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return dlg_->MenuAction(ID_RELOAD_REPAIR_CONFIG)->isEnabled(); }, 5000));

  ASSERT_NO_FATAL_FAILURE(EnterNoPower());
  EXPECT_EQ(Root()->child(0)->child(0)->text(0), "No power");
  EXPECT_TRUE(dlg_->RepairDataPresent());
  EXPECT_FALSE(dlg_->MenuAction(ID_RELOAD_REPAIR_CONFIG)->isEnabled())
      << "the command states follow the entry";
}

TEST_F(RepairTreeWindow, TheRootMenuClearsThroughTheWindowAndReloadKeepsTheMode) {
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());
  ASSERT_NO_FATAL_FAILURE(EnterNoPower());
  ASSERT_TRUE(Tree().OpenMenu(Root()).has_value());
  Tree().OnMenuCommand(ID_CLEAR_ALL_DATA);
  EXPECT_EQ(Tree().data_item_count(), 0);
  EXPECT_TRUE(dlg_->MenuAction(ID_RELOAD_REPAIR_CONFIG)->isEnabled());

  ASSERT_TRUE(Tree().OpenMenu(Root()).has_value());
  Tree().OnMenuCommand(ID_USE_NON_WARRANTY_CODES);
  const QString local = Root()->text(0);
  EXPECT_TRUE(local.endsWith("(Non-Warranty Codes)")) << local.toStdString();
  const int sections = Root()->childCount();

  // The configuration is freed and read again under the tree.
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  ASSERT_EQ(Tree().topLevelItemCount(), 1);
  EXPECT_EQ(Root()->text(0), local) << "the mode stays";
  EXPECT_EQ(Root()->childCount(), sections);
  ASSERT_TRUE(Tree().OpenMenu(Root()->child(0)).has_value());
  EXPECT_EQ(Tree().OpenMenu(Root()->child(0))->resource_id, 130);
}

TEST_F(RepairTreeWindow, ClearingTheUnitEmptiesTheTree) {
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());
  ASSERT_NO_FATAL_FAILURE(EnterNoPower());
  ui_.AnswerBoxes({kui::IDYES});
  dlg_->ClearUnit();
  EXPECT_EQ(Tree().topLevelItemCount(), 0);
  EXPECT_EQ(Tree().data_item_count(), 0);
  EXPECT_FALSE(dlg_->RepairDataPresent());
}


TEST_F(RepairTreeWindow, DoneCompletesTheUnitAndClearsIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());
  ASSERT_NO_FATAL_FAILURE(EnterNoPower());
  std::vector<DatalogRecord> logged;
  dlg_->completion().services().log_unit_data = [&](const DatalogRecord& unit) {
    DatalogRecord copy;
    copy.imei = unit.imei;
    copy.status_code = unit.status_code;
    copy.repair = unit.repair;
    logged.push_back(std::move(copy));
  };
  // Cancel leaves the unit as it was.
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); });
  QTest::keyClick(dlg_.get(), Qt::Key_F4);
  EXPECT_EQ(ui_.pending_dialog_scripts(), 0u) << "F4 opens the dialog";
  EXPECT_FALSE(TheCurrentUnit().imei_text().empty());
  EXPECT_EQ(Tree().data_item_count(), 1);

  cfg::LogODBC = 1;
  int dialog_id = 0;
  ui_.DriveDialog([&](kui::Dialog& d) {
    dialog_id = d.GetDialogId();
    d.CheckDlgButton(IDC_COMPLETE_WARRANTY_FORM, 0);  // forms: the next test
    d.OnCommand(kui::IDOK);  // the first status: Repaired/Passed, no pass needed here
  });
  cfg::NoPassReqd = 1;
  dlg_->OnCommand(IDC_DONE);
  cfg::NoPassReqd = 0;
  cfg::LogODBC = 0;
  EXPECT_EQ(dialog_id, 163);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].imei, "490154203237518");
  EXPECT_EQ(logged[0].status_code, "P");
  ASSERT_FALSE(logged[0].repair.empty());
  EXPECT_EQ(logged[0].repair[0].name, "Fault Symptom");
  EXPECT_EQ(logged[0].repair[0].entries.size(), 1u) << "the entered symptom";
  EXPECT_TRUE(TheCurrentUnit().imei_text().empty()) << "completed units are cleared";
  EXPECT_EQ(Tree().topLevelItemCount(), 0);
}


// Issue 34: Done checks the unit's sample claim form. A station without its
// company details cannot fill it: the check's message is shown and the unit
// stays.
TEST_F(RepairTreeWindow, Issue34_DoneChecksTheSampleClaimForm) {
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());
  ASSERT_NO_FATAL_FAILURE(EnterNoPower());
  int logged = 0;
  dlg_->completion().services().log_unit_data = [&](const DatalogRecord&) { ++logged; };
  bool ticked = false, open = false;
  ui_.DriveDialog([&](kui::Dialog& d) {
    ticked = d.IsDlgButtonChecked(IDC_COMPLETE_WARRANTY_FORM) != 0;
    d.OnCommand(kui::IDOK);
    open = d.IsRunning();
    d.OnCommand(kui::IDCANCEL);
  });
  cfg::NoPassReqd = 1;
  dlg_->OnCommand(IDC_DONE);
  cfg::NoPassReqd = 0;
  EXPECT_TRUE(ticked) << "the code set lists a form";
  EXPECT_TRUE(open);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_NE(ui_.boxes()[0].text.indexOf("#NAME#"), -1) << ui_.boxes()[0].text.toStdString();
  EXPECT_EQ(logged, 0);
  EXPECT_FALSE(TheCurrentUnit().imei_text().empty());
}

TEST_F(RepairTreeWindow, TheDoneRequestCompletesWithoutADialog) {
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());
  std::vector<std::string> logged;
  dlg_->completion().services().log_unit_data = [&](const DatalogRecord& unit) {
    logged.push_back(unit.status_code + " " + unit.status_text);
  };
  cfg::LogResultsFail = 1;
  dlg_->CompleteUnit(0);  // no run at all: the fail settings
  cfg::LogResultsFail = 0;
  EXPECT_TRUE(ui_.dialogs().empty());
  EXPECT_EQ(logged, std::vector<std::string>{"C Failed (No Repair)"});
  EXPECT_TRUE(TheCurrentUnit().imei_text().empty());
}

// Acts once on each plain Qt dialog that becomes the active modal window
// (such dialogs run modal loops of their own, which the scripted dialogs
// do not reach). The action runs from a timer of its own, so a dialog that
// it opens is met in turn.
class ModalAnswers {
 public:
  explicit ModalAnswers(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      for (const QPointer<QDialog>& met : met_) {
        if (met == dialog) return;
      }
      met_.emplace_back(dialog);
      QTimer::singleShot(0, dialog, [this, dialog] { answer_(*dialog); });
    });
    timer_.start();
  }

 private:
  std::function<void(QDialog&)> answer_;
  std::vector<QPointer<QDialog>> met_;
  QTimer timer_;
};

// Where the operator's keys go in a dialog.
QWidget* FocusOf(QDialog& dialog) {
  return dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
}

// The bundled English configuration, copied where the dialogs may rewrite
// it, with a unit, its job and the station's details that its claim form
// prints; the text-file form writes into the working directory.
class BundledClaimForms : public testing::MainWindowTest {
 protected:
  BundledClaimForms() {
    saved_hooks_ = RunHooks();
    std::filesystem::copy(std::string(KESTROVA_DIST_DIR) + "/Config/English", dir_.Join("English"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir_.Join("out"));
    cfg::Configdir = dir_.path();
    cfg::LocalCodes = 0;
    cfg::Name = "Kestrova Repairs";
    cfg::Address = "2 Mill Lane";
    cfg::Telephone = "0113 4960000";
    cfg::DbJob = 1;
    cfg::UseImei = 1;
    ResetConfigDirWarnings();
    InstallRepairConfigHooks();
    std::filesystem::current_path(dir_.Join("out"));
  }
  ~BundledClaimForms() override {
    std::filesystem::current_path(previous_dir_);
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
    cfg::Name.clear();
    cfg::Address.clear();
    cfg::Telephone.clear();
    cfg::DbJob = 0;
    cfg::UseImei = 0;
  }
  void StartWithUnit() {
    dlg_ = StartWindow();
    dlg_->unit_services().import_job = [](int, const std::string&, const std::string& value,
                                          JobRecord* job) {
      job->name = "J. Smith";
      job->address = "1 High St";
      job->telephone = "01632 960000";
      job->imei = value;
      job->problem = "No display";
      job->job_number = "J42";
      job->date_received = "10/11/2023";
      job->warranty_ref = "W-77";
      return true;
    };
    ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return dlg_->run_control().HistoryBusy() == 0 &&
                 dlg_->details_page().model().job().has_value();
        },
        5000));
  }
  CRepairTreeCtrl& Tree() { return dlg_->repair_tree(); }
  std::string GeneralForms() const {
    return dir_.Join("English/Standard/WarrantyCodes/General/Forms");
  }

  ktest::TempDir dir_;
  std::filesystem::path previous_dir_ = std::filesystem::current_path();
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

// ux-4: the bundled General/Forms names ../AllUnits/WarrantyClaimFile.wcf.
// Select Forms opened empty for the "*" set, and OK (Enter) wrote the list
// empty, so the next unit got no claim form and nobody was told. The form
// is listed and selected, OK writes the list back byte for byte, and the
// next unit's claim form is written.
TEST_F(BundledClaimForms, UX4_SelectFormsKeepsTheBundledFormAndTheNextUnitGetsIt) {
  const std::string bundled = ktest::ReadFile(GeneralForms());
  ASSERT_EQ(bundled, "../AllUnits/WarrantyClaimFile.wcf\r\n");
  ASSERT_NO_FATAL_FAILURE(StartWithUnit());

  // Configuration > Configure Claim Forms, End onto the "*" set and Enter;
  // in Select Forms, Enter (OK).
  std::vector<std::string> sets, lines, answered;
  {
    ModalAnswers configure([&](QDialog& dialog) {
      answered.push_back(dialog.windowTitle().toStdString());
      if (auto* forms = dynamic_cast<CConfigureFormsDlg*>(&dialog)) {
        forms->list()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(forms->list(), Qt::Key_End);
        sets.push_back(forms->list()->currentItem()->text(0).toStdString());
        QTest::keyClick(forms->list(), Qt::Key_Return);
      } else if (auto* select = dynamic_cast<CSelectFormsDlg*>(&dialog)) {
        for (int i = 0; i < select->list()->count(); ++i) {
          const QListWidgetItem* item = select->list()->item(i);
          lines.push_back(item->text().toStdString() + (item->isSelected() ? " [selected]" : ""));
        }
        QTest::keyClick(FocusOf(dialog), Qt::Key_Return);
      }
      if (dialog.isVisible()) dialog.reject();
    });
    dlg_->OnMenuCommand(ID_CONFIGURE_CLAIM_FORMS);
  }
  EXPECT_EQ(answered, (std::vector<std::string>{"Configure Forms", "Select Forms"}));
  EXPECT_EQ(sets, std::vector<std::string>{"*"});
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Warranty Claim Form (text file) (../AllUnits/WarrantyClaimFile.wcf) "
                       "[selected]"});
  EXPECT_EQ(ktest::ReadFile(GeneralForms()), bundled);

  // The next unit: Done with its claim form ticked; the form's runs do not
  // fit (27450, Yes) and its item dialog is taken as it opens.
  ASSERT_TRUE(Tree().OpenMenu(Tree().topLevelItem(0)->child(0)).has_value());
  Tree().OnMenuCommand(kFirstOptionCommand);  // "No power"
  bool ticked = false;
  ui_.DriveDialog([&](kui::Dialog& d) {
    ticked = d.IsDlgButtonChecked(IDC_COMPLETE_WARRANTY_FORM) != 0 &&
             d.IsControlEnabled(IDC_COMPLETE_WARRANTY_FORM);
    d.OnCommand(kui::IDOK);
    if (d.IsRunning()) d.OnCommand(kui::IDCANCEL);
  });
  ui_.AnswerBoxes({kui::IDYES});
  std::vector<std::string> items;
  ModalAnswers item_dialog([&](QDialog& dialog) {
    items.push_back(dialog.windowTitle().toStdString());
    QTest::keyClick(FocusOf(dialog), Qt::Key_Return);
    if (dialog.isVisible()) dialog.reject();
  });
  cfg::NoPassReqd = 1;
  dlg_->OnCommand(IDC_DONE);
  cfg::NoPassReqd = 0;
  EXPECT_TRUE(ticked);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_TRUE(ui_.boxes()[0].text.startsWith("The set of results you have selected"))
      << ui_.boxes()[0].text.toStdString();
  EXPECT_EQ(items, std::vector<std::string>{"Warranty Claim Form Configuration"});
  const std::string claim = dir_.Join("out/WarrantyClaim.txt");
  ASSERT_TRUE(std::filesystem::exists(claim));
  const std::string text = ktest::ReadFile(claim);
  EXPECT_NE(text.find(std::string("IMEI: ") + kImei), std::string::npos) << text;
  EXPECT_NE(text.find("Claim ref: J42"), std::string::npos) << text;
  EXPECT_NE(text.find("Fault found: S01"), std::string::npos) << text;
  EXPECT_TRUE(TheCurrentUnit().imei_text().empty()) << "the unit is completed";
}

// ux-5: the bundled claim forms looped over parts at the top of the
// repair data, while every bundled code set files them under a repair, so
// "Parts fitted:" came out empty; and the French, German and Chinese
// set-ups listed claim forms that were not shipped, so Done stopped at
// "Failed to open Warranty Claim Form Description file". Each language's
// set-up, as shipped, completes a unit of each of its code sets with its
// claim forms ticked: the part fitted under the repair is on the text form
// and, with the printer form beside it added to the set's list as a shop
// that prints on paper lists it, on the PDF.
// ux-6: on a machine set up by run.sh or test.sh no font had Chinese
// characters, so the Chinese PDF forms printed their labels, the return
// method and the paid state as empty boxes, which pdftotext reads as
// nothing. Each PDF holds its language's title, labels and the items'
// texts.
struct BundledLanguage {
  const char* dir;
  int primary, sub;
  std::vector<std::string> warranty_pdf, local_pdf;  // texts the PDFs hold
};
const BundledLanguage kBundledLanguages[] = {
    {"English", kLangEnglish, 1,
     {"WARRANTY CLAIM", "Customer", "Returned by COURIER."},
     {"LOCAL REPAIR", "Charge: 0.00 (TO PAY)"}},
    {"French", kLangFrench, 1,
     {"DEMANDE DE GARANTIE", "Client", "Retour par COURSIER."},
     {"R\u00c9PARATION LOCALE", "Montant : 0.00 (\u00c0 PAYER)"}},
    {"German", kLangGerman, 1,
     {"GARANTIEANTRAG", "Kunde", "R\u00fccksendung per KURIER."},
     {"REPARATURBELEG", "Betrag: 0.00 (OFFEN)"}},
    {"Chinese-Simplified", kLangChinese, 2,
     {"\u4fdd\u4fee\u7d22\u8d54", "\u5ba2\u6237", "\u9000\u56de\u65b9\u5f0f\uff1a\u5feb\u9012"},
     {"\u672c\u5730\u7ef4\u4fee", "\u8d39\u7528\uff1a0.00 (\u672a\u4ed8\u6b3e)"}},
    {"Chinese-Traditional", kLangChinese, 1,
     {"\u4fdd\u4fee\u7d22\u8ce0", "\u5ba2\u6236", "\u9000\u56de\u65b9\u5f0f\uff1a\u5feb\u905e"},
     {"\u672c\u5730\u7dad\u4fee", "\u8cbb\u7528\uff1a0.00 (\u672a\u4ed8\u6b3e)"}}};
void PrintTo(const BundledLanguage& language, std::ostream* os) { *os << language.dir; }

class BundledLanguageForms : public testing::MainWindowTest,
                             public ::testing::WithParamInterface<BundledLanguage> {
 protected:
  BundledLanguageForms() {
    saved_hooks_ = RunHooks();
    TheLanguage().primary = GetParam().primary;
    TheLanguage().sub = GetParam().sub;
    std::filesystem::create_directories(dir_.Join("Config"));
    std::filesystem::copy(std::string(KESTROVA_DIST_DIR) + "/Config/" + GetParam().dir,
                          dir_.Join(std::string("Config/") + GetParam().dir),
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir_.Join("out"));
    cfg::Configdir = dir_.Join("Config");
    cfg::Name = "Kestrova Repairs";
    cfg::Address = "2 Mill Lane";
    cfg::Telephone = "0113 4960000";
    cfg::DbJob = 1;
    cfg::UseImei = 1;
    cfg::NoPassReqd = 1;
    ResetConfigDirWarnings();
    InstallRepairConfigHooks();
    std::filesystem::current_path(dir_.Join("out"));  // nothing lands in the build tree
  }
  ~BundledLanguageForms() override {
    std::filesystem::current_path(previous_dir_);
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
    ForgetPrinterChoices();
    cfg::Name.clear();
    cfg::Address.clear();
    cfg::Telephone.clear();
    cfg::DbJob = 0;
    cfg::UseImei = 0;
    cfg::NoPassReqd = 0;
    cfg::LocalCodes = 0;
  }

  CRepairTreeCtrl& Tree() { return dlg_->repair_tree(); }
  QTreeWidgetItem* Section(int i) { return Tree().topLevelItem(0)->child(i); }

  ktest::TempDir dir_;
  std::filesystem::path previous_dir_ = std::filesystem::current_path();
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

// The text of the one PDF printed beside `setup_file`.
std::string PrintedPdfText(const std::string& setup_file) {
  const std::filesystem::path setup(setup_file);
  std::vector<std::string> printed;
  for (const auto& e : std::filesystem::directory_iterator(setup.parent_path())) {
    if (e.path().extension() == ".pdf") printed.push_back(e.path().string());
  }
  if (printed.size() != 1) return "<" + std::to_string(printed.size()) + " PDF files>";
  return ktest::CommandOutput("pdftotext -layout '" + printed[0] + "' -");
}

TEST_P(BundledLanguageForms, UX5_UX6_EveryCodeSetsClaimFormsPrintThePartFittedAndTheirTexts) {
  if (GetParam().primary == kLangChinese) {
    const QFontDatabase::WritingSystem chinese = GetParam().sub == 2
                                                     ? QFontDatabase::SimplifiedChinese
                                                     : QFontDatabase::TraditionalChinese;
    EXPECT_FALSE(QFontDatabase::families(chinese).isEmpty())
        << "no font to show the interface's Chinese";
  }
  struct CodeSet {
    const char* name;
    const char* why;
    const char* imei;
    int local_codes;
    const char* forms;          // the set's Forms list
    const char* printer_form;   // the printer form beside the listed one
    const char* text_output;    // the file its listed form writes
    int repair_section;
    int repair_option;          // an option of a menu section, else -1
    int repair_choice;          // a line of a list section's Selection
    const char* part_key;       // typed in Parts Selection
    const char* stock_code;     // the code the form prints
    const char* desc;
  };
  const CodeSet kCodeSets[] = {
      {"General", "Replaced housing, part P101", "490154203237518", 0,
       "Standard/WarrantyCodes/General/Forms", "../AllUnits/WarrantyClaim.wcf",
       "WarrantyClaim.txt", 1, -1, 2, "L-101", "TV-HSG-200", "Front housing, silver"},
      {"Mobrik", "Keypad cleaned, part P200", "351234567890124", 0,
       "Standard/WarrantyCodes/Mobrik/Forms", "../AllUnits/WarrantyClaim.wcf",
       "WarrantyClaim.txt", 1, 1, -1, "L-200", "MB-KEY-05", "Keypad mat M5"},
      {"Local", "Replaced battery, part P102", "490154203237518", 1,
       "Standard/NonWarrantyCodes/Local/Forms", "../AllUnits/LocalRepair.wcf",
       "LocalRepair.txt", 0, -1, 1, "L-102", "L-102", "Li-ion battery 900 mAh"},
  };
  const std::string language_dir = dir_.Join(std::string("Config/") + GetParam().dir);
  for (const CodeSet& c : kCodeSets) {
    const std::string forms = language_dir + "/" + c.forms;
    std::vector<std::string> names;
    const std::string listed = ktest::ReadFile(forms);
    for (size_t at = 0, end; (end = listed.find("\r\n", at)) != std::string::npos; at = end + 2) {
      names.push_back(listed.substr(at, end - at));
    }
    names.push_back(c.printer_form);
    ASSERT_TRUE(WriteFormsList(forms, names)) << forms;
  }

  dlg_ = StartWindow();
  dlg_->unit_services().import_job = [](int, const std::string&, const std::string& value,
                                        JobRecord* job) {
    job->name = "J. Smith";
    job->address = "1 High St";
    job->telephone = "01632 960000";
    job->imei = value;
    job->problem = "No display";
    job->job_number = "J42";
    job->date_received = "10/11/2023";
    job->warranty_ref = "W-77";
    return true;
  };
  // The item dialogs are taken as they open; each shows its language's
  // texts whole.
  std::vector<std::string> item_dialog_problems;
  ModalAnswers item_dialogs([&](QDialog& dialog) {
    for (const std::string& problem : kui::testing::LayoutProblems(&dialog)) {
      item_dialog_problems.push_back(problem);
    }
    QTest::keyClick(FocusOf(dialog), Qt::Key_Return);
    if (dialog.isVisible()) dialog.reject();
  });

  for (const CodeSet& c : kCodeSets) {
    SCOPED_TRACE(std::string(GetParam().dir) + ", " + c.name + ": " + c.why);
    const std::string out = dir_.Join(std::string("out/") + c.name);
    std::filesystem::create_directories(out);
    PrinterSetup pdf;
    pdf.mode.device_name = kPdfPrinterName;
    pdf.names = {"pdf", kPdfPrinterName, out + "/Kestrova-Forms.pdf"};
    pdf.print_to_file = 1;
    StoredPrinter(true) = {true, pdf};
    cfg::LocalCodes = c.local_codes;
    ui_.Clear();
    // A warranty form goes with a faulty run; this unit has none (27450: Yes).
    ui_.SetBoxAnswerer([](const kui::BoxRecord& box) {
      return box.text.startsWith("The set of results you have selected") ? kui::IDYES
                                                                          : kui::IDCANCEL;
    });

    ASSERT_EQ(dlg_->SetCurrentMobile(c.imei, -1, 0), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return dlg_->run_control().HistoryBusy() == 0 &&
                 dlg_->details_page().model().job().has_value();
        },
        5000));
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    if (c.local_codes == 0) {
      ASSERT_TRUE(Tree().OpenMenu(Section(0)).has_value());
      Tree().OnMenuCommand(kFirstOptionCommand);  // No power
    }
    ASSERT_TRUE(Tree().OpenMenu(Section(c.repair_section)).has_value());
    if (c.repair_option >= 0) {
      Tree().OnMenuCommand(kFirstOptionCommand + c.repair_option);
    } else {
      ui_.DriveDialog(
          [&](kui::Dialog& d) { static_cast<CSelectionDlg&>(d).Choose(c.repair_choice); });
      Tree().OnMenuCommand(ID_SELECT_CODE);
    }
    QTreeWidgetItem* repair = Section(c.repair_section)->child(0);
    ASSERT_NE(repair, nullptr);
    ASSERT_EQ(repair->childCount(), 1) << "the repair's parts section";
    ASSERT_TRUE(Tree().OpenMenu(repair->child(0)).has_value());
    ui_.DriveDialog([&](kui::Dialog& d) {
      QTest::keyClicks(d.GetDlgItemAs<QLineEdit>(IDC_PART_ENTRY), c.part_key);
      d.OnCommand(kui::IDOK);
    });
    Tree().OnMenuCommand(ID_ADD_PART_CODE);  // the control's items are made anew
    EXPECT_EQ(Section(c.repair_section)->child(0)->child(0)->childCount(), 1) << "the part";

    bool ticked = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      const int box = c.local_codes ? IDC_COMPLETE_LOCAL_FORM : IDC_COMPLETE_WARRANTY_FORM;
      ticked = d.IsDlgButtonChecked(box) != 0 && d.IsControlEnabled(box);
      d.OnCommand(kui::IDOK);
      if (d.IsRunning()) d.OnCommand(kui::IDCANCEL);
    });
    dlg_->OnCommand(IDC_DONE);
    EXPECT_TRUE(ticked) << "the claim form box, ticked as it opens";
    for (const kui::BoxRecord& box : ui_.boxes()) {
      EXPECT_TRUE(box.text.startsWith("The set of results")) << box.text.toStdString();
    }
    if (!TheCurrentUnit().imei_text().empty()) {
      ADD_FAILURE() << "the unit is not completed";
      ui_.AnswerBoxes({kui::IDYES});  // its entered data goes
      dlg_->ClearUnit();
    }

    const std::string text = ktest::ReadFile(out + "/" + c.text_output);
    EXPECT_NE(text.find(c.stock_code), std::string::npos) << text;
    EXPECT_NE(text.find(c.desc), std::string::npos) << text;
    const std::string printed = PrintedPdfText(out + "/Kestrova-Forms.pdf");
    EXPECT_NE(printed.find(c.stock_code), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.desc), std::string::npos) << printed;
    for (const std::string& label :
         c.local_codes ? GetParam().local_pdf : GetParam().warranty_pdf) {
      EXPECT_NE(printed.find(label), std::string::npos) << label << " in:\n" << printed;
    }
  }
  EXPECT_THAT(item_dialog_problems, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Bundled, BundledLanguageForms, ::testing::ValuesIn(kBundledLanguages),
                         [](const ::testing::TestParamInfo<BundledLanguage>& info) {
                           std::string name = info.param.dir;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace kestrova
