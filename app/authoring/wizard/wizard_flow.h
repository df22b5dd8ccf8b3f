// Which page of the script wizard comes after Next or Back, from the flags
// the pages own, with no window: the pages ask it and tests drive it alone.
//
// Pages are named by their dialog ids. A page's Back does not always retrace
// the path its Next took: Back from the Finish page without GPRS and with no
// Tx test goes to the general settings page even when Next passed the Rx
// pages; Back from GPRS page 1 goes to the Rx limits page whenever Rx is
// possible, also when the Rx page had its measurements off; Back from the
// Finish page with only RxQUAL chosen goes to GPRS page 5 although Next
// passed GPRS page 6. Scripts made with earlier releases were built by that
// flow, so it is kept.
#pragma once

#include <array>

namespace kestrova {

// The wizard's pages by dialog id, in the order they are added (the order
// that a page's "default" neighbour follows).
enum WizardPage : int {
  kWizardIntro = 177,          // page 0
  kWizardGeneral = 113,        // page 1
  kWizardProtocol = 114,       // page 2
  kWizardSettings = 170,       // page 2a
  kWizardTx = 115,             // page 3
  kWizardTxLimits = 171,       // page 3a
  kWizardRx = 116,             // page 4
  kWizardRxLimits = 172,       // page 4a
  kWizardGprsGeneral = 301,    // GPRS page 1
  kWizardGprsTx = 303,         // GPRS page 2
  kWizardGprsTxLimits = 304,   // GPRS page 3
  kWizardGprsRx = 306,         // GPRS page 4
  kWizardGprsRxLimits = 307,   // GPRS page 5
  kWizardGprsRxSchemes = 308,  // GPRS page 6
  kWizardFinish = 117,         // page 5
};

inline constexpr std::array<int, 15> kWizardPageOrder = {
    kWizardIntro,       kWizardGeneral,     kWizardProtocol,     kWizardSettings,
    kWizardTx,          kWizardTxLimits,    kWizardRx,           kWizardRxLimits,
    kWizardGprsGeneral, kWizardGprsTx,      kWizardGprsTxLimits, kWizardGprsRx,
    kWizardGprsRxLimits, kWizardGprsRxSchemes, kWizardFinish};

// No page: Back from the introduction, Next from the Finish page (Finish).
inline constexpr int kWizardNoPage = 0;

// The flow flags, each as its page holds it (check boxes are 0 or 1).
struct WizardFlowFlags {
  int no_tx = 0;     // page 2's Next: no Tx measurement can be made
  int no_rx = 0;     // page 2's Next: no Rx measurement can be made
  int gprs = 0;      // page 2: "Include GPRS Attach"
  int tx_on = 1;     // page 3: "Enable Tx Measurements"
  int rx_on = 1;     // page 4: "Enable Rx Measurements"
  int gtx_on = 1;    // GPRS page 2: "Enable Tx Measurements"
  int grx_on = 1;    // GPRS page 4: "Enable Rx Measurements"
  int gber = 0;      // GPRS page 4's Next: BER chosen with channels
  int gbler = 0;     // ... BLER
  int grxlev = 0;    // ... RxLEV
  int grxqual = 0;   // ... RxQUAL
};

class WizardFlow {
 public:
  explicit WizardFlow(const WizardFlowFlags& flags) : f_(flags) {}

  // The page that Next (after the page's own checks passed) or Back leads
  // to; kWizardNoPage when there is none. A page that is not in the wizard
  // gives kWizardNoPage too.
  int Next(int page) const;
  int Back(int page) const;

  // The neighbour in the add order; kWizardNoPage at either end.
  static int DefaultNext(int page);
  static int DefaultBack(int page);

 private:
  // Where the Tx and Rx pages hand over when no further GSM page is due.
  int AfterGsm() const { return f_.gprs == 1 ? kWizardGprsGeneral : kWizardFinish; }
  int BackFromFinish() const;

  WizardFlowFlags f_;
};

}  // namespace kestrova
