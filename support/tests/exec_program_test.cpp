// Starting programs from a command line: exit codes, the background reaping
// of programs not waited for, bytes that a shell would have read, and the
// descriptors a failed start must not leave behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "tolvex32.h"

namespace {

// Only whether this name is null matters: any non-null wait name makes the call wait for the exit
// code.
constexpr const char* kWaitName = "WinExecWaitSignal";

// The descriptor opendir holds is listed too, but each snapshot is taken the same way, so two
// snapshots still compare equal.
std::set<std::string> OpenDescriptors() {
  std::set<std::string> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  while (dirent* entry = readdir(dir)) fds.insert(entry->d_name);
  closedir(dir);
  return fds;
}

// Children of this process that have ended and not been reaped.
int ZombieChildren() {
  int zombies = 0;
  // Gives -1 when /proc cannot be read; that never equals 0, so the zombie test fails rather than
  // passing unchecked.
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  const std::string me = std::to_string(getpid());
  while (dirent* entry = readdir(proc)) {
    // Non-process entries have no stat file and are skipped; "self" reads this process, whose
    // parent is not itself.
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold blanks, so read after ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::string state, ppid;
    std::istringstream rest(line.substr(close + 1));
    // For "123 (a b) Z 456 …" the text after ')' gives state "Z" and ppid "456".
    if (rest >> state >> ppid && ppid == me && state == "Z") ++zombies;
  }
  closedir(proc);
  return zombies;
}

std::vector<std::string> ArgsWritten(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

std::string Expand(std::string text, const std::string& out, const std::string& out2) {
  // "%O2" is replaced before "%O" so that it is not read as "%O" followed by "2".
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"%P", TOLVEX_PROBE}, {"%O2", out2}, {"%O", out}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      // Searching again after the inserted value keeps a value that contains its own mark from
      // being replaced without end.
      at += value.size();
    }
  }
  return text;
}

TEST(TolvexExec, CommandLinesAndResults) {
  struct Case {
    const char* why;
    const char* line;  // %P the probe, %O and %O2 two files it may write
    bool wait;
    int want;
    std::vector<std::string> args;  // what the probe wrote to %O, when it ran with %O
  };
  // A program killed by SIGTERM (15) is expected to report 128 + 15 = 143.
  const Case kCases[] = {
      {"exit code with a wait name", "%P - 7", true, 7, {}},
      {"the same without a name", "%P - 7", false, 0, {}},
      {"a failing program without a name", "%P - 1", false, 0, {}},
      {"a killed program", "%P - term", true, 128 + 15, {}},
      {"a quoted argument with blanks", "%P %O 0 \"a b\" c", true, 0, {"a b", "c"}},
      {"';' starts nothing further", "%P %O 3 x;%P %O2 0", true, 3, {"x;%P", "%O2", "0"}},
      {"shell syntax stays bytes",
       "%P %O 0 $(touch %O2) 'q' >%O2",
       true,
       0,
       {"$(touch", "%O2)", "'q'", ">%O2"}},
      {"a missing program by path", "/nonexistent/kestrova/prog a", true, -1, {}},
      {"a missing program on PATH", "kestrova-no-such-program a", false, -1, {}},
      {"an empty program name", "\"\" a", true, -1, {}},
      {"an empty line", "", true, -1, {}},
      {"a blank line", " \t ", false, -1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ktest::TempDir dir;
    const std::string out = dir.Join("out"), out2 = dir.Join("out2");
    const std::string line = Expand(c.line, out, out2);
    const std::set<std::string> fds_before = OpenDescriptors();
    EXPECT_EQ(ExecWindowsProgram(nullptr, nullptr, line.c_str(), 1, c.wait ? kWaitName : nullptr),
              c.want);
    // Every case, failed starts included, must leave the same descriptors open as before the call.
    EXPECT_EQ(OpenDescriptors(), fds_before);
    if (!c.args.empty()) {
      std::vector<std::string> want;
      for (const std::string& arg : c.args) want.push_back(Expand(arg, out, out2));
      EXPECT_EQ(ArgsWritten(out), want);
    }
    // No case should create %O2: its mark appears only inside arguments, so the file shows up only
    // if some text was run as a second command.
    EXPECT_NE(access(out2.c_str(), F_OK), 0) << "a second program ran";
  }
}

TEST(TolvexExec, NullCommandLineStartsNothing) {
  EXPECT_EQ(ExecWindowsProgram(nullptr, nullptr, nullptr, 1, kWaitName), -1);
  EXPECT_EQ(ExecWindowsProgram(nullptr, nullptr, nullptr, 1, nullptr), -1);
}

TEST(TolvexExec, ProgramsNotWaitedForLeaveNoZombie) {
  const std::string line = std::string(TOLVEX_PROBE) + " - 5";
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(ExecWindowsProgram(nullptr, nullptr, line.c_str(), 0, nullptr), 0);
  // The three programs are never waited for, so the check polls until the background reaping has
  // collected them.
  EXPECT_TRUE(ktest::Eventually([] { return ZombieChildren() == 0; }));
}

}  // namespace
