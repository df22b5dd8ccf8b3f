// The window offscreen: its texts and buttons, both file dialogs (cancel
// included) and the boxes each command ends with.
#include "admin_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <optional>
#include <vector>

#include "kplatform/registry.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/test_mode.h"
#include "kui/testkit/other_programs.h"

namespace kadmin {
namespace {

using kplatform::Hive;
using kplatform::kErrorSuccess;
using kplatform::RegKey;

// Every file dialog goes to the hook, which records the request and returns answer_; while answer_
// is empty the dialog counts as cancelled.
class AdminDlg : public ::testing::Test {
 protected:
  AdminDlg() {
    dialog_.SetFileDialogHook([this](QWidget*, const FileDialogRequest& request) {
      requests_.push_back(request);
      return answer_;
    });
  }

  // Creation is checked with EXPECT, so a failure is recorded and the test goes on with the
  // returned key.
  RegKey Base() {
    RegKey key;
    EXPECT_EQ(RegKey::Create(Hive::kCurrentUser, kBaseKeyPath, &key), kErrorSuccess);
    return key;
  }
  // On failure, ASSERT_NE ends only this helper, so the test itself runs on.
  void Click(int id) {
    auto* button = dialog_.GetDlgItemAs<QPushButton>(id);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Every box must carry the fixture's caption and an OK button alone; the texts come back in the
  // order they were shown.
  std::vector<QString> BoxTexts() const {
    std::vector<QString> texts;
    for (const kui::BoxRecord& box : ui_.boxes()) {
      EXPECT_EQ(box.caption, QStringLiteral("Kestrova Configuration"));
      EXPECT_EQ(box.flags, kui::MB_OK);
      texts.push_back(box.text);
    }
    return texts;
  }

  // Members are built in declaration order: dir_ comes first because env_ joins a path inside it,
  // and the registry variable is set before ui_ and dialog_ exist.
  ktest::TempDir dir_;
  ktest::ScopedEnv env_{"KESTROVA_REGISTRY", dir_.Join("registry").c_str()};
  kui::ScriptedUi ui_;
  CAdminDlg dialog_;
  std::vector<FileDialogRequest> requests_;
  std::optional<QString> answer_;
};

TEST_F(AdminDlg, ShowsItsTextsAndButtons) {
  dialog_.show();
  EXPECT_EQ(dialog_.GetDialogId(), 102);
  EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("Kestrova Configuration Export/Import"));
  EXPECT_EQ(dialog_.GetDlgItemText(IDC_EXPORT), QStringLiteral("Export..."));
  EXPECT_EQ(dialog_.GetDlgItemText(IDC_IMPORT), QStringLiteral("Import..."));
  EXPECT_EQ(dialog_.GetDlgItemText(kui::IDOK), QStringLiteral("Close"));
  EXPECT_TRUE(dialog_.GetDlgItemAs<QPushButton>(kui::IDOK)->isDefault());
  QStringList texts;
  for (QLabel* label : dialog_.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "This utility can be used to duplicate the configuration of Kestrova from one computer to "
      "another.\n\nIt can also be used to save/restore a particular configuration.")));
  EXPECT_TRUE(texts.contains(
      QStringLiteral("IMPORTANT: You must exit any copy of Kestrova before using this option.")));
  // The two texts checked above are among four labels in all.
  EXPECT_EQ(texts.size(), 4);
  Click(kui::IDOK);
  // Close ends the modal loop with IDOK.
  EXPECT_EQ(dialog_.ModalResult(), kui::IDOK);
}

// ux-3: the window opened in the middle of the screen, where Qt centres a
// window of default position, over a dialog program standing there. As the
// program's one window it opens where Windows puts one, at the top left,
// stepped clear of other programs' title and menu bars.
TEST(AdminFirstWindow, UX3_OpensInsideTheScreenClearOfOtherProgramsMenus) {
  // Each row stands up its own set of other programs, and the dialog must open clear of them.
  for (const kui::testing::OtherProgramsRow& row : kui::testing::ProgramsUpBeforeATool()) {
    SCOPED_TRACE(row.why);
    kui::testing::OtherPrograms others(row.heads);
    CAdminDlg dialog;
    EXPECT_THAT(kui::testing::FirstDialogProblems(dialog, row.heads), ::testing::IsEmpty());
  }
}

TEST_F(AdminDlg, ExportAsksForTheFileAndReportsTheResult) {
  ASSERT_EQ(Base().SetString("A", "x"), kErrorSuccess);
  // answer_ is still empty here, so the hook reports a cancel.
  Click(IDC_EXPORT);  // cancelled: nothing written, nothing shown
  ASSERT_EQ(requests_.size(), 1u);
  const FileDialogRequest& request = requests_[0];
  EXPECT_TRUE(request.save);
  // The save dialog of Export... carries the "Import" title.
  EXPECT_EQ(request.title, QStringLiteral("Import File Name"));
  EXPECT_EQ(request.file_name, QStringLiteral("Kestrova.Cfg"));
  EXPECT_EQ(request.filter, QStringLiteral("All Files(*.*)"));
  EXPECT_TRUE(request.overwrite_prompt);
  EXPECT_TRUE(ui_.boxes().empty());

  answer_ = QString::fromStdString(dir_.Join("Kestrova.Cfg"));
  Click(IDC_EXPORT);
  EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Configuration sucessfully exported")});
  // 20 bytes: a 4-byte checksum and one "V" record of 1+4+1+4+4 bytes, plus 2 data bytes for "x".
  EXPECT_EQ(ktest::ReadFile(dir_.Join("Kestrova.Cfg")).size(), 20u);
}

// The fresh registry has no base key, so the check refuses before any dialog opens.
TEST_F(AdminDlg, ExportOfNothingIsRefusedBeforeTheDialog) {
  Click(IDC_EXPORT);
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("No data in registry to export")});
}

TEST_F(AdminDlg, ImportAsksForTheFileAndReportsTheResult) {
  RegKey base = Base();
  ASSERT_EQ(base.SetString("A", "x"), kErrorSuccess);
  Click(IDC_IMPORT);  // cancelled: the configuration stays
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_FALSE(requests_[0].save);
  EXPECT_EQ(requests_[0].title, QStringLiteral("Export File Name"));
  EXPECT_TRUE(requests_[0].file_name.isEmpty());
  EXPECT_TRUE(requests_[0].must_exist);
  EXPECT_TRUE(ui_.boxes().empty());
  std::string text;
  EXPECT_EQ(base.QueryString("A", &text), kErrorSuccess);

  // Four zero bytes pass the checksum but hold no records, so the file is refused and "A" must
  // still read back.
  answer_ = QString::fromStdString(dir_.Write("bad.cfg", std::string(4, '\0')));
  Click(IDC_IMPORT);
  EXPECT_EQ(base.QueryString("A", &text), kErrorSuccess) << "a refused file changed the registry";

  ConfigTree tree;
  // The kRegSz data carries its terminating zero, and QueryString then gives "y".
  tree.values.push_back(kplatform::RegValue{"A", kplatform::kRegSz, {'y', 0}});
  answer_ = QString::fromStdString(dir_.Write("good.cfg", EncodeConfigFile(tree)));
  Click(IDC_IMPORT);
  // The boxes accumulate over the test: the cancel showed none, the bad file one, and the good
  // file the other.
  EXPECT_EQ(BoxTexts(),
            (std::vector<QString>{QStringLiteral("Input file is in invalid format"),
                                  QStringLiteral("Configuration sucessfully imported")}));
  EXPECT_EQ(base.QueryString("A", &text), kErrorSuccess);
  EXPECT_EQ(text, "y");
}

TEST(AdminFileDialogs, TheQtDialogsAreSetUpAsRequested) {
  std::unique_ptr<QFileDialog> save = MakeFileDialog(nullptr, ExportFileRequest());
  EXPECT_EQ(save->windowTitle(), QStringLiteral("Import File Name"));
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  // overwrite_prompt leaves DontConfirmOverwrite unset.
  EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
  // The filter gains " (*)" so that Qt, which takes the pattern from the trailing parentheses,
  // lists every file.
  EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("All Files(*.*) (*)")});
  std::unique_ptr<QFileDialog> open = MakeFileDialog(nullptr, ImportFileRequest());
  EXPECT_EQ(open->windowTitle(), QStringLiteral("Export File Name"));
  EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
  // must_exist becomes ExistingFile mode.
  EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
}

}  // namespace
}  // namespace kadmin
