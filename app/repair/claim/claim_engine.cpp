// The claim-form engine: its passes, loops over repair sections, field
// references, prompts and items, and the checks of a template against a
// unit.
//
// NOTES ON THE PASSES
//  1. The record pass (first pass of a check or a print) only records the
//     offset and line of every "<loop" and "</loop" tag, pairing them by
//     nesting, so that the later pass can jump between them.
//  2. The check pass walks the unit's repair data as the print would and
//     stops at the first reference without a value that is not optional.
//  3. The render pass puts everything out through ClaimFormRender.
//  4. "<title", "<associated" and "<optional" act in every pass.
//  5. A loop action that moves the reader sets the skip flag: the tag read
//     next is the loop's own, and its action is passed over once.
//  6. The record pass also holds the template's numbers against what a page
//     can hold (claim_page_bounds.h), so neither later pass meets them: the
//     passes of one run parse the one text its first pass read.
#include <cctype>
#include <new>
#include <optional>

#include "core/bridge/string_table.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "repair/claim/claim_fields.h"
#include "repair/claim/claim_form.h"
#include "repair/claim/claim_messages.h"
#include "repair/claim/claim_page_bounds.h"
#include "repair/claim/claim_parser.h"
#include "repair/claim/claim_render.h"

namespace kestrova {
namespace {

using claim::FieldRef;
using claim::ItemAttr;
using claim::ItemAttrKind;
using kplatform::EqualNoCase;

// A single hook set that every ClaimFormState reads: SetClaimFormHooks replaces it, the
// constructor reads the printer and file-name hooks from it, and Prompt and ItemConfigEnd call the
// prompt and item-dialog hooks when they act.
ClaimFormHooks& Hooks() {
  static ClaimFormHooks hooks;
  return hooks;
}

std::string Upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127. The result is used
  // only to show a "$section:field$" reference in messages.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Normalised(const FieldRef& ref) {
  // Builds the form that the optional list stores and compares. For example '#' with "IMEI" gives
  // "#IMEI#", '$' with "S" and "DESC" gives "$S:DESC$", and '$' with no field gives "$S:$".
  if (ref.open != '$') return std::string(1, ref.open) + ref.name + ref.open;
  return "$" + ref.name + ":" + (ref.has_field ? ref.field : "") + "$";
}

// A regular file only, read without blocking: a FIFO named as the template
// would otherwise hang the window thread.
bool ReadTemplate(const std::string& path, std::string* bytes) {
  // ReadWholeFile is taken to succeed only when it returns 0. The path is first resolved without
  // regard to case.
  return kplatform::ReadWholeFile(kplatform::ResolvePathNoCase(path), bytes) == 0;
}

// One level of loop walking.
struct ClaimFormLoopFrame {
  // The section list that FindSection searches at this level. The root frame points at the
  // record's repair sections, and each frame a loop pushes points at the children of that loop's
  // current entry.
  const std::vector<RepairSection>* sections = nullptr;
  // The section that a loop started at this level walks. It is null until such a loop binds it.
  const RepairSection* bound = nullptr;
  size_t entry = 0;  // the current entry of `bound`
  int number = 0;    // its 1-based number
};

// The offsets and lines of one loop's open and close tags, filled by the record pass. The close
// fields stay 0 when no "</loop" paired with the open tag.
struct LoopRow {
  size_t open_offset = 0;
  int open_line = 0;
  size_t close_offset = 0;
  int close_line = 0;
};

// One state serves every pass of a single run. The template text, the recorded loop rows and the
// messages carry over from pass to pass, while frames, items and the optional list are rebuilt per
// pass.
class ClaimFormState final : public claim::ClaimFormActions {
 public:
  // messages_ is declared before render_out_, so it is already constructed when render_out_
  // receives it. record may be null, but only for query runs, because only the check and render
  // passes read it.
  ClaimFormState(const std::string& path, const DatalogRecord* record)
      : path_(path),
        record_(record),
        render_out_(messages_, Hooks().printer, Hooks().ask_file_name) {
    RegisterClaimFormStrings();
  }
  // Releases the render output when the state goes out of scope.
  ~ClaimFormState() override { render_out_.Release(); }

  ClaimFormMessages& messages() { return messages_; }
  ClaimFormRender& render_out() { return render_out_; }
  std::string title;
  // Stays at kAbsent when the template has no "<associated" tag.
  int association = static_cast<int>(ClaimFormAssociation::kAbsent);

  // kQuery serves the title and association lookups. In that pass only the head tags, which act in
  // every pass, take effect.
  enum class Pass { kQuery, kRecord, kCheck, kRender };

  // Parses the template once: -1 when it cannot be read, else the parse's
  // result. The first pass of a run reads the file and every later pass
  // parses that same text: the bounds the record pass checked are those
  // the render pass meets, whatever happens to the file meanwhile.
  int RunPass(Pass pass) {
    if (!template_) {
      std::string bytes;
      if (!ReadTemplate(path_, &bytes)) return -1;
      // NUL bytes are removed once, before the text is stored, so every pass parses the same
      // bytes.
      claim::ClaimFormLexer::DropNulBytes(&bytes);
      template_ = std::move(bytes);
    }
    pass_ = pass;
    skip_ = false;
    // Passes other than kQuery start with an empty optional list and no active loop. Without the
    // clear, a second pass would add each "<optional" entry again.
    if (pass != Pass::kQuery) {
      optional_.clear();
      loop_binds_.clear();
      current_frame_ = -1;
    }
    if (pass == Pass::kCheck || pass == Pass::kRender) {
      // A single root frame over record_->repair. This dereferences record_, so check and render
      // runs need a record.
      frames_.assign(1, ClaimFormLoopFrame{&record_->repair});
      item_names_.clear();
      item_values_.clear();
      items_.clear();
    }
    // The lexer borrows the text. template_ lives in the state, so the text outlives the parser.
    claim::ClaimFormLexer lexer(*template_, claim::ClaimFormLexer::Borrowed{});
    claim::ClaimFormParser parser(lexer, *this);
    // Set only while parsing, so that actions can call Line() and Jump(). Afterwards Line() gives
    // 0.
    parser_ = &parser;
    // Starts non-zero, so a parse cut short by bad_alloc counts as a failure to the callers.
    int result = 1;
    try {
      result = parser.Parse();
    } catch (const std::bad_alloc&) {
      messages_.ErrorId(kStrClaimNoMemory);  // a frame, a row or an item
    }
    parser_ = nullptr;
    return result;
  }

  // Head.
  bool Associated(int value) override {
    association = value;
    return true;
  }
  bool Optional(const FieldRef& ref) override {
    optional_.push_back(Normalised(ref));
    return true;
  }
  bool Title(const std::string& name) override {
    title = name;
    return true;
  }
  bool ItemDef() override {
    // Only the render pass builds item definitions. Each later attribute goes to the definition
    // started last.
    if (Rendering()) items_.emplace_back();
    return true;
  }
  bool ItemAttribute(const ItemAttr& attr) override;
  bool Separator() override {
    if (Rendering()) {
      items_.emplace_back();
      // Kind 4 marks a separator. ItemConfigEnd removes such entries once the dialog has returned.
      items_.back().kind = 4;
    }
    return true;
  }
  bool ItemConfigEnd() override;

  // Body.
  bool Text(const std::string& text) override {
    // Outside the render pass every body action is accepted. In the render pass its result goes
    // through Out.
    return !Rendering() || Out(render_out_.Text(text));
  }
  bool Field(const FieldRef& ref) override;
  bool StyleTag(claim::Style style, bool open) override {
    return !Rendering() || Out(render_out_.StyleTag(style, open));
  }
  bool Printer(std::optional<bool> landscape) override {
    return !Rendering() || Out(render_out_.Printer(landscape));
  }
  bool DraftPrinter(int width, std::optional<bool> landscape) override {
    // The record pass holds the width against the page bounds. An empty error text means it fits.
    if (Recording()) return Bounded(bounds_.Output(width, Line()));
    return !Rendering() || Out(render_out_.DraftPrinter(width, landscape));
  }
  bool File(const std::optional<std::string>& name, int width) override {
    if (Recording()) return Bounded(bounds_.Output(width, Line()));
    return !Rendering() || Out(render_out_.File(name, width));
  }
  bool Font(int kind) override { return !Rendering() || Out(render_out_.Font(kind)); }
  bool Rule() override { return !Rendering() || Out(render_out_.Rule()); }
  bool Paragraph() override { return !Rendering() || Out(render_out_.Paragraph()); }
  bool Break() override { return !Rendering() || Out(render_out_.Break()); }
  bool PageBreak() override { return !Rendering() || Out(render_out_.PageBreak()); }
  bool TableStart(int border, int gutter) override {
    if (Recording()) return Bounded(bounds_.Table(border, gutter, Line()));
    return !Rendering() || Out(render_out_.TableStart(border, gutter));
  }
  bool CellStart(int width) override {
    if (Recording()) return Bounded(bounds_.Cell(width, Line()));
    // Only the check pass rejects widths below 1. For example a width of 0 gives an error naming
    // the width and the template line.
    if (pass_ == Pass::kCheck && width < 1) {
      messages_.Error(FormatClaimText(kStrClaimBadColumnWidth, width, Line()));
      return false;
    }
    return !Rendering() || Out(render_out_.CellStart(width, Line()));
  }
  bool CellEnd() override {
    // The record pass keeps the bounds' table nesting current. The call then falls through and
    // returns true because that pass is not rendering.
    if (Recording()) bounds_.CellEnd();
    return !Rendering() || Out(render_out_.CellEnd());
  }
  bool RowEnd() override {
    if (Recording()) bounds_.RowEnd();
    return !Rendering() || Out(render_out_.RowEnd());
  }
  bool TableEnd() override {
    if (Recording()) bounds_.TableEnd();
    return !Rendering() || Out(render_out_.TableEnd());
  }
  bool LoopStart(const std::string& name, size_t tag_offset, int line) override;
  bool LoopEnd(size_t tag_offset, int line) override;
  bool Prompt(const std::string& text) override {
    if (!Rendering()) return true;
    // With no prompt hook the answer is empty, and the empty text is still passed to the render
    // output.
    std::string answer = Hooks().prompt ? Hooks().prompt(text) : std::string();
    return Out(render_out_.Text(answer));
  }
  bool Item(const std::string& name) override;
  void ParseError(const char* message, int line) override {
    messages_.Error(FormatClaimText(kStrClaimParseError, message, line));
  }

 private:
  bool Rendering() const { return pass_ == Pass::kRender; }
  // A render action's result; output past the last line a form may hold
  // ends the form here, where the template's line is known.
  bool Out(bool ok) {
    // Only a successful action is tested against the last line. A failed action keeps its own
    // false result.
    if (ok && render_out_.PastLastLine()) {
      messages_.Error(FormatClaimText(kStrClaimOutputTooDeep, Line()));
      return false;
    }
    return ok;
  }
  bool Recording() const { return pass_ == Pass::kRecord; }
  // An error text from the page bounds: shown, and the parse stops.
  bool Bounded(const std::string& error) {
    if (error.empty()) return true;
    messages_.Error(error);
    return false;
  }
  bool Walking() const { return pass_ == Pass::kCheck || pass_ == Pass::kRender; }
  // 0 outside a parse, when no parser is set.
  int Line() const { return parser_ != nullptr ? parser_->line() : 0; }
  // A linear, case-insensitive search. The entries are normalised forms, so "%name%" matches
  // "%NAME%".
  bool IsOptional(const std::string& normalised) const {
    for (const std::string& o : optional_) {
      if (EqualNoCase(o, normalised)) return true;
    }
    return false;
  }
  // The first section of that key, frames from 0 upward; -1 when none.
  int FindSection(const std::string& key, const RepairSection** found) const;
  std::string ContextLines() const;
  bool OutputPartField(const FieldRef& ref);
  const LoopRow* RowOpenedAt(size_t offset) const;
  const LoopRow* RowClosedAt(size_t offset) const;

  std::string path_;
  std::optional<std::string> template_;  // read by the run's first pass
  const DatalogRecord* record_;
  ClaimFormMessages messages_;
  ClaimFormRender render_out_;
  claim::ClaimFormParser* parser_ = nullptr;
  Pass pass_ = Pass::kQuery;
  bool skip_ = false;
  std::vector<std::string> optional_;
  // Filled only by the record pass and never cleared by RunPass, so the check and render passes
  // find loop rows by tag offset.
  std::vector<LoopRow> loops_;
  std::vector<size_t> open_rows_;  // recording: loops whose "</loop" is to come
  std::vector<ClaimFormLoopFrame> frames_;
  std::vector<int> loop_binds_;  // the bound frame of each active loop
  int current_frame_ = -1;
  ClaimPageBounds bounds_;
  // The render pass's item definitions, in template order, handed to the item dialog.
  std::vector<ClaimFormItemDef> items_;
  // In the check pass, the names defined so far. In the render pass, the names the item dialog
  // returned, paired by index with item_values_.
  std::vector<std::string> item_names_;
  std::vector<std::string> item_values_;
};

bool ClaimFormState::ItemAttribute(const ItemAttr& attr) {
  // The check pass looks only at item names. A name equal to an earlier one regardless of case,
  // such as "Serial" after "SERIAL", is an error. A use of an item must follow its definition,
  // because Item checks against this list.
  if (pass_ == Pass::kCheck && attr.kind == ItemAttrKind::kName) {
    for (const std::string& name : item_names_) {
      if (EqualNoCase(name, attr.text)) {
        messages_.Error(FormatClaimText(kStrClaimDuplicateItem, Line()));
        return false;
      }
    }
    item_names_.push_back(attr.text);
    return true;
  }
  // Attributes that come before any ItemDef are ignored.
  if (!Rendering() || items_.empty()) return true;
  ClaimFormItemDef& item = items_.back();
  switch (attr.kind) {
    case ItemAttrKind::kText: item.label = attr.text; break;
    case ItemAttrKind::kName: item.name = attr.text; break;
    case ItemAttrKind::kType: item.kind = static_cast<int>(attr.number); break;
    case ItemAttrKind::kInitString: item.initial_text = attr.text; break;
    case ItemAttrKind::kInitField:
      // An initial value may come only from a job or info field, not from a section reference.
      // When the lookup names no field, initial_text keeps its earlier value.
      if (attr.field.open == '$') {
        messages_.Error(FormatClaimText(kStrClaimItemInitField, Line()));
        return false;
      }
      LookupFormField(*record_, attr.field.open + attr.field.name, &item.initial_text);
      break;
    case ItemAttrKind::kInitIndex: item.initial_index = static_cast<int>(attr.number); break;
    case ItemAttrKind::kLines: item.lines = static_cast<int>(attr.number); break;
    case ItemAttrKind::kMandatory: item.mandatory = true; break;
    case ItemAttrKind::kDisable:
      item.disable_rules.emplace_back(static_cast<int>(attr.number), attr.text);
      break;
    case ItemAttrKind::kValue: item.choices.emplace_back(attr.text, attr.second); break;
    case ItemAttrKind::kOutput:
      item.ticked_output = attr.text;
      item.unticked_output = attr.second;
      break;
  }
  return true;
}

// Render pass only. The dialog refills the names and values that Item prints, and a missing dialog
// hook counts as a cancel. Separators are removed whether or not the dialog confirmed.
bool ClaimFormState::ItemConfigEnd() {
  if (!Rendering()) return true;
  item_names_.clear();
  item_values_.clear();
  bool confirmed = Hooks().item_dialog && Hooks().item_dialog(items_, &item_names_, &item_values_);
  std::erase_if(items_, [](const ClaimFormItemDef& item) { return item.kind == 4; });
  if (!confirmed) {
    // A cancel marks the run as failed, shows its message and stops the parse, so PrintClaimForm
    // returns 0.
    messages_.Fail();
    messages_.Always(LoadStr(kStrClaimItemDialogCancelled), kStrClaimErrorCaption);
    return false;
  }
  return true;
}

bool ClaimFormState::Item(const std::string& name) {
  if (pass_ == Pass::kCheck) {
    for (const std::string& defined : item_names_) {
      if (EqualNoCase(defined, name)) return true;
    }
    messages_.Error(FormatClaimText(kStrClaimNoItemDefinition, name.c_str(), Line()));
    return false;
  }
  if (!Rendering()) return true;
  // Prints the value of the first name that matches regardless of case. A name the dialog did not
  // return prints nothing. The bound on both sizes guards against lists of unequal length.
  for (size_t i = 0; i < item_names_.size() && i < item_values_.size(); ++i) {
    if (EqualNoCase(item_names_[i], name)) return Out(render_out_.Text(item_values_[i]));
  }
  return true;
}

bool ClaimFormState::Field(const FieldRef& ref) {
  // Only the check and render passes look at fields. Section references go to OutputPartField.
  if (!Walking()) return true;
  if (ref.open == '$') return OutputPartField(ref);
  std::string value;
  bool named = LookupFormField(*record_, ref.open + ref.name, &value);
  // In the render pass an unknown name prints nothing and the parse goes on.
  if (Rendering()) return !named || Out(render_out_.Text(value));
  const bool job = ref.open == '%';
  // In the check pass an unknown name is an error, worded for a job field when the reference opens
  // with '%' and for an info field otherwise.
  if (!named) {
    messages_.Error(FormatClaimText(job ? kStrClaimInvalidJobField : kStrClaimInvalidInfoField,
                                    ref.name.c_str(), Line()));
    return false;
  }
  // An empty value passes only when the same reference was listed as optional. For example
  // "<optional" naming "#NOTES#" excuses an empty #NOTES#.
  if (value.empty() && !IsOptional(Normalised(ref))) {
    messages_.Error(FormatClaimText(job ? kStrClaimJobMustHaveValue : kStrClaimInfoMustHaveValue,
                                    ref.name.c_str(), Line()));
    return false;
  }
  return true;
}

int ClaimFormState::FindSection(const std::string& key, const RepairSection** found) const {
  // Frames are searched from the root inward. A key found at an outer level wins over the same key
  // at a deeper one, and the index returned is that frame's.
  for (size_t f = 0; f < frames_.size(); ++f) {
    if (frames_[f].sections == nullptr) continue;
    for (const RepairSection& section : *frames_[f].sections) {
      if (EqualNoCase(section.key, key)) {
        *found = &section;
        return static_cast<int>(f);
      }
    }
  }
  *found = nullptr;
  return -1;
}

// One line per frame bound by an active loop, outermost first.
std::string ClaimFormState::ContextLines() const {
  std::string text;
  // The last frame is left out. Each line holds the in-section text, then the section key, its
  // name in brackets, " #" with the 1-based entry number, and CR LF.
  for (size_t f = 0; f + 1 < frames_.size(); ++f) {
    const ClaimFormLoopFrame& frame = frames_[f];
    if (frame.bound == nullptr) continue;
    text += LoadStr(kStrClaimInSection) + frame.bound->key + " [" + frame.bound->name + "]" +
            " #" + std::to_string(frame.number) + "\r\n";
  }
  return text;
}

// The action of a "$section:field$" reference in the check and render passes.
bool ClaimFormState::OutputPartField(const FieldRef& ref) {
  const RepairSection* section = nullptr;
  int frame = FindSection(ref.name, &section);
  std::string shown = "$" + Upper(ref.name) + ":" + Upper(ref.field) + "$";
  // An unknown section gives a warning and marks the run failed, but returns true so that the
  // parse goes on and reports further problems.
  if (section == nullptr) {
    messages_.Warning(shown + FormatClaimText(kStrClaimLineSuffix, Line()) +
                      LoadStr(kStrClaimUnrecognisedField) + ContextLines());
    messages_.Fail();
    return true;
  }
  const ClaimFormLoopFrame& walker = frames_[static_cast<size_t>(frame)];
  const RepairEntry* entry = nullptr;
  // A section bound by its frame's loop gives the loop's current entry, and any other section
  // gives its first entry. A section with no entries leaves entry null, which prints nothing and
  // has no value.
  if (walker.bound == section) {
    entry = &section->entries[walker.entry];
  } else if (!section->entries.empty()) {
    entry = &section->entries.front();
  }
  if (Rendering()) {
    std::string text = SectionFieldText(entry, ref.field);
    // Empty text prints nothing and still succeeds.
    return text.empty() || Out(render_out_.Text(text));
  }
  if (SectionFieldHasValue(entry, ref.field)) return true;
  // A missing value is excused only when the field may be optional and either the whole section
  // ("$S:$") or this exact reference ("$S:DESC$") is listed as optional.
  if (SectionFieldMayBeOptional(entry, ref.field) &&
      (IsOptional("$" + ref.name + ":$") || IsOptional(Normalised(ref)))) {
    return true;
  }
  messages_.Error(shown + " [" + section->name + "]" +
                  FormatClaimText(kStrClaimLineSuffix, Line()) +
                  LoadStr(kStrClaimMustHaveValue) + ContextLines());
  return false;
}

const LoopRow* ClaimFormState::RowOpenedAt(size_t offset) const {
  for (const LoopRow& row : loops_) {
    if (row.open_offset == offset) return &row;
  }
  return nullptr;
}

const LoopRow* ClaimFormState::RowClosedAt(size_t offset) const {
  for (const LoopRow& row : loops_) {
    if (row.close_offset == offset) return &row;
  }
  return nullptr;
}

bool ClaimFormState::LoopStart(const std::string& name, size_t tag_offset, int line) {
  if (pass_ == Pass::kRecord) {
    // The record pass pushes the new row's index, so the next "</loop" pairs with the innermost
    // loop still open.
    open_rows_.push_back(loops_.size());
    loops_.push_back(LoopRow{tag_offset, line, 0, 0});
    return true;
  }
  if (!Walking()) return true;
  // This tag was reached by a jump from this loop's own close tag. Its action has already run
  // once, so it is passed over instead of resetting to the first entry.
  if (skip_) {
    skip_ = false;
    return true;
  }
  const RepairSection* section = nullptr;
  int frame = FindSection(name, &section);
  // Binding sets the frame to entry 0, number 1, and pushes a frame over that entry's children.
  // loop_binds_ records which frame LoopEnd must advance.
  if (section != nullptr && !section->entries.empty()) {
    ClaimFormLoopFrame& bound = frames_[static_cast<size_t>(frame)];
    bound.bound = section;
    bound.entry = 0;
    bound.number = 1;
    frames_.push_back(ClaimFormLoopFrame{&section->entries.front().children});
    loop_binds_.push_back(frame);
    current_frame_ = frame;
    return true;
  }
  const LoopRow* row = RowOpenedAt(tag_offset);
  // A missing or empty section listed as "$S:$" jumps straight to the recorded close tag. skip_
  // then makes LoopEnd ignore that tag, which is right because nothing was pushed.
  if (row != nullptr && IsOptional("$" + name + ":$")) {
    parser_->Jump(row->close_offset, row->close_line);
    skip_ = true;
    return true;
  }
  // Otherwise the pass fails: the section exists but has no entries, or no frame holds the key.
  if (section != nullptr) {
    std::string what = name + " [" + section->name + "]";
    messages_.Error(FormatClaimText(kStrClaimLoopNeedsData, what.c_str()));
  } else {
    messages_.Error(FormatClaimText(kStrClaimLoopUnknown, name.c_str()));
  }
  return false;
}

bool ClaimFormState::LoopEnd(size_t tag_offset, int line) {
  if (pass_ == Pass::kRecord) {
    // A close tag with no open loop is ignored in the record pass.
    if (!open_rows_.empty()) {
      LoopRow& row = loops_[open_rows_.back()];
      open_rows_.pop_back();
      row.close_offset = tag_offset;
      row.close_line = line;
    }
    return true;
  }
  if (!Walking()) return true;
  if (skip_) {
    skip_ = false;
    return true;
  }
  // A close tag outside any active loop is ignored.
  if (loop_binds_.empty()) return true;
  ClaimFormLoopFrame& bound = frames_[static_cast<size_t>(loop_binds_.back())];
  const LoopRow* row = RowClosedAt(tag_offset);
  // While entries remain, the loop advances one entry, points the innermost frame at that entry's
  // children and jumps back to the open tag. For example, with 3 entries the loop jumps back at
  // entries 0 and 1 and ends at entry 2, because 2 + 1 < 3 fails.
  if (row != nullptr && bound.entry + 1 < bound.bound->entries.size()) {
    ++bound.entry;
    ++bound.number;
    frames_.back().sections = &bound.bound->entries[bound.entry].children;
    parser_->Jump(row->open_offset, row->open_line);
    skip_ = true;
    return true;
  }
  // Ends the loop by dropping its child frame and its binding. The frame that was bound keeps its
  // bound section and last entry.
  frames_.pop_back();
  loop_binds_.pop_back();
  current_frame_ = loop_binds_.empty() ? -1 : loop_binds_.back();
  return true;
}

// Parses without actions (the syntax only).
class SyntaxOnly final : public claim::ClaimFormActions {
 public:
  bool Associated(int) override { return true; }
  bool Optional(const FieldRef&) override { return true; }
  bool Title(const std::string&) override { return true; }
  bool ItemDef() override { return true; }
  bool ItemAttribute(const ItemAttr&) override { return true; }
  bool Separator() override { return true; }
  bool ItemConfigEnd() override { return true; }
  bool Text(const std::string&) override { return true; }
  bool Field(const FieldRef&) override { return true; }
  bool StyleTag(claim::Style, bool) override { return true; }
  bool Printer(std::optional<bool>) override { return true; }
  bool DraftPrinter(int, std::optional<bool>) override { return true; }
  bool File(const std::optional<std::string>&, int) override { return true; }
  bool Font(int) override { return true; }
  bool Rule() override { return true; }
  bool Paragraph() override { return true; }
  bool Break() override { return true; }
  bool PageBreak() override { return true; }
  bool TableStart(int, int) override { return true; }
  bool CellStart(int) override { return true; }
  bool CellEnd() override { return true; }
  bool RowEnd() override { return true; }
  bool TableEnd() override { return true; }
  bool LoopStart(const std::string&, size_t, int) override { return true; }
  bool LoopEnd(size_t, int) override { return true; }
  bool Prompt(const std::string&) override { return true; }
  bool Item(const std::string&) override { return true; }
  void ParseError(const char* message, int line) override {
    syntax.message = message;
    syntax.line = line;
  }
  ClaimFormSyntax syntax;
};

}  // namespace

// Replaces the shared hooks that every later ClaimFormState reads.
void SetClaimFormHooks(ClaimFormHooks hooks) { Hooks() = std::move(hooks); }
const ClaimFormHooks& GetClaimFormHooks() { return Hooks(); }

// The result is 1 only when the record pass and then the check pass both return 0 and nothing
// marked the run failed, otherwise 0. The record pass must come first, because the check pass
// jumps between the loop rows it records.
int ValidateClaimForm(const std::string& template_path, const DatalogRecord& record,
                      bool report_errors) {
  ClaimFormState state(template_path, &record);
  state.messages().Reset(template_path, report_errors);
  int result = state.RunPass(ClaimFormState::Pass::kRecord);
  if (result < 0) {
    state.messages().ErrorId(kStrClaimOpenFailed);
    return 0;
  }
  if (result != 0 || state.messages().failed()) return 0;
  result = state.RunPass(ClaimFormState::Pass::kCheck);
  return result == 0 && !state.messages().failed() ? 1 : 0;
}

int PrintClaimForm(const std::string& template_path, const DatalogRecord& record) {
  ClaimFormState state(template_path, &record);
  state.messages().Reset(template_path, true);
  // Render follows record for the same reason: loop jumps need the recorded rows. A failure in
  // either pass returns before Finish, so no output is written.
  if (state.RunPass(ClaimFormState::Pass::kRecord) != 0 || state.messages().failed()) return 0;
  if (state.RunPass(ClaimFormState::Pass::kRender) != 0 || state.messages().failed()) return 0;
  // After a failed pass nothing is finished: collected text is not written.
  if (!state.render_out().Finish()) return 0;
  // Render-pass failures have already returned above, so this catches only a failure marked while
  // finishing.
  return state.messages().failed() ? 0 : 1;
}

std::string GetClaimFormTitle(const std::string& template_path) {
  // A query run never dereferences the record, so null is passed. The title stays empty when the
  // file cannot be read or has no "<title".
  ClaimFormState state(template_path, nullptr);
  state.messages().Reset(template_path, true);
  state.title.clear();
  state.RunPass(ClaimFormState::Pass::kQuery);
  return state.title;
}

int GetClaimFormAssociation(const std::string& template_path) {
  ClaimFormState state(template_path, nullptr);
  // Errors are not reported, and a template without "<associated" gives the kAbsent value.
  state.messages().Reset(template_path, false);
  state.RunPass(ClaimFormState::Pass::kQuery);
  return state.association;
}

ClaimFormSyntax CheckClaimFormSyntax(std::string text, size_t max_depth) {
  SyntaxOnly actions;
  // Unlike RunPass, the lexer here owns the moved text. The depth limit is set before parsing.
  claim::ClaimFormLexer lexer(std::move(text));
  claim::ClaimFormParser parser(lexer, actions);
  parser.set_max_depth(max_depth);
  actions.syntax.result = parser.Parse();
  return actions.syntax;
}

}  // namespace kestrova
