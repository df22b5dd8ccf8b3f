// What the operating controls of the manual display layouts ask of the
// manual mode loop: each click or selection becomes fields of
// ManualModeState, written in the order the loop relies on (any text or
// word first, the flag that makes the loop act last).
#pragma once

#include <string_view>

#include "manual/manual_mode_state.h"

namespace kestrova {

namespace manual_ctl {
inline constexpr int kUpdate = 1091;
}  // namespace manual_ctl

// True when a click on `id` must first disable Apply and Store of the
// Manual Mode Settings window: 1015 outside the GPRS layout, 1020 and 1474
// inside it, 1023 always.
bool ControlDisablesSettingsFirst(int id, bool gprsLayout);

// Writes the request of control `id`; `index` and `text` are a combo's
// selected entry. False for an id that asks nothing.
bool WriteControlRequest(ManualModeState& state, int id, int index = 0,
                         std::string_view text = {});

}  // namespace kestrova
