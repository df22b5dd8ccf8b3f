// kmorv's command line; see command_line.h.
#include "command_line.h"

#include "runtime.h"

namespace kmorv {

namespace {
constexpr size_t kFunctionNameLimit = 200;
}

CommandLine ParseCommandLine(const std::vector<std::string>& words) {
  CommandLine cl;
  size_t i = 0;
  if (i < words.size() && words[i] == "-W") {
    cl.no_flush = true;
    ++i;
  }
  if (i < words.size() && !words[i].empty() && words[i][0] == '+') cl.library = words[i++].substr(1);
  if (i >= words.size()) return cl;
  std::string name = words[i++];
  cl.function_given = true;
  if (!name.empty() && name[0] == '-') {
    cl.server_mode = 1;
    name.erase(0, 1);
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
      const std::string after = name.substr(colon + 1);
      if (!after.empty() && after[0] >= '0' && after[0] <= '9') cl.port = CInteger(after.c_str());
      if (after.find(':') != std::string::npos) cl.server_mode = 2;
      name.resize(colon);
    }
  }
  cl.function = name.substr(0, kFunctionNameLimit);
  cl.args.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  return cl;
}

}  // namespace kmorv
