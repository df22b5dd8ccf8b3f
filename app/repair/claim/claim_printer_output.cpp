// Claim forms on the printer: the graphic page and the draft-printer lines.
#include "repair/claim/claim_printer_output.h"

#include <algorithm>
#include <limits>

#include "core/bridge/string_table.h"
#include "core/results/text_columns.h"
#include "repair/claim/claim_page_bounds.h"
#include "repair/printing/fixed_pitch_line.h"
#include "repair/printing/printer_fonts.h"

namespace kestrova {
namespace {

// t(): the whole part of a non-negative dimension.
int Whole(double value) { return static_cast<int>(value); }

// A vertical position as the device takes it. Positions are kept in 64
// bits; one past the device's range is far below the page, where nothing
// shows, and ends the form (PastLastLine) before anything depends on it.
int Device(int64_t y) {
  return static_cast<int>(std::clamp<int64_t>(y, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

}  // namespace

// Returns false whatever it reports, so callers can write `return Fail(id)` or `ok = Fail(id)`.
// With no messages attached, it only returns false.
bool ClaimPrinterOutput::Fail(int id) {
  if (messages_ != nullptr) {
    messages_->set_report(true);
    messages_->ErrorId(id);
  }
  return false;
}

// Opens the device lazily, once, and keeps it across forms until Release. Because of that,
// `orientation_` only matters at the first open: a later Printer call with a different orientation
// keeps the device already open. An empty `open_`, or one that yields null, fails with
// kStrClaimOutputAborted.
bool ClaimPrinterOutput::OpenDevice_() {
  if (device_ == nullptr && open_) device_ = open_(orientation_);
  return device_ != nullptr || Fail(kStrClaimOutputAborted);
}

// Closes the page and job still open, if any, then, unless `end`, starts a new job and page.
// Failures while ending are kept in `ok` and do not stop the new job, while a failure to start
// returns at once. `job_` is cleared before the end calls, so a failed end is not tried again.
// `y_` past the page height means the content ran off the physical page.
bool ClaimPrinterOutput::StartFormPage(bool end) {
  if (!OpenDevice_()) return false;
  bool ok = true;
  if (job_) {
    job_ = false;
    if (!device_->EndPage()) ok = Fail(kStrClaimCannotEndPage);
    if (!device_->EndJob()) ok = Fail(kStrClaimCannotEndDocument);
    if (y_ > device_->PageHeight()) ok = Fail(kStrClaimPageOverflow);
  }
  if (end) return ok;
  if (!device_->StartJob(LoadStr(kStrClaimJobName))) return Fail(kStrClaimCannotStartDocument);
  if (!device_->StartPage()) {
    // The job just begun is ended so it is not left open; its own result is dropped because the
    // start failure is what gets reported.
    device_->EndJob();
    return Fail(kStrClaimCannotStartPage);
  }
  job_ = true;
  // Pixels per millimetre, used for the rule thickness and for table borders and gutters.
  px_per_mm_ = device_->PageWidth() / device_->PageWidthMm();
  return ok;
}

bool ClaimPrinterOutput::FlushDraft() {
  std::vector<std::string> lines = draft_.TakeLines();
  if (lines.empty()) return true;
  if (!OpenDevice_()) return false;
  if (!device_->StartJob(LoadStr(kStrClaimJobName))) return Fail(kStrClaimCannotStartDocument);
  if (!device_->StartPage()) {
    device_->EndJob();
    return Fail(kStrClaimCannotStartPage);
  }
  device_->SelectDefaultFont();
  const int64_t height = device_->FontHeight();
  const int column_width = device_->TextWidth("M");
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t y = static_cast<int64_t>(i) * height;
    if (y > std::numeric_limits<int>::max()) break;  // far below the page
    DrawFixedPitchLine(*device_, static_cast<int>(y), lines[i], column_width);
  }
  bool ok = true;
  if (!device_->EndPage()) ok = Fail(kStrClaimCannotEndPage);
  if (!device_->EndJob()) ok = Fail(kStrClaimCannotEndDocument);
  return ok;
}

// Graphic mode ends its page and job without starting another; draft mode prints its collected
// lines. The device stays open for the next form.
bool ClaimPrinterOutput::Finish() {
  bool ok = true;
  if (mode_ == Mode::kGraphic) ok = StartFormPage(true);
  if (mode_ == Mode::kDraft) ok = FlushDraft();
  draft_.EndAreas();
  page_.reset();
  current_ = nullptr;
  mode_ = Mode::kNone;
  return ok;
}

// The limit is kMaxLines lines of the current font. The max with 1 keeps a bound when the font
// height is zero. For example, with 50-pixel lines the page ends once `y_` exceeds kMaxLines * 50.
bool ClaimPrinterOutput::PastLastGraphicLine() const {
  return y_ > ClaimPageBounds::kMaxLines * std::max(line_height_, 1);
}

// With no mode active, this is always false.
bool ClaimPrinterOutput::PastLastLine() const {
  if (mode_ == Mode::kDraft) return draft_.past_last_line();
  return mode_ == Mode::kGraphic && PastLastGraphicLine();
}

// Drops the device as well, so the next printer target opens a fresh one with its own orientation.
void ClaimPrinterOutput::Release() {
  draft_.EndAreas();
  draft_.ClearLines();
  page_.reset();
  current_ = nullptr;
  mode_ = Mode::kNone;
  device_.reset();
  job_ = false;
  orientation_.reset();
}

// A draft in progress is printed first, and a graphic page in progress is closed by StartFormPage.
// The new page area spans the device width, and the position, style counters and font all start
// over.
bool ClaimPrinterOutput::Printer(std::optional<bool> landscape) {
  if (mode_ == Mode::kDraft && !Finish()) return false;
  orientation_ = landscape;
  page_.reset();
  current_ = nullptr;
  mode_ = Mode::kNone;
  if (!StartFormPage(false)) return false;
  page_ = std::make_unique<Area>();
  page_->left = 0;
  page_->right = device_->PageWidth();
  current_ = page_.get();
  x_ = 0;
  y_ = 0;
  bold_ = italic_ = underline_ = 0;
  font_kind_ = kMainFont;
  SelectFormFont();
  mode_ = Mode::kGraphic;
  return true;
}

bool ClaimPrinterOutput::DraftPrinter(int width, std::optional<bool> landscape) {
  orientation_ = landscape;
  if (!Finish()) return false;
  draft_.Start(width, true);
  mode_ = Mode::kDraft;
  return true;
}

// The style counters allow nested tags: a style is on while its count is above zero. The line
// height is read again because a new font changes it.
void ClaimPrinterOutput::SelectFormFont() {
  LogFont font = GetPrinterFont(font_kind_);
  if (bold_ > 0) font.weight = 700;
  if (italic_ > 0) font.italic = 1;
  if (underline_ > 0) font.underline = 1;
  device_->SelectFont(font);
  line_height_ = device_->FontHeight();
}

void ClaimPrinterOutput::LineDown(int lines) {
  x_ = current_->left;
  y_ += lines * line_height_;
}

bool ClaimPrinterOutput::Text(const std::string& text) {
  if (mode_ == Mode::kDraft) {
    draft_.Text(text);
    return true;
  }
  if (!Graphic() || text.empty()) return true;
  FlowText(text, current_->left, current_->right, &x_, *this);
  return true;
}

// Nothing is drawn past the last line, but FlowText still moves the position, so PastLastLine can
// end the form.
void ClaimPrinterOutput::Draw(int x, std::string_view text) {
  if (!text.empty() && !PastLastGraphicLine()) device_->DrawText(x, Device(y_), text);
}

// The width is returned even when nothing is drawn, so the flow keeps advancing.
int ClaimPrinterOutput::Blank(int x) {
  if (!PastLastGraphicLine()) device_->DrawText(x, Device(y_), " ");
  return device_->TextWidth(" ");
}

// The longest beginning of `word` that fits: lengths doubling until one
// does not, then halving between the last two, so only about twice the
// characters that fit are measured, however long the word. Each length is
// taken back to the last place a character may be cut, so no beginning
// ends inside a character or splits it from its marks.
size_t ClaimPrinterOutput::Fits(int x, int right, std::string_view word) {
  auto fits = [&](size_t n) {
    // Allowing `right + 1` lets a beginning whose last pixel lies on the inclusive `right` still
    // fit.
    return x + device_->TextWidth(word.substr(0, CutBefore(word, n))) <= right + 1;
  };
  // `good` always fits, and `bad` is the first length known not to fit. For example, in a
  // 10-character word where 5 fit: 1, 2 and 4 fit and 8 fails, then 6 fails and 5 fits, so the
  // answer is CutBefore(word, 5).
  size_t good = 0, bad = 1;
  while (bad <= word.size() && fits(bad)) {
    good = bad;
    bad *= 2;
  }
  if (bad > word.size()) {
    // The doubling went past the word's end without failing, so the whole word may still fit.
    if (good == word.size() || fits(word.size())) return word.size();
    bad = word.size();
  }
  while (bad - good > 1) {
    const size_t mid = good + (bad - good) / 2;
    (fits(mid) ? good : bad) = mid;
  }
  return CutBefore(word, good);
}

bool ClaimPrinterOutput::Break() {
  if (mode_ == Mode::kDraft) draft_.Break();
  if (Graphic()) LineDown(1);
  return true;
}

bool ClaimPrinterOutput::Paragraph() {
  if (mode_ == Mode::kDraft) draft_.Paragraph();
  if (Graphic()) LineDown(2);
  return true;
}

// A rule first finishes a partly filled line, then takes one whole line and draws across the area
// at its middle, a quarter millimetre thick. For example, with a line height of 40 and `y_` 100,
// `y_` becomes 140 and the rule lies at 120.
bool ClaimPrinterOutput::Rule() {
  if (mode_ == Mode::kDraft) draft_.Rule();
  if (!Graphic()) return true;
  if (x_ != current_->left) LineDown(1);
  y_ += line_height_;
  const int at = Device(y_ - line_height_ / 2);
  device_->DrawLine(current_->left, at, current_->right, at, Whole(px_per_mm_ * 0.25));
  return true;
}

bool ClaimPrinterOutput::PageBreak() {
  // Inside a table cell the break is ignored: only the page area may start a new page.
  if (!Graphic() || current_->outer != nullptr) return true;
  if (!device_->EndPage()) return Fail(kStrClaimCannotEndPage);
  if (y_ > device_->PageHeight()) return Fail(kStrClaimPageOverflow);
  if (!device_->StartPage()) return Fail(kStrClaimCannotStartPage);
  y_ = 0;
  x_ = current_->left;
  return true;
}

// A font change mid-line moves down first, since the line height changes; the kind is held to
// 0..2.
bool ClaimPrinterOutput::Font(int kind) {
  if (!Graphic()) return true;
  if (x_ > current_->left) LineDown(1);
  font_kind_ = std::clamp(kind, 0, 2);
  SelectFormFont();
  return true;
}

bool ClaimPrinterOutput::StyleTag(claim::Style style, bool open) {
  if (!Graphic()) return true;
  // Any style other than bold or italic counts as underline.
  int* counter = style == claim::Style::kBold     ? &bold_
                 : style == claim::Style::kItalic ? &italic_
                                                  : &underline_;
  *counter += open ? 1 : -1;
  SelectFormFont();
  return true;
}

bool ClaimPrinterOutput::TableStart(int border, int gutter) {
  if (mode_ == Mode::kDraft) draft_.TableStart(border, gutter);
  if (!Graphic()) return true;
  Area& a = *current_;
  if (x_ != a.left) LineDown(1);
  a.table_left = a.left;
  a.table_top = y_;
  // The border is given in quarter millimetres and the gutter in millimetres. For example, at 10
  // px/mm a border of 1 and a gutter of 1 give 2.5 and 10, so the first row starts 13 pixels below
  // `table_top`.
  a.border = border > 0 ? border * px_per_mm_ * 0.25 : 0;
  a.gutter = gutter * px_per_mm_;
  a.row_top = a.table_top + Whole(a.border + a.gutter + 0.5);
  a.row_bottom = 0;
  a.stops.clear();
  a.rows = 0;
  a.previous_row_right = -1;
  a.column_offset = 0;
  return true;
}

bool ClaimPrinterOutput::CellStart(int width, int line) {
  if (mode_ == Mode::kDraft) {
    draft_.CellStart(width, [&](int requested, int available) {
      if (messages_ != nullptr) {
        messages_->Always(FormatClaimText(kStrClaimColumnTooWide, line, requested, available),
                          kStrClaimWarningCaption);
      }
    });
  }
  if (!Graphic()) return true;
  Area& table = *current_;
  const double w = table.right - table.left;
  // Widths and offsets are percentages of the area width. For example, in an area 1000 wide, an
  // offset of 30 and a width of 40 give a cell from 300 to 700 before the inset.
  const int cell_left = table.table_left + Whole(w * table.column_offset * 0.01 + 0.5);
  const int cell_right = cell_left + Whole(w * width * 0.01 + 0.5);
  if (cell_right - 1 > table.right && messages_ != nullptr) {
    double available = w > 0 ? (table.right - cell_left) / w * 100 : 0;
    messages_->Always(FormatClaimText(kStrClaimColumnTooWidePercent, line, width, available),
                      kStrClaimWarningCaption);
  }
  auto cell = std::make_unique<Area>();
  const int inset = Whole(table.gutter + table.border + 0.5);
  cell->left = cell_left + inset;
  cell->right = cell_right - inset;
  cell->outer = &table;
  table.column_offset += width;
  table.stops.push_back(cell_right);
  x_ = cell->left;
  y_ = table.row_top;
  // The table owns the one open cell; it becomes the current area until CellEnd.
  table.inner = std::move(cell);
  current_ = table.inner.get();
  return true;
}

bool ClaimPrinterOutput::CellEnd() {
  if (mode_ == Mode::kDraft) draft_.CellEnd();
  if (!Graphic() || current_->outer == nullptr) return true;
  Area* table = current_->outer;
  // A cell that ended mid-line counts that line too. The next cell starts again at `row_top`.
  const int64_t bottom = x_ == current_->left ? y_ : y_ + line_height_;
  table->row_bottom = std::max(table->row_bottom, bottom);
  table->inner.reset();
  current_ = table;
  return true;
}

bool ClaimPrinterOutput::RowEnd() {
  if (mode_ == Mode::kDraft) draft_.RowEnd();
  if (!Graphic()) return true;
  Area& a = *current_;
  const double b = a.border, g = a.gutter;
  if (b > 0 && !a.stops.empty()) {
    a.stops.insert(a.stops.begin(), a.table_left);
    const int d = a.stops.back();
    const double h = b / 2 + g;
    // The outer frame runs from the table's left to the last cell's right, reaching half a border
    // plus a gutter above and below. Each inner stop gets a bar twice the border wide.
    device_->FrameRect(a.left, Device(a.row_top - Whole(h + 0.5)), d - Whole(b / 2 + 0.5),
                       Device(a.row_bottom + Whole(h + 0.5)), Whole(b + 0.5));
    for (size_t i = 1; i + 1 < a.stops.size(); ++i) {
      const int stop = a.stops[i];
      device_->FillRect(stop - Whole(b + 0.5), Device(a.row_top - Whole(g + 0.5)),
                        stop + Whole(b + 0.5), Device(a.row_bottom + Whole(g + 0.5)));
    }
  }
  a.rows += 1;
  // The next row starts two gutters and a border below this one.
  a.row_top = a.row_bottom + Whole(2 * g + b + 0.5);
  a.column_offset = 0;
  if (!a.stops.empty()) a.previous_row_right = a.stops.back();
  a.stops.clear();
  return true;
}

bool ClaimPrinterOutput::TableEnd() {
  if (mode_ == Mode::kDraft) draft_.TableEnd();
  if (!Graphic()) return true;
  Area& a = *current_;
  x_ = a.left;
  // The text continues below the last row, past its gutter and border.
  y_ = a.row_bottom + Whole(a.gutter + a.border + 0.5);
  return true;
}

}  // namespace kestrova
