// Services of neighbouring subsystems that the core's configuration and
// identity code calls, and that are built in later folders (repair and
// printing, the lookup index files, the dialogs). Each one is installed at
// start-up by the subsystem that owns it; until then the core does what the
// service's contract leaves when it has nothing to act on (noted per hook).
#pragma once

#include <string>
#include <vector>

#include "core/config/printer_settings.h"

namespace kestrova {

struct CoreServices {
  // SetPrinterFonts (repair and reports): installs the four printer fonts.
  // Unset: the fonts read are not handed on.
  void (*set_printer_fonts)(const LogFont& small, const LogFont& main, const LogFont& large,
                            const LogFont& huge) = nullptr;
  // PrinterExists (repair and reports): the stored printer is still there.
  // Unset: a stored set-up is taken as it is.
  bool (*printer_exists)(const PrinterDevMode& mode) = nullptr;
  // FindManufacturerByTac (repair): the handset's manufacturer from the
  // Imei.Ref lists, "" when none (it may ask the operator to choose).
  // Unset: no manufacturer is known.
  std::string (*find_manufacturer_by_tac)(const std::string& imei) = nullptr;
  // The same lookup with the whole Imei.Ref entry: true with the
  // manufacturer and the type, false when none. Preferred when set.
  bool (*find_imei_ref)(const std::string& imei, std::string* manufacturer,
                        std::string* type) = nullptr;
  // The User Identification dialog: the name entered, "" when none was
  // (whichever button ended it). Unset: no name can be asked for.
  std::string (*ask_user_name)() = nullptr;
};

// The one set of services of the process.
CoreServices& Services();

}  // namespace kestrova
