// Controls that several wizard pages and dialogs build alike.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QString>

namespace kestrova::wizard_controls {

// A combo box the user may type into; typed text is not added to the list.
inline QComboBox* EditableCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

inline QLabel* Label(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

}  // namespace kestrova::wizard_controls
