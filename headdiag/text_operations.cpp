// The text operations: conversions, searches, character sets, replacing,
// translating, ranges and SPRINTF's three steps.
#include <algorithm>
#include <array>
#include <cstring>

#include "operation_families.h"

namespace headdiag::ops {
namespace {

// Turns a find result into a 1-based position, with 0 for not found: "abc".find('b') is 1, which
// gives 2.
int32_t Position(size_t at) { return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1); }

// A set as written ("a-e", "-x", "z-a") with its ranges spelled out.
std::string ExpandSet(std::string_view set) {
  // A set shorter than two characters, or with no '-' after its first character, is used as
  // written, so a leading '-' is literal: "-x" stays "-x".
  if (set.size() < 2 || set.find('-', 1) == std::string_view::npos) return std::string(set);
  std::string out(1, set[0]);
  for (size_t i = 1; i < set.size(); ++i) {
    if (set[i] != '-') {
      out += set[i];
      continue;
    }
    // A '-' at the end of the set adds nothing more.
    if (i + 1 == set.size()) break;
    const auto from = static_cast<unsigned char>(set[i - 1]);
    const auto to = static_cast<unsigned char>(set[i + 1]);
    // Only the characters strictly between the two ends are added here, because both ends are
    // appended as ordinary characters: "a-e" gives a, then b, c, d here, then e. A descending
    // "z-a" adds nothing between, so it gives "za".
    for (unsigned c = from + 1u; c < to; ++c) out += static_cast<char>(c);
  }
  return out;
}

// The index of the next single "%" at or after `at` in `format`, stepping
// over "%%" pairs; the pairs met are appended undoubled to `plain` when given.
size_t NextConversion(std::string_view format, size_t at, std::string* plain) {
  // Example: "50%% of %d" appends "50% of " to plain and returns 8, the index of the '%' before d;
  // a lone '%' in last place is also returned as a conversion.
  while (at < format.size()) {
    if (format[at] == '%') {
      if (at + 1 >= format.size() || format[at + 1] != '%') return at;
      if (plain != nullptr) *plain += '%';
      at += 2;
      continue;
    }
    if (plain != nullptr) *plain += format[at];
    ++at;
  }
  return format.size();
}

// SPRINTF's three entries, result lowest, while its arguments are taken.
struct SprintfEntries {
  DataEntry& result;
  DataEntry& format;
  DataEntry& cursor;
};
// The entries are checked by type only; if the result, format and cursor pushed by SprintfPrep are
// not on top, the call ends in FatalError.
SprintfEntries TopSprintfEntries() {
  const int n = StackCount();
  if (n < 3 || StackAt(n - 3).type != kStringTmp || StackAt(n - 2).type != kStringTmp ||
      StackAt(n - 1).type != kInt)
    FatalError("Data stack underflow\n");
  return {StackAt(n - 3), StackAt(n - 2), StackAt(n - 1)};
}

void AppendToResult(DataEntry& result, std::string_view text) {
  // The joined copy is made before the old text is released, because TextOf reads that same text.
  std::string joined(TextOf(result));
  joined += text;
  ReleaseText(result.value.text);
  result.value.text = NewText(joined);
}

// Converts `arg` to what the conversion letter takes, saying so when it was
// something else.
void ArgumentFor(char letter, DataEntry& arg) {
  // e, f, g and m take a double and s takes a text. Any other letter takes an integer: kInt and
  // kUint are converted without a report, and a kDest entry is left as it is.
  if (std::strchr("efgm", letter) != nullptr) {
    if (arg.type != kDbl) {
      ReportScriptError("format requires floating point argument\n");
      ToDouble(arg);
    }
  } else if (letter == 's') {
    if (!IsText(arg.type)) {
      ReportScriptError("format requires string argument\n");
      ToText(arg);
    }
  } else if (arg.type == kInt || arg.type == kUint) {
    ToInteger(arg);
  } else if (arg.type != kDest) {
    ReportScriptError("format requires integer argument\n");
    ToInteger(arg);
  }
}

}  // namespace

std::string PopText() {
  DataEntry e = PopEntry();
  ToText(e);
  std::string text(TextOf(e));
  ReleaseEntry(e);
  return text;
}

int32_t PopInteger() {
  DataEntry e = PopEntry();
  ToInteger(e);
  return e.value.integer;
}

void PushText(std::string_view text) {
  DataEntry& e = PushEntry();
  e.type = kStringTmp;
  e.value.text = NewText(text);
}

int Val(const VmInstruction&, int index) {
  PushDouble(ParseDouble(PopText()));
  return Next(index);
}

int Asc(const VmInstruction&, int index) {
  std::string s = PopText();
  // The first byte is read as a signed char, so a byte of 0xb5 gives -75; an empty text gives 0.
  PushInt(s.empty() ? 0 : static_cast<signed char>(s[0]));
  return Next(index);
}

int StrLen(const VmInstruction&, int index) {
  PushInt(static_cast<int32_t>(PopText().size()));
  return Next(index);
}

int ChrIndex(const VmInstruction&, int index) {
  std::string s = PopText();
  const auto c = static_cast<char>(PopInteger() & 0xff);
  // The text is on top and the code below it, and only the code's low byte counts. A code of 0
  // gives the length plus one, the position of the terminator, so "abc" gives 4.
  PushInt(c == 0 ? static_cast<int32_t>(s.size() + 1) : Position(s.find(c)));
  return Next(index);
}

int StrIndex(const VmInstruction&, int index) {
  std::string s = PopText();
  std::string t = PopText();
  // s, popped first, is searched for t; an empty t is found at once, which gives 1.
  PushInt(Position(s.find(t)));
  return Next(index);
}

int GrpIndex(const VmInstruction&, int index) {
  // The pops take the flag, then the text, then the set, so the set was pushed first. With "l-o"
  // expanded to "lmno", "hello" gives 3 for its first l; with the flag set it gives 1, for h, the
  // first character outside the set.
  const bool except = PopInteger() != 0;
  std::string s = PopText();
  std::string set = ExpandSet(PopText());
  PushInt(Position(except ? s.find_first_not_of(set) : s.find_first_of(set)));
  return Next(index);
}

// An empty old text is put in front once, with GLOBAL as with FIRST.
int StrReplace(const VmInstruction&, int index) {
  const bool global = PopInteger() != 0;
  std::string s = PopText();
  std::string replacement = PopText();
  std::string old = PopText();
  // Stack from the bottom: old text, replacement, text, global flag.
  size_t at = s.find(old);
  while (at != std::string::npos) {
    s.replace(at, old.size(), replacement);
    if (!global || old.empty()) break;
    // The search restarts after the inserted replacement, so a replacement that contains the old
    // text is not replaced again: "aaa" with a replaced by ba gives "bababa".
    at = s.find(old, at + replacement.size());
  }
  PushText(s);
  return Next(index);
}

// With an empty to set the from characters stay as they are.
int StrTranslate(const VmInstruction&, int index) {
  const bool squeeze = PopInteger() != 0;
  std::string s = PopText();
  std::string to = ExpandSet(PopText());
  std::string from = ExpandSet(PopText());
  constexpr int kDeleted = -1;
  std::array<int, 256> map;
  for (int c = 0; c < 256; ++c) map[c] = c;
  const auto code = [](char c) { return static_cast<unsigned char>(c); };
  // Characters are paired by position, and a later pair wins for a repeated from character.
  // Surplus from characters map to the last to character, and surplus to characters are marked
  // deleted, so they are dropped from the text.
  for (size_t i = 0; i < std::max(from.size(), to.size()); ++i) {
    if (i < from.size() && i < to.size()) map[code(from[i])] = code(to[i]);
    else if (i < from.size()) map[code(from[i])] = to.empty() ? map[code(from[i])] : code(to.back());
    else map[code(to[i])] = kDeleted;
  }
  std::string out;
  for (char c : s) {
    const int mapped = map[code(c)];
    if (mapped == kDeleted) continue;
    const char m = static_cast<char>(mapped);
    // Squeezing drops a mapped character equal to the one just written when it is in to: from
    // "a-c", to "x" and text "abcd" give "xd", or "xxxd" without squeezing.
    if (squeeze && !out.empty() && out.back() == m && to.find(m) != std::string::npos) continue;
    out += m;
  }
  PushText(out);
  return Next(index);
}

int Substring(const VmInstruction& in, int index) {
  // Form 1 pops only the start; form 2 pops only the end and starts at 1; form 3 pops the end and
  // then the start. The text lies beneath them.
  const int form = in.operand.integer;
  if (form < 1 || form > 3) FatalError("substring: cannot handle case %d\n", {form});
  int32_t b = form == 1 ? 0 : PopInteger();
  int32_t a = form == 2 ? 1 : PopInteger();
  DataEntry s = PopEntry();
  ToText(s);
  const std::string_view text = TextOf(s);
  const int64_t length = static_cast<int64_t>(text.size());
  // Positions are 1-based and inclusive, and the clamps keep the count from going negative. In
  // "hello", 2 to 4 gives count 3, "ell". A start of 9 gives first 6 and count 0. An end before
  // the start gives one character.
  const int64_t first = std::clamp<int64_t>(a, 1, length + 1);
  int64_t last = length;  // inclusive, 1-based
  if (form != 1) last = std::clamp<int64_t>(b, first, length + 1);
  const size_t count = static_cast<size_t>(std::min(last, length) - first + 1);
  // A suffix of a string constant is pushed as a constant that points into the same text at
  // first-1, with no copy and no release.
  if (form == 1 && s.type == kStringConst) {
    DataEntry& e = PushEntry();
    e.type = kStringConst;
    e.value.text = s.value.text + (first - 1);
    return Next(index);
  }
  // The part is copied before the entry is released, because text views the entry's own text.
  std::string part(text.substr(static_cast<size_t>(first - 1), count));
  ReleaseEntry(s);
  PushText(part);
  return Next(index);
}

// The format is kept as a copy of its own, so no assignment among the
// arguments can change or free it under the cursor.
int SprintfPrep(const VmInstruction&, int index) {
  std::string format = PopText();
  std::string start;
  // Literal text before the first conversion, with "%%" undoubled, becomes the starting result:
  // "x=%d" pushes "x=", then the format, then cursor 2, the order TopSprintfEntries expects.
  const size_t cursor = NextConversion(format, 0, &start);
  PushText(start);
  PushText(format);
  PushInt(static_cast<int32_t>(cursor));
  return Next(index);
}

int SprintfArg(const VmInstruction&, int index) {
  DataEntry arg = PopEntry();
  SprintfEntries e = TopSprintfEntries();
  const std::string_view format = TextOf(e.format);
  const auto cursor = static_cast<size_t>(e.cursor.value.integer);
  // A cursor at the end of the format means there are more arguments than conversions; the extra
  // argument is reported and dropped, and the result is left as it is.
  if (cursor >= format.size() || format[cursor] != '%') {
    ReportScriptError("Insufficient conversion formats\n");
    ReleaseEntry(arg);
    return Next(index);
  }
  // Flags, width and precision between the '%' and the first letter of this set stay in the piece.
  const size_t letter = format.find_first_of("Xcdefgmosux", cursor + 1);
  if (letter == std::string_view::npos) {
    ReportScriptError("Format character %c not catered for\n", {format.back()});
    ReleaseEntry(arg);
    return Next(index);
  }
  // The piece runs to the next single '%', so literal text after a conversion is formatted with
  // it. In "x=%5d units %s" at cursor 2, the piece is "%5d units " and the cursor moves to 12.
  const size_t end = NextConversion(format, letter + 1, nullptr);
  const std::string piece(format.substr(cursor, end - cursor));
  ArgumentFor(format[letter], arg);
  std::string text;
  if (arg.type == kDbl) text = FormatToText(piece, {arg.value.dbl});
  else if (IsText(arg.type)) text = FormatToText(piece, {TextOf(arg)});
  else text = FormatToText(piece, {arg.value.integer});
  ReleaseEntry(arg);
  AppendToResult(e.result, text);
  e.cursor.value.integer = static_cast<int32_t>(end);
  return Next(index);
}

int SprintfDone(const VmInstruction&, int index) {
  SprintfEntries e = TopSprintfEntries();
  const std::string_view format = TextOf(e.format);
  const auto cursor = static_cast<size_t>(e.cursor.value.integer);
  // A tail is left only when a conversion got no argument, and that tail is appended as written.
  if (cursor < format.size()) AppendToResult(e.result, format.substr(cursor));
  // The cursor is popped and the format released, leaving the result alone on the stack as
  // SPRINTF's value.
  PopEntry();
  ReleaseEntry(PopEntry());
  return Next(index);
}

int StrError(const VmInstruction&, int index) {
  char buffer[256];
  const int n = PopInteger();
  // This form of strerror_r returns a pointer to the message, which need not be buffer, and that
  // pointer is what gets pushed.
  PushText(strerror_r(n, buffer, sizeof buffer));
  return Next(index);
}

}  // namespace headdiag::ops
