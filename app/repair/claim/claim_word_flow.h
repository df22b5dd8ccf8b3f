// Word-by-word placement of a claim form's text into the current area, shared
// by the text output (columns) and the printer output (pixels): a word that
// does not fit moves to the next line; one wider than the whole area is cut
// to what fits, and where not one character fits the rest is dropped.
//
// The work grows with the text placed: a long word is cut where it lies,
// never copied or measured whole for each line it fills.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrova {

class WordFlowTarget {
 public:
  virtual ~WordFlowTarget() = default;
  virtual int Width(std::string_view text) = 0;
  // Draws `text` at column `x` of the current line.
  virtual void Draw(int x, std::string_view text) = 0;
  // The blank after a word at `x`; returns its width.
  virtual int Blank(int x) = 0;
  // How many leading characters of `word` fit between `x` and `right`; the
  // cost may grow with that count, not with the word's length.
  virtual size_t Fits(int x, int right, std::string_view word) = 0;
  virtual void NewLine() = 0;
};

// OutputFormText: places `text` from `*x` on the current line, cut into
// pieces at each CR LF and "++++"; each piece after a cut starts a new line
// at the first piece's start column.
void FlowText(std::string_view text, int left, int right, int* x, WordFlowTarget& target);

// `piece` holds no line ends; `*x` is the column on the current line, kept
// up to date. A line break before the piece's first word moves
// `*start_column` to `left`.
void FlowWords(std::string_view piece, int left, int right, int* x, WordFlowTarget& target,
               int* start_column, bool* first_word);

}  // namespace kestrova
