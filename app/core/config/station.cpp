/*
 * Holds the single process-wide station record and clears it back to its start-up values.
 */
#include "core/config/station.h"

namespace kestrova {

StationState& TheStation() {
  static StationState station;
  return station;
}

void StationState::Reset() {
  operator_name.clear();
  profile_name.clear();
  install_dir.clear();
  standard_dir_warned = false;
  custom_dir_warned = false;
  tester_type_source = nullptr;
}

}  // namespace kestrova
