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
// Lines are counted in 64 bits and end at ClaimPageBounds::kMaxLines, and
// the lines kept hold at most ClaimPageBounds::kMaxTextBytes characters:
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
  std::vector<std::string> TakeLines() {
    held_bytes_ = 0;
    return std::exchange(lines_, {});
  }
  void ClearLines() {
    held_bytes_ = 0;
    lines_.clear();
  }
  int x() const { return x_; }
  int64_t y() const { return y_; }
  // True once the position or a placed word went past the last line.
  bool past_last_line() const;

 private:
  // WordFlowTarget: one character a column; the blank is left as it is.
  int Width(std::string_view text) override { return static_cast<int>(text.size()); }
  void Draw(int x, std::string_view text) override { Put(x, y_, text); }
  int Blank(int /*x*/) override { return 1; }
  size_t Fits(int x, int right, std::string_view word) override;
  void NewLine() override { ++y_; }
  void Put(int column, int64_t line, std::string_view word);

  std::unique_ptr<ClaimTextArea> page_;
  ClaimTextArea* current_ = nullptr;
  int x_ = 0;
  int64_t y_ = 0;
  bool put_past_ = false;  // a word was due past the last line or byte
  std::vector<std::string> lines_;
  size_t held_bytes_ = 0;  // the characters of lines_
};

}  // namespace kestrova
