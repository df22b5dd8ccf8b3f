// What a shared library exports, as the dynamic linker sees it: a library's
// test compares it with the names its header declares.
#pragma once

#include <set>
#include <string>

namespace ktest {

// The defined dynamic symbols of `library_file` (`nm -D`), without those
// every shared object carries from the toolchain; empty when nm fails.
std::set<std::string> ExportedSymbols(const std::string& library_file);

}  // namespace ktest
