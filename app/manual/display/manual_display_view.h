// What one refresh of a manual display layout shows, built from a copy of
// the manual display record: the Tx blocks (request 20) and the Rx blocks
// (request 21), each as texts, pictures and gauge values. The window copies
// a view to its controls, changing only what differs.
#pragma once

#include <array>
#include <string>

#include "manual/display/manual_display_state.h"
#include "manual/display/manual_layout_model.h"
#include "manual/manual_value_text.h"

namespace kestrova {

// The manual-mode values the Tx view checks the reported ones against.
struct TxViewInputs {
  int msPowerLevel = 0;
  int timingAdvance = 0;
  int txOffset = 0;  // tenths of dB; non-zero stars the Tx power
};

struct TxView {
  GaugedShow power;  // the Rx-expanded layout shows the text only
  ValueShow profile;
  std::string accessBurst;  // Tx-expanded layout only
  GaugedShow rmsPhase;
  GaugedShow peakPhase;
  GaugedShow timing;
  GaugedShow freqError;
  std::string reportedPower;   // Tx-expanded layout only
  std::string reportedTiming;  // Tx-expanded layout only

  bool operator==(const TxView&) const = default;
};

struct RxRowView {
  GaugedShow value;  // the Tx-expanded layout shows the text only
  RowProgress progress;

  bool operator==(const RxRowView&) const = default;
};

struct RxView {
  RxShow rxLev;
  RxShow rxQual;
  std::array<RxRowView, 3> rows;

  bool operator==(const RxView&) const = default;
};

TxView BuildTxView(const ManualDisplayState& state, ManualLayoutKind kind,
                   const TxViewInputs& in);
RxView BuildRxView(const ManualDisplayState& state, ManualLayoutKind kind,
                   const std::array<bool, 3>& rowsShown);

}  // namespace kestrova
