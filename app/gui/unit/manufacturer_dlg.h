// Select Mobile Manufacturer/Type (dialog 230): the operator names the
// unit's maker and model, and may add them to the local IMEI reference
// file.
//
// The caller presets the texts (type approval code: the first six
// characters of the IMEI; maker and type: the current unit's) and whether
// the local reference file can be written; after OK it takes the texts and,
// when ShouldAppendImeiRef(add_to_reference, type_approval_code), appends
// the entry (unit_dialog_rules.h).
#pragma once

#include <string>

#include "kui/dialog.h"
#include "unit_services.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kestrova {

inline constexpr int IDD_SELECT_MOBILE_TYPE = 230;
inline constexpr int IDC_TYPE_APPROVAL_CODE = 1449;
inline constexpr int IDC_TYPE_TEXT = 1460;
inline constexpr int IDC_MANUFACTURER = 1465;
inline constexpr int IDC_ADD_TO_IMEI_REF = 1502;

class CSelectMobileTypeDlg : public kui::Dialog {
  Q_OBJECT

 public:
  // `services` (list_manufacturer_names) lives as long as the dialog.
  explicit CSelectMobileTypeDlg(const UnitServices& services, QWidget* parent = nullptr);

  std::string manufacturer;
  std::string type_approval_code;
  std::string type;
  int add_to_reference = 1;          // the answer after OK
  int local_reference_writable = 0;  // set by the caller before the modal run
  int add_enabled = 0;

  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  // The check box is offered only while the local file can be written and
  // both texts are given.
  void UpdateAddOption();

 private:
  const UnitServices& services_;
  QComboBox* manufacturer_box_ = nullptr;
  QLineEdit* type_edit_ = nullptr;
  QCheckBox* add_box_ = nullptr;
};

}  // namespace kestrova
