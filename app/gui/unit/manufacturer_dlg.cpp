/*
 * Runs the Select Mobile Manufacturer/Type dialog. It has an editable manufacturer combo filled
 * from list_manufacturer_names, a type approval code label, a type edit and an add-to-reference
 * check. Both text controls call UpdateAddOption on every change; that sets add_enabled from
 * AddOptionEnabled and enables the check to match. OnOK passes both texts through ImeiRefField and
 * sets add_to_reference from the check.
 */
#include "manufacturer_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kui/ddx.h"
#include "unit_dialog_rules.h"

namespace kestrova {

CSelectMobileTypeDlg::CSelectMobileTypeDlg(const UnitServices& services, QWidget* parent)
    : kui::Dialog(IDD_SELECT_MOBILE_TYPE, parent), services_(services) {
  setWindowTitle(QStringLiteral("Select Mobile Manufacturer/Type"));
  manufacturer_box_ = new QComboBox(this);
  manufacturer_box_->setEditable(true);
  // Typed text is not added to the list; the exchange reads the combo's current text.
  manufacturer_box_->setInsertPolicy(QComboBox::NoInsert);
  auto* code = new QLabel(this);
  type_edit_ = new QLineEdit(this);
  add_box_ = new QCheckBox(QStringLiteral("Add to Local IMEI Reference File"), this);
  RegisterControl(IDC_MANUFACTURER, manufacturer_box_);
  RegisterControl(IDC_TYPE_APPROVAL_CODE, code);
  RegisterControl(IDC_TYPE_TEXT, type_edit_);
  RegisterControl(IDC_ADD_TO_IMEI_REF, add_box_);
  connect(manufacturer_box_, &QComboBox::editTextChanged, this, [this] { UpdateAddOption(); });
  connect(type_edit_, &QLineEdit::textChanged, this, [this] { UpdateAddOption(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Manufacturer:"), manufacturer_box_);
  form->addRow(QStringLiteral("Type Approval Code:"), code);
  form->addRow(QStringLiteral("Type:"), type_edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(add_box_);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  setMinimumWidth(360);
}

void CSelectMobileTypeDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_MANUFACTURER, manufacturer);
  kui::DDX_Text(dx, IDC_TYPE_APPROVAL_CODE, type_approval_code);
  kui::DDX_Text(dx, IDC_TYPE_TEXT, type);
}

bool CSelectMobileTypeDlg::OnInitDialog() {
  // The list is cleared at each opening, so reopening the same dialog does not duplicate names.
  manufacturer_box_->clear();
  // When the service is missing, the combo stays empty and the manufacturer can only be typed.
  if (services_.list_manufacturer_names) {
    for (const std::string& name : services_.list_manufacturer_names()) {
      manufacturer_box_->addItem(QString::fromStdString(name));
    }
  }
  add_box_->setChecked(add_to_reference != 0);
  // UpdateAddOption runs after the base OnInitDialog, so it judges the texts in the controls at
  // that point; the base's result is returned unchanged.
  const bool result = kui::Dialog::OnInitDialog();
  UpdateAddOption();
  return result;
}

void CSelectMobileTypeDlg::UpdateAddOption() {
  // The result is kept in add_enabled as 0 or 1, because OnOK reads it there.
  add_enabled = AddOptionEnabled(local_reference_writable != 0,
                                 manufacturer_box_->currentText().toStdString(),
                                 type_edit_->text().toStdString())
                    ? 1
                    : 0;
  add_box_->setEnabled(add_enabled != 0);
}

void CSelectMobileTypeDlg::OnOK() {
  if (!UpdateData(true)) return;
  manufacturer = ImeiRefField(manufacturer);
  type = ImeiRefField(type);
  // A ticked but disabled box counts as unticked, so a preset add_to_reference of 1 becomes 0 when
  // the option is not available.
  add_to_reference = (add_enabled != 0 && add_box_->isChecked()) ? 1 : 0;
  EndDialog(kui::IDOK);
}

}  // namespace kestrova
