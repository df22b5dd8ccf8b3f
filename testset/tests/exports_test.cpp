// libcdlib.so exports exactly the functions its header declares.
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "ktest/exported_symbols.h"
#include "module_fixture.h"

namespace cdlib {
namespace {

using testing_support::CdlibFile;
using testing_support::Library;

// Reads the whole header named by CDLIB_HEADER into one string and gathers the word captured
// before each "(" that follows CDLIB_API. The set drops a name declared twice.
std::set<std::string> HeaderExports() {
  std::ifstream in(CDLIB_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  // "CDLIB_API <return type> Name(" across line breaks.
  const std::regex declaration(R"(CDLIB_API\s+[\w\s\*]*?\b(\w+)\s*\()");
  std::set<std::string> names;
  // The lazy [\w\s\*]*? lets the return type span words, blanks, line breaks and pointer stars, so
  // the capture is the last word before the parenthesis. For example, "CDLIB_API int\nGetTchTn("
  // yields GetTchTn.
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  names.erase("__attribute__");  // the macro's own definition
  return names;
}

// The parser must see every family, not stop at the first one.
TEST(Exports, HeaderDeclaresSomething) {
  const std::set<std::string> names = HeaderExports();
  // A floor on the count catches a parse that matched only part of the header. The sampled names
  // below cover each family, so a lost family fails under its own name.
  EXPECT_GE(names.size(), 300u);
  for (const char* name : {"GetErrorString", "SetDebugFile", "SetSystemType", "GetTchTn",
                           "WaitForRfgenLevel", "GetAuthentChallenge", "SetCliData",
                           "GetRxLevLimits", "GPRS_SetEnableGprsNetwork", "GPRS_GetRxblerLimits",
                           "Register", "WaitForPageMobileEx", "GetMoSmsData2", "EvaluateAllTx",
                           "TracePoint", "WaitForGprsHandoff", "GPRS_MeasureRxQual",
                           "SetHeadTemperatureHook"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}

// Compares the two sets both ways, so a declared but unexported name and an exported but
// undeclared symbol each fail separately, with their name.
TEST(Exports, LibraryExportsExactlyTheHeader) {
  const std::set<std::string> header = HeaderExports();
  const std::set<std::string> exported = ktest::ExportedSymbols(CdlibFile());
  // Without this stop, an unreadable library file would report every header name as missing.
  ASSERT_FALSE(exported.empty()) << "nm gave nothing for " << CdlibFile();
  for (const std::string& name : header) EXPECT_TRUE(exported.count(name)) << "missing " << name;
  for (const std::string& name : exported) EXPECT_TRUE(header.count(name)) << "extra " << name;
}

TEST(Exports, EveryDeclarationResolvesByName) {
  std::string error;
  // Loads the library and resolves each declared name, so the names seen in the symbol listing
  // must also be reachable at run time.
  auto library = Library::Open(CdlibFile(), &error);
  ASSERT_NE(library, nullptr) << error;
  for (const std::string& name : HeaderExports()) {
    EXPECT_NE(library->Symbol(name.c_str()), nullptr) << name;
  }
}

TEST(Exports, LanguageModulesExportOnlyTheirTable) {
  for (const char* suffix : {"_FR", "_GR", "_CH", "_CS"}) {
    SCOPED_TRACE(suffix);
    const std::set<std::string> exported =
        ktest::ExportedSymbols(testing_support::LanguageModuleFile(suffix));
    // Each language module may export only its string table symbol, and nothing else.
    EXPECT_EQ(exported, std::set<std::string>{"CdlibStringTable"});
  }
}

}  // namespace
}  // namespace cdlib
