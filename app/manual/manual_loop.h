// The manual mode loop: the body of a manual-mode run on its worker thread.
// It follows the test set's protocol state, measures what fits the state
// into ManualDisplay(), carries out what the windows asked for through
// ManualState(), and sends everything visible through the request bridge,
// waiting for each request. It returns when the run's stop event is set.
#pragma once

#include <optional>
#include <string_view>

namespace kplatform {
class Event;
}

namespace kestrova {

struct TchTestConfig;

// The loop's body; the stop event is lent to the library as an abort
// handle for its blocking calls.
void ManualModeLoop(kplatform::Event& stop);

// SetFFTMode 1 for kinds 5 and 6 (8 with averaging on), else 0.
void ApplyFftModeForTrace(int trace_kind);
// Selects the stored configuration of the system type and turns it into
// pending edits (RestoreTchSelection, request 90 with 1, ApplyTchConfig).
void RecallTchConfig(int system_type);
// A stored configuration as pending edits and requests; nullptr does
// nothing.
void ApplyTchConfig(const TchTestConfig* config);

// Installs ManualModeLoop as the core's manual_mode_loop hook.
void InstallManualModeLoop();

// A seam over the loop's library calls, for tests: before each call the
// observer is told its name and arguments as text; a result it returns
// replaces the call (out parameters keep their initial values). After each
// protocol-state reading the observer may change it, to show what the
// simulation cannot produce (the no-bursts flag, a time-out). Install only
// while no loop runs.
class ManualCallObserver {
 public:
  virtual ~ManualCallObserver() = default;
  virtual std::optional<int> BeforeCall(std::string_view name, std::string_view args) = 0;
  virtual void AfterReading(int* state, int* event, int* detail, int* no_bursts,
                            int* registered, int* attached) {
    (void)state, (void)event, (void)detail, (void)no_bursts, (void)registered, (void)attached;
  }
};
void SetManualCallObserver(ManualCallObserver* observer);

}  // namespace kestrova
