// R740Test without a file becomes R740Test-windows (exec) for its windows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ktest/temp_dir.h"

namespace {

// With a platform plugin that does not exist, Qt refuses to start and says
// so: the windowed program was reached, with Qt, under the program's name.
TEST(R740TestProgram, WithoutAFileItBecomesTheWindowedProgram) {
  ktest::TempDir dir;
  for (const char* arguments : {"", "--developer"}) {
    SCOPED_TRACE(arguments);
    const std::string command = "cd '" + dir.path() + "' && ulimit -c 0 && " +
                                "QT_QPA_PLATFORM=no-such-platform " + R740TEST_PROGRAM + " " +
                                arguments + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    EXPECT_FALSE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    const std::string err = ktest::ReadFile(dir.Join("err.txt"));
    EXPECT_NE(err.find("no-such-platform"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot start"), std::string::npos) << err;
  }
}

}  // namespace
