/*
 * Helpers for the read-only text pages: setting up a QTextEdit, replacing or appending CR LF text
 * with pixel tab stops, drawing a small icon, and filtering keys. SetPageText puts the tab stops
 * on the blocks that exist. AppendPageText sets no stops itself and relies on the blocks
 * SetPageText left behind.
 */
#include "page_text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextOption>

namespace kestrova {
namespace {

// The texts come in CR LF lines; the edit wants LF.
QString ToDisplay(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // Every CR is removed, including a lone CR in the middle of a line.
  shown.remove(QLatin1Char('\r'));
  return shown;
}

}  // namespace

void SetUpPageText(QTextEdit* edit) {
  edit->setReadOnly(true);
  edit->setAcceptRichText(false);
  edit->setLineWrapMode(QTextEdit::NoWrap);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  // Selection works by keyboard only; the mouse cannot select.
  edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
}

void SetPageText(QTextEdit* edit, const std::string& text, const std::vector<int>& stops_px) {
  QList<QTextOption::Tab> tabs;
  for (int stop : stops_px) {
    // Stops of zero or less are dropped.
    if (stop > 0) tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
  }
  QTextOption option = edit->document()->defaultTextOption();
  option.setTabs(tabs);
  edit->document()->setDefaultTextOption(option);
  edit->setPlainText(ToDisplay(text));
  // The document's layout takes each block's own tab positions and drops
  // the default option's, so the stops go on every block; text appended
  // later starts its blocks from the last one and keeps them.
  QTextBlockFormat stops;
  stops.setTabPositions(tabs);
  QTextCursor whole(edit->document());
  whole.select(QTextCursor::Document);
  whole.mergeBlockFormat(stops);
  edit->moveCursor(QTextCursor::End);
}

void AppendPageText(QTextEdit* edit, const std::string& text) {
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ToDisplay(text));
  edit->moveCursor(QTextCursor::End);
  // Scrolls to the bottom even when the user had scrolled up.
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

QIcon PageIcon(const QColor& colour, char mark) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(colour.darker());
  // With antialiasing, the 1.5 inset puts the one-pixel outline on pixel centres.
  painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  // A zero mark leaves the plain shape.
  if (mark != '\0') {
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(mark)));
  }
  return QIcon(pixmap);
}

bool IsRefusedCopyKey(const QKeyEvent* event) {
  // Any combination that includes Ctrl counts, such as Ctrl+Shift+C.
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  return event->key() == Qt::Key_C || event->key() == Qt::Key_X;
}

bool FilterPageKeys(QEvent* event, const std::function<bool(QKeyEvent*)>& function_key_handler) {
  // Both key presses and shortcut overrides are checked, so copy and cut are refused whichever
  // route the key takes.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The handler sees only real key presses, and only when it is set. A true return from it
  // consumes the event.
  if (event->type() == QEvent::KeyPress && function_key_handler && function_key_handler(key)) {
    return true;
  }
  if (IsRefusedCopyKey(key)) {
    event->accept();
    return true;
  }
  return false;
}

}  // namespace kestrova
