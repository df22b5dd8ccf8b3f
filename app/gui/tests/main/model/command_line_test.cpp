/*
 * Checks that CAppCommandLineInfo::Parse fills its fields from a list of parameters. It runs a
 * table of parameter lists, each through a fresh object, and compares every field with the
 * expected one. A field that a case does not name must keep the value that an empty list gives.
 */
#include "gui/main/model/command_line.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// The member defaults are what an empty parameter list must leave, so each case names only the
// fields its flags change.
struct Expect {
  int show_splash = 1, language = -1, sub_language = -1, connect = 1, key = 0;
  const char* profile = "";
  int log = 0, novchk = 0, fft = 1, gonogo = 0;
};

void Check(const CAppCommandLineInfo& info, const Expect& e) {
  EXPECT_EQ(info.show_splash, e.show_splash);
  EXPECT_EQ(info.language, e.language);
  EXPECT_EQ(info.sub_language, e.sub_language);
  EXPECT_EQ(info.connect_at_start, e.connect);
  EXPECT_EQ(info.profile_key_follows, e.key);
  EXPECT_EQ(info.profile_name, e.profile);
  EXPECT_EQ(info.comms_trace_file, e.log);
  EXPECT_EQ(info.no_version_check, e.novchk);
  EXPECT_EQ(info.fft_traces_allowed, e.fft);
  EXPECT_EQ(info.gonogo_at_start, e.gonogo);
}

TEST(CAppCommandLineInfo, EveryFlag) {
  struct Case {
    std::vector<std::string> params;
    Expect want;
  };
  // Flags match with / or - in any letter case, and a later language flag overrides an earlier
  // one. /KEY takes just the next parameter as the profile name, or none when it comes last.
  // Unknown, bare or longer flags such as /LEX change nothing.
  const Case kCases[] = {
      {{}, {}},
      {{"/LE"}, {.language = 9, .sub_language = 2}},
      {{"-lf"}, {.language = 12, .sub_language = 1}},
      {{"/Ld"}, {.language = 7, .sub_language = 1}},
      {{"/LCT"}, {.language = 4, .sub_language = 1}},
      {{"-lcs"}, {.language = 4, .sub_language = 2}},
      {{"/LE", "/LCT"}, {.language = 4, .sub_language = 1}},
      {{"/NOSPLASH"}, {.show_splash = 0}},
      {{"-nocomms"}, {.connect = 0}},
      {{"/LOG"}, {.log = 1}},
      {{"/NoVChk"}, {.novchk = 1}},
      {{"-NOFFT"}, {.fft = 0}},
      {{"/gonogo"}, {.gonogo = 1}},
      {{"-KEY", "Bench2"}, {.key = 1, .profile = "Bench2"}},
      {{"/key", "first", "second"}, {.key = 1, .profile = "first"}},
      {{"before", "/KEY"}, {.key = 1}},
      {{"plain"}, {}},
      {{"/UNKNOWN", "-", "/"}, {}},
      {{"/LEX"}, {}},
      {{"/NOSPLASH", "-GONOGO", "/KEY", "p", "-NOCOMMS", "/LOG"},
       {.show_splash = 0, .connect = 0, .key = 1, .profile = "p", .log = 1, .gonogo = 1}},
  };
  for (const Case& c : kCases) {
    std::string trace;
    // The joined parameters label any failure with its case.
    for (const std::string& p : c.params) trace += p + " ";
    SCOPED_TRACE(trace);
    CAppCommandLineInfo info;
    info.Parse(c.params);
    Check(info, c.want);
  }
}

TEST(CAppCommandLineInfo, PlainParameterAfterProfileIsIgnored) {
  CAppCommandLineInfo info;
  // A second /KEY with its own name leaves the first profile name in place.
  info.Parse({"/KEY", "one", "/KEY", "two"});
  EXPECT_EQ(info.profile_name, "one");
}

}  // namespace
}  // namespace kestrova
