// The help window and where its topics live.
#include "kui/help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "kui/message_box.h"
#include "kui/window_fit.h"

namespace kui {
namespace {

QString& HelpDirectoryStore() {
  static QString directory;
  return directory;
}

}  // namespace

void SetHelpDirectory(const QString& directory) { HelpDirectoryStore() = directory; }

QString HelpDirectory() {
  if (!HelpDirectoryStore().isEmpty()) return HelpDirectoryStore();
  const QString from_environment = qEnvironmentVariable("KESTROVA_HELP_DIR");
  if (!from_environment.isEmpty()) return from_environment;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

QString HelpTopicPath(int help_id) {
  const QString name =
      help_id == 0 ? QStringLiteral("index.html") : QStringLiteral("%1.html").arg(help_id);
  return QDir(HelpDirectory()).filePath(name);
}

void ShowHelp(int help_id) { HelpWindow::Instance()->ShowTopic(help_id); }

HelpWindow* HelpWindow::Instance(bool create) {
  static QPointer<HelpWindow> instance;
  if (instance.isNull() && create) instance = new HelpWindow;
  return instance.data();
}

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("kui_help_window"));
  setWindowTitle(QStringLiteral("%1 Help").arg(DefaultCaption()));

  auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
  contents->setObjectName(QStringLiteral("contents"));
  auto* back = new QPushButton(QStringLiteral("&Back"), this);
  back->setObjectName(QStringLiteral("back"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("browser"));
  browser_->setOpenExternalLinks(false);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("note"));
  note_->setTextFormat(Qt::PlainText);
  note_->hide();

  back->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(contents, &QPushButton::clicked, this, [this] { ShowTopic(0); });

  auto* bar = new QHBoxLayout;
  bar->addWidget(contents);
  bar->addWidget(back);
  bar->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(note_);
  layout->addWidget(browser_, 1);
  resize(560, 480);
}

void HelpWindow::ShowTopic(int help_id) {
  const QString path = HelpTopicPath(help_id);
  found_ = QFileInfo::exists(path);
  topic_ = help_id;
  if (found_) {
    note_->hide();
    browser_->setSource(QUrl::fromLocalFile(path));
  } else {
    note_->setText(QStringLiteral("There is no help topic for context %1 (%2).")
                       .arg(help_id)
                       .arg(QDir::toNativeSeparators(path)));
    note_->show();
    const QString index = HelpTopicPath(0);
    if (QFileInfo::exists(index)) {
      browser_->setSource(QUrl::fromLocalFile(index));
    } else {
      browser_->clear();
    }
  }
  QWidget* opener = QApplication::activeModalWidget();
  if (opener == nullptr) opener = QApplication::activeWindow();
  if (opener == this) opener = nullptr;
  const bool was_shown = isVisible();
  AttachTo(QApplication::activeModalWidget());
  // Opened afresh it comes over the window it was asked from, inside the
  // screen; one already open stays where the operator put it.
  if (!was_shown) PlaceWindow(this, opener);
  show();
  raise();
  activateWindow();
}

// A modal window blocks input to every other window except its own children,
// so the help window opened from a box becomes a child window of that box.
// When the box hides (it is about to be destroyed), the help window goes back
// to being a window of its own and stays open.
void HelpWindow::AttachTo(QWidget* modal) {
  if (modal == this) modal = nullptr;
  if (modal == attached_to_) return;
  if (attached_to_ != nullptr) attached_to_->removeEventFilter(this);
  attached_to_ = modal;
  const QRect where = geometry();
  setParent(modal, Qt::Window);
  setGeometry(where);
  if (modal != nullptr) modal->installEventFilter(this);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == attached_to_ && event->type() == QEvent::Hide) {
    const bool was_visible = isVisible();
    AttachTo(nullptr);
    if (was_visible) show();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kui
