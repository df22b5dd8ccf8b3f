// The script wizard's page flow from its flags, with no window.
#include "authoring/wizard/wizard_flow.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// A GSM path with a call, channels, levels and every measurement on.
WizardFlowFlags FullGsm() { return {}; }

// Each case names a page and a set of flags and pins the page Next moves to. Every case builds a
// fresh WizardFlow, so no state carries from one case to the next.
TEST(WizardFlow, NextOfEveryPage) {
  // why labels the case in a failure, page is where Next starts, and want is the page it must
  // return. Pages are plain ints, which lets the last case pass 999.
  struct Case {
    const char* why;
    int page;
    WizardFlowFlags flags;
    int want;
  };
  // Each variant starts from the default flags and sets only the fields it names, so a case's
  // result hangs on those fields alone. For example, adding gprs to no_tx_no_rx is what sends page
  // 2a to GPRS page 1 instead of Finish.
  WizardFlowFlags no_tx_no_rx = FullGsm();
  no_tx_no_rx.no_tx = no_tx_no_rx.no_rx = 1;
  WizardFlowFlags no_tx_no_rx_gprs = no_tx_no_rx;
  no_tx_no_rx_gprs.gprs = 1;
  WizardFlowFlags no_tx = FullGsm();
  no_tx.no_tx = 1;
  WizardFlowFlags tx_off = FullGsm();
  tx_off.tx_on = 0;
  WizardFlowFlags tx_off_no_rx = tx_off;
  tx_off_no_rx.no_rx = 1;
  WizardFlowFlags tx_off_no_rx_gprs = tx_off_no_rx;
  tx_off_no_rx_gprs.gprs = 1;
  WizardFlowFlags no_rx = FullGsm();
  no_rx.no_rx = 1;
  WizardFlowFlags no_rx_gprs = no_rx;
  no_rx_gprs.gprs = 1;
  WizardFlowFlags rx_off = FullGsm();
  rx_off.rx_on = 0;
  WizardFlowFlags rx_off_gprs = rx_off;
  rx_off_gprs.gprs = 1;
  WizardFlowFlags gprs = FullGsm();
  gprs.gprs = 1;
  // gtx_off and grx_off turn off a GPRS page's own switch while gprs stays 1. The variants below
  // each tick exactly one measurement group, and that group decides whether GPRS page 4 goes to
  // page 5, page 6 or Finish.
  WizardFlowFlags gtx_off = gprs;
  gtx_off.gtx_on = 0;
  WizardFlowFlags grx_off = gprs;
  grx_off.grx_on = 0;
  grx_off.gber = 1;  // chosen rows do not count with Rx off
  // none_chosen is gprs unchanged: GPRS Rx stays on but no group is set, and Next from GPRS page 4
  // then goes to Finish, just as with grx_off.
  WizardFlowFlags none_chosen = gprs;  // Rx on, no group chosen
  WizardFlowFlags grxlev = gprs;
  grxlev.grxlev = 1;
  WizardFlowFlags grxqual = gprs;
  grxqual.grxqual = 1;
  WizardFlowFlags gber = gprs;
  gber.gber = 1;
  WizardFlowFlags gbler = gprs;
  gbler.gbler = 1;

  // The rows follow the pages in wizard order, one row per branch. For example, page 3 goes to 3a
  // with Tx on, to 4 with Tx off, to Finish with Tx off and no Rx, and to GPRS page 1 when gprs is
  // also set. Finish and an unknown page both give kWizardNoPage.
  const Case kCases[] = {
      {"introduction", kWizardIntro, FullGsm(), kWizardGeneral},
      {"general", kWizardGeneral, FullGsm(), kWizardProtocol},
      {"protocol", kWizardProtocol, no_tx_no_rx, kWizardSettings},
      {"2a: Tx possible", kWizardSettings, FullGsm(), kWizardTx},
      {"2a: registration only", kWizardSettings, no_tx_no_rx, kWizardFinish},
      {"2a: nothing to measure, GPRS", kWizardSettings, no_tx_no_rx_gprs, kWizardGprsGeneral},
      {"2a: channels but no level", kWizardSettings, no_tx, kWizardRx},
      {"3: Tx on", kWizardTx, FullGsm(), kWizardTxLimits},
      {"3: Tx off", kWizardTx, tx_off, kWizardRx},
      {"3: Tx off, no Rx", kWizardTx, tx_off_no_rx, kWizardFinish},
      {"3: Tx off, no Rx, GPRS", kWizardTx, tx_off_no_rx_gprs, kWizardGprsGeneral},
      {"3a", kWizardTxLimits, FullGsm(), kWizardRx},
      {"3a: no Rx", kWizardTxLimits, no_rx, kWizardFinish},
      {"3a: no Rx, GPRS", kWizardTxLimits, no_rx_gprs, kWizardGprsGeneral},
      {"4: Rx on", kWizardRx, FullGsm(), kWizardRxLimits},
      {"4: Rx off", kWizardRx, rx_off, kWizardFinish},
      {"4: Rx off, GPRS", kWizardRx, rx_off_gprs, kWizardGprsGeneral},
      {"4a", kWizardRxLimits, FullGsm(), kWizardFinish},
      {"4a: GPRS", kWizardRxLimits, gprs, kWizardGprsGeneral},
      {"GPRS 1", kWizardGprsGeneral, gprs, kWizardGprsTx},
      {"GPRS 2: Tx on", kWizardGprsTx, gprs, kWizardGprsTxLimits},
      {"GPRS 2: Tx off skips GPRS 3", kWizardGprsTx, gtx_off, kWizardGprsRx},
      {"GPRS 3", kWizardGprsTxLimits, gprs, kWizardGprsRx},
      {"GPRS 4: Rx off", kWizardGprsRx, grx_off, kWizardFinish},
      {"GPRS 4: Rx on, nothing chosen", kWizardGprsRx, none_chosen, kWizardFinish},
      {"GPRS 4: RxLEV", kWizardGprsRx, grxlev, kWizardGprsRxLimits},
      {"GPRS 4: RxQUAL", kWizardGprsRx, grxqual, kWizardGprsRxLimits},
      {"GPRS 4: BER only", kWizardGprsRx, gber, kWizardGprsRxSchemes},
      {"GPRS 4: BLER only", kWizardGprsRx, gbler, kWizardGprsRxSchemes},
      {"GPRS 5: RxLEV only", kWizardGprsRxLimits, grxlev, kWizardFinish},
      {"GPRS 5: RxQUAL", kWizardGprsRxLimits, grxqual, kWizardGprsRxSchemes},
      {"GPRS 5: BER", kWizardGprsRxLimits, gber, kWizardGprsRxSchemes},
      {"GPRS 6", kWizardGprsRxSchemes, gber, kWizardFinish},
      {"Finish page: Finish itself", kWizardFinish, FullGsm(), kWizardNoPage},
      {"a page not in the wizard", 999, FullGsm(), kWizardNoPage},
  };
  // SCOPED_TRACE attaches the case's why to any failure in the loop body; a bare EXPECT_EQ would
  // not say which row failed.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WizardFlow(c.flags).Next(c.page), c.want);
  }
}

// Back is pinned case by case and is not the reverse of Next everywhere. With gprs set and rx_on
// 0, Next from page 4 goes straight to GPRS page 1, yet Back from GPRS page 1 returns to 4a.
TEST(WizardFlow, BackOfEveryPage) {
  struct Case {
    const char* why;
    int page;
    WizardFlowFlags flags;
    int want;
  };
  // with copies the default flags, lets the lambda change the copy through its reference parameter
  // and returns it, so each case states only the fields it differs in.
  auto with = [](auto change) {
    WizardFlowFlags f = FullGsm();
    change(f);
    return f;
  };
  // The Finish rows show which flags weigh first. With gprs set, BER or BLER returns to GPRS page
  // 6 even when RxLEV is also set, RxQUAL alone to page 5, no group to page 4, and GPRS Rx off to
  // GPRS page 3 or 2. Without gprs, no_tx returns to 2a even though Next from 2a went on to page
  // 4.
  const Case kCases[] = {
      {"introduction has none", kWizardIntro, FullGsm(), kWizardNoPage},
      {"general", kWizardGeneral, FullGsm(), kWizardIntro},
      {"protocol", kWizardProtocol, FullGsm(), kWizardGeneral},
      {"2a", kWizardSettings, with([](auto& f) { f.no_tx = f.no_rx = 1; }), kWizardProtocol},
      {"3", kWizardTx, FullGsm(), kWizardSettings},
      {"3a", kWizardTxLimits, FullGsm(), kWizardTx},
      {"4: no Tx", kWizardRx, with([](auto& f) { f.no_tx = 1; }), kWizardSettings},
      {"4: Tx on", kWizardRx, FullGsm(), kWizardTxLimits},
      {"4: Tx off", kWizardRx, with([](auto& f) { f.tx_on = 0; }), kWizardTx},
      {"4a", kWizardRxLimits, FullGsm(), kWizardRx},
      {"GPRS 1: no Tx, no Rx", kWizardGprsGeneral,
       with([](auto& f) { f.no_tx = f.no_rx = f.gprs = 1; }), kWizardSettings},
      {"GPRS 1: no Tx, Rx possible", kWizardGprsGeneral,
       with([](auto& f) { f.no_tx = f.gprs = 1; }), kWizardRxLimits},
      {"GPRS 1: Tx on, no Rx", kWizardGprsGeneral, with([](auto& f) { f.no_rx = f.gprs = 1; }),
       kWizardTxLimits},
      {"GPRS 1: Tx off, no Rx", kWizardGprsGeneral,
       with([](auto& f) { f.no_rx = f.gprs = 1, f.tx_on = 0; }), kWizardTx},
      {"GPRS 1: Rx page off still goes to 4a", kWizardGprsGeneral,
       with([](auto& f) { f.gprs = 1, f.rx_on = 0; }), kWizardRxLimits},
      {"GPRS 2", kWizardGprsTx, FullGsm(), kWizardGprsGeneral},
      {"GPRS 3", kWizardGprsTxLimits, FullGsm(), kWizardGprsTx},
      {"GPRS 4: Tx on", kWizardGprsRx, FullGsm(), kWizardGprsTxLimits},
      {"GPRS 4: Tx off", kWizardGprsRx, with([](auto& f) { f.gtx_on = 0; }), kWizardGprsTx},
      {"GPRS 5", kWizardGprsRxLimits, FullGsm(), kWizardGprsRx},
      {"GPRS 6: RxLEV", kWizardGprsRxSchemes, with([](auto& f) { f.grxlev = 1; }),
       kWizardGprsRxLimits},
      {"GPRS 6: RxQUAL", kWizardGprsRxSchemes, with([](auto& f) { f.grxqual = 1; }),
       kWizardGprsRxLimits},
      {"GPRS 6: BER only", kWizardGprsRxSchemes, with([](auto& f) { f.gber = 1; }),
       kWizardGprsRx},
      {"GPRS 6: Rx off", kWizardGprsRxSchemes, with([](auto& f) { f.grx_on = 0, f.grxlev = 1; }),
       kWizardGprsRx},
      {"5: GPRS, Rx off, Tx on", kWizardFinish, with([](auto& f) { f.gprs = 1, f.grx_on = 0; }),
       kWizardGprsTxLimits},
      {"5: GPRS, Rx off, Tx off", kWizardFinish,
       with([](auto& f) { f.gprs = 1, f.grx_on = 0, f.gtx_on = 0; }), kWizardGprsTx},
      {"5: GPRS BER", kWizardFinish, with([](auto& f) { f.gprs = 1, f.gber = 1, f.grxlev = 1; }),
       kWizardGprsRxSchemes},
      {"5: GPRS BLER", kWizardFinish, with([](auto& f) { f.gprs = 1, f.gbler = 1; }),
       kWizardGprsRxSchemes},
      {"5: GPRS RxQUAL only goes to GPRS 5", kWizardFinish,
       with([](auto& f) { f.gprs = 1, f.grxqual = 1; }), kWizardGprsRxLimits},
      {"5: GPRS, Rx on, nothing chosen", kWizardFinish, with([](auto& f) { f.gprs = 1; }),
       kWizardGprsRx},
      {"5: registration only goes to 2a", kWizardFinish,
       with([](auto& f) { f.no_tx = f.no_rx = 1; }), kWizardSettings},
      {"5: no Tx though Rx pages passed goes to 2a", kWizardFinish,
       with([](auto& f) { f.no_tx = 1; }), kWizardSettings},
      {"5: no Rx, Tx on", kWizardFinish, with([](auto& f) { f.no_rx = 1; }), kWizardTxLimits},
      {"5: no Rx, Tx off", kWizardFinish, with([](auto& f) { f.no_rx = 1, f.tx_on = 0; }),
       kWizardTx},
      {"5: Rx on", kWizardFinish, FullGsm(), kWizardRxLimits},
      {"5: Rx off", kWizardFinish, with([](auto& f) { f.rx_on = 0; }), kWizardRx},
  };
  // Back takes only the page, so the flags given to the fresh WizardFlow alone decide the answer.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WizardFlow(c.flags).Back(c.page), c.want);
  }
}

// The paths that matter most, walked there and back as the operator would.
TEST(WizardFlow, WalksThereAndBack) {
  // from is the page the operator leaves; next and back are the pages expected after one Next and
  // then one Back. Every case below expects back to equal from.
  struct Case {
    const char* why;
    WizardFlowFlags flags;
    int from;
    int next;  // where Next from `from` goes
    int back;  // where Back from there returns
  };
  // These flags start default-constructed and set only the fields each path needs.
  WizardFlowFlags registration_only;
  registration_only.no_tx = registration_only.no_rx = 1;
  WizardFlowFlags no_levels;
  no_levels.no_tx = 1;
  WizardFlowFlags tx_off;
  tx_off.tx_on = 0;
  WizardFlowFlags gtx_off;
  // gprs is set as well so the walk runs on the GPRS pages. With gtx_on 0, Next from GPRS page 2
  // skips page 3, and Back from GPRS page 4 must skip it too.
  gtx_off.gprs = 1, gtx_off.gtx_on = 0;
  WizardFlowFlags nothing_chosen;
  nothing_chosen.gprs = 1;
  const Case kCases[] = {
      {"registration only", registration_only, kWizardSettings, kWizardFinish, kWizardSettings},
      {"channels but no level", no_levels, kWizardSettings, kWizardRx, kWizardSettings},
      {"Tx off on page 3", tx_off, kWizardTx, kWizardRx, kWizardTx},
      {"GPRS Tx off", gtx_off, kWizardGprsTx, kWizardGprsRx, kWizardGprsTx},
      {"GPRS Rx with no group", nothing_chosen, kWizardGprsRx, kWizardFinish, kWizardGprsRx},
  };
  // Back is asked of the page Next actually returned rather than of c.next, so the round trip is
  // checked as the operator would make it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const WizardFlow flow(c.flags);
    const int next = flow.Next(c.from);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(flow.Back(next), c.back);
  }
}

}  // namespace
}  // namespace kestrova
