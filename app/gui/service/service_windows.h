// Hooks of the service aids: the comms trace targets (process-wide, since
// the LOG flag opens the trace file before any window exists), and the
// windows over the main window: Testset Information and the test head's
// over-temperature warning.
#pragma once

#include <functional>

class QWidget;

namespace kestrova {

// open_debug_log, close_debug_log, show_debug_window.
void InstallTraceHooks();
void RemoveTraceHooks();

// test_set_information (refreshing the command states through
// `refresh_commands` afterwards) and the head's over-temperature hook.
void InstallServiceWindowHooks(QWidget* owner, std::function<void()> refresh_commands);
void RemoveServiceWindowHooks();

// The over-temperature hook: `text` in a "Warning" box with the error icon,
// shown on the window thread; returns once the box is closed.
void ShowHeadTemperatureWarning(void* context, const char* text);

}  // namespace kestrova
