// "GprsMode.Ref": Custom before Standard, TAC before manufacturer, the
// default mode markers, and a malformed line reported with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/config_dirs.h"
#include "core/unit/gprs_mode.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

// Fixture that points the configuration directory at a fresh temporary directory and writes both
// GprsMode.Ref files empty, so a case starts with no entries. It also installs a manufacturer
// finder that maps any IMEI beginning with "35" to "Mobrik" and every other IMEI to an empty
// string.
class GprsModeTest : public testing::CoreTest {
 protected:
  GprsModeTest() {
    cfg::Configdir = config_.path();
    ResetConfigDirWarnings();
    // Reset puts the held default mode back as the program starts, so a marker read by an earlier
    // test cannot change this one's answers.
    TheGprsModes().Reset();
    Write("Standard", "");
    Write("Custom", "");
    Services().find_manufacturer_by_tac = [](const std::string& imei) -> std::string {
      return imei.starts_with("35") ? "Mobrik" : "";
    };
  }
  ~GprsModeTest() override {
    // Clearing the hook keeps later tests from reaching this fixture's finder, which captures
    // nothing but would still answer "Mobrik".
    Services().find_manufacturer_by_tac = nullptr;
    // The default mode outlives a free; leave it as the program starts.
    TheGprsModes().Reset();
  }
  void Write(const std::string& dir, const std::string& text) {
    const std::string path = config_.Join("English/" + dir);
    std::filesystem::create_directories(path);
    // The text is written byte for byte with LF line ends and replaces any earlier file; an empty
    // text still leaves an empty file in place.
    std::ofstream(path + "/GprsMode.Ref", std::ios::binary) << text;
  }
  // Frees and reloads on every call, so the answer reflects the files as they are on disk now.
  // Only the mode is returned: 0 stands for A and 1 for B in every case here.
  int Mode(const char* imei) {
    FreeGprsModeRef();
    LoadGprsModeRef();
    return LookupGprsMode(imei).mode;
  }

  testing::TempDir config_;
};

TEST_F(GprsModeTest, LookupRules) {
  struct Case {
    const char* why;
    const char* standard;
    const char* custom;
    const char* imei;
    int want;
  };
  // The loop puts [DEFAULT_MODE_B] ahead of each Standard text. For "TAC before manufacturer",
  // IMEI 351234... matches the Standard TAC entry B, giving 1, even though the finder names Mobrik
  // and Custom lists Mobrik A. For "default set in Standard, used in Custom", the "?" word falls
  // back to the A default from Standard, giving 0.
  const Case kCases[] = {
      {"TAC", "[TAC]\n490154 A\n", "", "490154203237518", 0},
      {"TAC in any case of the mode word", "[tac]\n490154 a\n", "", "490154203237518", 0},
      {"TAC before manufacturer", "[TAC]\n351234 B\n", "[MANUFACTURER]\nMobrik A\n",
       "351234000000000", 1},
      {"manufacturer", "[MANUFACTURER]\nmobrik A\n", "", "351234000000000", 0},
      {"Custom TAC wins", "[TAC]\n490154 B\n", "[TAC]\n490154 A\n", "490154203237518", 0},
      {"other word: default in force", "[DEFAULT_MODE_A]\n[TAC]\n490154 X\n", "",
       "490154203237518", 0},
      {"default set in Standard, used in Custom", "[DEFAULT_MODE_A]\n", "[TAC]\n490154 ?\n",
       "490154203237518", 0},
      {"unknown handset is B whatever the default", "[DEFAULT_MODE_A]\n[TAC]\n111111 A\n", "",
       "490154203237518", 1},
      {"lines before a section, comments, indented lines",
       "490154 A\n# 490154 A\n[TAC]\n  490154 A\n\n", "", "490154203237518", 1},
      {"unknown header keeps the section", "[TAC]\n[OTHER]\n490154 A\n", "", "490154203237518",
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Write("Standard", std::string("[DEFAULT_MODE_B]\n") + c.standard);
    Write("Custom", c.custom);
    EXPECT_EQ(Mode(c.imei), c.want);
  }
  // No case raised a message box, not even the unknown mode words X and ?.
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(GprsModeTest, LastMarkerReadSetsTheDefault) {
  Write("Standard", "[DEFAULT_MODE_A]\n");
  Write("Custom", "[DEFAULT_MODE_B]\n");
  // Standard is read before Custom, so Custom's marker decides: B gives 1, and after Custom is
  // rewritten to A the default becomes 0.
  Mode("1");
  EXPECT_EQ(GetDefaultGprsMode(), 1);
  Write("Custom", "[DEFAULT_MODE_A]\n");
  Mode("1");
  EXPECT_EQ(GetDefaultGprsMode(), 0);
}

TEST_F(GprsModeTest, MalformedLineIsReportedWithItsLine) {
  Write("Standard", "[TAC]\n111111 A\n");
  // The line counted in the error is the fourth of Custom, so the comment line is counted.
  // "333333" has no mode word, which makes the whole Custom file unused.
  Write("Custom", "# site entries\n[TAC]\n222222 A\n333333\n444444 A\n");
  EXPECT_EQ(Mode("111111000000000"), 0);  // the other file is read normally
  ASSERT_EQ(boxes_.count(), 1u);
  const std::string path = GetCustomConfigDir(0) + "/GprsMode.Ref";
  EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
  EXPECT_EQ(boxes_.last().text, "File: " + path + "\n\nLine: 4\n\nExpecting another parameter.:- 333333");
  // The file with the bad line is not used at all.
  EXPECT_EQ(LookupGprsMode("222222000000000").mode, 1);
  // With Custom dropped, 222222 and 444444 match nothing and get mode 1.
  EXPECT_EQ(LookupGprsMode("444444000000000").mode, 1);
}

TEST_F(GprsModeTest, MatchedKeysAreReported) {
  Write("Standard", "[TAC]\n490154 A\n[MANUFACTURER]\nMobrik A\n");
  FreeGprsModeRef();
  LoadGprsModeRef();
  // The result points at the key that matched. Matching by TAC leaves manufacturer null, and
  // 351234 misses the only TAC, so it is matched through the finder's "Mobrik".
  GprsModeResult by_tac = LookupGprsMode("490154203237518");
  ASSERT_NE(by_tac.tac, nullptr);
  EXPECT_STREQ(by_tac.tac, "490154");
  EXPECT_EQ(by_tac.manufacturer, nullptr);
  GprsModeResult by_maker = LookupGprsMode("351234000000000");
  EXPECT_EQ(by_maker.tac, nullptr);
  ASSERT_NE(by_maker.manufacturer, nullptr);
  EXPECT_STREQ(by_maker.manufacturer, "Mobrik");
}

}  // namespace
}  // namespace kestrova
