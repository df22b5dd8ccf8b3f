// A Windows command line as an argument vector and back. Programs that take
// a command line as one text (a Notes command, a program to start from a
// script) split it here and hand the words to Process::Start, so no shell
// ever reads the text: ';', quotes and "$(...)" stay bytes of the words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

// The rules programs have always read their command lines with: blanks and
// tabs separate; "..." groups; 2n backslashes before a quote give n and the
// quote acts; 2n+1 give n and a literal quote; other backslashes are literal.
KP_API std::vector<std::string> SplitCommandLine(std::string_view line);
// The words joined back for messages, quoted where they hold a blank.
KP_API std::string JoinCommandLine(const std::vector<std::string>& argv);

}  // namespace kplatform
