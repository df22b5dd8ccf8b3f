// The line protocol of the R760A/R770 sets, without any I/O: framing of
// received bytes into reply lines, header matching, and the field readers
// the reply parsers share.
//
// Lines: a command is one line of ASCII ending in LF (the two
// authentication commands end in CR LF); a reply is one line ending in LF.
// A reply belongs to a query by the characters it begins with (its header);
// its values follow the first blank, separated by commas. Commands and
// replies hold at most 499 characters plus the LF.
//
// Numbers are read and written without the locale (kplatform/numbers.h): a
// desktop with a decimal comma still sends "-80.50" and reads "0.25".
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdlib.h"

namespace cdlib::text {

// The receive buffer and the single reply slot are this big (LF included).
inline constexpr size_t kLineBytes = 500;
// Header alternatives of one query are separated by this byte.
inline constexpr char kHeaderSeparator = '\x01';
// Each field after the first of a ":SYM:" reply starts after a comma found
// within this many characters of the start of the field before it.
inline constexpr size_t kFieldSearchChars = 24;

// Cuts received bytes into lines. The reader thread appends what it read
// and calls Split; every complete line goes to `on_line` without its LF.
//
// A line that fills the whole buffer without an LF would leave the reader
// no room to read into, and every later reply would be lost. Such a line is
// dropped up to its LF instead, and `on_discard` hears how many bytes went.
class LineSplitter {
 public:
  using LineFn = std::function<void(std::string_view line)>;
  using DiscardFn = std::function<void(size_t bytes)>;

  LineSplitter(LineFn on_line, DiscardFn on_discard)
      : on_line_(std::move(on_line)), on_discard_(std::move(on_discard)) {}

  // Free space of the buffer: how many bytes the next read may bring.
  size_t FreeBytes() const { return kLineBytes - held_.size(); }
  // Takes `count` bytes (at most FreeBytes()) and hands on every line.
  void Feed(const char* bytes, size_t count);
  // Bytes held of a line not yet complete (tests).
  size_t HeldBytes() const { return held_.size(); }

 private:
  LineFn on_line_;
  DiscardFn on_discard_;
  std::string held_;
  bool discarding_ = false;  // inside an over-long line, until its LF
  size_t discarded_ = 0;
};

// Whether `line` begins with one of the alternatives in `headers`
// (separated by kHeaderSeparator), each compared over its own length.
bool HeaderMatches(std::string_view line, std::string_view headers);

// The line without its trailing CR and LF.
std::string_view TrimLineEnd(std::string_view line);

// The text after the first blank of the line (line end removed); nullopt
// when the line has no blank.
std::optional<std::string_view> AfterFirstBlank(std::string_view line);

// The comma-separated fields of a ":SYM:" reply's value part: the first
// from the start, each further one after a comma found within
// kFieldSearchChars of the start of the field before. Each field ends at
// its comma or at the end. nullopt when fewer than `count` fields are there.
std::optional<std::vector<std::string_view>> SymFields(std::string_view values, size_t count);

// A field as a number, read as atol/atof would in the "C" locale: leading
// blanks, then the longest number; a field that is not a number reads as 0.
int FieldInt(std::string_view field);
double FieldDouble(std::string_view field);
// Whether the field's first character is '1'.
bool FieldFlag(std::string_view field);

}  // namespace cdlib::text
