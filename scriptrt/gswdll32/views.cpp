// Views and the notify message of a clicked data point.
#include "views.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>

#include "gsw_message.h"

namespace gsw {

View* Server::Current() { return Find(current); }

View* Server::Find(int32_t id) {
  auto it = views.find(id);
  if (it == views.end() || it->second.widget.isNull()) return nullptr;
  return &it->second;
}

void Server::Repaint(View& view) {
  if (hold == 0 && view.widget) view.widget->update();
}

Server& TheServer() {
  static Server server;
  return server;
}

ViewWidget::ViewWidget(QWidget* parent, int32_t id) : QWidget(parent), id_(id) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  View* view = TheServer().Find(id_);
  if (view == nullptr || !view->shown) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  Render(painter, QRectF(rect()), view->chart, view->lines);
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
  View* view = TheServer().Find(id_);
  if (view == nullptr || !view->shown || !view->hot || view->notify.isNull()) return;
  const std::optional<Hit> hit = HitTest(view->chart, QRectF(rect()), event->position());
  if (!hit) return;
  const intptr_t lparam = (intptr_t(hit->group & 0xffff) << 16) | (hit->point & 0xffff);
  QCoreApplication::postEvent(view->notify, new MessageEvent(view->message, lparam));
}

}  // namespace gsw
