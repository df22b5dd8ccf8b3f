/*
 * Keeps the process's one ManualModeState, made on first use and never destroyed, and resets it at
 * each start of a manual-mode run through the core's reset_manual_state hook. The reset clears the
 * listed request flags and request words every run and gives the External Application line and the
 * include boxes their defaults only on the first run.
 */
#include "manual/manual_mode_state.h"

#include "core/config/run_services.h"

namespace kestrova {

ManualModeState& ManualState() {
  // A function-local static is set up once, even when several threads reach it first together.
  static ManualModeState* state = new ManualModeState;  // lives through exit
  return *state;
}

void ResetForManualRun(ManualModeState& s, bool first_run) {
  for (std::atomic<int>* flag :
       {&s.applyRequest, &s.bcchHandoffRequest, &s.registerClearRequest, &s.pageEfrPacketRequest,
        &s.smsRequest, &s.tchTestRequest, &s.gprsRequest, &s.showSettingsRequest,
        &s.runExtAppRequest, &s.gprsClassRequest}) {
    PutWord(*flag, 0);
  }
  // groupRequest and configRequest are not in this list, so they keep whatever value they held.
  for (std::atomic<int>* word : {&s.tchModeRequest, &s.traceRequest, &s.modulationRequest,
                                 &s.codingSchemeRequest, &s.gprsClassRequestMode}) {
    PutWord(*word, -1);
  }
  // Later runs keep the operator's External Application line and include boxes.
  if (!first_run) return;
  s.extAppCommand.Clear();
  PutWord(s.extAppAutoRun, 0);
  PutWord(s.extAppWait, 1);
  PutWord(s.includeGeneral, 1);
  PutWord(s.includeCable, 0);
  PutWord(s.includeExtApp, 0);
}

void InstallManualStateHooks() {
  RunHooks().reset_manual_state = [](bool first) { ResetForManualRun(ManualState(), first); };
}

const char* TraceKindName(int kind) {
  static constexpr const char* kNames[] = {"None",         "Full Power Profile",  "Useful Part",
                                           "Ramps",        "Phase Profile",       "In-channel spectrum",
                                           "IQ adjustment"};
  // The bounds keep -1 or 7 from indexing past the seven names.
  return kind >= 0 && kind < 7 ? kNames[kind] : "";
}

}  // namespace kestrova
