/*
 * Builds the About dialog and manages the single splash window. The splash pointer lives in
 * TheMainWindows().splash and the enable flag in TheGuiStartup(). ShowSplashScreen creates the
 * splash only when it is enabled and none exists. It closes through HideSplashScreen, either after
 * a single-shot timer or at the first key or mouse press caught by its application-wide event
 * filter. Its picture is drawn in code.
 */
#include "about_splash.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "core/config/settings.h"
#include "gui/main/model/product_version.h"
#include "gui/main/main_windows.h"
#include "gui/main/model/startup_sequence.h"

namespace kestrova {

CAboutDlg::CAboutDlg(QWidget* parent) : kui::Dialog(IDD_ABOUTBOX, parent) {
  setWindowTitle(QStringLiteral("About Kestrova"));
  auto* name = new QLabel(QStringLiteral("Kestrova"), this);
  QFont big = name->font();
  // The product name gets half again the dialog font's size.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  name->setFont(big);
  auto* version = new QLabel(QString::fromStdString(GetProductVersion()), this);
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Registered under IDC_VERSION so the version label can be reached by its control id.
  RegisterControl(IDC_VERSION, version);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Version"), this), 0, 0);
  grid->addWidget(version, 0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK}));
}

namespace {

constexpr int kSplashMs = 3000;

}  // namespace

void CSplashWnd::EnableSplashScreen(bool flag) { TheGuiStartup().splash_enabled = flag; }
bool CSplashWnd::SplashEnabled() { return TheGuiStartup().splash_enabled; }
CSplashWnd* CSplashWnd::Instance() { return TheMainWindows().splash; }

void CSplashWnd::ShowSplashScreen(QWidget* parent) {
  CSplashWnd*& splash = TheMainWindows().splash;
  // A call while a splash already exists, or while the splash is disabled, does nothing.
  if (!TheGuiStartup().splash_enabled || splash != nullptr) return;
  splash = new CSplashWnd(parent);
  splash->show();
  splash->repaint();
}

void CSplashWnd::HideSplashScreen() {
  // Clearing the shared pointer first makes a nested or repeated call return at once.
  CSplashWnd* splash = std::exchange(TheMainWindows().splash, nullptr);
  if (splash == nullptr) return;
  // Deleted later: this may run inside the splash's own event filter.
  qApp->removeEventFilter(splash);
  splash->timer_.stop();
  splash->hide();
  QWidget* owner = splash->parentWidget();
  splash->deleteLater();
  // Repaints the owner in the area the splash was covering.
  if (owner != nullptr) owner->update();
}

QPixmap CSplashWnd::SplashBitmap() {
  QPixmap pixmap(420, 220);
  pixmap.fill(QColor(0x1f, 0x3a, 0x5f));
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  QFont font = QApplication::font();
  font.setPointSize(28);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 40, 420, 80), Qt::AlignCenter, QStringLiteral("Kestrova"));
  font.setPointSize(11);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(0, 120, 420, 30), Qt::AlignCenter,
                   QStringLiteral("GSM/GPRS handset test and repair"));
  painter.drawText(QRect(0, 170, 410, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Version ") + QString::fromStdString(GetProductVersion()));
  return pixmap;
}

CSplashWnd::CSplashWnd(QWidget* parent)
    // Above the main window while it lasts: that window is mapped after the
    // splash, and a window manager stacks a newly mapped window on top, the
    // splash's owner included.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      bitmap_(SplashBitmap()) {
  setObjectName(QStringLiteral("splash_window"));
  // The pixmap covers every pixel, so no background needs erasing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(bitmap_.size());
  PlaceOver(parent);
  // Filtering the whole application lets a press anywhere close the splash.
  qApp->installEventFilter(this);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, [] { HideSplashScreen(); });
  timer_.start(kSplashMs);
}

CSplashWnd::~CSplashWnd() {
  qApp->removeEventFilter(this);
  CSplashWnd*& splash = TheMainWindows().splash;
  // Clears the shared pointer only if it still names this window, which covers a deletion not made
  // through HideSplashScreen.
  if (splash == this) splash = nullptr;
}

void CSplashWnd::PlaceOver(QWidget* parent) {
  const SavedWindowPos& pos = cfg::MainWindowPos;
  if (pos.valid) {
    // Beside the saved main window, as the window will come up there.
    move(parent != nullptr ? QPoint(pos.x + 373, pos.y + 65) : QPoint(pos.x + 10, pos.y + 7));
    return;
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, bitmap_);
}

// PreTranslateAppMessage: a key or mouse-button press anywhere closes the
// splash and goes no further.
bool CSplashWnd::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      HideSplashScreen();
      // Returning true consumes the press, so no other widget receives it.
      return true;
    default:
      return false;
  }
}

}  // namespace kestrova
