// The claim-form configuration dialogs.
#include "claim_forms_dlgs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "help_on_f1.h"
#include "kui/help.h"
#include "kui/list_choice.h"
#include "kui/strings.h"
#include "kui/win_ids.h"
#include "kui/window_fit.h"

namespace kestrova {
namespace {

using kui::Q;

}  // namespace

// The dialog shows one set's forms list. `path_` is kept so that accept() can pass the same file
// to ConfirmFormSelection.
CSelectFormsDlg::CSelectFormsDlg(const std::string& form_type, const std::string& set_name,
                                 const std::string& forms_list_path, QWidget* owner)
    : QDialog(owner), path_(forms_list_path) {
  // This class is a plain QDialog, so its controls are not registered by id; the dialog and its
  // controls are named by number instead (235, 1466, 1462, 1469).
  setObjectName(QStringLiteral("dialog_235"));
  setWindowTitle(QStringLiteral("Select Forms"));
  auto* layout = new QVBoxLayout(this);
  auto* type = new QLabel(QStringLiteral("Form type: ") + Q(form_type), this);
  type->setObjectName(QStringLiteral("1466"));
  auto* set = new QLabel(QStringLiteral("Manufacturer/TAC: ") + Q(set_name), this);
  set->setObjectName(QStringLiteral("1462"));
  layout->addWidget(type);
  layout->addWidget(set);
  layout->addWidget(new QLabel(QStringLiteral("Claim form files (*.wcf) found in this directory "
                                              "are listed below.\n Select those to be printed "
                                              "for units of this type."),
                               this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1469"));
  // ExtendedSelection lets Shift and Ctrl pick several forms. Each row starts selected or not from
  // its choice's `listed` flag.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(list_);
  // The rows are added in the order of `choices_`, so row i of the list and choices_[i] always
  // describe the same form.
  choices_ = ListFormChoices(path_);
  for (const FormChoice& choice : choices_) {
    auto* item = new QListWidgetItem(Q(choice.line), list_);
    item->setSelected(choice.listed);
  }
  // A form named by its path from another directory shows whole.
  kui::FitRows(list_);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Help asks for the dialog's context, as every dialog's does.
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [this] { kui::ShowHelp(kui::HID_BASE_RESOURCE + 235, this); });
  layout->addWidget(buttons);
  OpenHelpOnF1(this, kui::HID_BASE_RESOURCE + 235);
  // The first Down chooses the first line when none is selected.
  new kui::ListChoice(list_);
}

// Collects one selected flag per row, in row order, to match `choices_`. The dialog closes as
// accepted only when ConfirmFormSelection returns true; otherwise it stays open.
void CSelectFormsDlg::accept() {
  std::vector<bool> selected;
  for (int i = 0; i < list_->count(); ++i) selected.push_back(list_->item(i)->isSelected());
  if (ConfirmFormSelection(choices_, selected, path_)) QDialog::accept();
}

CConfigureFormsDlg::CConfigureFormsDlg(QWidget* owner) : QDialog(owner) {
  // The column headings below come from LoadStr, so their strings are registered first.
  RegisterFormsConfigStrings();
  setObjectName(QStringLiteral("dialog_233"));
  setWindowTitle(QStringLiteral("Configure Forms"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Forms to be configured:"), this));
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("1466"));
  kind_->addItems({QStringLiteral("Warranty"), QStringLiteral("Non-Warranty")});
  layout->addWidget(kind_);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("1470"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({Q(LoadStr(kStrFormsColumnSet)), Q(LoadStr(kStrFormsColumnFile))});
  list_->setMinimumWidth(480);
  // The first column starts at a fifth of the minimum width, 480 / 5 = 96 pixels. FillList may
  // widen it later.
  list_->header()->resizeSection(0, list_->minimumWidth() / 5);
  layout->addWidget(list_);
  configure_ = new QPushButton(QStringLiteral("Configure..."), this);
  configure_->setObjectName(QStringLiteral("1459"));
  // Configure stays disabled until a row is chosen by the mouse or the keys.
  configure_->setEnabled(false);
  layout->addWidget(configure_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
  // The box's only closing button is Close, which emits rejected. It is wired to accept, so
  // closing ends the dialog as Accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [this] { kui::ShowHelp(kui::HID_BASE_RESOURCE + 233, this); });
  layout->addWidget(buttons);
  OpenHelpOnF1(this, kui::HID_BASE_RESOURCE + 233);

  // The list is rebuilt only when the combo moves to a kind other than the one last filled.
  connect(kind_, &QComboBox::currentIndexChanged, this, [this](int kind) {
    if (kind != shown_kind_) FillList();
  });
  // A row chosen by the keys counts as a clicked one, and Enter on it as a
  // double click.
  auto* choice = new kui::ListChoice(list_, kui::ListChoice::Enter::kTakesTheRow);
  connect(choice, &kui::ListChoice::chosen, this, [this] { configure_->setEnabled(true); });
  connect(choice, &kui::ListChoice::taken, this, [this] {
    configure_->setEnabled(true);
    OnConfigure();
  });
  connect(configure_, &QPushButton::clicked, this, [this] { OnConfigure(); });
  // Fills the list for the combo's first kind, Warranty, at index 0.
  FillList();
}

// Records the kind being shown, then replaces the rows. Index 0 (Warranty) asks FormsListRows for
// true and index 1 (Non-Warranty) for false.
void CConfigureFormsDlg::FillList() {
  shown_kind_ = kind_->currentIndex();
  list_->clear();
  // `rows_` keeps the tree's row order, so OnConfigure can index it by a tree row.
  rows_ = FormsListRows(shown_kind_ == 0);
  for (const FormsListRow& row : rows_) {
    new QTreeWidgetItem(list_, {Q(row.name), Q(row.path)});
  }
  // A fifth of the list, or more where a heading or set name needs it.
  kui::FitColumns(list_);
}

// Works on the first selected row only. With nothing selected, or with a row outside `rows_`, it
// does nothing.
void CConfigureFormsDlg::OnConfigure() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  const int row = list_->indexOfTopLevelItem(selected.front());
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  // A shared forms list is announced first, but Select Forms still opens afterwards.
  if (SharesFormsList(rows_, static_cast<size_t>(row))) {
    ShowMessage(kStrSharedFormsList, kStrKestrova, kMbOk | kMbIconInformation, 0);
  }
  // The combo's text is passed as the form type, with the row's set name and list path. The modal
  // result is not used here.
  CSelectFormsDlg select(kind_->currentText().toStdString(), rows_[static_cast<size_t>(row)].name,
                         rows_[static_cast<size_t>(row)].path, this);
  select.exec();
}

}  // namespace kestrova
