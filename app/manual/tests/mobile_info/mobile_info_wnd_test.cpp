// The Mobile Information and SMS windows, offscreen.
#include "manual/mobile_info/mobile_info_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>

namespace kestrova {
namespace {

MobileInfoFields ThreeTechnologies() {
  MobileInfoFields f;
  f.imei = "35-123456-789012-3";
  f.power_class = PowerClassText(4, 4, 1, kBandPgsm900 | kBandGsm1800);
  f.frequency_capability = FrequencyCapabilityText(kBandEgsm900 | kBandGsm1800);
  f.capabilities = {{0, 8}, {3, 10}, {4, 12}};
  return f;
}

TEST(MobileInfoWndTest, FieldsAndTheUpDownWrap) {
  CMobileInfoWnd wnd;
  CMobileInfoDlg& dlg = wnd.dialog();
  dlg.Fill(ThreeTechnologies(), true);
  EXPECT_EQ(dlg.GetDlgItemText(1478), "4 (GSM 900), 1 (GSM 1800)");
  EXPECT_EQ(dlg.GetDlgItemText(1253), "E-GSM 900, GSM 1800");
  EXPECT_EQ(dlg.GetDlgItemText(1715), "8");
  struct Row {
    int delta;
    const char* multislot;
  };
  // From the first, down wraps to the third; up from the third to the first.
  for (const Row& row : {Row{-1, "12"}, Row{1, "8"}, Row{1, "10"}, Row{1, "12"}, Row{1, "8"}}) {
    SCOPED_TRACE(row.delta);
    dlg.Step(row.delta);
    EXPECT_EQ(dlg.GetDlgItemText(1715), row.multislot);
  }
}

TEST(MobileInfoWndTest, NotAttachedShowsOnlyTheNote) {
  CMobileInfoWnd wnd;
  wnd.show();
  wnd.dialog().Fill(ThreeTechnologies(), false);
  EXPECT_TRUE(wnd.dialog().GetDlgItem(1719)->isVisible());
  for (int id : {1713, 1714, 1715, 1717, 1718, 1720, 1721}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(wnd.dialog().GetDlgItem(id)->isVisible());
  }
  wnd.dialog().Fill(ThreeTechnologies(), true);
  EXPECT_FALSE(wnd.dialog().GetDlgItem(1719)->isVisible());
  EXPECT_TRUE(wnd.dialog().GetDlgItem(1715)->isVisible());
}

// Shown empty first, then refilled while up with every band: the window
// widens to the band list, and the operator cannot shrink it to cut it.
TEST(MobileInfoWndTest, GrowsToItsTextWhileShownAndCloseOnlyHides) {
  CMobileInfoWnd wnd;
  wnd.ShowCommand(1);
  ASSERT_TRUE(wnd.isVisible());
  const int empty_width = wnd.width();
  MobileInfoFields every_band = ThreeTechnologies();
  every_band.frequency_capability = FrequencyCapabilityText(0x3f);
  wnd.dialog().Fill(every_band, true);
  wnd.ShowCommand(5);
  QCoreApplication::processEvents();
  auto* bands = qobject_cast<QLineEdit*>(wnd.dialog().GetDlgItem(1253));
  ASSERT_NE(bands, nullptr);
  EXPECT_GT(wnd.width(), empty_width);
  EXPECT_GE(bands->width(), bands->fontMetrics().horizontalAdvance(bands->text()));
  EXPECT_GE(wnd.minimumSize().width(), wnd.minimumSizeHint().width());
  EXPECT_GT(wnd.minimumSizeHint().width(), empty_width);
  wnd.close();
  EXPECT_FALSE(wnd.isVisible());
  wnd.ShowCommand(5);
  EXPECT_TRUE(wnd.isVisible());
  // The Close button hides the frame too.
  auto* close = qobject_cast<QPushButton*>(wnd.dialog().GetDlgItem(1));
  ASSERT_NE(close, nullptr);
  close->click();
  EXPECT_FALSE(wnd.isVisible());
}

// Both popups come up whole, over the window that was active when the
// loop asked for them, and inside the screen (they once opened behind the
// main window and past the bottom edge).
TEST(MobileInfoWndTest, PopupsOpenOverTheActiveWindowInsideTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  main.setGeometry(area.left() + 20, area.top() + 20, area.width() - 40, area.height() - 40);
  main.show();
  CMobileInfoWnd info;
  CSmsWnd sms;
  for (CManualInfoFrame* frame : {static_cast<CManualInfoFrame*>(&info),
                                  static_cast<CManualInfoFrame*>(&sms)}) {
    SCOPED_TRACE(frame->windowTitle().toStdString());
    // Each request finds the main window active, whatever the activation
    // of the popup before it (queued by the platform) did meanwhile.
    QApplication::setActiveWindow(&main);
    frame->ShowCommand(1);
    ASSERT_TRUE(frame->isVisible());
    EXPECT_TRUE(area.contains(frame->frameGeometry()));
    EXPECT_LE((frame->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(),
              4);
    frame->ShowCommand(0);
  }
}

TEST(SmsWndTest, UcsMessageAndRelativeValidity) {
  CSmsWnd wnd;
  const int relative[9] = {-1, -1, 2, 1, -1, -1, -1, 3, -1};
  wnd.dialog().Fill(MakeSmsFields("", 40, 2, "+44123", 1, relative));
  CSmsDlg& dlg = wnd.dialog();
  EXPECT_EQ(dlg.GetDlgItemText(1631), "40 characters of UCS2 (16-bit) SMS data received from Mobile");
  EXPECT_EQ(dlg.GetDlgItemText(1636), "UCS2 (16-bit)");
  EXPECT_EQ(dlg.GetDlgItemText(1637), "Relative");
  EXPECT_EQ(dlg.GetDlgItemText(1640), "2");
  EXPECT_EQ(dlg.GetDlgItemText(1638), "");
  EXPECT_FALSE(dlg.IsControlEnabled(1647));
  EXPECT_TRUE(dlg.IsControlEnabled(1649));
  EXPECT_EQ(dlg.GetDlgItemText(1646), "");
}

}  // namespace
}  // namespace kestrova
