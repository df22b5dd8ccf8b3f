// Columns of a fixed-pitch line: how wide a UTF-8 text is as a reader sees it
// in a text file or on a draft printer, and where it may be cut. Every text
// output that pads, wraps or cuts (claim forms in text files and on the draft
// printer, text reports and their layout) measures through here, so a frame
// drawn in characters stays straight whatever the language.
//
// A character takes one column; a wide East Asian character (East Asian
// Width W or F: Chinese, Japanese kana, Hangul syllables, full-width forms)
// takes two; combining and enclosing marks and format characters take none
// and stay with the character before them. Ambiguous-width characters take
// one, as they do outside an East Asian code page. Control characters take
// one (a TAB inside a value stays where it was).
//
// Text that is not UTF-8 (a Latin-1 file from an old station, a cut
// sequence) is read a byte at a time: each byte that does not begin a whole,
// shortest-form sequence is one character of one column, kept as it is.
// Such text is never cut inside a valid sequence and never loops.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrova {

// Columns of one code point: 0, 1 or 2.
int CodePointColumns(char32_t code);

struct TextChar {
  size_t bytes = 0;  // 1 to 4; 1 for a byte that begins no valid sequence
  int columns = 0;
};
// The character that starts at byte `at` (< text.size()).
TextChar CharAt(std::string_view text, size_t at);

int TextColumns(std::string_view text);

// The bytes of the longest beginning of `text` that takes at most `columns`
// columns, ending between characters; marks of no width after the last
// character taken go with it. `*used`, when given, receives its columns. The
// work grows with the bytes taken, not with the text's length.
size_t FitColumns(std::string_view text, int columns, int* used = nullptr);

// The last place at or before byte `at` where `text` may be cut: not inside
// a character's bytes and not between a character and its marks.
size_t CutBefore(std::string_view text, size_t at);

}  // namespace kestrova
