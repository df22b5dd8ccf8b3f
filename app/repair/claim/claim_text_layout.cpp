// Placing claim-form text into lines of characters.
#include "repair/claim/claim_text_layout.h"

#include <algorithm>
#include <utility>

#include "core/results/text_columns.h"
#include "repair/claim/claim_page_bounds.h"

namespace kestrova {
namespace {

// t(): the whole part of a non-negative dimension.
int Whole(double value) { return static_cast<int>(value); }

}  // namespace

void ClaimTextLayout::Start(int width, bool to_printer) {
  page_ = std::make_unique<ClaimTextArea>();
  page_->left = 0;
  page_->right = width - 1;
  page_->to_printer = to_printer;
  current_ = page_.get();
  x_ = 0;
  y_ = 0;
  put_past_ = false;
}

bool ClaimTextLayout::past_last_line() const {
  return put_past_ || y_ >= ClaimPageBounds::kMaxLines;
}

void ClaimTextLayout::EndAreas() {
  page_.reset();
  current_ = nullptr;
}

std::vector<std::string> ClaimTextLayout::TakeLines() {
  held_bytes_ = 0;
  line_columns_.clear();
  last_end_ = {};
  return std::exchange(lines_, {});
}

ClaimTextLayout::LinePlace ClaimTextLayout::Find(size_t index, int column,
                                                 LinePlace from) const {
  const std::string& text = lines_[index];
  while (from.byte < text.size()) {
    const TextChar c = CharAt(text, from.byte);
    // Marks of no width stay with the character before them.
    if (c.columns > 0 && from.column + c.columns > column) break;
    from.byte += c.bytes;
    from.column += c.columns;
  }
  return from;
}

// The word replaces the characters of the columns it covers, with their
// marks. A wide character it covers only half of gives way to a blank in
// its other half; a word of marks alone goes between two characters.
void ClaimTextLayout::Put(int column, int64_t line, std::string_view word) {
  if (column < 0 || line < 0) return;
  if (line >= ClaimPageBounds::kMaxLines) {
    put_past_ = true;
    return;
  }
  const size_t index = static_cast<size_t>(line);
  const int width = TextColumns(word);
  const bool new_line = lines_.size() <= index;
  const int columns = new_line ? 0 : line_columns_[index];
  // Past the line's end: blanks up to the word.
  LinePlace first{new_line ? 0 : lines_[index].size(), columns};
  LinePlace end = first;
  int leading = column - columns;
  if (columns > column) {
    const bool ahead = index == last_line_ && last_end_.column <= column;
    first = end = Find(index, column, ahead ? last_end_ : LinePlace{});
    const std::string_view text = lines_[index];
    // Only a wide character split by `column` starts before it.
    leading = width == 0 ? 0 : column - first.column;
    if (width > 0) {
      end = Find(index, column + width - 1, first);
      if (end.byte < text.size()) {
        const TextChar last = CharAt(text, end.byte);
        end.byte += last.bytes;
        end.byte += FitColumns(text.substr(end.byte), 0);
        end.column += last.columns;
      }
    }
  }
  const int trailing = std::max(end.column - column - width, 0);
  std::string replacement(static_cast<size_t>(leading), ' ');
  replacement += word;
  replacement.append(static_cast<size_t>(trailing), ' ');
  const size_t removed = end.byte - first.byte;
  if (replacement.size() > removed &&
      held_bytes_ + (replacement.size() - removed) > ClaimPageBounds::kMaxTextBytes) {
    put_past_ = true;
    return;
  }
  if (new_line) {
    lines_.resize(index + 1);
    line_columns_.resize(index + 1, 0);
  }
  lines_[index].replace(first.byte, removed, replacement);
  held_bytes_ = held_bytes_ + replacement.size() - removed;
  const int reach = first.column + leading + width + trailing;
  line_columns_[index] = std::max(columns, reach);
  last_line_ = index;
  last_end_ = {first.byte + replacement.size(), reach};
}

void ClaimTextLayout::Text(std::string_view text) {
  if (text.empty() || current_ == nullptr) return;
  FlowText(text, current_->left, current_->right, &x_, *this);
}

int ClaimTextLayout::Width(std::string_view text) { return TextColumns(text); }

size_t ClaimTextLayout::Fits(int x, int right, std::string_view word) {
  return FitColumns(word, right - x + 1);
}

void ClaimTextLayout::Break() {
  if (current_ == nullptr) return;
  x_ = current_->left;
  y_ += 1;
}

void ClaimTextLayout::Paragraph() {
  if (current_ == nullptr) return;
  x_ = current_->left;
  y_ += 2;
}

void ClaimTextLayout::Rule() {
  if (current_ == nullptr) return;
  x_ = current_->left;
  y_ += 1;
  int length = current_->right - current_->left + 1;
  if (length > 0) Text(std::string(static_cast<size_t>(length), '-'));
}

void ClaimTextLayout::TableStart(int border, int gutter) {
  if (current_ == nullptr) return;
  ClaimTextArea& a = *current_;
  if (x_ != a.left) {
    x_ = a.left;
    ++y_;
  }
  a.table_left = a.left;
  a.table_top = y_;
  a.border = border > 0 ? 1 : 0;
  a.gutter = gutter;
  a.row_top = a.table_top + Whole(a.border + a.gutter + 0.5);
  a.row_bottom = 0;
  a.stops.clear();
  a.rows = 0;
  a.previous_row_right = -1;
  a.column_offset = 0;
}

void ClaimTextLayout::CellStart(int width, const ColumnWarning& warn) {
  if (current_ == nullptr) return;
  ClaimTextArea& table = *current_;
  int cell_left = table.table_left + table.column_offset;
  int cell_right = cell_left + width - 1;
  if (cell_right > table.right && warn) warn(width, table.right - cell_left);
  auto cell = std::make_unique<ClaimTextArea>();
  int inset = Whole(table.gutter + table.border);
  cell->left = cell_left + inset;
  cell->right = cell_right - inset;
  cell->to_printer = table.to_printer;
  cell->outer = &table;
  table.column_offset += table.border != 0 ? width - 1 : width;
  table.stops.push_back(cell_right);
  x_ = cell->left;
  y_ = table.row_top;
  table.inner = std::move(cell);
  current_ = table.inner.get();
}

void ClaimTextLayout::CellEnd() {
  if (current_ == nullptr || current_->outer == nullptr) return;
  ClaimTextArea* table = current_->outer;
  const int64_t bottom = x_ == current_->left ? y_ - 1 : y_;
  table->row_bottom = std::max(table->row_bottom, bottom);
  table->inner.reset();
  current_ = table;
}

// The frame of a finished row, drawn with "-", "+" and "|"; neighbouring
// cells share their frame column.
void ClaimTextLayout::RowEnd() {
  if (current_ == nullptr) return;
  ClaimTextArea& a = *current_;
  const double b = a.border, g = a.gutter;
  if (b > 0 && !a.stops.empty()) {
    a.stops.insert(a.stops.begin(), a.table_left);
    const int c = a.stops.front(), d = a.stops.back();
    auto dashes = [&](int from, int to, int64_t line) {
      from = std::max(from, 0);  // left of the page nothing shows
      if (from <= to) Put(from, line, std::string(static_cast<size_t>(to - from + 1), '-'));
    };
    if (a.rows == 0) {
      dashes(c, d, a.table_top);
    } else if (d > a.previous_row_right) {
      dashes(a.previous_row_right + 1, d, a.row_top - Whole(g + b + 0.5));
    }
    const int64_t bottom_line = a.row_bottom + Whole(g + 0.5) + 1;
    dashes(c, d, bottom_line);
    // A stop left of the page draws nothing, and one that repeats the stop
    // before it (cells of width 1 share their frame column) draws the same
    // marks again: passed over, so a row costs what it shows. Each line
    // takes its marks from left to right, read once.
    std::vector<int> stops;
    for (size_t i = 0; i < a.stops.size(); ++i) {
      if (a.stops[i] >= 0 && (i == 0 || a.stops[i] != a.stops[i - 1])) stops.push_back(a.stops[i]);
    }
    auto marks = [&](int64_t line, std::string_view mark) {
      for (int stop : stops) Put(stop, line, mark);
    };
    marks(a.row_top - Whole(b + g + 0.5), "+");
    // The sides stop at the last line: a row past it is refused whole.
    const int64_t sides_from = std::max<int64_t>(a.row_top - Whole(g + 0.5), 0);
    const int64_t sides_to = a.row_bottom + Whole(g + 0.5);
    if (sides_to >= ClaimPageBounds::kMaxLines) put_past_ = true;
    const int64_t sides_end = std::min<int64_t>(sides_to, ClaimPageBounds::kMaxLines - 1);
    for (int64_t line = sides_from; line <= sides_end; ++line) marks(line, "|");
    marks(bottom_line, "+");
  }
  a.rows += 1;
  a.row_top = a.row_bottom + Whole(2 * g + b + 0.5) + 1;
  a.column_offset = 0;
  if (!a.stops.empty()) a.previous_row_right = a.stops.back();
  a.stops.clear();
}

void ClaimTextLayout::TableEnd() {
  if (current_ == nullptr) return;
  ClaimTextArea& a = *current_;
  x_ = a.left;
  y_ = a.row_bottom + Whole(a.gutter + a.border + 0.5) + 1;
}

}  // namespace kestrova
