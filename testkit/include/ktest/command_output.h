// What a shell command writes to standard output, for tests that read a
// program's result (pdftotext, kdbm -l, ...). Empty when it cannot start.
#pragma once

#include <string>

namespace ktest {

std::string CommandOutput(const std::string& command);

}  // namespace ktest
