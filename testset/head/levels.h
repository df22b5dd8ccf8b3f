// The levels the head is told about: the level it should expect from the
// mobile ("FG") and the cable offsets of the band in use. Pure functions of
// the settings store; the senders are the state machine (head_state.h) and
// the settings branches.
#pragma once

#include "store.h"

namespace cdlib::head {

// "FG": on the control channel the mobile answers at its RACH power level
// on the BCCH: that level's dBm times 10, plus 0.4, truncated toward zero,
// plus the input offset in use; -150 while BCCH AGC open is on.
int ExpectedLevel(const Store &store);

// The offsets of `arfcn`'s band become the ones in use (in the store).
struct OffsetChange {
  bool output_changed = false;
  bool input_changed = false;
  CableOffsets now;
};
OffsetChange TakeBandOffsets(int arfcn);

// "FC": what the head is asked for is the level at the mobile plus the loss
// of the output path, i.e. the level minus the (negative) output offset.
int GeneratorCommandLevel(const Store &store);

}  // namespace cdlib::head
