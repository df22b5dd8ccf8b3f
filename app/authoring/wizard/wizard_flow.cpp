/*
 * Works out the neighbouring page for Next and Back. The flag-dependent branches come from a
 * switch over the page id, and every other page falls back to its neighbour in kWizardPageOrder.
 * No state is kept beyond the copied flags, so a new WizardFlow is needed whenever a page changes
 * a flag.
 */
#include "authoring/wizard/wizard_flow.h"

#include <cstddef>

namespace kestrova {

namespace {

// A linear search over the fifteen ids. It gives -1 for an id that isn't a wizard page.
int IndexOf(int page) {
  for (std::size_t i = 0; i < kWizardPageOrder.size(); ++i) {
    if (kWizardPageOrder[i] == page) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int WizardFlow::DefaultNext(int page) {
  const int i = IndexOf(page);
  // An unknown page and the last page both give kWizardNoPage.
  if (i < 0 || i + 1 >= static_cast<int>(kWizardPageOrder.size())) return kWizardNoPage;
  return kWizardPageOrder[static_cast<std::size_t>(i + 1)];
}

int WizardFlow::DefaultBack(int page) {
  const int i = IndexOf(page);
  if (i <= 0) return kWizardNoPage;
  return kWizardPageOrder[static_cast<std::size_t>(i - 1)];
}

int WizardFlow::Next(int page) const {
  switch (page) {
    case kWizardSettings:
      // With no_tx the Tx and Tx limits pages are skipped. With no_rx as well, Rx is skipped too.
      if (f_.no_tx) return f_.no_rx ? AfterGsm() : kWizardRx;
      return kWizardTx;
    case kWizardTx:
      if (f_.tx_on) return kWizardTxLimits;
      return f_.no_rx ? AfterGsm() : kWizardRx;
    case kWizardTxLimits:
      return f_.no_rx ? AfterGsm() : kWizardRx;
    case kWizardRx:
      return f_.rx_on ? kWizardRxLimits : AfterGsm();
    case kWizardRxLimits:
      return AfterGsm();
    case kWizardGprsTx:
      return f_.gtx_on == 1 ? kWizardGprsTxLimits : kWizardGprsRx;
    case kWizardGprsRx:
      // GPRS Rx with its measurements off, or with nothing chosen, goes straight to Finish. With
      // only BER chosen the limits page is skipped and the flow goes to the schemes page.
      if (!f_.grx_on || !(f_.gber || f_.gbler || f_.grxlev || f_.grxqual)) return kWizardFinish;
      return f_.grxlev || f_.grxqual ? kWizardGprsRxLimits : kWizardGprsRxSchemes;
    case kWizardGprsRxLimits:
      // RxQUAL alone still leads to the schemes page, since that page's generator levels are used
      // by RxQUAL. RxLEV alone ends at Finish.
      return f_.gber || f_.gbler || f_.grxqual ? kWizardGprsRxSchemes : kWizardFinish;
    case kWizardFinish:
      return kWizardNoPage;  // Finish
    default:
      return DefaultNext(page);
  }
}

int WizardFlow::Back(int page) const {
  switch (page) {
    case kWizardRx:
      if (f_.no_tx) return kWizardSettings;
      return f_.tx_on ? kWizardTxLimits : kWizardTx;
    case kWizardGprsGeneral:
      if (f_.no_rx) {
        if (f_.no_tx) return kWizardSettings;
        return f_.tx_on ? kWizardTxLimits : kWizardTx;
      }
      return kWizardRxLimits;
    case kWizardGprsRx:
      return f_.gtx_on == 1 ? kWizardGprsTxLimits : kWizardGprsTx;
    case kWizardGprsRxSchemes:
      // The limits page is returned only when it was reachable from the GPRS Rx page by Next.
      return f_.grx_on == 1 && (f_.grxlev || f_.grxqual) ? kWizardGprsRxLimits : kWizardGprsRx;
    case kWizardFinish:
      return BackFromFinish();
    default:
      return DefaultBack(page);
  }
}

int WizardFlow::BackFromFinish() const {
  // With GPRS, Back retraces from the furthest GPRS page the flags allow. BER or BLER means the
  // schemes page, RxLEV or RxQUAL the limits page, and otherwise GPRS Rx itself.
  if (f_.gprs == 1) {
    if (f_.grx_on != 1) return f_.gtx_on == 1 ? kWizardGprsTxLimits : kWizardGprsTx;
    if (f_.gber || f_.gbler) return kWizardGprsRxSchemes;
    if (f_.grxlev || f_.grxqual) return kWizardGprsRxLimits;
    return kWizardGprsRx;
  }
  if (f_.no_tx) return kWizardSettings;
  if (f_.no_rx) return f_.tx_on ? kWizardTxLimits : kWizardTx;
  return f_.rx_on ? kWizardRxLimits : kWizardRx;
}

}  // namespace kestrova
