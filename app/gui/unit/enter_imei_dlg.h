// Enter IMEI (dialog 149): the operator types the unit's IMEI, or takes it
// from the job details of the configured job source.
#pragma once

#include <string>

#include "kui/dialog.h"
#include "unit_services.h"

class QLineEdit;

namespace kestrova {

inline constexpr int IDD_ENTER_IMEI = 149;
inline constexpr int IDC_IMEI_EDIT = 1019;
inline constexpr int IDC_EXTRACT_IMEI = 1530;

class CEnterImeiDlg : public kui::Dialog {
  Q_OBJECT

 public:
  // `services` (import_job, ask_job_key) lives as long as the dialog.
  explicit CEnterImeiDlg(const UnitServices& services, QWidget* parent = nullptr);

  // The entry's digits after OK (preset it to show a text at first).
  std::string imei;

  bool OnInitDialog() override;
  // Keeps the digits; a wrong check digit is accepted after its warning, a
  // malformed entry is refused with "Invalid Imei".
  void OnOK() override;

 private:
  void OnExtractImei();

  const UnitServices& services_;
  QLineEdit* edit_ = nullptr;
};

}  // namespace kestrova
