// The C entries of libGSWDLL32.so: check the arguments, work on the state of
// views.h, keep every exception inside.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>

#include <exception>

#include "gswdll32.h"
#include "views.h"

namespace {

using gsw::Server;
using gsw::TheServer;
using gsw::View;

// The failure code of every int32_t entry except GSOpenChildWin, which also has -2; kFailDouble
// plays the same part for the entries returning double.
constexpr int32_t kFail = -1;
constexpr double kFailDouble = -1.0;

// Runs `fn` and hands back its result, turning any exception into `failure` so that none crosses
// the C boundary; the result type is that of `failure`, so `fn` must return something convertible
// to it.
template <typename Fn>
auto Guard(auto failure, Fn fn) noexcept -> decltype(failure) {
  try {
    return fn();
  } catch (...) {
    return failure;
  }
}

// The shared path of the AG setters: it refuses with kFail unless AGOpen has begun a chart that
// AGClose has not yet ended, and it edits only the chart being built, which no view sees until
// AGShow copies it.
int32_t Build(auto change) {
  return Guard(kFail, [&] {
    Server& s = TheServer();
    if (!s.building) return kFail;
    change(s.chart);
    return 0;
  });
}

// A count of zero or less, or a null pointer, gives an empty list, so such a call clears what an
// earlier call set.
std::vector<int> Integers(int32_t count, const int32_t* values) {
  if (count <= 0 || values == nullptr) return {};
  return std::vector<int>(values, values + count);
}

// Null entries become empty strings so that later entries keep their positions; a null array or a
// count of zero or less gives an empty list.
std::vector<std::string> Texts(int32_t count, const char* const* values) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count && values != nullptr; ++i) out.emplace_back(values[i] ? values[i] : "");
  return out;
}

// No check is made: the handle must be a widget pointer, such as one returned by GSWinHandle.
QWidget* AsWidget(GSHWND window) { return reinterpret_cast<QWidget*>(window); }

// The picture of the current view at its window's size.
QSize PictureSize(const View& view) {
  // A view with no widget, or one of empty size, falls back to 640 by 480, so the clipboard and
  // picture entries still have something to draw on.
  const QSize size = view.widget ? view.widget->size() : QSize();
  return size.isEmpty() ? QSize(640, 480) : size;
}

// A file name takes precedence over a printer name and switches output to PDF; with both empty,
// the printer keeps Qt's default.
void UsePrinter(QPrinter& printer, const QString& name, const QString& file) {
  if (!file.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
  } else if (!name.isEmpty()) {
    printer.setPrinterName(name);
  }
}

// The printer a block names, or the default set-up: the last one chosen in
// the set-up dialog, else the system's default printer.
void StartPrinter(QPrinter& printer, const GSPrinterSetup* block, const Server& s) {
  const QString name = block && block->printer ? QString::fromLocal8Bit(block->printer) : QString();
  const QString file = block && block->output_file ? QString::fromLocal8Bit(block->output_file) : QString();
  // A printer or file named in the block, or the lack of a saved choice, means the block alone
  // decides; otherwise the choice saved from an earlier set-up dialog supplies the printer, page
  // layout and copy count.
  if (!name.isEmpty() || !file.isEmpty() || !s.chosen) {
    UsePrinter(printer, name, file);
    return;
  }
  UsePrinter(printer, s.chosen->printer, s.chosen->output_file);
  printer.setPageLayout(s.chosen->layout);
  printer.setCopyCount(s.chosen->copies);
}

bool ChooseSetUp(QPrinter& printer, const GSPrinterSetup* block, View* view) {
  // A dialog callback in the block replaces Qt's dialog; it receives the QPrinter and the block's
  // context, and a nonzero result counts as accepted.
  if (block && block->dialog) return block->dialog(&printer, block->context) != 0;
  QPrintDialog dialog(&printer, view && view->widget ? view->widget->window() : nullptr);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  // The dialog runs none of the caller's code: its own modal loop is safe.
  return dialog.exec() == QDialog::Accepted;
}

// Records either the printer name or the PDF file, never both, so that StartPrinter later
// reproduces the same kind of output.
gsw::PrinterChoice ChoiceOf(const QPrinter& printer) {
  const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
  return {pdf ? QString() : printer.printerName(), pdf ? printer.outputFileName() : QString(),
          printer.pageLayout(), printer.copyCount()};
}

// The member pointer selects x_axis or y_axis so both entries share one path; the whole style is
// replaced and marked as set.
int32_t AxisStyle(gsw::AxisStyle gsw::Chart::*axis, int32_t flags, int32_t first, int32_t second,
                  double first_d, double second_d) {
  return Build([&](gsw::Chart& c) { c.*axis = {true, flags, first, second, first_d, second_d}; });
}

}  // namespace

extern "C" {

int32_t AGOpen(void) {
  Server& s = TheServer();
  // A chart needs a live view to be drawn in: a closed view is refused.
  if (s.building || s.Current() == nullptr) return kFail;
  // The chart is reset here so that nothing from an earlier build carries into this one.
  s.building = true;
  s.chart = gsw::Chart{};
  return 0;
}

// Ending the build does not show anything; AGShow refuses once building is off, so it must come
// before AGClose.
int32_t AGClose(void) {
  Server& s = TheServer();
  if (!s.building) return kFail;
  s.building = false;
  return 0;
}

// Clears everything set so far while building stays on.
int32_t AGReset(void) {
  return Build([](gsw::Chart& c) { c = gsw::Chart{}; });
}

int32_t AGTitleG(const char* title) {
  return Build([&](gsw::Chart& c) { c.title = title ? title : ""; });
}
int32_t AGTitleX(const char* title) {
  return Build([&](gsw::Chart& c) { c.x_title = title ? title : ""; });
}
int32_t AGTitleY(const char* title) {
  return Build([&](gsw::Chart& c) { c.y_title = title ? title : ""; });
}

int32_t AGFontStyle(int32_t which, int32_t face, int32_t attribute, int32_t size) {
  // The index is checked before Build because fonts has exactly four slots: graph title, axis
  // titles, labels, legend.
  if (which < 0 || which > 3) return kFail;
  return Build([&](gsw::Chart& c) { c.fonts[which] = {face, attribute, size}; });
}

int32_t AGSym(int32_t count, const int32_t* symbols) {
  return Build([&](gsw::Chart& c) { c.symbols = Integers(count, symbols); });
}
int32_t AGAux(int32_t count, const int32_t* values) {
  return Build([&](gsw::Chart& c) { c.aux = Integers(count, values); });
}
int32_t AGPatt(int32_t count, const int32_t* patterns) {
  return Build([&](gsw::Chart& c) { c.patterns = Integers(count, patterns); });
}
int32_t AGClr(int32_t count, const int32_t* colours) {
  return Build([&](gsw::Chart& c) { c.colours = Integers(count, colours); });
}
int32_t AGLabels(int32_t count, const char* const* labels) {
  return Build([&](gsw::Chart& c) { c.labels = Texts(count, labels); });
}
int32_t AGLegend(int32_t count, const char* const* names) {
  return Build([&](gsw::Chart& c) { c.legend = Texts(count, names); });
}
int32_t AGDist(int32_t count, const double* distances) {
  return Build([&](gsw::Chart& c) {
    c.distances = count > 0 && distances ? std::vector<double>(distances, distances + count)
                                         : std::vector<double>{};
  });
}

// The caller's array must hold points times groups values, point by point: with 3 points and 2
// groups six doubles are read, and point 1 of group 0 sits at index 2. The size_t product avoids
// int overflow.
int32_t AGAmp(int32_t points, int32_t groups, const double* data) {
  if (points <= 0 || groups <= 0 || data == nullptr) return kFail;
  return Build([&](gsw::Chart& c) {
    c.points = points;
    c.groups = groups;
    c.data.assign(data, data + size_t(points) * size_t(groups));
  });
}

int32_t AGCurveStyle(int32_t fit, int32_t order, int32_t granularity) {
  return Build([&](gsw::Chart& c) {
    c.fit = fit;
    c.order = order;
    c.granularity = granularity;
  });
}

int32_t AGXAxisStyle(int32_t flags, int32_t first, int32_t second, double first_d, double second_d) {
  return AxisStyle(&gsw::Chart::x_axis, flags, first, second, first_d, second_d);
}
int32_t AGYAxisStyle(int32_t flags, int32_t first, int32_t second, double first_d, double second_d) {
  return AxisStyle(&gsw::Chart::y_axis, flags, first, second, first_d, second_d);
}

// Copies the chart being built into the current view together with the type, style and statistics
// given here, and drops the view's lines. The hot-graph and notify settings are taken at this
// moment, so later GSHotGraph or GSMNotify calls only affect later shows. Building stays on, so
// the chart can be changed and shown again.
int32_t AGShow(int32_t type, int32_t style, int32_t statistics) {
  return Guard(kFail, [&] {
    Server& s = TheServer();
    View* view = s.Current();
    if (!s.building || view == nullptr || type < 1) return kFail;
    view->chart = s.chart;
    view->chart.type = type;
    view->chart.style = style;
    view->chart.statistics = statistics;
    view->lines.clear();
    view->shown = true;
    view->hot = s.hot;
    view->notify = s.notify;
    view->message = s.message;
    s.Repaint(*view);
    return 0;
  });
}

// Indexes 8 and 9 give the point and group counts, preferring the chart shown in the current view
// over the one being built; every other index goes to the plot mapping, and -1 comes back when
// there is no chart.
double AGInfo(int32_t index) {
  Server& s = TheServer();
  if (index == 8 || index == 9) {
    const View* view = s.Current();
    const gsw::Chart* c = view && view->shown ? &view->chart : s.building ? &s.chart : nullptr;
    if (c == nullptr) return kFailDouble;
    return index == 8 ? c->points : c->groups;
  }
  if (const View* view = s.Current(); view != nullptr && view->shown) {
    return gsw::Layout(view->chart).At(index);
  }
  return s.building ? gsw::Layout(s.chart).At(index) : kFailDouble;
}

// Only sets the open flag; repeated opens succeed.
int32_t GSOpenServer(const char* /*mode*/, int32_t* /*word*/) {
  TheServer().open = true;
  return 0;
}

// Closing forgets the saved printer choice but leaves the views in place.
int32_t GSCloseServer(void) {
  Server& s = TheServer();
  if (!s.open) return kFail;
  s.open = false;
  s.chosen.reset();
  return 0;
}

// Width and height must be positive. The bottom is measured up from the frame's lower edge, so for
// a frame 600 high with bottom 50 and height 200 the widget's top sits at 350. The new view gets
// the next id and becomes current.
int32_t GSOpenChildWin(GSHWND parent, double left, double bottom, double width, double height,
                       double /*resolution*/, int32_t /*flags*/, int32_t /*style*/,
                       const char* /*title*/) {
  return Guard(kFail, [&]() -> int32_t {
    Server& s = TheServer();
    QWidget* frame = AsWidget(parent);
    if (!s.open) return -2;
    if (frame == nullptr || width <= 0 || height <= 0) return kFail;
    const int32_t id = s.next_id++;
    auto* widget = new gsw::ViewWidget(frame, id);
    widget->setGeometry(int(left), int(frame->height() - bottom - height), int(width), int(height));
    widget->show();
    s.views[id].widget = widget;
    s.current = id;
    return id;
  });
}

// Deleting the widget before erasing the entry removes the window; closing the current view leaves
// no view current until GSUseView.
int32_t GSCloseWin(int32_t view) {
  Server& s = TheServer();
  auto it = s.views.find(view);
  if (it == s.views.end()) return kFail;
  delete it->second.widget.data();
  s.views.erase(it);
  if (s.current == view) s.current = -1;
  return 0;
}

// An unknown id also clears the current view, so later calls fail instead of drawing into the
// previous one.
int32_t GSUseView(int32_t view, int32_t /*flags*/) {
  Server& s = TheServer();
  if (s.Find(view) == nullptr) {
    s.current = -1;
    return kFail;
  }
  s.current = view;
  return 0;
}

// Hides the chart and lines but keeps the view's chart data; AGInfo then falls back to a chart
// being built.
int32_t GSClearView(int32_t /*flags*/) {
  Server& s = TheServer();
  View* view = s.Current();
  if (view == nullptr) return kFail;
  view->shown = false;
  view->lines.clear();
  s.Repaint(*view);
  return 0;
}

// Mode 2 sets hold, modes 4 and 5 are stored on the current view, and any other mode clears hold
// and repaints the current view.
int32_t GSWinPaint(int32_t mode) {
  Server& s = TheServer();
  View* view = s.Current();
  switch (mode) {
    case 2: s.hold = 1; return 0;
    case 4: case 5:
      if (view == nullptr) return kFail;
      view->paint_mode = mode;
      return 0;
    default:
      s.hold = 0;
      if (view != nullptr) s.Repaint(*view);
      return 0;
  }
}

// Width in pixels of the widget, or -1 for a null handle.
double GSGetAXExt(GSHWND window) {
  QWidget* w = AsWidget(window);
  return w == nullptr ? kFailDouble : w->width();
}

double GSGetAYExt(GSHWND window) {
  QWidget* w = AsWidget(window);
  return w == nullptr ? kFailDouble : w->height();
}

// 0 for an unknown id.
GSHWND GSWinHandle(int32_t view) {
  View* v = TheServer().Find(view);
  return v == nullptr ? 0 : reinterpret_cast<GSHWND>(v->widget.data());
}

// Applies to a view only when AGShow next copies it.
int32_t GSHotGraph(int32_t on) {
  TheServer().hot = on != 0;
  return 0;
}

// The frame and message are likewise picked up by the next AGShow.
int32_t GSMNotify(GSHWND frame, int32_t message, int32_t /*flags*/) {
  Server& s = TheServer();
  s.notify = AsWidget(frame);
  s.message = message;
  return 0;
}

// Lines are in the 0-1000 absolute units and accumulate on the current view until AGShow or
// GSClearView drops them; each one repaints the view.
int32_t GSLineAbs(double x1, double y1, double x2, double y2, int32_t flags, int32_t style,
                  int32_t colour) {
  return Guard(kFail, [&] {
    Server& s = TheServer();
    View* view = s.Current();
    if (view == nullptr) return kFail;
    view->lines.push_back({x1, y1, x2, y2, flags, style, colour});
    s.Repaint(*view);
    return 0;
  });
}

// The position arguments are ignored; the whole current view is drawn at its window size, and
// Render's white ground covers the unfilled image.
int32_t GSClipWrite(double, double, double, double, int32_t, int32_t) {
  return Guard(kFail, [&] {
    View* view = TheServer().Current();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (view == nullptr || clipboard == nullptr) return kFail;
    QImage image(PictureSize(*view), QImage::Format_RGB32);
    QPainter painter(&image);
    gsw::Render(painter, QRectF(image.rect()), view->chart, view->lines);
    painter.end();
    clipboard->setImage(image);
    return 0;
  });
}

// Formats 2 and 3 write SVG, with a view box equal to the size so one unit is one pixel; format 4
// writes BMP; any other format fails.
int32_t GSPicWrite(double, double, double, double, int32_t format, int32_t, const char* file) {
  return Guard(kFail, [&] {
    View* view = TheServer().Current();
    if (view == nullptr || file == nullptr || *file == '\0') return kFail;
    const QSize size = PictureSize(*view);
    if (format == 2 || format == 3) {
      QSvgGenerator svg;
      svg.setFileName(QString::fromLocal8Bit(file));
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      QPainter painter;
      if (!painter.begin(&svg)) return kFail;
      gsw::Render(painter, QRectF(QPointF(0, 0), size), view->chart, view->lines);
      return painter.end() ? 0 : kFail;
    }
    if (format == 4) {
      QImage image(size, QImage::Format_RGB32);
      QPainter painter(&image);
      gsw::Render(painter, QRectF(image.rect()), view->chart, view->lines);
      painter.end();
      return image.save(QString::fromLocal8Bit(file), "BMP") ? 0 : kFail;
    }
    return kFail;
  });
}

// Only one printer at a time. The saved set-up is applied first, then mode bit 4 sets landscape
// and bit 2 portrait, so portrait wins when both are given. Bit 1 shows the set-up dialog and
// saves the choice for later opens; cancelling discards the printer. The print area is cleared so
// an earlier GSPrnSetup does not carry over.
int32_t GSOpenPrn(const void* setup, const char* /*name*/, int32_t mode) {
  return Guard(kFail, [&] {
    Server& s = TheServer();
    if (s.printer) return kFail;
    const auto* block = static_cast<const GSPrinterSetup*>(setup);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    StartPrinter(*printer, block, s);
    if (mode & 4) printer->setPageOrientation(QPageLayout::Landscape);
    if (mode & 2) printer->setPageOrientation(QPageLayout::Portrait);
    if (mode & 1) {
      if (!ChooseSetUp(*printer, block, s.Current())) return kFail;
      s.chosen = ChoiceOf(*printer);
    }
    if (!printer->isValid()) return kFail;
    s.printer = std::move(printer);
    s.print_rect = QRectF();
    return 0;
  });
}

// Printable sizes in millimetres.
double GSGetPrnWid(int32_t) {
  const Server& s = TheServer();
  return s.printer ? s.printer->pageRect(QPrinter::Millimeter).width() : kFailDouble;
}

double GSGetPrnHt(int32_t) {
  const Server& s = TheServer();
  return s.printer ? s.printer->pageRect(QPrinter::Millimeter).height() : kFailDouble;
}

// The area is in millimetres in the page rectangle's frame; an empty or inverted area is refused.
int32_t GSPrnSetup(double left, double top, double right, double bottom, int32_t, int32_t) {
  Server& s = TheServer();
  if (!s.printer || right <= left || bottom <= top) return kFail;
  s.print_rect = QRectF(QPointF(left, top), QPointF(right, bottom));
  return 0;
}

// The millimetre area is scaled to device pixels on each axis: a page 4960 pixels across 210 mm
// gives about 23.6 per millimetre, so a left edge of 10 mm lands near 236. Without an area the
// whole page is used. Each call begins and ends its own painter on the printer.
int32_t GSPrnOut(int32_t, int32_t, int32_t) {
  return Guard(kFail, [&] {
    Server& s = TheServer();
    View* view = s.Current();
    if (!s.printer || view == nullptr) return kFail;
    QPainter painter;
    if (!painter.begin(s.printer.get())) return kFail;
    const QRectF page = s.printer->pageRect(QPrinter::DevicePixel);
    const QRectF mm = s.printer->pageRect(QPrinter::Millimeter);
    QRectF target(QPointF(0, 0), page.size());
    if (!s.print_rect.isEmpty() && mm.width() > 0 && mm.height() > 0) {
      const double sx = page.width() / mm.width(), sy = page.height() / mm.height();
      target = QRectF(s.print_rect.left() * sx, s.print_rect.top() * sy,
                      s.print_rect.width() * sx, s.print_rect.height() * sy);
    }
    gsw::Render(painter, target, view->chart, view->lines);
    return painter.end() ? 0 : kFail;
  });
}

// Releases the printer but keeps the saved choice for the next GSOpenPrn.
int32_t GSClosePrn(void) {
  Server& s = TheServer();
  if (!s.printer) return kFail;
  s.printer.reset();
  return 0;
}

}  // extern "C"
