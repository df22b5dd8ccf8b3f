// The one face through which the claim-form engine renders: output tags,
// text, line commands, fonts and styles, and table tags. The engine calls
// ClaimFormRender (claim_render.h), which keeps the text targets itself
// and hands the printer targets ("<printer", "<draftprinter") to a
// ClaimFormOutput installed as a hook, so this module needs no printer.
//
// Every operation returns false when it failed and the parse must stop;
// it has shown its message then.
#pragma once

#include <optional>
#include <string>

#include "repair/claim/claim_parser.h"

namespace kestrova {

class ClaimFormMessages;

class ClaimFormOutput {
 public:
  virtual ~ClaimFormOutput() = default;

  // The run's messages, for an output that shows its own failures; set
  // when a run begins.
  virtual void Attach(ClaimFormMessages* messages) { (void)messages; }

  // Output tags: each finishes the output in progress first.
  virtual bool Printer(std::optional<bool> landscape) = 0;
  virtual bool DraftPrinter(int width, std::optional<bool> landscape) = 0;

  virtual bool Text(const std::string& text) = 0;
  virtual bool Break() = 0;
  virtual bool Paragraph() = 0;
  virtual bool Rule() = 0;
  virtual bool PageBreak() = 0;
  virtual bool Font(int kind) = 0;
  virtual bool StyleTag(claim::Style style, bool open) = 0;
  virtual bool TableStart(int border, int gutter) = 0;
  // `line`: the template line, for the column warning.
  virtual bool CellStart(int width, int line) = 0;
  virtual bool CellEnd() = 0;
  virtual bool RowEnd() = 0;
  virtual bool TableEnd() = 0;

  // True once the output in progress went past the last line a form may
  // hold (ClaimPageBounds::kMaxLines, kMaxTextBytes): nothing was placed
  // there, and the engine ends the form with a template error.
  virtual bool PastLastLine() const = 0;

  // Finishes the output in progress (flushes text, ends the print job);
  // called at the next output tag and after a successful render pass.
  virtual bool Finish() = 0;
  // The end of a run: everything is dropped, nothing is written.
  virtual void Release() = 0;
};

}  // namespace kestrova
