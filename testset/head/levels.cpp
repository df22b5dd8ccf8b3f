// Levels and band offsets; see levels.h.
#include "levels.h"

#include "gsm.h"

namespace cdlib::head {

int ExpectedLevel(const Store &store) {
  if (store.extended_value(ExtendedSetting::kBcchAgcOpen) != 0) return -150;
  double dbm = 0;
  if (!PowerLevelToDbm(store.system_type, store.working.ms_rach_power_level,
                       store.working.bcch_arfcn, &dbm)) {
    // A level that does not convert counts as 0 dBm, which leaves only the input offset.
    dbm = 0;
  }
  // Truncation goes toward zero, so the 0.4 lifts positives but not negatives: 33.0 dBm gives 330,
  // while -5.0 dBm gives -49.6, which truncates to -49.
  return static_cast<int>(dbm * 10 + 0.4) + store.offsets_in_use.input;
}

OffsetChange TakeBandOffsets(int arfcn) {
  return UpdateStore([arfcn](Store &s) {
    const CableOffsets band = s.offsets(IsHighBandArfcn(arfcn) ? RfBand::kHigh : RfBand::kLow);
    OffsetChange change;
    change.output_changed = band.output != s.offsets_in_use.output;
    change.input_changed = band.input != s.offsets_in_use.input;
    change.now = band;
    s.offsets_in_use = band;
    return change;
  });
}

int GeneratorCommandLevel(const Store &store) {
  // For example, a level of -600 with an output offset of -20 gives -580.
  return store.rf_gen_level - store.offsets_in_use.output;
}

}  // namespace cdlib::head
