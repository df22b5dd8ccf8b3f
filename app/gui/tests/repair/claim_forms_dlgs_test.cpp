// Select Forms offscreen: the templates beside a Forms list, preselected by
// the list, and OK rewriting it.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include "gui/repair/claim_forms_dlgs.h"
#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "ktest/temp_dir.h"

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

}  // namespace
}  // namespace kestrova
