// The External Application of manual mode: an operator's command line run
// without a shell.
#pragma once

#include <string_view>

namespace kplatform {
class Event;
}

namespace kestrova {

// The longest External Application line the settings can hold.
inline constexpr size_t kMaxExtAppLine = 259;

// Splits `line` as command lines have always been read (a quoted argument
// with blanks is one word) and starts it. With `wait`, waits for the first
// of its end and `stop`; a stop first kills it. A line that cannot start is
// ignored: false, and nothing shown.
bool RunExternalApplication(std::string_view line, bool wait, kplatform::Event& stop);

}  // namespace kestrova
