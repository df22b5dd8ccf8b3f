// Dialog data exchange and validation.
#include "kui/ddx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QListWidget>
#include <string_view>

#include <kplatform/numbers.h>

#include "control_text.h"
#include "kui/message_box.h"

namespace kui {
namespace {

// The prompts of refused entries, in the words dialogs have always used.
QString IntPrompt() { return QStringLiteral("Please enter an integer."); }
QString NumberPrompt() { return QStringLiteral("Please enter a number."); }

// The type of out picks the parse, int32_t or double. Surrounding blanks are trimmed first, so "
// 42 " is read as "42".
bool ParseTrimmed(const QString& text, auto* out) {
  const QByteArray bytes = text.trimmed().toUtf8();
  return kplatform::ParseNumber(std::string_view(bytes.constData(), bytes.size()), out);
}

// The same formatting serves the fields and the range prompts, so a bound in a message reads as
// the field would show it.
QString NumberText(double value) { return QString::fromStdString(kplatform::FormatShort(value, 15)); }

}  // namespace

// After a failure this returns null, so every later exchange in the same pass does nothing. The id
// is recorded even when it is unregistered, because Fail and the DDV_ checks that follow act on
// the last prepared control.
QWidget* DataExchange::Prepare(int id) {
  if (failed_) return nullptr;
  last_control_ = id;
  QWidget* control = host_.GetDlgItem(id);
  if (control == nullptr) {
    qWarning("kui: dialog %d exchanges data with control %d, which it never registered",
             host_.GetDialogId(), id);
  }
  return control;
}

// Only the first failure of a pass shows a box and moves the focus. An empty prompt skips the box
// but still focuses the last prepared control for correction.
void DataExchange::Fail(const QString& prompt) {
  if (failed_) return;
  failed_ = true;
  QWidget* control = host_.GetDlgItem(last_control_);
  if (!prompt.isEmpty()) {
    MessageBox(host_.HostWidget(), prompt, DefaultCaption(), MB_OK | MB_ICONEXCLAMATION);
  }
  internal::FocusForCorrection(control);
}

void DDX_Text(DataExchange& dx, int id, QString& value) {
  QWidget* control = dx.Prepare(id);
  if (control == nullptr) return;
  if (dx.save()) {
    value = internal::ControlText(control);
  } else {
    internal::SetControlText(control, value);
  }
}

// The member changes only on a save that did not fail. A load passes it through the QString
// overload.
void DDX_Text(DataExchange& dx, int id, std::string& value) {
  QString text = QString::fromStdString(value);
  DDX_Text(dx, id, text);
  if (dx.save() && !dx.failed()) value = text.toStdString();
}

// A load writes the formatted value into the control. A save parses the trimmed text as a 32-bit
// integer; text that does not parse fails with the integer prompt and leaves value unchanged.
void DDX_Text(DataExchange& dx, int id, int& value) {
  QWidget* control = dx.Prepare(id);
  if (control == nullptr) return;
  if (!dx.save()) {
    internal::SetControlText(control, QString::fromStdString(kplatform::FormatInt(value)));
    return;
  }
  int32_t parsed = 0;
  if (!ParseTrimmed(internal::ControlText(control), &parsed)) {
    dx.Fail(IntPrompt());
    return;
  }
  value = parsed;
}

// This works as the int overload does, but parses a double, refuses with the number prompt and
// shows the value through NumberText on a load.
void DDX_Text(DataExchange& dx, int id, double& value) {
  QWidget* control = dx.Prepare(id);
  if (control == nullptr) return;
  if (!dx.save()) {
    internal::SetControlText(control, NumberText(value));
    return;
  }
  double parsed = 0;
  if (!ParseTrimmed(internal::ControlText(control), &parsed)) {
    dx.Fail(NumberPrompt());
    return;
  }
  value = parsed;
}

// Check boxes map their three states to 0, 1 and 2 (partial), and other buttons to 0 or 1. A
// control that is not a button leaves value alone.
void DDX_Check(DataExchange& dx, int id, int& value) {
  auto* button = qobject_cast<QAbstractButton*>(dx.Prepare(id));
  if (button == nullptr) return;
  auto* box = qobject_cast<QCheckBox*>(button);
  if (dx.save()) {
    if (box != nullptr) {
      value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
    } else {
      value = button->isChecked() ? 1 : 0;
    }
  } else if (box != nullptr) {
    box->setCheckState(value == 2 ? Qt::PartiallyChecked : value ? Qt::Checked : Qt::Unchecked);
  } else {
    button->setChecked(value != 0);
  }
}

void DDX_Check(DataExchange& dx, int id, bool& value) {
  int state = value ? 1 : 0;
  DDX_Check(dx, id, state);
  if (dx.save() && !dx.failed()) value = state != 0;
}

// Only the first id is prepared, so a failure focuses the group's first button. A save gives the
// position of the checked button in the group's list, or -1 when none is checked; if several are
// checked, the last wins. A load checks the button at position value, so -1, or 5 in a
// three-button group, leaves all of them unchecked.
void DDX_Radio(DataExchange& dx, int first_id, int& value) {
  if (dx.Prepare(first_id) == nullptr) return;
  const std::vector<int> ids = dx.host().RadioGroup(first_id);
  if (ids.empty()) {
    qWarning("kui: dialog %d: no radio group starts at %d", dx.host().GetDialogId(), first_id);
    return;
  }
  if (dx.save()) {
    value = -1;
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* button = dx.host().GetDlgItemAs<QAbstractButton>(ids[i]);
      if (button != nullptr && button->isChecked()) value = static_cast<int>(i);
    }
    return;
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* button = dx.host().GetDlgItemAs<QAbstractButton>(ids[i]);
    if (button == nullptr) continue;
    // An exclusive group refuses to uncheck its last button; -1 needs all off.
    QButtonGroup* group = button->group();
    const bool exclusive = group != nullptr && group->exclusive();
    if (exclusive) group->setExclusive(false);
    button->setChecked(static_cast<int>(i) == value);
    if (exclusive) group->setExclusive(true);
  }
}

void DDX_CBIndex(DataExchange& dx, int id, int& value) {
  auto* combo = qobject_cast<QComboBox*>(dx.Prepare(id));
  if (combo == nullptr) return;
  if (dx.save()) {
    value = combo->currentIndex();
  } else {
    // An index outside 0 to count-1 clears the selection.
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
  }
}

namespace {

// A save takes the current text, which is the typed text in an editable box. A load writes an
// editable box's edit field. In a fixed list it selects the first item matching under match, and
// an empty value clears the selection.
void ComboText(DataExchange& dx, int id, QString& value, Qt::MatchFlags match) {
  auto* combo = qobject_cast<QComboBox*>(dx.Prepare(id));
  if (combo == nullptr) return;
  if (dx.save()) {
    value = combo->currentText();
    return;
  }
  if (combo->isEditable()) {
    combo->setEditText(value);
  } else if (!value.isEmpty()) {
    const int index = combo->findText(value, match);
    // An unknown text leaves the list as it was, as the Win32 combo box selection
    // by text did.
    if (index >= 0) combo->setCurrentIndex(index);
  } else {
    combo->setCurrentIndex(-1);
  }
}

}  // namespace

// Prefix match: a value of Ap selects the first item beginning with Ap, such as Apple.
void DDX_CBString(DataExchange& dx, int id, QString& value) {
  ComboText(dx, id, value, Qt::MatchStartsWith);
}

void DDX_CBString(DataExchange& dx, int id, std::string& value) {
  QString text = QString::fromStdString(value);
  DDX_CBString(dx, id, text);
  if (dx.save() && !dx.failed()) value = text.toStdString();
}

void DDX_CBStringExact(DataExchange& dx, int id, QString& value) {
  ComboText(dx, id, value, Qt::MatchFixedString);
}

void DDX_LBIndex(DataExchange& dx, int id, int& value) {
  auto* list = qobject_cast<QListWidget*>(dx.Prepare(id));
  if (list == nullptr) return;
  if (dx.save()) {
    value = list->currentRow();
  } else {
    list->setCurrentRow(value >= 0 && value < list->count() ? value : -1);
  }
}

// A load selects the first row whose text starts with value, ignoring case. An empty value clears
// the selection, and a value that matches no row leaves it as it was.
void DDX_LBString(DataExchange& dx, int id, QString& value) {
  auto* list = qobject_cast<QListWidget*>(dx.Prepare(id));
  if (list == nullptr) return;
  if (dx.save()) {
    value = list->currentItem() ? list->currentItem()->text() : QString();
    return;
  }
  for (int row = 0; row < list->count(); ++row) {
    if (!value.isEmpty() && list->item(row)->text().startsWith(value, Qt::CaseInsensitive)) {
      list->setCurrentRow(row);
      return;
    }
  }
  if (value.isEmpty()) list->setCurrentRow(-1);
}

// Acts on the control of the exchange just before it, so it must follow that DDX_ call. A load
// caps typing at max_chars in a line edit or an editable combo box. A save refuses a longer value,
// counted in UTF-16 units: with a cap of 8, a 9-character entry fails.
void DDV_MaxChars(DataExchange& dx, const QString& value, int max_chars) {
  if (dx.failed()) return;
  QWidget* control = dx.host().GetDlgItem(dx.last_control());
  if (!dx.save()) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setMaxLength(max_chars);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
      combo->lineEdit()->setMaxLength(max_chars);
    }
    return;
  }
  if (value.size() > max_chars) {
    dx.Fail(QStringLiteral("Please enter no more than %1 characters.").arg(max_chars));
  }
}

void DDV_MaxChars(DataExchange& dx, const std::string& value, int max_chars) {
  DDV_MaxChars(dx, QString::fromStdString(value), max_chars);
}

// Checks only on a save, once the preceding DDX_Text has read value. Both ends of the range are
// allowed.
void DDV_MinMaxInt(DataExchange& dx, int value, int min, int max) {
  if (dx.failed() || !dx.save()) return;
  if (value < min || value > max) {
    dx.Fail(QStringLiteral("Please enter an integer between %1 and %2.")
                .arg(QString::fromStdString(kplatform::FormatInt(min)),
                     QString::fromStdString(kplatform::FormatInt(max))));
  }
}

void DDV_MinMaxDouble(DataExchange& dx, double value, double min, double max) {
  if (dx.failed() || !dx.save()) return;
  // The range test is negated so that a NaN, which fails every comparison, is refused too.
  if (!(value >= min && value <= max)) {
    dx.Fail(QStringLiteral("Please enter a number between %1 and %2.")
                .arg(NumberText(min), NumberText(max)));
  }
}

}  // namespace kui
