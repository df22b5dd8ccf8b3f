/*
 * Parses a resource name by splitting it at "::" and matching the first field, ignoring case,
 * against ASRL or TCPIP. Each match fills a ResourceName whose canonical text is rebuilt in upper
 * case with the defaults written out. Names starting with one of the other interface prefixes and
 * having at least two fields are reported as not found instead of invalid. Anything else is
 * invalid.
 */
#include "resource_name.h"

#include <strings.h>

#include <charconv>
#include <vector>

namespace kvisa {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Always yields at least one field: "" gives {""} and "a::" gives {"a", ""}, so fields[0] is safe
// to read.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t at = text.find("::");
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 2);
  }
}

// All digits, no sign, fits `max`; empty text fails.
bool ParseUnsigned(std::string_view digits, unsigned max, unsigned* out) {
  if (digits.empty()) return false;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check rejects trailing text, so "3a" fails; from_chars also fails on a value too large
  // for unsigned.
  if (ec != std::errc() || end != digits.data() + digits.size() || value > max) return false;
  *out = value;
  return true;
}

constexpr std::string_view kOtherInterfaces[] = {"GPIB", "VXI", "GPIB-VXI", "PXI", "USB"};

}  // namespace

ViStatus ParseResourceName(std::string_view text, ResourceName* out) {
  const std::vector<std::string_view> fields = SplitFields(text);
  unsigned number = 0;
  if (StartsWithNoCase(fields[0], "ASRL")) {
    // Bare "ASRL" fails on the empty number, and a third field is refused. "asrl3::instr" becomes
    // "ASRL3::INSTR".
    if (fields.size() > 2 || !ParseUnsigned(fields[0].substr(4), 0xFFFF, &number)) {
      return VI_ERROR_INV_RSRC_NAME;
    }
    if (fields.size() == 2 && !EqualsNoCase(fields[1], "INSTR")) return VI_ERROR_INV_RSRC_NAME;
    ResourceName name;
    name.intf_type = VI_INTF_ASRL;
    name.intf_num = static_cast<ViUInt16>(number);
    name.resource_class = "INSTR";
    name.canonical = "ASRL" + std::to_string(number) + "::INSTR";
    *out = std::move(name);
    return VI_SUCCESS;
  }
  if (StartsWithNoCase(fields[0], "TCPIP")) {
    const std::string_view board = fields[0].substr(5);
    // An empty board number stays 0, so "TCPIP::h::5025::SOCKET" becomes
    // "TCPIP0::h::5025::SOCKET".
    if (!board.empty() && !ParseUnsigned(board, 0xFFFF, &number)) return VI_ERROR_INV_RSRC_NAME;
    if (fields.size() < 2 || fields[1].empty()) return VI_ERROR_INV_RSRC_NAME;
    const std::string_view last = fields.back();
    if (!EqualsNoCase(last, "SOCKET")) {
      // "TCPIP::host[::device]::INSTR" is a name, but not one served here.
      if (fields.size() <= 3 && (fields.size() == 2 || EqualsNoCase(last, "INSTR"))) {
        return VI_ERROR_RSRC_NFOUND;
      }
      return VI_ERROR_INV_RSRC_NAME;
    }
    unsigned port = 0;
    // A socket name needs exactly host, port and SOCKET, and port 0 is refused.
    if (fields.size() != 4 || !ParseUnsigned(fields[2], 0xFFFF, &port) || port == 0) {
      return VI_ERROR_INV_RSRC_NAME;
    }
    ResourceName name;
    name.intf_type = VI_INTF_TCPIP;
    name.intf_num = static_cast<ViUInt16>(number);
    // The host keeps its case and is passed unchanged to address resolution.
    name.host = std::string(fields[1]);
    name.port = static_cast<uint16_t>(port);
    name.resource_class = "SOCKET";
    name.canonical = "TCPIP" + std::to_string(number) + "::" + name.host + "::" +
                     std::to_string(port) + "::SOCKET";
    *out = std::move(name);
    return VI_SUCCESS;
  }
  for (std::string_view other : kOtherInterfaces) {
    // Prefix match, so "GPIB0::1::INSTR" is not found, while a bare "USB" with no further field is
    // invalid.
    if (StartsWithNoCase(fields[0], other) && fields.size() >= 2) return VI_ERROR_RSRC_NFOUND;
  }
  return VI_ERROR_INV_RSRC_NAME;
}

}  // namespace kvisa
