/*
 * Runs the command through the shell and gathers its whole standard output; the exit status is
 * discarded.
 */
#include "ktest/command_output.h"

#include <cstdio>

namespace ktest {

std::string CommandOutput(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace ktest
