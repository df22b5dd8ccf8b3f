// The main window's entries to the unit dialogs: each runs its dialog over
// the owner and gives back what the command goes on with, so CMainDlg's
// handlers stay a few lines (Enter IMEI, Select Manufacturer/Type, Advanced
// Mode Password, a new TCH group name).
#pragma once

#include <optional>
#include <string>

#include "unit_services.h"

class QWidget;

namespace kestrova {

// Enter IMEI: the digits entered (OK), none on Cancel. The caller then sets
// m_bImeiFromDialog and SetCurrentMobile(digits, -1, 0).
std::optional<std::string> AskImei(QWidget* owner, const UnitServices& services);

struct MobileTypeChoice {
  std::string manufacturer;
  std::string type;
  // AppendImeiRef(type_approval_code, manufacturer, type) is due.
  bool append_reference = false;
  std::string type_approval_code;
};
// Select Manufacturer/Type, preset from the IMEI line (its first six
// characters are the type approval code) and the unit's maker and type.
std::optional<MobileTypeChoice> AskMobileType(QWidget* owner, const UnitServices& services,
                                              const std::string& imei_line,
                                              const std::string& manufacturer,
                                              const std::string& type,
                                              bool local_reference_writable);

// Advanced Mode Password: on OK the new password and the start-up flag are
// stored; true then.
bool ChangeAdvancedPassword(QWidget* owner);

// The name of a new group of TCH test-mode settings; none on Cancel.
std::optional<std::string> AskTchGroupName(QWidget* owner);

}  // namespace kestrova
