// The head's over-temperature warning ("XE"). On Windows the library showed
// a system-modal box from its reader thread; here the main program registers
// a hook (SetHeadTemperatureHook in cdlib.h) that shows the warning on its
// GUI thread and returns once the operator has seen it.
#pragma once

#include <string>

#include "cdlib.h"

namespace cdlib::head {

// Called on the reader thread: the hook with `text`, waited for; without a
// hook the text goes to the comms trace and to stderr.
void ReportHeadTemperature(const std::string &text);

}  // namespace cdlib::head
