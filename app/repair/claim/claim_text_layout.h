// Text-mode layout of claim forms: nested areas of character columns (the
// page and the open table cells), word wrapping, line commands and framed
// tables, collected as lines of text. No I/O: the file and draft-printer
// targets write the lines out.
//
// x and y are the column and line (from 0) where the next text goes. An
// area runs from column `left` to column `right`; text is placed while it
// ends at or before right + 1. An area with no room (right < left) places
// nothing, and nothing here loops on it.
//
// Columns are those a reader sees (core/results/text_columns.h): a Chinese
// character takes two, an accented letter one, a combining mark none. Words
// wrap and are cut only between characters, so every line stays whole
// UTF-8 when its text was. A wide character that would straddle an area's
// edge goes to the next line; one that cannot fit an area at all (a cell of
// one column) is dropped with the rest of its word, as the printer drops
// what not even one character of fits. A mark placed over half of a wide
// character (a frame through an overflowing cell) leaves a blank in the
// other half, so the columns to its right stay where they were.
//
// Lines are counted in 64 bits and end at ClaimPageBounds::kMaxLines, and
// the lines kept hold at most ClaimPageBounds::kMaxTextBytes bytes:
// nothing is placed past either, and past_last_line() tells the caller,
// which ends the form with a template error. So memory and the work of a
// row's frame stay within those bounds, whatever the template repeats.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "repair/claim/claim_word_flow.h"

namespace kestrova {

struct ClaimTextArea {
  int left = 0;
  int right = 0;
  bool to_printer = false;  // draft printer, else file
  // The table begun in this area.
  int table_left = 0;
  int64_t table_top = 0;
  double border = 0;  // 1 or 0
  double gutter = 0;
  int column_offset = 0;
  int64_t row_top = 0;
  int64_t row_bottom = 0;
  std::vector<int> stops;  // right edge of each cell of the current row
  int rows = 0;
  int previous_row_right = -1;
  std::unique_ptr<ClaimTextArea> inner;
  ClaimTextArea* outer = nullptr;
};

class ClaimTextLayout : private WordFlowTarget {
 public:
  // Shows the warning that a column does not fit (29057): current line,
  // requested width, width available.
  using ColumnWarning = std::function<void(int width, int available)>;

  // A new page area of `width` columns; x = y = 0. Earlier lines stay until
  // Take or Clear.
  void Start(int width, bool to_printer);
  // Discards every area (the lines stay).
  void EndAreas();
  bool active() const { return page_ != nullptr; }
  bool to_printer() const { return page_ && page_->to_printer; }

  // OutputFormText.
  void Text(std::string_view text);
  void Break();      // <br>
  void Paragraph();  // <p>
  void Rule();       // <hr>
  void TableStart(int border, int gutter);
  void CellStart(int width, const ColumnWarning& warn);
  void CellEnd();
  void RowEnd();
  void TableEnd();

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> TakeLines();
  void ClearLines() { TakeLines(); }
  int x() const { return x_; }
  int64_t y() const { return y_; }
  // True once the position or a placed word went past the last line.
  bool past_last_line() const;

 private:
  // Where a character starts in a line: its byte and its column.
  struct LinePlace {
    size_t byte = 0;
    int column = 0;
  };

  // WordFlowTarget in columns; the blank is left as it is.
  int Width(std::string_view text) override;
  void Draw(int x, std::string_view text) override { Put(x, y_, text); }
  int Blank(int /*x*/) override { return 1; }
  size_t Fits(int x, int right, std::string_view word) override;
  void NewLine() override { ++y_; }
  // Writes `word` over the columns it takes from `column` on.
  void Put(int column, int64_t line, std::string_view word);
  // The first character of line `index` that ends past `column`, read on
  // from `from` (a character's start at or before it).
  LinePlace Find(size_t index, int column, LinePlace from) const;

  std::unique_ptr<ClaimTextArea> page_;
  ClaimTextArea* current_ = nullptr;
  int x_ = 0;
  int64_t y_ = 0;
  bool put_past_ = false;  // a word was due past the last line or byte
  std::vector<std::string> lines_;
  std::vector<int> line_columns_;  // the columns each of lines_ takes
  size_t held_bytes_ = 0;  // the bytes of lines_
  // Where the last word put ended, so that words and frame marks put from
  // left to right along a line read it once, however many bytes its
  // characters take.
  size_t last_line_ = 0;
  LinePlace last_end_;
};

}  // namespace kestrova
