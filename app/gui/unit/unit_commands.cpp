/*
 * Runs each unit dialog modally over the owner and turns its fields into a return value. Any end
 * other than OK gives an empty optional or false. AskMobileType also presets the dialog from the
 * caller's values before the run.
 */
#include "unit_commands.h"

#include "core/config/config.h"
#include "core/config/password.h"
#include "enter_imei_dlg.h"
#include "entry_dlgs.h"
#include "manufacturer_dlg.h"
#include "unit_dialog_rules.h"

namespace kestrova {

std::optional<std::string> AskImei(QWidget* owner, const UnitServices& services) {
  CEnterImeiDlg dlg(services, owner);
  if (dlg.DoModal() != kui::IDOK) return std::nullopt;
  return dlg.imei;
}

std::optional<MobileTypeChoice> AskMobileType(QWidget* owner, const UnitServices& services,
                                              const std::string& imei_line,
                                              const std::string& manufacturer,
                                              const std::string& type,
                                              bool local_reference_writable) {
  CSelectMobileTypeDlg dlg(services, owner);
  // substr from position 0 never throws. An IMEI line shorter than six characters, for example
  // "3512", yields "3512", and ShouldAppendImeiRef then refuses the append.
  dlg.type_approval_code = imei_line.substr(0, 6);
  dlg.manufacturer = manufacturer;
  dlg.type = type;
  dlg.local_reference_writable = local_reference_writable ? 1 : 0;
  if (dlg.DoModal() != kui::IDOK) return std::nullopt;
  MobileTypeChoice choice;
  choice.manufacturer = dlg.manufacturer;
  choice.type = dlg.type;
  choice.type_approval_code = dlg.type_approval_code;
  // The decision uses the code as the dialog hands it back after OK, not the preset value.
  choice.append_reference = ShouldAppendImeiRef(dlg.add_to_reference != 0, dlg.type_approval_code);
  return choice;
}

bool ChangeAdvancedPassword(QWidget* owner) {
  CAdvancedPasswordDlg dlg(owner);
  // The current start-up flag is preset, so that it is stored back unchanged unless the operator
  // alters it.
  dlg.startup_password = ReadStartupPasswd();
  if (dlg.DoModal() != kui::IDOK) return false;
  StoreUiPassword(dlg.new_password, dlg.startup_password);
  return true;
}

std::optional<std::string> AskTchGroupName(QWidget* owner) {
  CTchGroupNameDlg dlg(owner);
  if (dlg.DoModal() != kui::IDOK) return std::nullopt;
  return dlg.group_name;
}

}  // namespace kestrova
