#include "kui/testkit/layout_check.h"

#include "kui/gauge.h"
#include "kui/window_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>

namespace kui::testing {
namespace {

std::string Name(const QWidget* w) {
  const QString name = w->objectName();
  return (name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name).toStdString();
}

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

// Shorter than its text's lines or narrower than them: a text with its
// bottom rows or its end cut off.
bool Cut(const QWidget* w, const QSize& need) { return need.width() > w->width() || need.height() > w->height(); }

// Room a control draws around its line of text: a button's frame, a
// list's frame and edge. Fixed layouts of small buttons (the trace
// window's marker bar) are shorter than Qt's preferred size and still show
// their text whole; less than this cuts the letters.
constexpr int kButtonTextRoom = 2;
constexpr int kListTextRoom = 4;

// What a wrapping label needs at its width: every line it breaks its text
// into, and the widest of them (a word, or a path part, longer than the
// label runs past its edge).
QSize WrappedNeed(const QLabel* label) {
  const int height = label->heightForWidth(label->width());
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
  if (rich) return {0, height};
  const QMargins around = label->contentsMargins() + QMargins(label->margin(), label->margin(),
                                                              label->margin(), label->margin());
  const int room = label->width() - around.left() - around.right();
  const QRect lines = label->fontMetrics().boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX),
                                                        Qt::TextWordWrap, label->text());
  return {lines.width() + around.left() + around.right(), height};
}

void CheckText(const QWidget* w, std::vector<std::string>* out) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return;
    const QSize need = label->wordWrap() ? WrappedNeed(label) : label->sizeHint();
    if (Cut(label, need)) out->push_back("label " + Name(w) + " " + Quoted(label->text()) + " is cut");
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (!button->text().isEmpty() &&
        Cut(button, QSize(button->sizeHint().width(), button->fontMetrics().height() + kButtonTextRoom))) {
      out->push_back("button " + Name(w) + " " + Quoted(button->text()) + " is cut");
    }
  } else if (const auto* list = qobject_cast<const QComboBox*>(w)) {
    if (list->height() < list->fontMetrics().height() + kListTextRoom) {
      out->push_back("list " + Name(w) + " " + Quoted(list->currentText()) + " is squashed");
    }
  } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
    if (!edit->isReadOnly() || edit->text().isEmpty()) return;
    const int frame = 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const int room = edit->width() - frame - edit->textMargins().left() - edit->textMargins().right() - 4;
    if (edit->fontMetrics().horizontalAdvance(edit->text()) > room) {
      out->push_back("field " + Name(w) + " " + Quoted(edit->text()) + " is cut");
    }
  } else if (const auto* gauge = dynamic_cast<const kui::CGauge*>(w)) {
    const QSize need = gauge->sizeHint();
    if (gauge->width() < need.width() || gauge->height() < need.height()) {
      out->push_back("gauge " + Name(w) + " is smaller than its drawing needs");
    }
  } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i)) continue;
      const QRect tab = tabs->tabRect(i);
      if (tab.left() < 0 || tab.right() >= tabs->width()) {
        out->push_back("tab " + Name(w) + " " + Quoted(tabs->tabText(i)) + " is not shown whole");
      }
    }
  } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
    if (bar->sizeHint().width() > bar->width()) out->push_back("menu bar " + Name(w) + " is cut");
  }
}

// A view without a header (a plain tree) shows its entries whole or lets
// them be scrolled to: an entry wider than its column is cut.
void CheckHeaderlessColumns(const QAbstractItemView* view, const QHeaderView* header,
                            std::vector<std::string>* out) {
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    if (view->sizeHintForColumn(i) > header->sectionSize(i)) {
      out->push_back("entries of column " + std::to_string(i) + " of " + Name(view) +
                     " are cut");
    }
  }
}

void CheckColumns(const QAbstractItemView* view, const QHeaderView* header,
                  std::vector<std::string>* out) {
  if (header == nullptr) return;
  if (header->isHidden()) {
    CheckHeaderlessColumns(view, header, out);
    return;
  }
  const QAbstractItemModel* model = header->model();
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    const std::string column =
        "column " + std::to_string(i) + " " +
        Quoted(model->headerData(i, header->orientation()).toString()) + " of " + Name(view);
    if (header->sectionSizeHint(i) > header->sectionSize(i)) {
      out->push_back(column + " is narrower than its header");
    }
    if (view->sizeHintForColumn(i) > header->sectionSize(i)) {
      out->push_back(column + " is narrower than its cells");
    }
  }
  // Fits within the view: no column runs past its right edge.
  const int used = header->length() - header->offset();
  if (header->count() > 0 && used > view->viewport()->width()) {
    out->push_back("columns of " + Name(view) + " run past the view");
  }
}

// What a title bar must show of `title`: its words whole, while a path in
// it (a window's file) may be elided down to its file name, as title bars
// elide what does not fit. The checkout's own path must not decide whether
// a window passes.
QString TitleBarText(QString title) {
  static const QRegularExpression path(QStringLiteral("[^\\s/\\\\]*[/\\\\]\\S*[/\\\\]"));
  return title.replace(path, QStringLiteral("\u2026/"));
}

void CheckWindow(const QWidget* top, std::vector<std::string>* out) {
  const QScreen* screen = top->screen();
  if (screen != nullptr && !screen->availableGeometry().contains(top->frameGeometry())) {
    const QRect r = top->frameGeometry();
    out->push_back("window " + Name(top) + " at " + std::to_string(r.x()) + "," +
                   std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height()) + " is not inside the screen");
  }
  const int title = QFontMetrics(QApplication::font()).horizontalAdvance(TitleBarText(top->windowTitle()));
  if (!top->windowTitle().isEmpty() && top->width() < title + kui::kTitleBarRoom) {
    out->push_back("window " + Name(top) + " is too narrow for its title " +
                   Quoted(top->windowTitle()));
  }
  const QSize hint = top->minimumSizeHint();
  if (hint.isValid() && (top->width() < hint.width() || top->height() < hint.height())) {
    out->push_back("window " + Name(top) + " is smaller than its contents");
  }
}

}  // namespace

std::vector<std::string> LayoutProblems(const QWidget* top) {
  std::vector<std::string> problems;
  if (top == nullptr) return problems;
  CheckWindow(top, &problems);
  // The window itself may be the view (a control tested alone).
  QList<const QWidget*> widgets = top->findChildren<const QWidget*>();
  widgets.prepend(top);
  for (const QWidget* w : widgets) {
    if (w != top && (!w->isVisibleTo(top) || w->window() != top)) continue;
    CheckText(w, &problems);
    if (const auto* tree = qobject_cast<const QTreeView*>(w)) {
      CheckColumns(tree, tree->header(), &problems);
    } else if (const auto* table = qobject_cast<const QTableView*>(w)) {
      CheckColumns(table, table->horizontalHeader(), &problems);
    }
  }
  return problems;
}

std::vector<std::string> HiddenOpenerControls(const QWidget* window, const QWidget* opener) {
  std::vector<std::string> problems;
  if (window == nullptr || opener == nullptr) return problems;
  const QRect covering = window->frameGeometry();
  for (const QWidget* w : opener->findChildren<const QWidget*>()) {
    if (!w->isVisibleTo(opener) || w->window() != opener) continue;
    const bool menu = qobject_cast<const QMenuBar*>(w) != nullptr;
    if (!menu && qobject_cast<const QAbstractButton*>(w) == nullptr) continue;
    if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(covering)) {
      problems.push_back(std::string(menu ? "menu bar " : "button ") + Name(w) + " of " + Name(opener) +
                         " is hidden by window " + Name(window));
    }
  }
  return problems;
}

}  // namespace kui::testing
