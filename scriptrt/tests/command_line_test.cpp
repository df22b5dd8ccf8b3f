// kmorv's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace kmorv {
namespace {

TEST(CommandLine, ReadsFlagsLibraryFunctionAndMode) {
  struct Case {
    const char* why;
    std::vector<std::string> words;
    bool no_flush;
    std::string library;
    bool given;
    std::string function;
    int mode;
    int port;
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {"nothing", {}, false, "", false, "", 0, -1, {}},
      {"flag, library, function and arguments", {"-W", "+mylib", "report", "5", "x"},
       true, "mylib", true, "report", 0, -1, {"5", "x"}},
      {"-W only counts first", {"+mylib", "-W"}, false, "mylib", true, "W", 1, -1, {}},
      {"-W is compared exactly", {"-w"}, false, "", true, "w", 1, -1, {}},
      {"server on port 23", {"-srv"}, false, "", true, "srv", 1, -1, {}},
      {"server on a port", {"-srv:2323", "a"}, false, "", true, "srv", 1, 2323, {"a"}},
      {"restart copies", {"-srv:2323:"}, false, "", true, "srv", 2, 2323, {}},
      {"restart copies, no port", {"-srv::"}, false, "", true, "srv", 2, -1, {}},
      {"a port that is not a number", {"-srv:x"}, false, "", true, "srv", 1, -1, {}},
      {"the C conversion of the port", {"-srv:81z"}, false, "", true, "srv", 1, 81, {}},
      {"an empty server name", {"-:4000"}, false, "", true, "", 1, 4000, {}},
      {"a name with a dot is kept for the driver", {"test.mrv"}, false, "", true, "test.mrv", 0, -1, {}},
      {"a library argument after the function is an argument", {"f", "+lib"}, false, "", true, "f", 0, -1, {"+lib"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const CommandLine cl = ParseCommandLine(c.words);
    EXPECT_EQ(cl.no_flush, c.no_flush);
    EXPECT_EQ(cl.library, c.library);
    EXPECT_EQ(cl.function_given, c.given);
    EXPECT_EQ(cl.function, c.function);
    EXPECT_EQ(cl.server_mode, c.mode);
    EXPECT_EQ(cl.port, c.port);
    EXPECT_EQ(cl.args, c.args);
  }
}

TEST(CommandLine, KeepsAtMost200CharactersOfTheName) {
  EXPECT_EQ(ParseCommandLine({std::string(250, 'f')}).function, std::string(200, 'f'));
}

}  // namespace
}  // namespace kmorv
