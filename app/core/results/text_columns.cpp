// Columns of a fixed-pitch line; see text_columns.h.
#include "core/results/text_columns.h"

#include <algorithm>
#include <iterator>

namespace kestrova {
namespace {

struct CodeRange {
  char32_t first, last;
};

#include "core/results/text_columns_table.inc"

template <size_t N>
bool InRanges(const CodeRange (&ranges)[N], char32_t code) {
  const CodeRange* end = std::end(ranges);
  const CodeRange* it = std::upper_bound(
      std::begin(ranges), end, code, [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != std::begin(ranges) && code <= std::prev(it)->last;
}

constexpr TextChar kOneByte{1, 1};

bool Continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// The start of the character that ends at `at` (> 0): a whole sequence
// ending there, else the byte before.
size_t PreviousStart(std::string_view text, size_t at) {
  for (size_t back = std::min<size_t>(4, at); back >= 2; --back) {
    if (CharAt(text, at - back).bytes == back) return at - back;
  }
  return at - 1;
}

}  // namespace

int CodePointColumns(char32_t code) {
  if (code < 0x300) return 1;  // nothing below the combining marks is wide or a mark
  if (InRanges(kZeroColumnRanges, code)) return 0;
  return InRanges(kTwoColumnRanges, code) ? 2 : 1;
}

// Only shortest-form sequences of scalar values are characters: overlong
// forms, surrogates and values past U+10FFFF are single bytes.
TextChar CharAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return kOneByte;
  size_t bytes = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    bytes = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    bytes = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    bytes = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kOneByte;
  }
  if (text.size() - at < bytes) return kOneByte;
  for (size_t i = 1; i < bytes; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!(i == 1 ? Continuation(byte, low, high) : Continuation(byte))) return kOneByte;
    code = (code << 6) | (byte & 0x3F);
  }
  return {bytes, CodePointColumns(code)};
}

int TextColumns(std::string_view text) {
  int columns = 0;
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++columns;
      ++at;
      continue;
    }
    const TextChar c = CharAt(text, at);
    columns += c.columns;
    at += c.bytes;
  }
  return columns;
}

size_t FitColumns(std::string_view text, int columns, int* used) {
  int taken = 0;
  size_t at = 0;
  while (at < text.size()) {
    const TextChar c = CharAt(text, at);
    if (c.columns > 0 && taken + c.columns > columns) break;
    taken += c.columns;
    at += c.bytes;
  }
  if (used != nullptr) *used = taken;
  return at;
}

size_t CutBefore(std::string_view text, size_t at) {
  if (at >= text.size()) return text.size();
  // Inside a sequence: back to its lead byte.
  if (Continuation(static_cast<unsigned char>(text[at]))) {
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
      if (CharAt(text, at - back).bytes > back) {
        at -= back;
        break;
      }
    }
  }
  while (at > 0 && CharAt(text, at).columns == 0) at = PreviousStart(text, at);
  return at;
}

}  // namespace kestrova
