// The claim-form printer targets: "<printer" (a graphic page in the printer
// fonts, with word wrapping into nested areas and framed tables, in device
// pixels) and "<draftprinter" (lines of text, printed as one page when the
// output ends). Installed as the engine's printer hook; the device comes
// from the claim-form printer set-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "repair/claim/claim_messages.h"
#include "repair/claim/claim_output.h"
#include "repair/claim/claim_text_layout.h"
#include "repair/claim/claim_word_flow.h"
#include "repair/printing/print_device.h"

namespace kestrova {

class ClaimPrinterOutput final : public ClaimFormOutput, private WordFlowTarget {
 public:
  // OpenPrinterDC for claim forms with the orientation wish; null: none.
  using OpenDevice = std::function<std::unique_ptr<PrintDevice>(std::optional<bool> landscape)>;
  explicit ClaimPrinterOutput(OpenDevice open) : open_(std::move(open)) {}

  void Attach(ClaimFormMessages* messages) override { messages_ = messages; }

  bool Printer(std::optional<bool> landscape) override;
  bool DraftPrinter(int width, std::optional<bool> landscape) override;
  bool Text(const std::string& text) override;
  bool Break() override;
  bool Paragraph() override;
  bool Rule() override;
  bool PageBreak() override;
  bool Font(int kind) override;
  bool StyleTag(claim::Style style, bool open) override;
  bool TableStart(int border, int gutter) override;
  bool CellStart(int width, int line) override;
  bool CellEnd() override;
  bool RowEnd() override;
  bool TableEnd() override;
  bool Finish() override;
  void Release() override;
  bool PastLastLine() const override;

  // The graphic position (device pixels), for tests.
  int x() const { return x_; }
  int64_t y() const { return y_; }

 private:
  struct Area {
    int left = 0, right = 0;
    int table_left = 0;
    int64_t table_top = 0;
    double border = 0, gutter = 0;
    int column_offset = 0;
    int64_t row_top = 0, row_bottom = 0;
    std::vector<int> stops;
    int rows = 0;
    int previous_row_right = -1;
    std::unique_ptr<Area> inner;
    Area* outer = nullptr;
  };
  enum class Mode { kNone, kGraphic, kDraft };

  bool Fail(int id);
  bool OpenDevice_();
  bool StartFormPage(bool end);
  bool FlushDraft();
  void SelectFormFont();
  void LineDown(int lines);
  // WordFlowTarget at the selected font's widths.
  int Width(std::string_view text) override { return device_->TextWidth(text); }
  void Draw(int x, std::string_view text) override;
  int Blank(int x) override;
  size_t Fits(int x, int right, std::string_view word) override;
  void NewLine() override { y_ += line_height_; }
  bool Graphic() const { return mode_ == Mode::kGraphic && current_ != nullptr; }
  // Below the last line a graphic page may reach (ClaimPageBounds::kMaxLines
  // of the font): nothing is drawn there.
  bool PastLastGraphicLine() const;

  OpenDevice open_;
  ClaimFormMessages* messages_ = nullptr;
  std::unique_ptr<PrintDevice> device_;
  bool job_ = false;
  Mode mode_ = Mode::kNone;
  std::optional<bool> orientation_;
  std::unique_ptr<Area> page_;
  Area* current_ = nullptr;
  int x_ = 0;
  int64_t y_ = 0;  // 64 bits: a template may move it down without end
  int line_height_ = 0;
  int font_kind_ = 1;
  int bold_ = 0, italic_ = 0, underline_ = 0;
  double px_per_mm_ = 1;
  ClaimTextLayout draft_;
};

}  // namespace kestrova
