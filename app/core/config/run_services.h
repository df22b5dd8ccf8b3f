// What the run threads and the engine need from parts built elsewhere: the
// test-set connection (its own issue), the manual-mode loop (manual mode),
// the unit history and the job-details import (repair and data logging).
// Each is installed at start-up by the part that owns it; each hook says
// what happens while it is unset.
#pragma once

#include <functional>
#include <string>

namespace kplatform {
class Event;
}

namespace kestrova {

struct RunServices {
  // OpenTestSet(0, 1) before every run: true when the test set is open.
  // Unset: the test set cannot be opened and every run ends at once with 0.
  std::function<bool()> open_test_set;
  // The serial number of the open connection, for the new run record.
  // Unset: "".
  std::function<std::string()> test_set_serial;
  // ManualModeLoop(stop): measures until the stop event is set. Unset: the
  // session only waits for the stop event.
  std::function<void(kplatform::Event& stop)> manual_mode_loop;
  // Resets the manual-mode requests of ManualModeState (first: the first
  // manual session since start-up, which also sets its defaults). Unset:
  // nothing to reset.
  std::function<void(bool first)> reset_manual_state;
  // FetchHistory(imei): the unit's history as a list the window takes over
  // with request 80, or nullptr. Unset: no history.
  std::function<void*(const std::string& imei)> fetch_history;
  // Frees a history list that could not be handed over (shutdown).
  // Unset: the list is assumed to need no freeing.
  std::function<void(void* history)> free_history;
  // The Details page's automatic job-details lookup, run on the history
  // thread (it asks through the bridge). Unset: nothing is imported.
  std::function<void(const std::string& imei, bool imei_from_dialog)> import_job_details;
  // The warning beep of the repair alarm. Unset: silent.
  std::function<void()> beep;
};

RunServices& RunHooks();

}  // namespace kestrova
