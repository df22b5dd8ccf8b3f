// libkxodbc.so exports exactly the functions its header declares, and its
// language modules only their table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ktest/exported_symbols.h"
#include "kxodbc.h"
#include "odbc_fixture.h"

namespace kxodbc::testing {
namespace {

// Reads the header named by KXODBC_HEADER whole and collects the name of every declaration marked
// KXODBC_API; the set drops any name declared twice.
std::set<std::string> HeaderExports() {
  std::ifstream in(KXODBC_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  // The lazy prefix takes the return type and any stars, so the capture is the last word before
  // "(": for "KXODBC_API void* OD_SetLanguage(" it is OD_SetLanguage.
  const std::regex declaration(R"(KXODBC_API\s+[\w\s\*]*?\b(\w+)\s*\()");
  std::set<std::string> names;
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  names.erase("__attribute__");  // the macro's own definition
  return names;
}

// Keeps the text before the last '/', so "a/b/libx.so" gives "a/b"; with no '/', rfind yields npos
// and the whole string comes back.
std::string Directory(const std::string& file) { return file.substr(0, file.rfind('/')); }

TEST(Exports, LibraryExportsExactlyTheSixOfTheHeader) {
  const std::set<std::string> header = HeaderExports();
  EXPECT_EQ(header, (std::set<std::string>{"OD_ExecuteScript", "OD_InitParamVariable",
                                           "OD_InitReturnVariable", "OD_TidyUpVariables",
                                           "OD_TidyUpSQL", "OD_SetLanguage"}));
  // With the check above, this pins the built library's exports to exactly these six names and
  // nothing more.
  EXPECT_EQ(ktest::ExportedSymbols(KXODBC_FILE), header);
}

TEST(Exports, LanguageModulesExportOnlyTheirTable) {
  for (const char* name : {"KESTREX_FR", "KESTREX_GR", "KESTREX_CH", "KESTREX_CS"}) {
    SCOPED_TRACE(name);
    // Each module is looked for beside the library, named lib<name>.so.
    const std::string file = Directory(KXODBC_FILE) + "/lib" + name + ".so";
    EXPECT_EQ(ktest::ExportedSymbols(file), std::set<std::string>{"KxodbcStringTable"});
  }
}

TEST(Exports, SetLanguageGivesTheModuleNullOrThePrimaryId) {
  OD_Error error{};
  // Block B reads $Y, which nothing sets, so every run of this file fails the same way and only
  // the message's language changes.
  const std::string path = WriteTestFile("lang.odbc", "{S}\n<B>\n$X = $Y\n");
  ASSERT_EQ(OD_ExecuteScript(path.c_str(), "S", "B", 0, nullptr, 0, nullptr, -1, &error),
            OD_RESULT_ERROR);
  EXPECT_STREQ(error.message, "Undefined variable");

  // For primary id 9 the expected result is the id itself cast to a pointer, not a module handle.
  EXPECT_EQ(OD_SetLanguage(9, 1), reinterpret_cast<void*>(intptr_t{9}));
  void* german = OD_SetLanguage(7, 1);
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(OD_SetLanguage(7, 2), german) << "a module loaded earlier stays loaded";
  ASSERT_EQ(OD_ExecuteScript(path.c_str(), "S", "B", 0, nullptr, 0, nullptr, -1, &error),
            OD_RESULT_ERROR);
  EXPECT_EQ(error.code, 13);
  EXPECT_STREQ(error.message, "Undefinierte Variable");

  // Another primary id leaves the texts as they are.
  EXPECT_EQ(OD_SetLanguage(9, 1), reinterpret_cast<void*>(intptr_t{9}));
  ASSERT_EQ(OD_ExecuteScript(path.c_str(), "S", "B", 0, nullptr, 0, nullptr, -1, &error),
            OD_RESULT_ERROR);
  EXPECT_STREQ(error.message, "Undefinierte Variable");
}

}  // namespace
}  // namespace kxodbc::testing
