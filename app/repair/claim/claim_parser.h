// The grammar of claim-form templates and the actions it runs.
//
// The parser is written by hand and keeps its own stack of open constructs
// (styled blocks, tables, rows, cells, loops) on the heap, so a template
// nested deeper than memory allows ends in "yacc stack overflow", never in
// a crash of the program's stack. It reads a token only when the grammar
// needs one and holds no look-ahead when an action runs: a loop action may
// move the reader (Jump) and the next token comes from the new place.
//
// Every action returns false to stop the parse (the action has shown its
// message); ParseClaimForm then returns 1, as for a syntax error.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "repair/claim/claim_lexer.h"

namespace kestrova::claim {

// A field reference as written: '%', '#' or '$', the name (the section for
// '$'), and for '$' the field; has_field is false for "$section$", which
// only an optional list may hold.
struct FieldRef {
  char open = '%';
  std::string name;
  std::string field;
  bool has_field = false;
};

enum class ItemAttrKind {
  kText, kName, kType, kInitString, kInitField, kInitIndex, kLines, kMandatory, kDisable,
  kValue, kOutput,
};

struct ItemAttr {
  ItemAttrKind kind = ItemAttrKind::kText;
  std::string text;     // text, name, initstring; the first of a pair; disable's item name
  std::string second;   // the second text of value and output
  long number = 0;      // type (1 edit, 2 combo, 3 check), initindex, lines, disable's number
  FieldRef field;       // initfield
};

enum class Style { kBold, kItalic, kUnder };

class ClaimFormActions {
 public:
  virtual ~ClaimFormActions() = default;
  // Head.
  virtual bool Associated(int value) = 0;
  virtual bool Optional(const FieldRef& ref) = 0;
  virtual bool Title(const std::string& name) = 0;
  virtual bool ItemDef() = 0;
  virtual bool ItemAttribute(const ItemAttr& attr) = 0;
  virtual bool Separator() = 0;
  virtual bool ItemConfigEnd() = 0;
  // Body.
  virtual bool Text(const std::string& text) = 0;
  virtual bool Field(const FieldRef& ref) = 0;
  virtual bool StyleTag(Style style, bool open) = 0;
  virtual bool Printer(std::optional<bool> landscape) = 0;
  virtual bool DraftPrinter(int width, std::optional<bool> landscape) = 0;
  virtual bool File(const std::optional<std::string>& name, int width) = 0;
  virtual bool Font(int kind) = 0;  // 0 small, 1 main, 2 large
  virtual bool Rule() = 0;
  virtual bool Paragraph() = 0;
  virtual bool Break() = 0;
  virtual bool PageBreak() = 0;
  virtual bool TableStart(int border, int gutter) = 0;
  virtual bool CellStart(int width) = 0;
  virtual bool CellEnd() = 0;
  virtual bool RowEnd() = 0;
  virtual bool TableEnd() = 0;
  // The loop tags, at their ">": the offset of the tag's "<" and the line.
  virtual bool LoopStart(const std::string& name, size_t tag_offset, int line) = 0;
  virtual bool LoopEnd(size_t tag_offset, int line) = 0;
  virtual bool Prompt(const std::string& text) = 0;
  virtual bool Item(const std::string& name) = 0;
  // A syntax error: the message ("syntax error", "yacc stack overflow") and
  // the start line of the refused token.
  virtual void ParseError(const char* message, int line) = 0;
};

class ClaimFormParser {
 public:
  ClaimFormParser(ClaimFormLexer& lexer, ClaimFormActions& actions)
      : lexer_(lexer), actions_(actions) {}

  // ParseClaimForm: from the reader's position to the end of the file, line
  // counter from 1. 0 when the whole template was accepted, 1 otherwise.
  int Parse();

  // For the loop actions: the next token is read from `offset`, counting
  // lines from `line`.
  void Jump(size_t offset, int line) { lexer_.Seek(offset, line); }
  int line() const { return lexer_.line(); }

  // The deepest nesting the parse stack may hold; past it the parse fails
  // as when memory runs out. Unlimited but for tests.
  void set_max_depth(size_t depth) { max_depth_ = depth; }

 private:
  enum class Frame { kBody, kBold, kItalic, kUnder, kLoop, kTable, kRow, kCell };
  struct Open {
    Frame frame;
    int children = 0;  // rows of a table, cells of a row
  };

  // Each returns false once the parse has failed (the error was reported).
  bool Expect(Tok kind, LexContext context, Token* out = nullptr);
  bool SyntaxError(const Token& token);
  bool ParseHead();
  bool ParseItemDef();
  bool Quoted(std::string* value);
  bool FieldAfter(char open, LexContext closing, bool whole_section_allowed, FieldRef* ref);
  bool ParseBody();
  bool ParseContentItem(const Token& token, std::vector<Open>& stack);
  bool Push(std::vector<Open>& stack, Frame frame);

  ClaimFormLexer& lexer_;
  ClaimFormActions& actions_;
  size_t max_depth_ = std::numeric_limits<size_t>::max();
};

}  // namespace kestrova::claim
