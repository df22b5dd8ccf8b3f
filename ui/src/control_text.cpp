// Text of controls of any kind.
#include "control_text.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kui::internal {

// The casts are tried in order and the first match wins. Check boxes and radio buttons answer
// through QAbstractButton, and a list widget answers with its current item's text. Any other
// widget answers with its window title, and null gives an empty string.
QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* edit = qobject_cast<const QPlainTextEdit*>(control)) return edit->toPlainText();
  if (auto* edit = qobject_cast<const QTextEdit*>(control)) return edit->toPlainText();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control)) return spin->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  if (auto* list = qobject_cast<const QListWidget*>(control)) {
    return list->currentItem() ? list->currentItem()->text() : QString();
  }
  return control ? control->windowTitle() : QString();
}

// Line edits, plain and rich text edits, combo boxes, labels, buttons and group boxes each set
// their own text. Any other widget gets the text as its window title, and null is ignored.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    edit->setPlainText(text);
  } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
    edit->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      // findText matches the whole text exactly and case-sensitively. A text that is not in the
      // list gives -1, which clears the selection.
      combo->setCurrentIndex(combo->findText(text));
    }
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    // Texts of the program are plain: a '<' in a message is no markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (control) {
    control->setWindowTitle(text);
  }
}

// An editable combo box is reached through its line edit. A combo box without one, and any widget
// of another kind, keeps its selection.
void SelectAllText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->selectAll();
  } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
    combo->lineEdit()->selectAll();
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
    spin->selectAll();
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    edit->selectAll();
  } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
    edit->selectAll();
  }
}

// Focus comes first and then the selection, so the next keystroke replaces the refused text.
void FocusForCorrection(QWidget* control) {
  if (!control) return;
  control->setFocus(Qt::OtherFocusReason);
  SelectAllText(control);
}

}  // namespace kui::internal
