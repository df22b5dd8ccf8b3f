// Two small entry dialogs: the name of a new group of stored TCH test-mode
// settings (dialog 255, used by manual mode) and the change of the Advanced
// Mode Password (dialog 263).
#pragma once

#include <string>

#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_TCH_GROUP_NAME = 255;
inline constexpr int IDC_TCH_GROUP_NAME = 1520;
inline constexpr int IDD_ADVANCED_PASSWORD = 263;
inline constexpr int IDC_NEW_PASSWORD = 1547;
inline constexpr int IDC_CONFIRM_PASSWORD = 1548;
inline constexpr int IDC_CURRENT_PASSWORD = 1549;
inline constexpr int IDC_STARTUP_PASSWORD = 1551;

class CTchGroupNameDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CTchGroupNameDlg(QWidget* parent = nullptr);

  std::string group_name;

  void DoDataExchange(kui::DataExchange& dx) override;
};

// After OK the caller stores new_password and startup_password
// (StoreUiPassword).
class CAdvancedPasswordDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CAdvancedPasswordDlg(QWidget* parent = nullptr);

  std::string new_password;
  std::string confirmation;
  std::string current_password;
  int startup_password = 0;  // preset by the caller from StartupPasswd

  void DoDataExchange(kui::DataExchange& dx) override;
  // Refuses a wrong current password and a confirmation that differs; asks
  // before an existing password is deleted.
  void OnOK() override;
};

}  // namespace kestrova
