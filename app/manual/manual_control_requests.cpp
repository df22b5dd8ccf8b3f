/*
 * Turns a click on a manual display control into a request flag or value in the manual-mode state.
 * It also tells which clicks need the settings controls disabled first, a choice that depends on
 * the GPRS layout.
 */
#include "manual/manual_control_requests.h"

#include "manual/display/manual_layout_model.h"

namespace kestrova {

using namespace manual_ctl;

// For example, kMode1 disables settings first only outside the GPRS layout, kMode2 and kMode3 only
// inside it, and TCH Test Mode always.
bool ControlDisablesSettingsFirst(int id, bool gprsLayout) {
  switch (id) {
    case kMode1:
      return !gprsLayout;
    case kMode2:
    case kMode3:
      return gprsLayout;
    case kTchTestMode:
      return true;
    default:
      return false;
  }
}

bool WriteControlRequest(ManualModeState& state, int id, int index, std::string_view text) {
  switch (id) {
    case kMode1:
      state.bcchHandoffRequest = 1;
      return true;
    case kMode2:
      state.registerClearRequest = 1;
      return true;
    case kMode3:
      state.pageEfrPacketRequest = 1;
      return true;
    case kTchTestMode:
      state.tchTestRequest = 1;
      return true;
    case kShortMessage:
      state.smsRequest = 1;
      return true;
    case kGprs:
      state.gprsRequest = 1;
      return true;
    case kUpdate:
      state.showSettingsRequest = 1;
      return true;
    case kTraceCombo:
      // The title is cut to the field's capacity before it is stored, and the combo index becomes
      // the request.
      state.traceTitle.Set(text.substr(0, decltype(state.traceTitle)::kCapacity));
      state.traceRequest = index;
      return true;
    case kGroupCombo:
      state.groupRequest = index;
      return true;
    case kConfigCombo:
      state.configRequest = index;
      return true;
    case kRadioA:
    case kRadioB:
      // A manual A or B click requests mode 0 or 1 without automatic mode.
      state.gprsClassRequestMode = id == kRadioB ? 1 : 0;
      state.gprsClassRequestAuto = 0;
      state.gprsClassRequest = 1;
      return true;
    case kRadioAuto:
      // Auto keeps the current GPRS test mode and asks only for automatic selection.
      state.gprsClassRequestMode = state.gprsTestMode.load();
      state.gprsClassRequestAuto = 1;
      state.gprsClassRequest = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace kestrova
