// Rendering one claim form: which output target is active, the text
// targets ("<file" here; "<draftprinter" and "<printer" through the
// printer hook), and writing collected text to its file (FlushTextForm).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "repair/claim/claim_messages.h"
#include "repair/claim/claim_output.h"
#include "repair/claim/claim_text_layout.h"

namespace kestrova {

// FlushTextForm's file part: appends (up to ten attempts one second apart,
// through the clock seam, while another writer holds the file) or writes
// anew (one attempt); every line ends with CR LF. False at once when the
// name is no regular file or cannot be opened (no directory, no right), and
// when the file could not be written.
bool WriteClaimFormLines(const std::string& path, bool append,
                         const std::vector<std::string>& lines);

class ClaimFormRender final : public ClaimFormOutput {
 public:
  // Asks for an output file when "<file" names none; nullopt: cancelled.
  using AskFileName = std::function<std::optional<std::string>()>;

  // `printer` renders the printer targets; without one they fail (29011).
  ClaimFormRender(ClaimFormMessages& messages, ClaimFormOutput* printer, AskFileName ask)
      : messages_(messages), printer_(printer), ask_(std::move(ask)) {
    if (printer_ != nullptr) printer_->Attach(&messages_);
  }

  // EnsureFormOutput: with no output started, a "<printer" without
  // orientation. False when starting it failed.
  bool Ensure();
  bool started() const { return target_ != Target::kNone; }

  bool File(const std::optional<std::string>& name, int width);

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

  const ClaimTextLayout& layout() const { return layout_; }

 private:
  enum class Target { kNone, kFile, kPrinter };
  bool FlushTextForm();
  bool ToPrinter() const { return target_ == Target::kPrinter; }

  ClaimFormMessages& messages_;
  ClaimFormOutput* printer_;
  AskFileName ask_;
  Target target_ = Target::kNone;
  ClaimTextLayout layout_;
  std::string file_name_;
  bool append_ = false;
};

}  // namespace kestrova
