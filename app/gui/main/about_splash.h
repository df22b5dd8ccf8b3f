// The About box (dialog 100) and the start-up splash window.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_VERSION = 1418;

class CAboutDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The splash window: shown once by the main window's initialisation unless
// NOSPLASH, gone after 3 s or at the first key or mouse-button press, which
// it swallows.
class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  static void EnableSplashScreen(bool flag);
  static bool SplashEnabled();
  static void ShowSplashScreen(QWidget* parent);
  static void HideSplashScreen();
  // The splash window while it exists, else nullptr (TheMainWindows()).
  static CSplashWnd* Instance();

  // Bitmap 118: the picture the splash shows. There is no resource module
  // to load it from, so it is drawn: the product name and version.
  static QPixmap SplashBitmap();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit CSplashWnd(QWidget* parent);
  ~CSplashWnd() override;
  void PlaceOver(QWidget* parent);

  QPixmap bitmap_;
  QTimer timer_;
};

}  // namespace kestrova
