// What a page can hold, checked against a template's numbers before
// anything is rendered: output widths, table borders and gutters, where
// cells end and how deep tables nest. The record pass reads every tag once
// in file order, and a loop only repeats content below the place it
// stands, so one read sees every column the render pass will use.
//
// Positions are followed in the template's own units, the same for every
// target: characters in text output, and in graphic output percent and
// millimetres. A page of 1000 such units holds any real form (a text line
// of 1000 characters, a sheet 1000 mm wide, ten pages of percent); past it
// a number would only make the layout write without end or overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

class ClaimPageBounds {
 public:
  static constexpr int kMaxColumns = 1000;
  // Every nested table takes at least a line above and below its rows, and
  // a page has about a hundred lines.
  static constexpr int kMaxTableDepth = 50;
  // Border of graphic tables in quarter millimetres.
  static constexpr int kMaxBorder = 4 * kMaxColumns;
  // How deep output may run, counted while it is rendered (loops and text
  // decide it, not the template's numbers alone): lines of text output, or
  // lines of the current font below a graphic page's top; and the
  // characters a text output holds (its lines are kept until the output
  // ends). Far past any real form, some hundred lines, yet a line number
  // times a font's height stays a device coordinate. Past either, the form
  // is a template error (claim_output.h).
  static constexpr int64_t kMaxLines = int64_t{1} << 20;
  static constexpr size_t kMaxTextBytes = size_t{32} << 20;

  // Each returns the error text for the template line, empty when the tag
  // is within bounds.
  std::string Output(int width, int line);  // "<file", "<draftprinter"; 0: no width
  std::string Table(int border, int gutter, int line);
  std::string Cell(int width, int line);
  void CellEnd();
  void RowEnd();
  void TableEnd();

 private:
  struct Level {
    int left = 0;        // the table's left edge: that of the area holding it
    bool border = false;
    int inset = 0;       // from a cell's edge to its text: gutter and frame
    int offset = 0;      // the width the row's cells have used so far
    bool in_cell = false;
    int cell_left = 0;   // where the open cell's text starts
  };
  // The open tables, outermost first. Output tags leave them: the render
  // pass then starts again at the left of a new page, so these positions
  // only ever lie further right than the rendered ones.
  std::vector<Level> tables_;
};

}  // namespace kestrova
