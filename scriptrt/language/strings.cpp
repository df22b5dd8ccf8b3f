// String commands: access (LENS, MIDS, LOCS, VALS), ASCII, FORMAT, SUBSTR,
// RESIZE and MATCHES. Positions count from 0; strings are byte strings.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>

#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/matcher.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// MIDS cuts its source string to this many bytes before taking the substring, so a start of up to
// 198 is accepted.
constexpr size_t kMidsLimit = 198;
constexpr size_t kFormatTemplateLimit = 198;
constexpr size_t kResizeLimit = 200;

// Each of these helpers stores a value in rt.result() and returns its type code, so a command can
// end with `return String(...)` or `return Integer(...)`.
int String(Runtime& rt, std::string v) {
  rt.result().text = std::move(v);
  return kString;
}
int Integer(Runtime& rt, int32_t v) {
  rt.result().integer = v;
  return kInteger;
}

enum AccessOp { kMids = 1, kLens, kLocs, kVals };

}  // namespace

// The op picks the command, and every command evaluates its string first. MIDS takes the string, a
// start and a length. LENS takes only the string. LOCS takes the string and a character. VALS
// takes the string and a position.
int CmdStringAccess(Runtime& rt, ValueNode* args, int op) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("Arg #1");
  // The string is copied because evaluating the later arguments overwrites rt.result().
  std::string s = rt.result().text;
  if (op == kLens) return Integer(rt, static_cast<int32_t>(s.size()));
  ValueNode* second = args->next;
  if (op == kMids) {
    if (s.size() > kMidsLimit) s.resize(kMidsLimit);
    if (second == nullptr) return rt.Fail("#1");
    if (rt.Evaluate(second) != kInteger) return rt.Fail("#2");
    const int32_t start = rt.result().integer;
    if (second->next == nullptr) return rt.Fail("#3");
    if (rt.Evaluate(second->next) != kInteger) return rt.Fail("#4");
    const int32_t length = rt.result().integer;
    // A negative start or length fails as a start past the end does: it
    // would reach outside the string.
    if (start < 0 || length < 0 || static_cast<size_t>(start) > s.size()) return rt.Fail(nullptr);
    // substr cuts the length at the end of the string. For "hello", start 3 and length 10 give
    // "lo", and start 5 gives "".
    return String(rt, s.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
  }
  if (second == nullptr) return rt.Fail("#1");
  const int r = rt.Evaluate(second);
  if (op == kLocs) {
    unsigned char c;
    if (r == kString) {
      // For an empty string this reads the terminator, so c is 0 and the search fails below.
      c = static_cast<unsigned char>(rt.result().text.c_str()[0]);
    } else if (r == kInteger) {
      // Only the low byte counts: 321 searches for 65, which is 'A'.
      c = static_cast<unsigned char>(rt.result().integer);
    } else {
      return rt.Fail("#2");
    }
    // A zero character never matches, even though find could locate an embedded zero byte.
    const size_t at = c == 0 ? std::string::npos : s.find(static_cast<char>(c));
    if (at == std::string::npos) return rt.Fail(nullptr);
    return Integer(rt, static_cast<int32_t>(at));
  }
  if (r != kInteger) return rt.Fail("#2");
  const int32_t i = rt.result().integer;
  if (i < 0 || static_cast<size_t>(i) >= s.size()) return rt.Fail("Off limits");
  // The byte is read as signed, so byte 0xE9 gives -23, not 233.
  return Integer(rt, static_cast<signed char>(s[static_cast<size_t>(i)]));
}

// A string gives back its first character, and an integer gives a one-byte string of its low byte.
// Zero gives the empty string rather than a string holding a zero byte.
int CmdAscii(Runtime& rt, ValueNode* args, int /*op*/) {
  const int r = args == nullptr ? kFailed : rt.Evaluate(args);
  if (r == kString) return String(rt, rt.result().text.substr(0, 1));
  if (r != kInteger) return rt.Fail("#1");
  const char c = static_cast<char>(rt.result().integer);
  return String(rt, c == 0 ? std::string() : std::string(1, c));
}

namespace {

// A template with exactly one floating conversion (flags, a width and a
// precision of digits, no "*") and any number of "%%". Anything else would
// hand the C formatter an argument it does not have.
bool FormatTemplateIsSafe(const std::string& t) {
  // The template walk works like this: "%-8.3f%%" passes, "%5d" fails on 'd', and "%f %f" fails
  // because it has two conversions.
  int conversions = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%') continue;
    // i now stands past the '%'. For "%%" the second '%' is skipped and the walk goes on.
    if (++i < t.size() && t[i] == '%') continue;
    while (i < t.size() && std::strchr("-+ #0", t[i]) != nullptr) ++i;
    auto digits = [&] {
      int n = 0;
      size_t count = 0;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        n = n * 10 + (t[i++] - '0');
        // Three or more digits fail, so "%123f" is rejected and a width or precision stays at 99
        // or below.
        if (++count > 2) return -1;
      }
      return n;
    };
    if (digits() < 0) return false;
    if (i < t.size() && t[i] == '.') {
      ++i;
      if (digits() < 0) return false;
    }
    if (i < t.size() && t[i] == 'l') ++i;  // "%lf" takes a double too
    if (i >= t.size() || std::strchr("fFeEgGaA", t[i]) == nullptr) return false;
    ++conversions;
  }
  return conversions == 1;
}

// printf in the "C" locale whatever the process locale is.
std::string FormatInCLocale(const std::string& templ, double x) {
  // The locale is made once. uselocale switches only the calling thread, and the previous locale
  // is put back after the two snprintf calls.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string& t = templ;
  const locale_t previous = uselocale(c_locale);
  // The first call only measures. The string is then sized to n, and out.size() + 1 leaves room
  // for the terminator that its buffer already holds.
  const int n = std::snprintf(nullptr, 0, t.c_str(), x);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(out.data(), out.size() + 1, t.c_str(), x);
  uselocale(previous);
  return out;
}

}  // namespace

int CmdFormat(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#1");
  // The template is cut to 198 bytes before the check, so a conversion cut off at that point makes
  // it fail.
  const std::string templ = rt.result().text.substr(0, kFormatTemplateLimit);
  double x = 0;
  switch (args->next == nullptr ? kFailed : rt.Evaluate(args->next)) {
    // A string is read for the number at its start.
    case kString: x = kplatform::LeadingDouble(rt.result().text); break;
    case kInteger: x = rt.result().integer; break;
    case kDouble: x = rt.result().real; break;
    default: return rt.Fail("#2");
  }
  // The template is checked after the second argument, so a bad second argument is reported as #2
  // even when the template is also bad.
  if (!FormatTemplateIsSafe(templ)) return rt.Fail("#1");
  return String(rt, FormatInCLocale(templ, x));
}

namespace {

// The element a SUBSTR or RESIZE argument names, or nullptr.
ValueNode* NamedElement(Runtime& rt, ValueNode* node) {
  // A plain name means element 0. An array element call evaluates its index, which must lie
  // between 0 and *extent and below the count of linked elements.
  ScriptVariable* v = nullptr;
  int32_t index = 0;
  if (node->kind == kName) {
    v = rt.FindVariable(node->text, FindMode::kFind);
  } else if (node->kind == kCall && node->call->index == kArrayElement) {
    v = rt.FindVariable(node->call->name, FindMode::kFind);
    if (v == nullptr || rt.Evaluate(node->call->args) != kInteger) return nullptr;
    index = rt.result().integer;
    if (index < 0 || index > *v->extent) return nullptr;
  }
  if (v == nullptr || static_cast<uint32_t>(index) >= v->elements->linked) return nullptr;
  return v->elements->At(static_cast<uint32_t>(index));
}

// Control characters and both kinds of quote become spaces, and parentheses become braces. For
// example, f("a") becomes f{ a }.
std::string Blanked(std::string s) {
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '"' || c == '\'') c = ' ';
    if (c == '(') c = '{';
    if (c == ')') c = '}';
  }
  return s;
}

}  // namespace

// With an integer code and an integer target, every byte equal to the code is replaced by the
// target. With a code of 'L' or 'U' alone, ASCII letters change case. With no second argument, or
// one that is not an integer, the string is blanked.
int CmdSubstr(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#1");
  std::string s = rt.result().text;
  const int a = args->next == nullptr ? kFailed : rt.Evaluate(args->next);
  if (a == kInteger) {
    const int32_t code = rt.result().integer;
    const int b = args->next->next == nullptr ? kFailed : rt.Evaluate(args->next->next);
    if (b == kInteger) {
      const char to = static_cast<char>(rt.result().integer);
      for (char& c : s) {
        if (c == static_cast<char>(code)) c = to;
      }
    } else if (code == 'L' || code == 'l') {
      for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    } else if (code == 'U' || code == 'u') {
      for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    } else {
      return rt.Fail("#2");
    }
  } else {
    s = Blanked(std::move(s));
  }
  // Every mode keeps the length. When the first argument names a string variable or element, its
  // text is overwritten in place, and the length check keeps memcpy within the existing
  // characters.
  ValueNode* element = NamedElement(rt, args);
  if (element != nullptr && element->kind == kString && std::strlen(element->text) == s.size()) {
    std::memcpy(const_cast<char*>(element->text), s.data(), s.size());
  }
  return String(rt, s);
}

// The first argument is a variable name or any string. Each later string is appended, up to 200
// bytes in all. Each integer cuts the string or pads it with spaces to that length. For example,
// "ab" then 5 gives "ab   ", and "cd" then gives "ab   cd".
int CmdResize(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr) return rt.Fail("#1");
  ScriptVariable* v = nullptr;
  std::string s;
  if (args->kind == kName) {
    v = rt.FindVariable(args->text, FindMode::kFind);
    if (v == nullptr) return rt.Fail("No variable");
    if ((*v->values)->kind != kString) return rt.Fail("Type mismatch");
    s = (*v->values)->text;
  } else {
    if (rt.Evaluate(args) != kString) return rt.Fail("#1");
    s = rt.result().text;
  }
  // The variable changes step by step: a failing argument leaves the steps
  // before it done.
  auto keep = [&] {
    if (v == nullptr) return;
    rt.result().text = s;
    rt.StoreResult(*v->values, kString, v);
  };
  for (ValueNode* arg = args->next; arg != nullptr; arg = arg->next) {
    const int r = rt.Evaluate(arg);
    if (r == kString) {
      // The comma expression stores the steps done so far, then returns what Fail returns.
      if (s.size() + rt.result().text.size() > kResizeLimit) return keep(), rt.Fail("Too big");
      s += rt.result().text;
    } else if (r == kInteger) {
      const int32_t n = rt.result().integer;
      if (n < 0) return keep(), rt.Fail("-Ve resize");
      // A length above 200 is cut to 200 instead of failing.
      s.resize(std::min<size_t>(static_cast<size_t>(n), kResizeLimit), ' ');
    } else {
      return keep(), rt.Fail("One of parameters");
    }
  }
  keep();
  return String(rt, s);
}

// An empty pattern returns the subject. A leading '^' asks for a literal prefix, and a leading '!'
// asks for a regular expression. Any other pattern is searched for, and the subject is returned
// from the first match: "lo" in "hello world" gives "lo world".
int CmdMatches(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#1");
  const std::string pattern = rt.result().text;
  if (args->next == nullptr || rt.Evaluate(args->next) != kString) return rt.Fail("#2");
  const std::string subject = rt.result().text;
  if (pattern.empty()) return String(rt, subject);
  if (pattern[0] == '^') {
    // The subject's first size - 1 bytes are compared with the pattern after '^'. "^he" matches
    // "hello", and a subject shorter than the prefix fails. This failure sets no message.
    if (subject.compare(0, pattern.size() - 1, pattern, 1) != 0) return kFailed;
    return String(rt, subject);
  }
  if (pattern[0] == '!') {
    std::unique_ptr<CompiledPattern>& last = rt.last_pattern();
    if (pattern.size() > 1) {
      auto compiled = std::make_unique<CompiledPattern>();
      if (const char* error = compiled->Compile(std::string_view(pattern).substr(1))) {
        // A pattern that fails to compile also drops the previous one, so a later lone "!" fails
        // with "No previous regular expression".
        last.reset();
        return rt.Fail(error);
      }
      last = std::move(compiled);
    } else if (last == nullptr) {
      return rt.Fail("No previous regular expression");
    }
    if (!last->Matches(subject)) return rt.Fail("NO regular Match");
    return String(rt, subject);
  }
  const size_t at = subject.find(pattern);
  if (at == std::string::npos) return kFailed;
  return String(rt, subject.substr(at));
}

}  // namespace kmorv
