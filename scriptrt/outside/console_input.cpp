// Reading from the console: the line editor, INPUT and KEY. Keys come from
// the active console device (console.h): the telnet terminal in server
// mode, the window console (or standard input headless) otherwise.
#include <cstdlib>
#include <string>

#include "outside/outside_commands.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// The longest line INPUT takes; a length in the format outside 1 to 198 falls back to it.
constexpr size_t kInputLimit = 198;

// kNothing is an empty line or a zero key, kAborted a -1 or non-printing key, kLine a non-empty
// line ended by Enter.
enum class LineAnswer { kNothing, kAborted, kLine };

LineAnswer EditLine(Console& console, size_t max, std::string* line) {
  line->clear();
  console.PutText("@+");
  // Every return goes through `end`, so the "@-" that closes the edit always follows the "@+" sent
  // at its start.
  auto end = [&console](LineAnswer answer) {
    console.PutText("@-");
    return answer;
  };
  for (;;) {
    int key = console.ReadLineKey();
    if (key == 0) return end(LineAnswer::kNothing);
    if (key == -1) return end(LineAnswer::kAborted);
    if (key == kKeyBackspace) {
      // Backspace on an empty line rings the bell instead of erasing.
      if (line->empty()) {
        console.PutText("\a");
      } else {
        line->pop_back();
        console.PutText("\b \b");
      }
      continue;
    }
    if (key == 9) key = ' ';
    // Enter on an empty line counts as nothing, which CmdInput turns into a failure.
    if (key == kKeyEnter) return end(line->empty() ? LineAnswer::kNothing : LineAnswer::kLine);
    // The text typed so far stays in `line`; CmdInput fails only on kNothing, so an aborted edit
    // still yields it.
    if (key < 32 || key > 126) return end(LineAnswer::kAborted);
    // At the cap further characters are dropped with a bell, while Backspace and Enter still work.
    if (line->size() >= max) {
      console.PutText("\a");
      continue;
    }
    line->push_back(static_cast<char>(key));
    // An '@' is echoed doubled, but the line keeps only one.
    console.PutText(key == '@' ? "@@" : std::string(1, static_cast<char>(key)).c_str());
  }
}

// Every character before the first control character must be in `allowed`.
bool OnlyBeforeEnd(const std::string& text, const char* allowed) {
  for (char c : text) {
    // Checking stops at the first byte of value 10 or below, so an empty text passes, "12" passes
    // and "12a" fails.
    if (static_cast<unsigned char>(c) <= 10) break;
    if (std::string_view(allowed).find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Collects raw keys without echo or editing until Enter or a negative key; an empty result fails
// with no message.
int ReadRawLine(Runtime& rt) {
  std::string line;
  for (int key = rt.console().ReadKey(); key >= 0 && key != kKeyEnter; key = rt.console().ReadKey()) {
    line.push_back(static_cast<char>(key));
  }
  if (line.empty()) return rt.Fail(nullptr);
  rt.result().text = line;
  return kString;
}

}  // namespace

int CmdInput(Runtime& rt, ValueNode* args, int /*op*/) {
  char kind = 'S';
  size_t max = kInputLimit;
  if (args != nullptr) {
    if (rt.Evaluate(args) != kString) return rt.Fail("#1");
    const std::string format = rt.result().text;
    // An empty format gives kind '\0', which fails as "#2" below.
    kind = format.empty() ? '\0' : format[0];
    if (kind == '-') return ReadRawLine(rt);
    if (kind != 'S' && kind != 'I' && kind != 'F') return rt.Fail("#2");
    const int32_t n = CInteger(format.c_str() + 1);
    // The number after the letter caps the line when it lies in 1 to 198, as "I5" allows five
    // characters; any other value leaves the cap at 198.
    max = n >= 1 && n <= static_cast<int32_t>(kInputLimit) ? static_cast<size_t>(n) : kInputLimit;
  }
  std::string line;
  if (EditLine(rt.console(), max, &line) == LineAnswer::kNothing) return rt.Fail(nullptr);
  switch (kind) {
    case 'I':
      if (!OnlyBeforeEnd(line, "+-0123456789")) return rt.Fail("NOT INTEGER");
      rt.result().integer = CInteger(line.c_str());
      return kInteger;
    case 'F':
      if (!OnlyBeforeEnd(line, "+-0123456789.Ee")) return rt.Fail("NOT FLOAT");
      // strtod takes the longest valid prefix, so "1.2.3" passes the character check and yields
      // 1.2.
      rt.result().real = std::strtod(line.c_str(), nullptr);
      return kDouble;
    default:
      rt.result().text = line;
      return kString;
  }
}

int CmdKey(Runtime& rt, ValueNode* args, int /*op*/) {
  // Without an argument the kind is kNoKind, which falls through to a blocking read returning the
  // key as an integer.
  const int kind = args == nullptr ? kNoKind : rt.Evaluate(args);
  if (kind == kInteger) {
    // An integer argument pushes that key back for the next read and returns the same integer.
    rt.console().UngetKey(rt.result().integer);
    return kInteger;
  }
  if (kind == kDouble) {
    // The telnet terminal answers at once (-1: nothing waiting); the window
    // asks with its pop-up (0: closed without a key); headless nothing can.
    const int key = rt.console().PollKey();
    if (key < 0 || (key == 0 && !rt.options().server_mode)) return rt.Fail(nullptr);
    rt.result().integer = key;
    return kInteger;
  }
  const int key = rt.console().ReadKey();
  if (kind == kString) {
    // A string argument gives the key as a one-character string, keeping only its low byte.
    rt.result().text = std::string(1, static_cast<char>(key));
    return kString;
  }
  rt.result().integer = key;
  return kInteger;
}

}  // namespace kmorv
