/*
 * Table-driven checks of ParseResourceName: each text is parsed into a ResourceName and its status
 * compared, and on success the interface type, number and canonical upper-case form are checked
 * too. A second test checks that a socket name keeps its host, port and resource class.
 */
#include "resource_name.h"

#include <gtest/gtest.h>

namespace kvisa {
namespace {

// One expected outcome; intf_type, intf_num and canonical are compared only when status is
// VI_SUCCESS, so refused cases leave them zero and empty.
struct NameCase {
  const char* text;
  ViStatus status;
  ViUInt16 intf_type;
  ViUInt16 intf_num;
  const char* canonical;
};

TEST(ResourceName, ReadsTheServedNamesAndRefusesOthers) {
  // The cases show the rules: case is folded, a bare "ASRL3" gains ::INSTR, and a TCPIP name
  // without a board number becomes board 0. The port must be decimal, so "0", "65536" and "50x"
  // are refused. Names of other interfaces are well formed but give VI_ERROR_RSRC_NFOUND.
  const NameCase cases[] = {
      {"ASRL1::INSTR", VI_SUCCESS, VI_INTF_ASRL, 1, "ASRL1::INSTR"},
      {"asrl12::instr", VI_SUCCESS, VI_INTF_ASRL, 12, "ASRL12::INSTR"},
      {"ASRL3", VI_SUCCESS, VI_INTF_ASRL, 3, "ASRL3::INSTR"},
      {"TCPIP::127.0.0.1::5025::SOCKET", VI_SUCCESS, VI_INTF_TCPIP, 0,
       "TCPIP0::127.0.0.1::5025::SOCKET"},
      {"TCPIP0::localhost::23::socket", VI_SUCCESS, VI_INTF_TCPIP, 0,
       "TCPIP0::localhost::23::SOCKET"},
      {"tcpip2::set.lab::5025::SOCKET", VI_SUCCESS, VI_INTF_TCPIP, 2,
       "TCPIP2::set.lab::5025::SOCKET"},
      // Well-formed, but no interface this library serves.
      {"GPIB0::12::INSTR", VI_ERROR_RSRC_NFOUND, 0, 0, ""},
      {"TCPIP::10.0.0.1::INSTR", VI_ERROR_RSRC_NFOUND, 0, 0, ""},
      {"USB0::0x1234::0x5678::SN1::INSTR", VI_ERROR_RSRC_NFOUND, 0, 0, ""},
      // Malformed.
      {"", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"ASRL", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"ASRLx::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"ASRL-1::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"ASRL1::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"ASRL1::INSTR::X", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"COM1", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"TCPIP::host::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"TCPIP::::5025::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"TCPIP::host::0::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"TCPIP::host::65536::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"TCPIP::host::50x::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
      {"TCPIPz::host::5025::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    ResourceName name;
    // ASSERT ends the test at the first wrong status, because the field checks below would mean
    // nothing after it.
    ASSERT_EQ(ParseResourceName(c.text, &name), c.status);
    if (c.status != VI_SUCCESS) continue;
    EXPECT_EQ(name.intf_type, c.intf_type);
    EXPECT_EQ(name.intf_num, c.intf_num);
    EXPECT_EQ(name.canonical, c.canonical);
  }
}

TEST(ResourceName, SocketNamesKeepHostAndPort) {
  ResourceName name;
  ASSERT_EQ(ParseResourceName("TCPIP::192.168.1.9::5025::SOCKET", &name), VI_SUCCESS);
  EXPECT_EQ(name.host, "192.168.1.9");
  EXPECT_EQ(name.port, 5025);
  EXPECT_EQ(name.resource_class, "SOCKET");
}

}  // namespace
}  // namespace kvisa
