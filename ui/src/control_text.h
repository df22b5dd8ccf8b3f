// Text and check state of any control, whatever widget stands for it (the
// window text of the Win32 controls). Internal to kui.
#pragma once

#include <QString>
#include <QWidget>

namespace kui::internal {

QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
// Selects the whole text of an edit-like control (nothing for others).
void SelectAllText(QWidget* control);
// Focus to the control and its text selected: where a refused entry is fixed.
void FocusForCorrection(QWidget* control);

}  // namespace kui::internal
