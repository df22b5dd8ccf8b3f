// The help window and where its topics live.
#include "kui/help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHideEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "kui/message_box.h"
#include "kui/window_fit.h"

namespace kui {
namespace {

QString& HelpDirectoryStore() {
  static QString directory;
  return directory;
}

// X11 window managers keep only a window of a transient type (a dialog)
// in front of the windows it belongs to: Qt tells them nothing of a plain
// window's owner. It keeps the buttons of a window of its own.
constexpr Qt::WindowFlags kHelpWindowFlags =
    Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

constexpr QSize kNormalSize(560, 480);
// Squeezed beside a window into less, a page is no longer readable.
constexpr QSize kLeastPage(300, 150);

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

void ShowHelp(int help_id, QWidget* opener) { HelpWindow::Instance()->ShowTopic(help_id, opener); }

HelpWindow* HelpWindow::Instance(bool create) {
  static QPointer<HelpWindow> instance;
  if (instance.isNull() && create) instance = new HelpWindow;
  return instance.data();
}

HelpWindow::HelpWindow() : QWidget(nullptr, kHelpWindowFlags) {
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
  // The note names a topic's whole path, which may be longer than the
  // window is wide; it breaks after a path's separators.
  note_->setWordWrap(true);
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
  // The least size comes from the layout, so that the window is never
  // narrower than the note's longest unbreakable part.
  browser_->setMinimumSize(kLeastPage);
  normal_size_ = kNormalSize;
  resize(normal_size_);
}

void HelpWindow::ShowTopic(int help_id, QWidget* opener) {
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
  QWidget* owner = OwnerFor(opener);
  if (!isVisible()) {
    // Opened afresh it stands beside the window it explains, inside the
    // screen; one already open stays where the operator put it. Placed
    // before its native window is made, as a native window never shown
    // has no frame yet and would be placed by its client area. It starts
    // from its normal size every time: the room beside one dialog may have
    // squeezed it, and the next dialog may have the room.
    resize(normal_size_);
    PlaceOutsideOpener(this, owner);
    given_size_ = size();
    // X11 window managers learn whose a window is only when it is shown:
    // shown as the program's main window's (the first owner of its
    // opener's owners), it stays in front of that window for as long as it
    // is up, whichever dialog it serves in between.
    Follow(nullptr);
    QWidget* main = owner != nullptr ? owner->window() : nullptr;
    while (main != nullptr && main->parentWidget() != nullptr) main = main->parentWidget()->window();
    windowHandle()->setTransientParent(main != nullptr ? main->windowHandle() : nullptr);
    show();
  }
  Follow(owner);
  raise();
  activateWindow();
}

QWidget* HelpWindow::OwnerFor(QWidget* opener) const {
  // A modal window blocks input to every window but its own, the help's
  // included unless the help is one of them.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal->window() != this) return modal;
  QWidget* from = opener != nullptr ? opener->window() : QApplication::activeWindow();
  // Asked from the help itself (Contents): it stays with its owner.
  if (from == nullptr || from == this) return owner_;
  return from->isVisible() ? from : nullptr;
}

QWidget* HelpWindow::NextOwner(const QWidget* closing) const {
  const auto usable = [&](const QWidget* w) {
    return w != nullptr && w != closing && w->window() != this && w->isVisible();
  };
  if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) return modal;
  for (QWidget* up = closing->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (usable(up->window())) return up->window();
  }
  // A window of no owner closed: the program's main window, as far as we
  // can tell the largest of its shown windows that belong to no other.
  QWidget* main = nullptr;
  const auto area = [](const QWidget* w) { return w->width() * w->height(); };
  for (QWidget* top : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = top->windowType();
    if (!usable(top) || top->parentWidget() != nullptr || (type != Qt::Window && type != Qt::Dialog)) {
      continue;
    }
    if (main == nullptr || area(top) > area(main)) main = top;
  }
  return main;
}

// The help stays a window of its own (never a child widget that a closing
// dialog would hide and take with it); belonging to `owner` is told to Qt
// by the transient parent: a modal window lets the windows that belong to
// it take input.
void HelpWindow::Follow(QWidget* owner) {
  if (owner != nullptr && owner->window() == this) owner = nullptr;
  if (owner != owner_) {
    if (owner_ != nullptr) owner_->removeEventFilter(this);
    owner_ = owner;
    if (owner_ != nullptr) owner_->installEventFilter(this);
  }
  winId();  // the native window that the transient parent is set on
  if (QWindow* handle = windowHandle()) {
    handle->setTransientParent(owner_ != nullptr ? owner_->window()->windowHandle() : nullptr);
  }
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  // A spontaneous hide is the owner minimised: the help goes with it.
  if (watched == owner_ && event->type() == QEvent::Hide && !event->spontaneous()) {
    Follow(isVisible() ? NextOwner(owner_) : nullptr);
  }
  return QWidget::eventFilter(watched, event);
}

void HelpWindow::hideEvent(QHideEvent* event) {
  // Closed at another size than it was given: the operator's, kept for the
  // next openings. A spontaneous hide is a minimise, which keeps the size.
  const bool whole_screen = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
  if (!event->spontaneous() && !whole_screen && given_size_.isValid() && size() != given_size_) {
    normal_size_ = size();
  }
  QWidget::hideEvent(event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kui
