// The grammar of claim-form templates: a hand-written parser that reads each
// token in the context its position calls for and runs every construct's
// action as soon as the construct's last token has been read.
#include "repair/claim/claim_parser.h"

#include <new>

namespace kestrova::claim {
namespace {

using C = LexContext;

// The three characters that can open a field reference.
bool IsFieldOpener(Tok kind) {
  return kind == Tok::kPercent || kind == Tok::kHash || kind == Tok::kDollar;
}

char OpenerChar(Tok kind) {
  return kind == Tok::kPercent ? '%' : kind == Tok::kHash ? '#' : '$';
}

// Any character other than '%' or '#' maps to kDollar; it gives the closing token, which must
// match the opener.
Tok OpenerToken(char open) {
  return open == '%' ? Tok::kPercent : open == '#' ? Tok::kHash : Tok::kDollar;
}

// The value of an enumerated word among `words`, or -1.
int IndexOf(Tok kind, std::initializer_list<Tok> words) {
  int i = 0;
  for (Tok w : words) {
    if (w == kind) return i;
    ++i;
  }
  return -1;
}

}  // namespace

// Reports at the refused token's start line and returns false, so a caller can end with "return
// SyntaxError(token)".
bool ClaimFormParser::SyntaxError(const Token& token) {
  actions_.ParseError("syntax error", token.start_line);
  return false;
}

// Lexes exactly one token in `context`; `out` is only written when the kind matches, and a
// mismatch is reported as a syntax error.
bool ClaimFormParser::Expect(Tok kind, LexContext context, Token* out) {
  Token token = lexer_.Lex(context);
  if (token.kind != kind) return SyntaxError(token);
  if (out != nullptr) *out = std::move(token);
  return true;
}

bool ClaimFormParser::Push(std::vector<Open>& stack, Frame frame) {
  try {
    // Reaching the depth limit throws bad_alloc on purpose, so the limit and a real allocation
    // failure take the same path and the same message, reported at the reader's current line.
    if (stack.size() >= max_depth_) throw std::bad_alloc();
    stack.push_back(Open{frame});
  } catch (const std::bad_alloc&) {
    actions_.ParseError("yacc stack overflow", lexer_.line());
    return false;
  }
  return true;
}

// The quote marks are read in the single-character context and the text between them in the string
// context; `value` is left alone on failure.
bool ClaimFormParser::Quoted(std::string* value) {
  Token token;
  if (!Expect(Tok::kQuote, C::kSingle) || !Expect(Tok::kString, C::kString, &token) ||
      !Expect(Tok::kQuote, C::kSingle)) {
    return false;
  }
  *value = std::move(token.text);
  return true;
}

// After the opening character: the name (the section for '$'), for '$' the
// ":" and the field, and the closing character, read in `closing`.
bool ClaimFormParser::FieldAfter(char open, LexContext closing, bool whole_section_allowed,
                                 FieldRef* ref) {
  Token name;
  // The name is read in the field context whatever the opener.
  if (!Expect(Tok::kName, C::kField, &name)) return false;
  ref->open = open;
  ref->name = std::move(name.text);
  ref->has_field = false;
  // '%' and '#' references end with the same character, read in the caller's context.
  if (open != '$') return Expect(OpenerToken(open), closing);
  // For '$' the section may be followed by ":" and a field; a '$' straight after the section is
  // accepted only when whole sections are allowed, giving has_field false.
  Token next = lexer_.Lex(whole_section_allowed ? C::kSingle : C::kField);
  if (next.kind == Tok::kDollar && whole_section_allowed) return true;
  if (next.kind != Tok::kColon) return SyntaxError(next);
  Token field;
  if (!Expect(Tok::kName, C::kField, &field)) return false;
  ref->field = std::move(field.text);
  ref->has_field = true;
  // The closing '$' is read in the caller's context, like the other closers.
  return Expect(Tok::kDollar, closing);
}

int ClaimFormParser::Parse() {
  // Every parse counts lines from 1, whatever the reader's position.
  lexer_.set_line(1);
  Token token = lexer_.Lex(C::kBody);
  // The head is optional; after it the body tag must follow.
  if (token.kind == Tok::kHead) {
    if (!ParseHead()) return 1;
    token = lexer_.Lex(C::kBody);
  }
  // The comma operator reports the error and still returns 1.
  if (token.kind != Tok::kBody) return SyntaxError(token), 1;
  if (!Expect(Tok::kClose, C::kKeyword) || !ParseBody()) return 1;
  // Anything after the body's end tag other than the end of input fails the parse.
  return Expect(Tok::kEnd, C::kBody) ? 0 : 1;
}

bool ClaimFormParser::ParseHead() {
  if (!Expect(Tok::kClose, C::kKeyword)) return false;
  // `items` counts head entries, so a head that ends at once is a syntax error.
  for (int items = 0;; ++items) {
    Token token = lexer_.Lex(C::kBody);
    switch (token.kind) {
      case Tok::kHeadEnd:
        if (items == 0) return SyntaxError(token);
        return Expect(Tok::kClose, C::kKeyword);
      case Tok::kAssociated: {
        if (!Expect(Tok::kScript, C::kKeyword) || !Expect(Tok::kEquals, C::kSingle)) return false;
        Token value = lexer_.Lex(C::kKeyword);
        // Script values by position: 0 none, 1 all, 2 faulty, 3 passed, 4 faulty and passed.
        int script = IndexOf(value.kind, {Tok::kNone, Tok::kAll, Tok::kFaulty, Tok::kPassed,
                                          Tok::kFaultyAndPassed});
        if (script < 0) return SyntaxError(value);
        if (!Expect(Tok::kClose, C::kKeyword) || !actions_.Associated(script)) return false;
        break;
      }
      case Tok::kOptional: {
        if (!Expect(Tok::kFields, C::kKeyword) || !Expect(Tok::kEquals, C::kSingle)) return false;
        // A comma-separated list ended by ">"; each reference goes to Optional as soon as it is
        // read, so earlier ones have already been applied when a later one fails.
        for (;;) {
          Token open = lexer_.Lex(C::kSingle);
          if (!IsFieldOpener(open.kind)) return SyntaxError(open);
          FieldRef ref;
          if (!FieldAfter(OpenerChar(open.kind), C::kSingle, true, &ref)) return false;
          if (!actions_.Optional(ref)) return false;
          Token separator = lexer_.Lex(C::kSingle);
          if (separator.kind == Tok::kClose) break;
          if (separator.kind != Tok::kComma) return SyntaxError(separator);
        }
        break;
      }
      case Tok::kTitle: {
        std::string name;
        if (!Expect(Tok::kNameAttr, C::kKeyword) || !Expect(Tok::kEquals, C::kSingle) ||
            !Quoted(&name) || !Expect(Tok::kClose, C::kKeyword) || !actions_.Title(name)) {
          return false;
        }
        break;
      }
      case Tok::kItemConfig: {
        if (!Expect(Tok::kClose, C::kKeyword)) return false;
        // Item definitions and separators in any order until the item-config end tag; any other
        // token is a syntax error.
        for (bool done = false; !done;) {
          Token inner = lexer_.Lex(C::kBody);
          if (inner.kind == Tok::kItemDef) {
            if (!ParseItemDef()) return false;
          } else if (inner.kind == Tok::kSeparator) {
            if (!Expect(Tok::kClose, C::kKeyword) || !actions_.Separator()) return false;
          } else if (inner.kind == Tok::kItemConfigEnd) {
            if (!Expect(Tok::kClose, C::kKeyword) || !actions_.ItemConfigEnd()) return false;
            done = true;
          } else {
            return SyntaxError(inner);
          }
        }
        break;
      }
      default:
        return SyntaxError(token);
    }
  }
}

bool ClaimFormParser::ParseItemDef() {
  // ItemDef runs before any attribute is read; each attribute then reaches ItemAttribute in
  // written order, and ">" ends the definition.
  if (!actions_.ItemDef()) return false;
  for (;;) {
    Token word = lexer_.Lex(C::kKeyword);
    if (word.kind == Tok::kClose) return true;
    ItemAttr attr;
    // "mandatory" is the only attribute without "=" and a value.
    if (word.kind == Tok::kMandatory) {
      attr.kind = ItemAttrKind::kMandatory;
      if (!actions_.ItemAttribute(attr)) return false;
      continue;
    }
    if (!Expect(Tok::kEquals, C::kSingle)) return false;
    Token value;
    switch (word.kind) {
      case Tok::kTextAttr:
      case Tok::kNameAttr:
      case Tok::kInitString:
        attr.kind = word.kind == Tok::kTextAttr   ? ItemAttrKind::kText
                    : word.kind == Tok::kNameAttr ? ItemAttrKind::kName
                                                  : ItemAttrKind::kInitString;
        if (!Quoted(&attr.text)) return false;
        break;
      case Tok::kType:
        attr.kind = ItemAttrKind::kType;
        value = lexer_.Lex(C::kKeyword);
        // Example: "combo" is index 1 and becomes 2; an unknown word gives -1 + 1 = 0, the refused
        // case.
        attr.number = IndexOf(value.kind, {Tok::kEdit, Tok::kCombo, Tok::kCheck}) + 1;
        if (attr.number == 0) return SyntaxError(value);
        break;
      case Tok::kInitField: {
        attr.kind = ItemAttrKind::kInitField;
        Token open = lexer_.Lex(C::kSingle);
        if (!IsFieldOpener(open.kind)) return SyntaxError(open);
        // An initfield may not name a whole "$section$".
        if (!FieldAfter(OpenerChar(open.kind), C::kSingle, false, &attr.field)) return false;
        break;
      }
      case Tok::kInitIndex:
      case Tok::kLines:
        attr.kind = word.kind == Tok::kInitIndex ? ItemAttrKind::kInitIndex : ItemAttrKind::kLines;
        if (!Expect(Tok::kNumber, C::kNumber, &value)) return false;
        attr.number = value.number;
        break;
      case Tok::kDisable:
        attr.kind = ItemAttrKind::kDisable;
        // Disable takes a number, a comma and the quoted name, kept in `number` and `text`.
        if (!Expect(Tok::kNumber, C::kNumber, &value) || !Expect(Tok::kComma, C::kSingle) ||
            !Quoted(&attr.text)) {
          return false;
        }
        attr.number = value.number;
        break;
      case Tok::kValue:
      case Tok::kOutput:
        attr.kind = word.kind == Tok::kValue ? ItemAttrKind::kValue : ItemAttrKind::kOutput;
        // Value and output take two quoted texts separated by a comma, kept in `text` and
        // `second`.
        if (!Quoted(&attr.text) || !Expect(Tok::kComma, C::kSingle) || !Quoted(&attr.second)) {
          return false;
        }
        break;
      default:
        return SyntaxError(word);
    }
    if (!actions_.ItemAttribute(attr)) return false;
  }
}

bool ClaimFormParser::ParseBody() {
  // The stack belongs to this call and starts with the body frame, which the body's end tag
  // closes.
  std::vector<Open> stack;
  if (!Push(stack, Frame::kBody)) return false;
  for (;;) {
    Token token = lexer_.Lex(C::kBody);
    // `top` is taken again on each pass and used only before any Push in that pass, since Push may
    // reallocate the vector.
    Open& top = stack.back();
    Frame closes = Frame::kBody;
    switch (token.kind) {
      case Tok::kBodyEnd: closes = Frame::kBody; break;
      case Tok::kBoldEnd: closes = Frame::kBold; break;
      case Tok::kItalicEnd: closes = Frame::kItalic; break;
      case Tok::kUnderEnd: closes = Frame::kUnder; break;
      case Tok::kLoopEnd: closes = Frame::kLoop; break;
      case Tok::kTableEnd: closes = Frame::kTable; break;
      case Tok::kTrEnd: closes = Frame::kRow; break;
      case Tok::kTdEnd: closes = Frame::kCell; break;
      default:
        // Directly inside a table only a row may start, and directly inside a row only a cell;
        // text and other tags there are syntax errors.
        if (top.frame == Frame::kTable || top.frame == Frame::kRow) {
          Tok opens = top.frame == Frame::kTable ? Tok::kTr : Tok::kTd;
          if (token.kind != opens) return SyntaxError(token);
          ++top.children;
          if (opens == Tok::kTr) {
            if (!Expect(Tok::kClose, C::kKeyword) || !Push(stack, Frame::kRow)) return false;
            continue;
          }
          Token width;
          // A cell needs exactly one width attribute; its frame is pushed before CellStart runs.
          if (!Expect(Tok::kWidth, C::kKeyword) || !Expect(Tok::kEquals, C::kSingle) ||
              !Expect(Tok::kNumber, C::kNumber, &width) || !Expect(Tok::kClose, C::kKeyword) ||
              !Push(stack, Frame::kCell) || !actions_.CellStart(static_cast<int>(width.number))) {
            return false;
          }
          continue;
        }
        if (!ParseContentItem(token, stack)) return false;
        continue;
    }
    // A closing tag: it must close the innermost construct, and a table or
    // row must hold at least one row or cell.
    bool needs_children = closes == Frame::kTable || closes == Frame::kRow;
    // Example: "</b>" while a loop is innermost, or a table closed with no row, is refused here.
    if (top.frame != closes || (needs_children && top.children == 0)) return SyntaxError(token);
    // Taken before the closing ">" is read; LoopEnd receives it together with the line after that
    // ">".
    size_t loop_offset = lexer_.loop_tag_offset();
    if (!Expect(Tok::kClose, C::kKeyword)) return false;
    // The construct is popped before its action, so if the action moves the reader the parse
    // continues from the new place with the enclosing frame on top.
    stack.pop_back();
    bool ok = true;
    switch (closes) {
      // The body's end returns at once; Parse then expects the end of input.
      case Frame::kBody: return true;
      case Frame::kBold: ok = actions_.StyleTag(Style::kBold, false); break;
      case Frame::kItalic: ok = actions_.StyleTag(Style::kItalic, false); break;
      case Frame::kUnder: ok = actions_.StyleTag(Style::kUnder, false); break;
      case Frame::kLoop: ok = actions_.LoopEnd(loop_offset, lexer_.line()); break;
      case Frame::kTable: ok = actions_.TableEnd(); break;
      case Frame::kRow: ok = actions_.RowEnd(); break;
      case Frame::kCell: ok = actions_.CellEnd(); break;
    }
    if (!ok) return false;
  }
}

bool ClaimFormParser::ParseContentItem(const Token& token, std::vector<Open>& stack) {
  Token value;
  switch (token.kind) {
    case Tok::kText:
      return actions_.Text(token.text);
    case Tok::kPercent:
    case Tok::kHash:
    case Tok::kDollar: {
      FieldRef ref;
      // A body field is closed in the body context, and Field runs only for a complete reference.
      return FieldAfter(OpenerChar(token.kind), C::kBody, false, &ref) && actions_.Field(ref);
    }
    case Tok::kBold:
    case Tok::kItalic:
    case Tok::kUnder: {
      Frame frame = token.kind == Tok::kBold ? Frame::kBold
                    : token.kind == Tok::kItalic ? Frame::kItalic : Frame::kUnder;
      Style style = token.kind == Tok::kBold ? Style::kBold
                    : token.kind == Tok::kItalic ? Style::kItalic : Style::kUnder;
      // The frame is pushed before the opening StyleTag, and the matching end tag calls StyleTag
      // with false.
      return Expect(Tok::kClose, C::kKeyword) && Push(stack, frame) &&
             actions_.StyleTag(style, true);
    }
    case Tok::kPrinter: {
      Token word = lexer_.Lex(C::kKeyword);
      // "<printer>" without attributes passes no orientation; otherwise exactly one orientation
      // attribute must come before ">".
      if (word.kind == Tok::kClose) return actions_.Printer(std::nullopt);
      if (word.kind != Tok::kOrientation) return SyntaxError(word);
      if (!Expect(Tok::kEquals, C::kSingle)) return false;
      value = lexer_.Lex(C::kKeyword);
      int landscape = IndexOf(value.kind, {Tok::kPortrait, Tok::kLandscape});
      if (landscape < 0) return SyntaxError(value);
      return Expect(Tok::kClose, C::kKeyword) && actions_.Printer(landscape == 1);
    }
    case Tok::kDraftPrinter:
    case Tok::kFile:
    case Tok::kTable: {
      // Attributes in any order, each any number of times; the last counts.
      int width = 80, border = 1, gutter = 2;
      std::optional<bool> landscape;
      std::optional<std::string> name;
      for (;;) {
        Token word = lexer_.Lex(C::kKeyword);
        if (word.kind == Tok::kClose) break;
        bool table = token.kind == Tok::kTable;
        // A table accepts border and cellgutter as numbers; draft printer and file accept width.
        bool takes_number = table ? (word.kind == Tok::kBorder || word.kind == Tok::kCellGutter)
                                  : word.kind == Tok::kWidth;
        if (takes_number) {
          if (!Expect(Tok::kEquals, C::kSingle) || !Expect(Tok::kNumber, C::kNumber, &value)) {
            return false;
          }
          // The lexed number is narrowed to int here.
          int number = static_cast<int>(value.number);
          (word.kind == Tok::kBorder ? border : word.kind == Tok::kCellGutter ? gutter : width) =
              number;
        } else if (token.kind == Tok::kDraftPrinter && word.kind == Tok::kOrientation) {
          if (!Expect(Tok::kEquals, C::kSingle)) return false;
          value = lexer_.Lex(C::kKeyword);
          int which = IndexOf(value.kind, {Tok::kPortrait, Tok::kLandscape});
          if (which < 0) return SyntaxError(value);
          landscape = which == 1;
        } else if (token.kind == Tok::kFile && word.kind == Tok::kNameAttr) {
          std::string text;
          if (!Expect(Tok::kEquals, C::kSingle) || !Quoted(&text)) return false;
          name = std::move(text);
        } else {
          return SyntaxError(word);
        }
      }
      // A table alone opens a frame, pushed before TableStart runs.
      if (token.kind == Tok::kDraftPrinter) return actions_.DraftPrinter(width, landscape);
      if (token.kind == Tok::kFile) return actions_.File(name, width);
      return Push(stack, Frame::kTable) && actions_.TableStart(border, gutter);
    }
    case Tok::kFont: {
      if (!Expect(Tok::kType, C::kKeyword) || !Expect(Tok::kEquals, C::kSingle)) return false;
      value = lexer_.Lex(C::kKeyword);
      // Font kinds by position: 0 small, 1 main, 2 large.
      int kind = IndexOf(value.kind, {Tok::kSmall, Tok::kMain, Tok::kLarge});
      if (kind < 0) return SyntaxError(value);
      return Expect(Tok::kClose, C::kKeyword) && actions_.Font(kind);
    }
    case Tok::kHr: return Expect(Tok::kClose, C::kKeyword) && actions_.Rule();
    case Tok::kP: return Expect(Tok::kClose, C::kKeyword) && actions_.Paragraph();
    case Tok::kBr: return Expect(Tok::kClose, C::kKeyword) && actions_.Break();
    case Tok::kPageBreak: return Expect(Tok::kClose, C::kKeyword) && actions_.PageBreak();
    case Tok::kLoop:
    case Tok::kPrompt:
    case Tok::kItem: {
      // Taken just after the tag's keyword, before its attribute; only LoopStart uses it.
      size_t loop_offset = lexer_.loop_tag_offset();
      // A prompt takes a text attribute; loop and item take a name.
      Tok attribute = token.kind == Tok::kPrompt ? Tok::kTextAttr : Tok::kNameAttr;
      std::string text;
      if (!Expect(attribute, C::kKeyword) || !Expect(Tok::kEquals, C::kSingle) ||
          !Quoted(&text) || !Expect(Tok::kClose, C::kKeyword)) {
        return false;
      }
      if (token.kind == Tok::kPrompt) return actions_.Prompt(text);
      if (token.kind == Tok::kItem) return actions_.Item(text);
      // A loop pushes its frame before LoopStart, which receives the line after the ">".
      return Push(stack, Frame::kLoop) && actions_.LoopStart(text, loop_offset, lexer_.line());
    }
    default:
      return SyntaxError(token);
  }
}

}  // namespace kestrova::claim
