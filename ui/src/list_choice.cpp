// Keyboard and mouse choose alike in a list.
#include "kui/list_choice.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>

namespace kui {
namespace {

bool IsEnterKey(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsMoveKey(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
  }
}

bool IsSpaceKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_Space || key->key() == Qt::Key_Select;
}

// The keys with which a list changes its current row or selection: moves,
// Space, and letters typed to find a row.
bool MayChangeChoice(const QKeyEvent* key) {
  if (IsMoveKey(key->key()) || IsSpaceKey(key)) return true;
  const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return (key->modifiers() & commands) == 0 && !key->text().isEmpty() && key->text().at(0).isPrint();
}

}  // namespace

ListChoice::ListChoice(QAbstractItemView* view, Enter enter)
    : QObject(view), view_(view), enter_(enter) {
  view->installEventFilter(this);
  connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) Q_EMIT chosen(index.row());
  });
  connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) Q_EMIT taken(index.row());
  });
}

int ListChoice::ChosenRow() const {
  const QModelIndex current = view_->currentIndex();
  const QItemSelectionModel* selection = view_->selectionModel();
  if (!current.isValid() || selection == nullptr || !selection->isSelected(current)) return -1;
  return current.row();
}

bool ListChoice::ChooseOnFirstMove(const QKeyEvent* key) {
  const QAbstractItemView::SelectionMode mode = view_->selectionMode();
  if (mode != QAbstractItemView::SingleSelection && mode != QAbstractItemView::ExtendedSelection) {
    return false;
  }
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  QItemSelectionModel* selection = view_->selectionModel();
  const QAbstractItemModel* model = view_->model();
  if (selection == nullptr || model == nullptr || selection->hasSelection()) return false;
  const int rows = model->rowCount(view_->rootIndex());
  if (rows == 0) return false;
  int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : 0;
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = rows - 1; break;
    default: return false;
  }
  const QModelIndex target = model->index(row, 0, view_->rootIndex());
  selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                         QItemSelectionModel::Rows);
  view_->scrollTo(target);
  return true;
}

bool ListChoice::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int before = ChosenRow();
  if (IsEnterKey(key)) {
    if (enter_ != Enter::kTakesTheRow || before < 0) return false;
    key->accept();
    Q_EMIT taken(before);
    return true;
  }
  if (!MayChangeChoice(key)) return false;
  const QPointer<QAbstractItemView> view = view_;
  if (ChooseOnFirstMove(key)) {
    key->accept();
  } else {
    // The list's own handling, run here to see what it chose. Its accepting
    // or ignoring the key is left on the event, which the application then
    // passes on to the dialog as usual when it is ignored.
    static_cast<QObject*>(view_)->event(event);
  }
  if (view.isNull()) return true;
  const int after = ChosenRow();
  // Space on the chosen row chooses it again, as a click on it does.
  if (after >= 0 && (after != before || IsSpaceKey(key))) Q_EMIT chosen(after);
  return true;
}

}  // namespace kui
