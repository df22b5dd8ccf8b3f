/*
 * Parses `nm -D --defined-only` output, keeping each line's third field as a name, then drops the
 * toolchain's standard symbols.
 */
#include "ktest/exported_symbols.h"

#include <cstdio>
#include <sstream>

namespace ktest {

std::set<std::string> ExportedSymbols(const std::string& library_file) {
  std::set<std::string> names;
  // The single quotes keep a path with spaces as one shell argument.
  const std::string command = "nm -D --defined-only '" + library_file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Lines that do not split into three fields are skipped.
    if (fields >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  for (const char* standard : {"_init", "_fini", "_edata", "_end", "__bss_start"}) {
    names.erase(standard);
  }
  return names;
}

}  // namespace ktest
