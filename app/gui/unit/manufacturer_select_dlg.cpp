/*
 * Shows the candidate makers and types that share one type approval code, and returns the index of
 * the one the operator picks. The constructor lays out the list and the buttons and ties OK's
 * enabled state to the chosen row. OnInitDialog adds one line per candidate in the candidates'
 * order, so a row index is also a candidate index. OnOK stores that index in selected and closes
 * the dialog.
 */
#include "manufacturer_select_dlg.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "kui/list_choice.h"

namespace kestrova {

QString ManufacturerChoiceLine(const ImeiRefEntry& entry) {
  QString line = QString::fromStdString(entry.manufacturer + " (" + entry.type + ")");
  // Each TAB becomes a blank, so maker "A\tB" with type "X" shows as "A B (X)".
  line.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return line;
}

CManufacturerSelectDlg::CManufacturerSelectDlg(const ImeiRefList& candidates, QWidget* parent)
    : kui::Dialog(IDD_MANUFACTURER_SELECT, parent), candidates_(candidates) {
  setWindowTitle(QStringLiteral("Manufacturer Selection"));
  list_ = new QListWidget(this);
  RegisterControl(IDC_MANUFACTURER_LIST, list_);
  auto* text = new QLabel(
      QStringLiteral("This unit has been identified as one which may be sold under more than "
                     "one Manufacturer's name and/or type.\n\nPlease select the correct "
                     "Manufacturer/Type code:"),
      this);
  text->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(list_);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDHELP}));
  // OK stands for a selected line only: the line that the focus merely
  // marks is not chosen.
  choice_ = new kui::ListChoice(list_, kui::ListChoice::Enter::kTakesTheRow);
  // This is checked again on every selection change, so clearing the selection disables OK again.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { EnableControl(kui::IDOK, choice_->ChosenRow() >= 0); });
  connect(choice_, &kui::ListChoice::taken, this, [this] { OnOK(); });
  setMinimumWidth(420);
}

bool CManufacturerSelectDlg::OnInitDialog() {
  list_->clear();
  for (const ImeiRefEntry& e : candidates_) list_->addItem(ManufacturerChoiceLine(e));
  // No row is current or selected at the start, so nothing counts as chosen until the operator
  // picks a line.
  list_->setCurrentRow(-1);
  selected = -1;
  const bool result = kui::Dialog::OnInitDialog();
  // OK opens disabled, and only the selection handler enables it.
  EnableControl(kui::IDOK, false);
  return result;
}

void CManufacturerSelectDlg::OnOK() {
  const int row = choice_->ChosenRow();
  // With no chosen row the dialog stays open and selected keeps its old value.
  if (row < 0) return;
  selected = row;
  EndDialog(kui::IDOK);
}

int AskManufacturerChoice(QWidget* owner, const ImeiRefList& candidates) {
  CManufacturerSelectDlg dlg(candidates, owner);
  dlg.DoModal();
  // selected is still -1 when the dialog ended without OK.
  return dlg.selected;
}

}  // namespace kestrova
