// The library's state behind the C entries: the session, the views (child
// widgets of the caller's windows), the current view, the chart being built
// and the printer job. One instance per process, used on the GUI thread.
#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPicture>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "chart.h"

class QPrinter;
class QPainter;

namespace gsw {

class ViewWidget;

struct View {
  QPointer<ViewWidget> widget;
  bool shown = false;  // a chart was drawn since the last clear
  Chart chart;
  std::vector<AbsLine> lines;
  int paint_mode = 5;  // 4 bitmap, 5 picture
  // The last draw as the paint mode keeps it: a bitmap shown as it was drawn
  // whatever the window's size, or a picture replayed to fit the window.
  QImage bitmap;
  QPicture picture;
  QSize drawn_size;
  // Where the chart lies in the window now.
  QRectF ShownRect() const;
  bool hot = false;
  QPointer<QWidget> notify;
  int32_t message = 0;
};

// A set-up chosen in the printer set-up dialog.
struct PrinterChoice {
  QString printer, output_file;  // a PDF file when output_file is set
  QPageLayout layout;
  int copies = 1;
};

struct Server {
  bool open = false;
  std::map<int32_t, View> views;
  int32_t current = -1;
  int32_t next_id = 1;
  // The chart between AGOpen and AGClose.
  bool building = false;
  Chart chart;
  bool hot = false;
  QPointer<QWidget> notify;
  int32_t message = 0;
  int hold = 0;  // GSWinPaint(2) holds repainting back
  // The printer job between GSOpenPrn and GSClosePrn.
  std::unique_ptr<QPrinter> printer;
  QRectF print_rect;  // in millimetres on the page
  // The default set-up from the last set-up dialog of the session.
  std::optional<PrinterChoice> chosen;

  // The current view when its window still exists; else nullptr.
  View* Current();
  View* Find(int32_t id);
  // Draws the view's chart again as its paint mode keeps it and shows it,
  // unless repainting is held back.
  void Repaint(View& view);
};

Server& TheServer();

// A view's window: paints its chart and turns a click on a data point into
// the notify message.
class ViewWidget final : public QWidget {
 public:
  ViewWidget(QWidget* parent, int32_t id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int32_t id_;
};

}  // namespace gsw
