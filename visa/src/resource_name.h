// Resource names: "ASRL<n>[::INSTR]" and "TCPIP[<board>]::<host>::<port>::SOCKET",
// without regard to case, as the standard reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvisa/visa.h"

namespace kvisa {

struct ResourceName {
  ViUInt16 intf_type = 0;  // VI_INTF_ASRL or VI_INTF_TCPIP
  ViUInt16 intf_num = 0;   // n of ASRLn, the TCPIP board
  std::string host;        // TCPIP only, as given
  uint16_t port = 0;       // TCPIP only
  std::string resource_class;  // "INSTR" or "SOCKET"
  std::string canonical;       // "ASRL1::INSTR", "TCPIP0::host::5025::SOCKET"
};

// VI_SUCCESS with `out` filled; VI_ERROR_INV_RSRC_NAME for a name that is no
// resource name; VI_ERROR_RSRC_NFOUND for a well-formed name of an interface
// or class this library does not serve (GPIB, VXI-11 INSTR, USB, ...).
ViStatus ParseResourceName(std::string_view text, ResourceName* out);

}  // namespace kvisa
