// The help window and the bundled topics.
#include "kui/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>

#include "kui/dialog.h"

namespace kui {
namespace {

QString ReadTopic(int help_id) {
  QFile file(HelpTopicPath(help_id));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

TEST(Help, TopicFilesByContext) {
  SetHelpDirectory(QStringLiteral("/opt/kestrova/help"));
  EXPECT_EQ(HelpTopicPath(0), "/opt/kestrova/help/index.html");
  EXPECT_EQ(HelpTopicPath(901), "/opt/kestrova/help/901.html");
  SetHelpDirectory(QStringLiteral(KUI_TEST_HELP_DIR));
}

TEST(Help, EveryTestSetErrorTopicIsThereAndListed) {
  const QString index = ReadTopic(0);
  ASSERT_FALSE(index.isEmpty());
  for (int help_id = 901; help_id <= 906; ++help_id) {
    SCOPED_TRACE(help_id);
    const QString topic = ReadTopic(help_id);
    ASSERT_FALSE(topic.isEmpty());
    EXPECT_TRUE(topic.contains(QStringLiteral("<title>")));
    EXPECT_TRUE(topic.contains(QStringLiteral("index.html")));  // a way back to the contents
    EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1.html\"").arg(help_id)));
  }
}

// ux-2: pages for every window were added; each is listed in the
// contents, leads back to them, and every link of every page reaches a page.
TEST(Help, UX2_EveryPageIsListedAndEveryLinkLeadsToAPage) {
  const QDir dir(QStringLiteral(KUI_TEST_HELP_DIR));
  const QString index = ReadTopic(0);
  ASSERT_FALSE(index.isEmpty());
  const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
  EXPECT_GT(pages.size(), 80);
  const QRegularExpression href(QStringLiteral("href=\"([^\"#]+)\""));
  for (const QString& name : pages) {
    SCOPED_TRACE(name.toStdString());
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("<title>")));
    if (name != QStringLiteral("index.html")) {
      EXPECT_TRUE(page.contains(QStringLiteral("href=\"index.html\"")));
      EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(name)));
    }
    for (auto it = href.globalMatch(page); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(QFileInfo::exists(dir.filePath(target))) << target.toStdString();
    }
  }
}

TEST(Help, WindowShowsTopicsAndFollowsLinks) {
  HelpWindow* help = HelpWindow::Instance();
  help->ShowTopic(0);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->browser()->source().fileName(), "index.html");
  help->browser()->setSource(QUrl(QStringLiteral("901.html")));  // a link of the contents
  EXPECT_EQ(help->browser()->source().fileName(), "901.html");
  EXPECT_TRUE(help->browser()->isBackwardAvailable());

  help->ShowTopic(12345);
  EXPECT_FALSE(help->TopicFound());
  auto* note = help->findChild<QLabel*>(QStringLiteral("note"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isHidden());
  EXPECT_TRUE(note->text().contains(QStringLiteral("12345")));
  help->ShowTopic(902);
  EXPECT_TRUE(note->isHidden());
  help->close();
}

// Opened afresh, the help window comes over the window it was asked from
// and inside the screen; it once opened at 0,0 with its title bar above it.
TEST(Help, OpensOverItsOpenerInsideTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget opener;
  opener.setGeometry(area.left() + 50, area.top() + 20, 700, 540);
  opener.show();
  QApplication::setActiveWindow(&opener);
  HelpWindow* help = HelpWindow::Instance();
  help->close();
  help->ShowTopic(0);
  EXPECT_TRUE(area.contains(help->frameGeometry()));
  EXPECT_LE((help->frameGeometry().center() - opener.frameGeometry().center()).manhattanLength(),
            4);
  help->close();
}

TEST(Help, DialogF1ShowsItsHelpContext) {
  Dialog dialog(149);
  EXPECT_EQ(dialog.HelpContext(), HID_BASE_RESOURCE + 149);
  dialog.SetHelpContext(904);
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_F1);
  HelpWindow* help = HelpWindow::Instance(false);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->CurrentTopic(), 904);
  help->close();
}

}  // namespace
}  // namespace kui
