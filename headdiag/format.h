// The formatting engine of R740Test: every text the program shows (compiler
// and machine diagnostics, PRINT and ERROR, SPRINTF, number-to-text
// conversions, traces, message-layer reports) goes through it.
//
// It is a %-dialect of its own, not printf's:
//   %[-][0][width][.precision][l]letter
//   d u o x X   32-bit integers (precision has no effect)
//   c           the low byte, no width or padding
//   s           a text; precision > 0 cuts it; padded with blanks
//   e f g       doubles, digits computed in extended precision
//   m           engineering notation with an SI prefix letter
//   any other   written as itself, taking no argument ("%%" -> "%",
//               "%p" -> "p" while its argument is left for the next one)
// Zero padding goes before the sign ("%05d" of -42 is "00-42").
//
// Arguments are a typed list, never C varargs: scripts supply format texts,
// and "%p" consumes nothing, so a list walked by type is the only safe way.
// A conversion that finds no argument, or one of another kind, uses a
// defined value (0, 0.0 or the empty text). No locale is consulted.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace headdiag {

class FormatArg {
 public:
  enum class Kind { kInteger, kDouble, kText };

  FormatArg(int v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(unsigned v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(long v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::kInteger), integer_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : kind_(Kind::kInteger), integer_(v) {}
  FormatArg(char v) : kind_(Kind::kInteger), integer_(static_cast<unsigned char>(v)) {}
  FormatArg(double v) : kind_(Kind::kDouble), double_(v) {}
  FormatArg(const char* v) : kind_(Kind::kText), text_(v == nullptr ? "" : v) {}
  FormatArg(std::string_view v) : kind_(Kind::kText), text_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::kText), text_(v) {}

  Kind kind() const { return kind_; }
  // The 32 bits an integer conversion works on; a double is cut toward zero.
  uint32_t AsBits() const;
  double AsDouble() const;
  std::string_view AsText() const;  // empty unless the argument is a text

 private:
  Kind kind_;
  int64_t integer_ = 0;
  double double_ = 0;
  std::string_view text_;
};

using FormatArgs = std::span<const FormatArg>;
using CharSink = std::function<void(char)>;

// Writes the formatted text character by character to `sink`.
void FormatOutput(const CharSink& sink, std::string_view format, FormatArgs args);

// Formats into the one shared buffer and returns a view of it; the next call
// overwrites it, so a caller copies the text at once.
std::string_view FormatToBuffer(std::string_view format, FormatArgs args);
inline std::string_view FormatToText(std::string_view format,
                                     std::initializer_list<FormatArg> args = {}) {
  return FormatToBuffer(format, FormatArgs(args.begin(), args.size()));
}
// Gives the shared buffer's memory back (the script machine's ClearProgram).
void ReleaseFormatBuffer();

}  // namespace headdiag
