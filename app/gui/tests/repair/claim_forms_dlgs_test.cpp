// Select Forms offscreen: the templates beside a Forms list, preselected by
// the list, and OK rewriting it. Configure Forms chosen from by the keys,
// and F1 in the claim-form dialogs built on QDialog alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/config/config_dirs.h"
#include "core/config/settings.h"
#include "gui/repair/claim_forms_dlgs.h"
#include "gui/repair/claim_item_dlg.h"
#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "ktest/temp_dir.h"
#include "kui/help.h"
#include "kui/win_ids.h"
#include "repair/repair_config.h"

namespace kestrova {
namespace {

TEST(SelectFormsDialog, PreselectsListedFormsAndRewritesTheList) {
  ktest::TempDir dir;
  dir.Write("claim.wcf", "<head><title name=\"Claim\"></head><body>x</body>");
  dir.Write("Local.wcf", "<head><title name=\"Local\"></head><body>x</body>");
  std::string list = dir.Write("Forms", "CLAIM.WCF\r\n");
  MessageBoxRecorder boxes;
  CSelectFormsDlg dlg("Warranty", "Nokter", list, nullptr);
  ASSERT_EQ(dlg.list()->count(), 2);
  EXPECT_EQ(dlg.list()->item(0)->text(), "Claim (claim.wcf)");
  EXPECT_TRUE(dlg.list()->item(0)->isSelected());
  EXPECT_FALSE(dlg.list()->item(1)->isSelected());

  dlg.show();
  dlg.list()->clearSelection();
  boxes.Answer({kIdNo});
  dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(dlg.isVisible()) << "No keeps the dialog open";
  EXPECT_EQ(boxes.count(), 1u);
  EXPECT_EQ(ktest::ReadFile(list), "CLAIM.WCF\r\n");

  dlg.list()->item(0)->setSelected(true);
  dlg.list()->item(1)->setSelected(true);
  dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(ktest::ReadFile(list), "claim.wcf\r\nLocal.wcf\r\n");
}

// ux-4: a form the Forms list names from another directory is a line of
// its own, selected, and shown whole at the dialog's first size.
TEST(SelectFormsDialog, UX4_AFormNamedFromElsewhereIsSelectedAndShownWhole) {
  ktest::TempDir dir;
  std::filesystem::create_directories(dir.Join("AllUnits"));
  std::filesystem::create_directories(dir.Join("General"));
  dir.Write("AllUnits/WarrantyClaimFile.wcf",
            "<head><title name=\"Warranty Claim Form (text file)\"></head><body>x</body>");
  const std::string list = dir.Write("General/Forms", "../AllUnits/WarrantyClaimFile.wcf\r\n");
  CSelectFormsDlg dlg("Warranty", "*", list, nullptr);
  dlg.show();
  ASSERT_EQ(dlg.list()->count(), 1);
  EXPECT_EQ(dlg.list()->item(0)->text(),
            "Warranty Claim Form (text file) (../AllUnits/WarrantyClaimFile.wcf)");
  EXPECT_TRUE(dlg.list()->item(0)->isSelected());
  EXPECT_GE(dlg.list()->viewport()->width(), dlg.list()->sizeHintForColumn(0));
}

// Two warranty code sets, each with its Forms list, loaded as the program
// loads them.
class ConfigureFormsTest : public ::testing::Test {
 protected:
  ConfigureFormsTest() {
    cfg::Configdir = dir_.path();
    ResetConfigDirWarnings();
    TheRepairConfigState().Reset();
    std::filesystem::create_directories(dir_.Join("English/Custom"));
    Write("WarrantyCodes/Index", "Mobrik MobrikSet\r\n* General\r\n");
    for (const char* set : {"MobrikSet", "General"}) {
      Write(std::string("WarrantyCodes/") + set + "/Index", "C,K,Symptom,c.txt,S\r\n");
      Write(std::string("WarrantyCodes/") + set + "/c.txt", "[OPTIONS]\r\n[Main]\r\nA = a\r\n");
      Write(std::string("WarrantyCodes/") + set + "/claim.wcf",
            "<head><title name=\"Claim\"></head><body>x</body>");
      Write(std::string("WarrantyCodes/") + set + "/Forms", "claim.wcf\r\n");
    }
    LoadRepairConfig();
  }
  ~ConfigureFormsTest() override {
    TheRepairConfigState().Reset();
    RemoveRepairConfigServices();
  }

  void Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.Join("English/Standard/" + name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ktest::WriteFile(path, text);
  }

  ktest::TempDir dir_;
  MessageBoxRecorder boxes_;
};

// Closes the Select Forms dialog that a command opens (its own modal loop)
// and gives the set it was opened for.
class SelectFormsWatch {
 public:
  SelectFormsWatch() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* select = dynamic_cast<CSelectFormsDlg*>(QApplication::activeModalWidget());
      if (select == nullptr) return;
      sets_.push_back(select->findChild<QLabel*>(QStringLiteral("1462"))->text().toStdString());
      select->reject();
    });
    timer_.start();
  }
  const std::vector<std::string>& sets() const { return sets_; }

 private:
  QTimer timer_;
  std::vector<std::string> sets_;
};

// ux-3: the keys chose a row of Configure Forms without enabling
// Configure..., and Enter did nothing. A row chosen by the keys enables it
// as a click does, and Enter on the row configures it as a double click.
TEST_F(ConfigureFormsTest, UX3_TheKeysChooseARowAsAClickAndEnterConfiguresIt) {
  struct Case {
    const char* why;
    std::vector<Qt::Key> keys;
    bool enabled;
    std::vector<std::string> configured;  // after Enter
  };
  const Case kCases[] = {
      {"the focus alone", {}, false, {}},
      {"down: the first set", {Qt::Key_Down}, true, {"Manufacturer/TAC: Mobrik"}},
      {"end: the last set", {Qt::Key_End}, true, {"Manufacturer/TAC: *"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    CConfigureFormsDlg dlg(nullptr);
    ASSERT_EQ(dlg.list()->topLevelItemCount(), 2);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.kind()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg.kind(), Qt::Key_Tab);
    ASSERT_TRUE(dlg.list()->hasFocus());
    for (Qt::Key key : c.keys) QTest::keyClick(dlg.list(), key);
    EXPECT_EQ(dlg.configure()->isEnabled(), c.enabled);
    SelectFormsWatch watch;
    QTest::keyClick(dlg.list(), Qt::Key_Return);
    EXPECT_EQ(watch.sets(), c.configured);
  }
}

// ux-3: F1 did nothing in Configure Forms (its Help button worked) and in
// the claim item dialog (Return by, Claim reference), which has no Help
// button. F1 opens the dialog's page from whichever control has the focus.
TEST(ClaimFormDialogs, UX3_F1OpensTheDialogsPage) {
  kui::SetHelpDirectory(QStringLiteral(KESTROVA_DIST_DIR "/help"));
  ktest::TempDir dir;
  const std::string list = dir.Write("Forms", "");
  ClaimFormItemDef item;
  item.name = "Reference";
  item.label = "Claim reference";
  item.kind = 1;
  struct Case {
    const char* why;
    std::function<std::unique_ptr<QDialog>()> make;
    int topic;
  };
  const Case kCases[] = {
      {"Configure Forms", [] { return std::make_unique<CConfigureFormsDlg>(nullptr); },
       kui::HID_BASE_RESOURCE + 233},
      {"Select Forms",
       [&] { return std::make_unique<CSelectFormsDlg>("Warranty", "Mobrik", list, nullptr); },
       kui::HID_BASE_RESOURCE + 235},
      {"claim item dialog",
       [&] { return std::make_unique<CItemConfigDlg>(std::vector<ClaimFormItemDef>{item}, nullptr); },
       961},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    delete kui::HelpWindow::Instance(false);
    std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* focused = dialog->focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_F1);
    kui::HelpWindow* help = kui::HelpWindow::Instance(false);
    ASSERT_NE(help, nullptr) << "F1 opened no help";
    EXPECT_EQ(help->CurrentTopic(), c.topic);
    EXPECT_TRUE(help->TopicFound());
    delete help;
  }
}

}  // namespace
}  // namespace kestrova
