// Views and the notify message of a clicked data point.
#include "views.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>

#include "gsw_message.h"

namespace gsw {

// Goes through Find, so a current view whose window was destroyed reads as nullptr.
View* Server::Current() { return Find(current); }

// A view stays in the map after its widget is deleted; the QPointer turning null is what makes it
// count as gone.
View* Server::Find(int32_t id) {
  auto it = views.find(id);
  if (it == views.end() || it->second.widget.isNull()) return nullptr;
  return &it->second;
}

// A bitmap is painted unscaled at the origin, so in mode 4 the chart covers the drawn size however
// the window has changed; a picture is scaled to the whole widget.
QRectF View::ShownRect() const {
  if (paint_mode == 4 || widget.isNull()) return QRectF(QPointF(0, 0), drawn_size);
  return QRectF(widget->rect());
}

// While repainting is held, the old bitmap or picture stays shown. Otherwise both are cleared and
// only the one for the paint mode is rebuilt at the widget's current size, and update() then
// schedules paintEvent.
void Server::Repaint(View& view) {
  if (hold != 0 || view.widget.isNull()) return;
  view.drawn_size = view.widget->size();
  view.bitmap = QImage();
  view.picture = QPicture();
  if (view.shown && !view.drawn_size.isEmpty()) {
    const QRectF rect(QPointF(0, 0), view.drawn_size);
    if (view.paint_mode == 4) {
      view.bitmap = QImage(view.drawn_size, QImage::Format_RGB32);
      QPainter painter(&view.bitmap);
      Render(painter, rect, view.chart, view.lines);
    } else {
      QPainter painter(&view.picture);
      Render(painter, rect, view.chart, view.lines);
    }
  }
  view.widget->update();
}

Server& TheServer() {
  static Server server;
  return server;
}

ViewWidget::ViewWidget(QWidget* parent, int32_t id) : QWidget(parent), id_(id) {
  // paintEvent fills its whole rectangle white first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  View* view = TheServer().Find(id_);
  if (view == nullptr || !view->shown || view->drawn_size.isEmpty()) return;
  if (view->paint_mode == 4) {
    painter.drawImage(QPointF(0, 0), view->bitmap);
    return;
  }
  // Stretches the picture to the widget: drawn at 400 by 300 and shown at 800 by 600, both scales
  // are 2.
  painter.scale(double(width()) / view->drawn_size.width(), double(height()) / view->drawn_size.height());
  painter.drawPicture(QPointF(0, 0), view->picture);
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
  View* view = TheServer().Find(id_);
  if (view == nullptr || !view->shown || !view->hot || view->notify.isNull()) return;
  const std::optional<Hit> hit = HitTest(view->chart, view->ShownRect(), event->position());
  if (!hit) return;
  // Group 1 and point 1 pack to 0x10001, each cut to 16 bits. Because the message is posted, the
  // receiver gets it on a later pass of the event loop.
  const intptr_t lparam = (intptr_t(hit->group & 0xffff) << 16) | (hit->point & 0xffff);
  QCoreApplication::postEvent(view->notify, new MessageEvent(view->message, lparam));
}

}  // namespace gsw
