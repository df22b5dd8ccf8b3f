// The command line of kestrova: flags with "/" or "-" in any case, and the
// profile name after KEY. The program opens no file named on its command
// line; plain parameters other than the profile are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class CAppCommandLineInfo {
 public:
  // One parameter, as the framework hands it over (the flag character
  // still in front of a flag).
  void ParseParam(std::string_view param);
  // Every parameter in order (argv without the program name).
  void Parse(const std::vector<std::string>& params);

  int show_splash = 1;        // NOSPLASH sets 0
  int language = -1;          // -1: none given
  int sub_language = -1;
  int connect_at_start = 1;   // NOCOMMS sets 0
  int profile_key_follows = 0;
  std::string profile_name;
  int comms_trace_file = 0;   // LOG
  int no_version_check = 0;   // NOVCHK
  int fft_traces_allowed = 1; // NOFFT sets 0
  int gonogo_at_start = 0;    // GONOGO

 private:
  void ParseFlag(std::string_view flag);
  bool profile_taken_ = false;
};

}  // namespace kestrova
