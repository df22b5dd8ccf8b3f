// The scripts and settings files shipped in the installation tree load
// without a message and are written back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run/script_file.h"
#include "kplatform/paths.h"
#include "core/tests/test_registry.h"

namespace kestrova::testing {
namespace {

// Scripts are looked for in the Scripts folder of the installation tree, which the build passes in
// as KESTROVA_DIST_DIR.
const std::string kScriptDir = kplatform::JoinPath(KESTROVA_DIST_DIR, "Scripts");

// Returns the names of the regular files in the script folder that match the pattern, and drops
// directories and other entries. A listing error fails the test through EXPECT_EQ but does not
// stop it, so the count checks in the test also get to report the result.
std::vector<std::string> Shipped(const char* pattern) {
  std::vector<kplatform::DirEntry> entries;
  EXPECT_EQ(kplatform::ListDirectory(kScriptDir, &entries, pattern), 0);
  std::vector<std::string> names;
  for (const auto& e : entries) {
    if (e.is_regular) names.push_back(e.name);
  }
  return names;
}

using SampleScriptsTest = CoreTest;

TEST_F(SampleScriptsTest, ShippedFilesLoadAndSaveUnchanged) {
  const std::vector<std::string> scripts = Shipped("*.seq");
  const std::vector<std::string> settings = Shipped("*.stg");
  EXPECT_GE(scripts.size(), 2u) << "a full and a short test";
  EXPECT_GE(settings.size(), 1u);
  TempDir out;
  std::vector<std::string> all = scripts;
  all.insert(all.end(), settings.begin(), settings.end());
  for (const std::string& name : all) {
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_TRUE(ReadScriptText(kplatform::JoinPath(kScriptDir, name), &text));
    ScriptStepList steps;
    int line = 0;
    // A failure shows the line number the parser returned and the text of the last box, which
    // holds the refusal for that line.
    EXPECT_EQ(ParseScript(text, &steps, &line), 1) << "line " << line << ": " << boxes_.last().text;
    EXPECT_GT(steps.size(), 10u);
    ASSERT_EQ(WriteScriptFile(steps, out.Join(name)), 1);
    std::string saved;
    ASSERT_TRUE(ReadScriptText(out.Join(name), &saved));
    // Matching byte for byte shows that the shipped files are already in the writer's own form, so
    // saving them from the program leaves them unchanged.
    EXPECT_EQ(saved, text) << "shipped files are written as the program writes them";
  }
  // Any box shown during the loop would mean a refused statement or a save error for one of the
  // files.
  EXPECT_EQ(boxes_.count(), 0u);
}

}  // namespace
}  // namespace kestrova::testing
