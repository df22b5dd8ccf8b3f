// Page 2a of the script wizard (general settings) without its window: the
// cell and network settings the new script sets before its tests, their
// starting values by source, the page's enabling rules and the checks of
// its Next.
#pragma once

#include <string>
#include <vector>

namespace kestrova {

class WizardPage2Model;

struct WizardPage2aModel {
  // Texts as typed (levels in dBm or dB with one decimal), the time-outs in
  // seconds, and the check boxes; all empty or 0 at construction.
  std::string timing_advance;
  std::string gen_level;
  std::string power_level;
  int registration_timeout = 0;
  int protocol_timeout = 0;
  int cable_gain = 0;
  std::string lo_band_tx_offset, lo_band_rx_offset;
  std::string hi_band_tx_offset, hi_band_rx_offset;
  int set_min_rx = 0;
  std::string min_rx_level;
  int set_mcc = 0;
  std::string mcc;
  int set_mnc = 0;
  std::string mnc;
  int set_ncc = 0;
  std::string ncc;
  int set_bcc = 0;
  std::string bcc;
  int display_mnc3 = 0;
  int broadcast_mnc3 = 0;
  int imsi_attach = 0;
  int authentication = 0;

  // The first showing's values from `source` (0 built-in, 1 the stored
  // initial settings, 2 the test set, read in the page's order; a read
  // that fails leaves its value as constructed). The six set boxes start
  // off whatever the source.
  void TakeDefaults(int source, int wizard_system_type);

  // "Broadcast 3-digit MNC" clicked: the MNC text (at most 8 characters of
  // it) read as a three- or two-digit code and written back in that form.
  // False after the parser's message; the text then stays.
  bool ReformatMnc(bool broadcast_on);

  // The checks of Next in their order, every value whether its box or edit
  // is enabled or not. 0 when all pass, else the number (1..11) of the
  // check that failed after its message.
  int Check(int page2_system_type) const;
};

// The drop-down lists.
std::vector<std::string> TimingAdvanceItems();
std::vector<std::string> GenLevelItems();
std::vector<std::string> PowerLevelItems(int system_type);

// Which edits the page enables, from page 2's tests and system type and its
// own "RF Cable Gain/Loss" box.
struct WizardPage2aEnabling {
  bool registration_timeout = false;
  bool protocol_timeout = false;
  bool lo_band = false;
  bool hi_band = false;
};
WizardPage2aEnabling Page2aEnabling(const WizardPage2Model& page2, int cable_gain);

}  // namespace kestrova
