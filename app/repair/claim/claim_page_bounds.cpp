// The page bounds of claim-form templates; see claim_page_bounds.h.
#include "repair/claim/claim_page_bounds.h"

#include "repair/claim/claim_messages.h"

namespace kestrova {
namespace {

// Builds the "beyond the page" text for one attribute: its name, the value written, the template
// line and the largest value allowed, passed to FormatClaimText in that order.
std::string TooLarge(const char* attribute, int value, int line, int most) {
  return FormatClaimText(kStrClaimBeyondPage, attribute, value, line, most);
}

}  // namespace

std::string ClaimPageBounds::Output(int width, int line) {
  return width > kMaxColumns ? TooLarge("width", width, line, kMaxColumns) : std::string();
}

// Checks the attribute bounds first and the nesting depth last; the depth check runs before the
// push, so at most kMaxTableDepth levels are ever open.
std::string ClaimPageBounds::Table(int border, int gutter, int line) {
  if (border > kMaxBorder) return TooLarge("border", border, line, kMaxBorder);
  if (gutter > kMaxColumns) return TooLarge("cellgutter", gutter, line, kMaxColumns);
  if (static_cast<int>(tables_.size()) >= kMaxTableDepth) {
    return FormatClaimText(kStrClaimTablesTooDeep, kMaxTableDepth, line);
  }
  Level level;
  // A table inside an open cell starts where that cell's text starts; at top level, or while the
  // outer table has no open cell, its left edge stays 0.
  if (!tables_.empty() && tables_.back().in_cell) level.left = tables_.back().cell_left;
  level.border = border > 0;
  // Text output frames with one column whatever the number; graphic output
  // takes it in quarter millimetres: count the wider of the two.
  level.inset = gutter + (border > 0 ? (border + 3) / 4 : 0);
  tables_.push_back(level);
  return {};
}

std::string ClaimPageBounds::Cell(int width, int line) {
  // A cell outside any table has no position to check.
  if (tables_.empty()) return {};
  Level& table = tables_.back();
  const int cell_left = table.left + table.offset;
  const int available = kMaxColumns - cell_left;
  if (width > available) {
    return FormatClaimText(kStrClaimCellBeyondPage, line, width, available);
  }
  // A bordered cell adds one less than its width: cells of width 20 and 30 at left 10 start at 10
  // and 29, and leave offset at 48.
  table.offset += table.border && width > 0 ? width - 1 : width;
  table.in_cell = true;
  table.cell_left = cell_left + table.inset;
  return {};
}

void ClaimPageBounds::CellEnd() {
  if (!tables_.empty()) tables_.back().in_cell = false;
}

// The next row starts again at the table's left edge.
void ClaimPageBounds::RowEnd() {
  if (!tables_.empty()) tables_.back().offset = 0;
}

// End tags with no open table are ignored, as in CellEnd and RowEnd.
void ClaimPageBounds::TableEnd() {
  if (!tables_.empty()) tables_.pop_back();
}

}  // namespace kestrova
