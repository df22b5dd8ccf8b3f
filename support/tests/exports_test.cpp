// libtolvex32.so exports exactly the functions its header declares, under
// their symbol names (the assembler label where one is given).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ktest/exported_symbols.h"

namespace {

// Reads the header named by TOLVEX_HEADER whole and collects each name it exports; an unreadable
// header yields an empty set, which then fails the counts.
std::set<std::string> HeaderExports() {
  std::ifstream in(TOLVEX_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  // "TOLVEX_API <type> Name(<args>) [__asm__("Symbol")];" across lines.
  const std::regex declaration(
      R"re(TOLVEX_API\s+[\w\s\*]*?\b(\w+)\s*\([^;()]*\)\s*(?:__asm__\s*\(\s*"(\w+)"\s*\))?\s*;)re");
  std::set<std::string> names;
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
    // Group 2 is the assembler label and wins when present, so TolvexAGOpen counts as __AGOpen,
    // while SysType, having none, counts under its own name.
    names.insert((*it)[2].matched ? (*it)[2].str() : (*it)[1].str());
  }
  return names;
}

// The parser must see every family, the labelled graph entries included.
TEST(TolvexExports, HeaderDeclaresEveryFamily) {
  const std::set<std::string> names = HeaderExports();
  int graph_entries = 0;
  for (const std::string& name : names) {
    // rfind from position 0 only tests whether the name starts with the prefix.
    if (name.rfind("__AG", 0) == 0 || name.rfind("__GS", 0) == 0) ++graph_entries;
  }
  EXPECT_EQ(graph_entries, 47);
  for (const char* name : {"SysType", "MajorVersion", "MinorVersion", "Enable3D", "Disable3D",
                           "ExecWindowsProgram", "__AGOpen", "__GSWinNotify", "__GSOpenChildWin",
                           "rs232_init", "rs232_read", "rs232_write", "rs232_exit"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  // Six plain entries, 47 labelled graph entries and four serial ones; any other match raises the
  // size.
  EXPECT_EQ(names.size(), 6u + 47u + 4u);
}

TEST(TolvexExports, LibraryExportsExactlyTheHeader) {
  const std::set<std::string> header = HeaderExports();
  const std::set<std::string> exported = ktest::ExportedSymbols(TOLVEX_FILE);
  // Stops here so a failed nm run gives one message rather than one per header name.
  ASSERT_FALSE(exported.empty()) << "nm gave nothing for " << TOLVEX_FILE;
  // Checked in both directions, so the two sets must be equal and each stray name is reported by
  // itself.
  for (const std::string& name : header) EXPECT_TRUE(exported.count(name)) << "missing " << name;
  for (const std::string& name : exported) EXPECT_TRUE(header.count(name)) << "extra " << name;
}

}  // namespace
