// Directories, programs and dates: CHDIR, MKDIR, RENAME, DELETE, SYSTEM and
// DBDATE. SYSTEM never hands its command line to a shell unless the script
// asks for the command interpreter with "-": the words are split as Windows
// splits them and the program is started from the word vector.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "language/command_results.h"
#include "outside/outside_commands.h"
#include "kplatform/clock.h"
#include "kplatform/command_line.h"
#include "kplatform/numbers.h"
#include "kplatform/process.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// CHDIR fails when the current directory is longer than this.
constexpr size_t kPathLimit = 199;
// SYSTEM's joined command line is cut to this length before it is split or given to the shell.
constexpr size_t kCommandLineLimit = 399;

// The string of `arg`, or false when it does not give one.
bool StringArg(Runtime& rt, ValueNode* arg, std::string* text) {
  if (arg == nullptr || rt.Evaluate(arg) != kString) return false;
  *text = rt.result().text;
  return true;
}

std::string TwoDigitFields(const std::tm& tm, const char* format) {
  char text[32];
  // tm_year counts from 1900, so 2024 gives 124 and then 24, while 1999 keeps 99.
  const int year = tm.tm_year >= 100 ? tm.tm_year - 100 : tm.tm_year;
  std::snprintf(text, sizeof text, format, year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

int CmdChdir(Runtime& rt, ValueNode* args, int /*op*/) {
  char here[4096];
  // The current directory is read before changing, so CHDIR returns the directory it left, or just
  // the current one without an argument.
  if (getcwd(here, sizeof here) == nullptr || std::string(here).size() > kPathLimit) {
    return rt.Fail("Path too long");
  }
  std::string path;
  if (StringArg(rt, args, &path)) {
    // A Windows drive letter has no Linux counterpart; the rest is the path.
    if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
    // A bare "C:" becomes empty and changes nothing.
    if (!path.empty() && chdir(path.c_str()) != 0) return rt.Fail("Chdir Failed");
  }
  return StringResult(rt, here);
}

int CmdMkdir(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string name;
  if (!StringArg(rt, args, &name)) return rt.Fail("#1");
  if (mkdir(name.c_str(), 0777) != 0) return rt.Fail("Mkdir Failed");
  return StringResult(rt, name);
}

int CmdRename(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string from, to;
  if (!StringArg(rt, args, &from)) return rt.Fail("#1");
  if (!StringArg(rt, args->next, &to)) return rt.Fail("#2");
  if (std::rename(from.c_str(), to.c_str()) != 0) return rt.Fail("Rename failed");
  return StringResult(rt, to);
}

int CmdDelete(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string name;
  if (!StringArg(rt, args, &name)) return rt.Fail("#1");
  if (std::remove(name.c_str()) != 0) return rt.Fail("Failed to remove file");
  return StringResult(rt, name);
}

int CmdSystem(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr) return rt.Fail("#1");
  bool wait = true, interpreter = false;
  std::string line;
  for (ValueNode* arg = args; arg != nullptr; arg = arg->next) {
    const int r = rt.Evaluate(arg);
    if (r == kString) {
      std::string text = rt.result().text;
      if (arg == args) {
        size_t at = 0;
        // Leading flags on the first string only: '&' returns without waiting, '-' runs through
        // /bin/sh, '*' is accepted and dropped, as "&-ls" runs "ls" in the shell without waiting.
        for (; at < text.size() && (text[at] == '&' || text[at] == '*' || text[at] == '-'); ++at) {
          if (text[at] == '&') wait = false;
          if (text[at] == '-') interpreter = true;
        }
        text.erase(0, at);
      }
      // Arguments are joined with no separator; numbers appear in decimal or the short six-digit
      // form.
      line += text;
    } else if (r == kInteger) {
      line += std::to_string(rt.result().integer);
    } else if (r == kDouble) {
      line += kplatform::FormatShort(rt.result().real, 6);
    } else {
      return rt.Fail("#1");
    }
  }
  line.resize(std::min(line.size(), kCommandLineLimit));
  const std::vector<std::string> argv =
      interpreter ? std::vector<std::string>{"/bin/sh", "-c", line} : kplatform::SplitCommandLine(line);
  std::unique_ptr<kplatform::Process> process = kplatform::Process::Start(argv);
  if (process == nullptr) return rt.Fail("Shell failed");
  // Without waiting the result is 0 at once, whatever the program later returns.
  if (!wait) return IntegerResult(rt, 0);
  process->Wait(kplatform::kInfinite);
  // -1 stands in when the process gives no exit code.
  return IntegerResult(rt, process->ExitCode().value_or(-1));
}

int CmdDbdate(Runtime& rt, ValueNode* args, int /*op*/) {
  const int kind = args == nullptr ? kNoKind : rt.Evaluate(args);
  if (args == nullptr) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::string text = TwoDigitFields(tm, "%2d%2d%2d%2d%2d.%2d");
    for (char& c : text) {
      // "%2d" pads with blanks, which become zeros: 5 March 2024 09:07:03 gives "2403050907.03".
      if (c == ' ') c = '0';
    }
    return StringResult(rt, text);
  }
  // An integer argument gives the seconds passed since that time.
  if (kind == kInteger) return IntegerResult(rt, static_cast<int32_t>(std::time(nullptr) - rt.result().integer));
  if (kind != kString) return rt.Fail("#1");
  const std::string text = rt.result().text;
  // An all-digit string is taken as seconds since the epoch and formatted like the no-argument
  // form.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    const std::time_t t = CInteger(text.c_str());
    std::tm tm{};
    localtime_r(&t, &tm);
    return StringResult(rt, TwoDigitFields(tm, "%02d%02d%02d%02d%02d.%02d"));
  }
  if (text.size() != 13) return rt.Fail("Couldn't convert");
  const std::string& s = text;
  // A 13-character string is reshaped without checking its digits: "2403050907.03" becomes
  // "05-03-24:09:07.03", skipping the character at index 10.
  return StringResult(rt, s.substr(4, 2) + "-" + s.substr(2, 2) + "-" + s.substr(0, 2) + ":" + s.substr(6, 2) +
                              ":" + s.substr(8, 2) + "." + s.substr(11, 2));
}

}  // namespace kmorv
