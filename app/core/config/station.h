// The station: who operates it, where its configuration lives, which
// configuration folders were already reported missing, and where the step
// checks read the configured tester type.
//
// NOTES: the window thread sets the operator's name, the profile and the
// installation directory during the start-up tasks; the run threads only
// read them afterwards, so there is no lock. The folder warnings and the
// tester-type source are atomic: a run thread may report a folder or check
// a value while the window thread does the same.
//
// It sits beside the string table (kcore_common) so that the step checks,
// which link only that, read the tester type from here too.
#pragma once

#include <atomic>
#include <string>

namespace kestrova {

// Where the step checks read the configured tester type; without one it is 0.
using TesterTypeSource = int (*)();

// One per program; Reset gives what a fresh program has (the test fixtures
// call it between tests).
struct StationState {
  // Set by GetOperatorName during the start-up tasks.
  std::string operator_name;
  // The registry profile under the program's key; "" for none.
  std::string profile_name;
  // The installation directory; "" for the program's own directory.
  std::string install_dir;
  // A missing Standard or Custom folder is reported once.
  std::atomic<bool> standard_dir_warned{false};
  std::atomic<bool> custom_dir_warned{false};
  // Installed by the start-up configuration load.
  std::atomic<TesterTypeSource> tester_type_source{nullptr};

  void Reset();
};
StationState& TheStation();

}  // namespace kestrova
