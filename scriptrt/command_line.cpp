// kmorv's command line; see command_line.h.
#include "command_line.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "kplatform/clock.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"

namespace kmorv {

namespace {

// Longer function names are cut to this length.
constexpr size_t kFunctionNameLimit = 200;
constexpr std::string_view kIdleOption = "--idle-timeout=";

// Seconds, decimals allowed; 0 is no limit. False for anything else, and for
// a time that a millisecond count cannot hold.
bool ParseIdleLimit(std::string_view seconds, uint32_t* ms) {
  double value = 0;
  if (!kplatform::ParseNumber(seconds, &value) || value < 0 || value * 1000 >= kplatform::kInfinite) return false;
  *ms = value == 0 ? kplatform::kInfinite : static_cast<uint32_t>(std::max(1.0, std::round(value * 1000)));
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& words) {
  CommandLine cl;
  size_t i = 0;
  // Repeated options are all read. The last accepted value wins, and a refused one leaves the
  // earlier value and records the option in bad_option.
  for (; i < words.size() && words[i].starts_with(kIdleOption); ++i) {
    if (!ParseIdleLimit(std::string_view(words[i]).substr(kIdleOption.size()), &cl.idle_limit_ms)) {
      cl.bad_option = words[i];
    }
  }
  // The order is fixed: "+lib -W" takes "-W" as the function, which means server mode running W.
  if (i < words.size() && words[i] == "-W") {
    cl.no_flush = true;
    ++i;
  }
  if (i < words.size() && !words[i].empty() && words[i][0] == '+') cl.library = words[i++].substr(1);
  if (i >= words.size()) return cl;
  std::string name = words[i++];
  cl.function_given = true;
  // "-name:2323" gives mode 1, port 2323 and function "name". "-name:2323:" gives mode 2. In
  // "-name::" the port stays -1.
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
  // Every word after the function becomes a script argument.
  cl.args.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  return cl;
}

}  // namespace kmorv
