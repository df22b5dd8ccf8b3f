// The manual-mode Trace Window: a top-level window that shows one trace of
// the test set with grid, mask, limit lines, markers and the marker toolbar.
// TraceModel holds every rule; these widgets only pass user actions on and
// paint what the model returns. The close box only flags the close for the
// next refresh; the window lives as long as the main window.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <map>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "manual/trace/trace_model.h"

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kestrova {

class CTraceWnd;

// Menu 201 and accelerators 202.
inline constexpr int kCmdMarker1 = 25831;
inline constexpr int kCmdMarker2 = 25832;
inline constexpr int kCmdCopyTraceBitmap = 25835;

// A read-only readout that hands the keyboard focus on to the trace window,
// so that the arrow keys always move the markers.
class CMarkerEdit final : public QLineEdit {
 public:
  CMarkerEdit(QWidget* parent, CTraceWnd& owner);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  CTraceWnd& owner_;
};

class CMarkerToolbar final : public QWidget {
 public:
  static constexpr int kHeight = 70;
  explicit CMarkerToolbar(CTraceWnd& owner);
  void Sync(const MarkerToolbarState& state);
  // Radios 100-102, "Single shot" 103, "Update" 104, hold 105, "Average" 106.
  QAbstractButton* Button(int id) const;
  QLineEdit* Readout(int row, int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Command(int id, bool checked);

  CTraceWnd& owner_;
  std::array<QRadioButton*, 3> radios_{};
  std::array<std::array<CMarkerEdit*, 3>, 3> readouts_{};
  QCheckBox* single_shot_ = nullptr;
  QPushButton* update_ = nullptr;
  QCheckBox* hold_ = nullptr;
  QCheckBox* average_ = nullptr;
};

class CMarkerBar final : public QWidget {
 public:
  static constexpr int kHeight = 13;
  explicit CMarkerBar(CTraceWnd& owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CTraceWnd& owner_;
};

// The client area: plot, labels, mouse and keys.
class CTraceClient final : public QWidget {
 public:
  explicit CTraceClient(CTraceWnd& owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CTraceWnd& owner_;
};

class CTraceWnd final : public QMainWindow, public TraceView {
 public:
  static constexpr int kMinWidth = 460;
  static constexpr int kMinHeight = 300;

  // On the process's manual-mode state, display record and test set.
  CTraceWnd();
  CTraceWnd(ManualModeState& state, ManualDisplayRecord& display, TraceLibrary& library);
  ~CTraceWnd() override;

  // --- TraceView (requests 10, 11, 12) ---
  void SetTraceMode(int kind, const char* title) override;
  void CloseTrace() override;
  void RefreshTrace(int command) override;

  TraceModel& model() { return model_; }
  CMarkerToolbar& toolbar() { return *toolbar_; }
  CMarkerBar& markerBar() { return *bar_; }
  CTraceClient& client() { return *client_; }
  QAction* MenuAction(int id) const;

  // Copies the client area to the clipboard as an image.
  void OnCopyTraceBitmap();
  // After every model operation: controls, title and repaints follow it.
  void Apply();
  // The keyboard focus goes back to the plot.
  void FocusPlot();

  // Painting, used by the client and the bar.
  void PaintClient(QPainter& painter);
  void PaintBar(QPainter& painter, int width);
  void LayOut(int width, int height);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenu();
  void RebuildBackground();
  void RecordPosition();
  // The remembered placement, applied once before the first showing.
  void PlaceFirstTime();

  TraceModel model_;
  CTraceClient* client_ = nullptr;
  CMarkerToolbar* toolbar_ = nullptr;
  CMarkerBar* bar_ = nullptr;
  std::map<int, QAction*> actions_;
  QPixmap background_;
  QFont label_font_;
  bool placed_ = false;
  bool placed_from_saved_ = false;
  ScopedUiView<TraceView> view_{this};
};

}  // namespace kestrova
