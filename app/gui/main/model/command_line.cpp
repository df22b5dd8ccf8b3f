/*
 * Turns command-line parameters into start-up settings: a leading slash or dash marks a flag,
 * matched without regard to case against the language table first and then the fixed switches.
 */
#include "command_line.h"

#include "kplatform/paths.h"

namespace kestrova {

namespace {

struct LanguageFlag {
  const char* name;
  int language;
  int sub_language;
};

constexpr LanguageFlag kLanguageFlags[] = {
    {"LE", 9, 2}, {"LF", 12, 1}, {"LD", 7, 1}, {"LCT", 4, 1}, {"LCS", 4, 2},
};

}  // namespace

void CAppCommandLineInfo::ParseParam(std::string_view param) {
  if (!param.empty() && (param.front() == '/' || param.front() == '-')) {
    ParseFlag(param.substr(1));
    return;
  }
  // Only the first plain parameter after KEY becomes the profile; plain parameters seen before
  // KEY, and any after the name, are dropped.
  if (profile_key_follows != 0 && !profile_taken_) {
    profile_name = std::string(param);
    profile_taken_ = true;
  }
}

void CAppCommandLineInfo::Parse(const std::vector<std::string>& params) {
  for (const std::string& param : params) ParseParam(param);
}

void CAppCommandLineInfo::ParseFlag(std::string_view flag) {
  auto is = [flag](const char* name) { return kplatform::EqualNoCase(flag, name); };
  // A matching language flag returns at once, and a later language flag overwrites an earlier one.
  for (const LanguageFlag& lang : kLanguageFlags) {
    if (is(lang.name)) {
      language = lang.language;
      sub_language = lang.sub_language;
      return;
    }
  }
  if (is("NOSPLASH")) show_splash = 0;
  else if (is("NOCOMMS")) connect_at_start = 0;
  else if (is("KEY")) profile_key_follows = 1;
  else if (is("LOG")) comms_trace_file = 1;
  else if (is("NOVCHK")) no_version_check = 1;
  else if (is("NOFFT")) fft_traces_allowed = 0;
  else if (is("GONOGO")) gonogo_at_start = 1;
  // Unknown flags are ignored.
}

}  // namespace kestrova
