#include "parser.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "connection_line.h"
#include "error_text.h"
#include "escape_clauses.h"
#include "splice_check.h"
#include "sql_quoting.h"

namespace kxodbc {
namespace {

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsNameChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsIdentifier(std::string_view text) {
  if (text.empty() || IsDigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text)
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

// Where a "$" may stand besides: a database that finds the "?" itself
// reads one in a literal, a quoted name or a comment as text; a driver not
// known may write the value in itself, where a name character or "&"
// before it would make it a prefixed literal (E'...' reads backslashes).
// The PostgreSQL driver's reading is checked whole.
bool ParameterPlaceIsSound(const SqlQuoting& quoting, const SqlReaders& readers,
                           std::string_view before) {
  if (readers.escape_scan == EscapeScan::kAsDatabase) return true;
  if (quoting.Place() != SqlPlace::kCode) return false;
  if (readers.escape_scan == EscapeScan::kAnywhere && !before.empty()) {
    const auto last = static_cast<unsigned char>(before.back());
    if (IsSqliteNameChar(last) || last == '&') return false;
  }
  return true;
}

// The PostgreSQL driver's split of a statement's characters, followed as
// the text grows, from its first byte from 0x80 on (before it every split
// reads alike); bytes alone where the driver does not tell.
class GrowingCharacters {
 public:
  explicit GrowingCharacters(const SqlReaders& readers) : readers_(readers) {}

  // Whether the driver takes `next`, after `text`, for part of a longer
  // character.
  bool NextIsPart(std::string_view text, char next) {
    if (!chars_) {
      if (!HasNonAscii(text.substr(read_)) && (static_cast<unsigned char>(next) & 0x80) == 0) {
        read_ = text.size() + 1;
        return false;
      }
      std::string why;
      const std::optional<PgDriverCharset> told =
          readers_.driver_charset ? readers_.driver_charset(&why) : std::nullopt;
      chars_.emplace(told.value_or(PgDriverCharset::kSingleBytes));
      read_ = 0;
    }
    for (; read_ < text.size(); ++read_) {
      chars_->PartOfCharacter(static_cast<unsigned char>(text[read_]));
    }
    ++read_;
    return chars_->PartOfCharacter(static_cast<unsigned char>(next));
  }

 private:
  const SqlReaders& readers_;
  std::optional<PgDriverChars> chars_;
  size_t read_ = 0;  // bytes of the text read
};

ParameterType ParameterTypeOf(const OD_Variable& v) {
  switch (v.type) {
    case OD_TYPE_INTEGER: return ParameterType::kInteger;
    case OD_TYPE_REAL: return ParameterType::kReal;
    case OD_TYPE_TIMESTAMP: return ParameterType::kTimestamp;
    default: return ParameterType::kText;
  }
}

}  // namespace

Reader::Reader(std::string text) : Reader(std::make_shared<const ScriptText>(std::move(text))) {}

Reader::Reader(std::shared_ptr<const ScriptText> script)
    : script_(std::move(script)), text_(script_->text()) {}

int Reader::Peek() const {
  if (pos_ >= text_.size()) return kEof;
  const char c = text_[pos_];
  if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') return '\n';
  return static_cast<unsigned char>(c);
}

void Reader::Advance() {
  if (pos_ >= text_.size()) return;
  if (Peek() == '\n') {
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
    column_ = 1;
    line_has_token_ = false;
  } else {
    ++pos_;
    ++column_;
  }
}

void Reader::Fail(OD_Error* error, int code, std::string_view item) const {
  SetError(error, code, line_, column_, item);
}

void Reader::ResumeAfter(const ScriptText::HeaderLine& header) {
  pos_ = header.next;
  line_ = header.line + 1;
  column_ = 1;
  line_has_token_ = false;
}

bool Reader::ReadConnectionLines(ConnectionList& connections, OD_Error* error) {
  connections.BeginLines();
  for (const ScriptText::Connection& c : script_->connections()) {
    if (!connections.Connect(c.values.index, c.values.data_source, c.values.user,
                             c.values.password)) {
      connections.CloseAll();
      SetError(error, kBadConnection, c.line, 1);
      return false;
    }
  }
  connections.EndLines();
  pos_ = script_->after_connections();
  line_ = script_->after_connections_line();
  column_ = 1;
  line_has_token_ = false;
  return true;
}

// Section and subsection lines are looked for among the header lines from
// the reader's line on.
bool Reader::FindSection(std::string_view name) {
  const std::string wanted = "{" + std::string(name) + "}";
  for (const ScriptText::HeaderLine& header : script_->headers()) {
    if (header.start < pos_ || !EqualsNoCase(header.text, wanted)) continue;
    ResumeAfter(header);
    return true;
  }
  pos_ = text_.size();
  return false;
}

bool Reader::FindSubsection(std::string_view name) {
  const std::string wanted = "<" + std::string(name) + ">";
  for (const ScriptText::HeaderLine& header : script_->headers()) {
    if (header.start < pos_) continue;
    if (EqualsNoCase(header.text, wanted)) {
      ResumeAfter(header);
      return true;
    }
    if (header.text[0] == '{') break;
  }
  pos_ = text_.size();
  return false;
}

// At the character after "$" or "@". Longer names would be cut or run into
// the next one; they are refused at the name's position instead.
bool Reader::ReadName(std::string* name, OD_Error* error) {
  const int start_line = line_;
  const int start_column = column_ - 1;
  if (!IsLetter(Peek())) {
    Fail(error, kBadVariableStart);
    return false;
  }
  name->clear();
  while (IsNameChar(Peek())) {
    if (name->size() == OD_NAME_MAX) {
      SetError(error, kTooLong, start_line, start_column);
      return false;
    }
    name->push_back(static_cast<char>(Peek()));
    Advance();
  }
  return true;
}

// At the first digit or ".". An integer beyond 32 bits is refused at the
// number's position rather than wrapped.
bool Reader::ReadNumber(bool negative, int start_line, int start_column, TokenValue* token,
                        OD_Error* error) {
  std::string digits;
  while (IsDigit(Peek())) {
    digits.push_back(static_cast<char>(Peek()));
    Advance();
  }
  if (Peek() == '.') {
    Advance();
    if (!IsDigit(Peek())) {
      Fail(error, kBadReal);
      return false;
    }
    std::string real = negative ? "-0" : "0";
    real += digits;
    real += '.';
    while (IsDigit(Peek())) {
      real.push_back(static_cast<char>(Peek()));
      Advance();
    }
    token->kind = Token::kReal;
    std::from_chars(real.data(), real.data() + real.size(), token->real);
    return true;
  }
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  int64_t value = 0;
  for (char d : digits) {
    value = value * 10 + (d - '0');
    if (value > limit) {
      SetError(error, kUnknownToken, start_line, start_column);
      return false;
    }
  }
  token->kind = Token::kInteger;
  token->integer = static_cast<int32_t>(negative ? -value : value);
  return true;
}

// At the opening quote. A backslash takes the next character whatever it is,
// a line end included.
bool Reader::ReadLiteral(TokenValue* token, OD_Error* error) {
  Advance();
  token->text.clear();
  for (;;) {
    int c = Peek();
    if (c == kEof) {
      token->kind = Token::kEndOfFile;
      return true;
    }
    if (c == '\n') {
      Fail(error, kPrematureEndOfLine);
      return false;
    }
    if (c == '\'') {
      Advance();
      token->kind = Token::kString;
      return true;
    }
    if (c == '\\') {
      Advance();
      c = Peek();
      if (c == kEof) {
        token->kind = Token::kEndOfFile;
        return true;
      }
    }
    if (c == '\0') {  // would cut the text where C code reads it
      Fail(error, kUnknownToken);
      return false;
    }
    if (token->text.size() == kMaxLiteral) {
      Fail(error, kTooLong);
      return false;
    }
    token->text.push_back(static_cast<char>(c));
    Advance();
  }
}

bool Reader::NextToken(TokenValue* token, OD_Error* error) {
  while (Peek() == ' ' || Peek() == '\t') Advance();
  const int c = Peek();
  token->text.clear();
  if (c == kEof) {
    token->kind = Token::kEndOfFile;
    return true;
  }
  if (c == '\n' || c == '`') {
    while (Peek() != '\n' && Peek() != kEof) Advance();
    Advance();
    token->kind = Token::kEndOfLine;
    return true;
  }
  const bool first_on_line = !line_has_token_;
  line_has_token_ = true;
  if (first_on_line && (c == '<' || c == '{')) {
    token->kind = Token::kEndOfBlock;
    return true;
  }
  const int start_line = line_;
  const int start_column = column_;
  auto single = [&](Token kind) {
    Advance();
    token->kind = kind;
    return true;
  };
  auto with_equals = [&](Token alone, Token with) {
    Advance();
    token->kind = alone;
    if (Peek() == '=') {
      Advance();
      token->kind = with;
    }
    return true;
  };
  switch (c) {
    case '$':
      Advance();
      token->kind = Token::kVariable;
      return ReadName(&token->text, error);
    case '\'':
      return ReadLiteral(token, error);
    case '-': {
      Advance();
      const int next = Peek();
      if (next == ' ' || next == '\t' || next == '\n') {
        token->kind = Token::kMinus;
        return true;
      }
      if (next == kEof) {
        token->kind = Token::kEndOfFile;
        return true;
      }
      if (IsDigit(next) || next == '.')
        return ReadNumber(true, start_line, start_column, token, error);
      token->kind = Token::kInteger;  // a lone sign reads as 0
      token->integer = 0;
      return true;
    }
    case '+': return single(Token::kPlus);
    case '*': return single(Token::kTimes);
    case '/': return single(Token::kDivide);
    case ',': return single(Token::kComma);
    case ':': return single(Token::kColon);
    case '[': return single(Token::kOpenBracket);
    case ']': return single(Token::kCloseBracket);
    case '=': return single(Token::kEquals);
    case '{': return single(Token::kStrayBrace);
    case '<': return with_equals(Token::kLess, Token::kLessEqual);
    case '>': return with_equals(Token::kGreater, Token::kGreaterEqual);
    case '!':
      Advance();
      if (Peek() != '=') {
        Fail(error, kUnknownToken);
        return false;
      }
      Advance();
      token->kind = Token::kNotEqual;
      return true;
    case 'N':
      Advance();
      for (char want : std::string_view("ULL")) {
        if (Peek() != want) {
          Fail(error, kUnknownToken);
          return false;
        }
        Advance();
      }
      token->kind = Token::kNull;
      return true;
    case 'I':
    case 'S':
    case 'U':
      token->kind = Token::kSqlStart;
      return true;
    default:
      if (IsDigit(c) || c == '.') return ReadNumber(false, start_line, start_column, token, error);
      Fail(error, kUnknownToken);
      return false;
  }
}

void Reader::SkipRestOfLine() {
  while (Peek() != '\n' && Peek() != kEof) Advance();
}

// The characters ReadSqlText does more with than copy and scan: the end of
// a C string, the marks and the braces, found with one look-up; for the
// PostgreSQL driver also the bytes from 0x80, and once one came, every byte
// (its split of characters is followed from there).
constexpr std::array<bool, 256> kSqlStops = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : std::string_view("\0$@{}", 5)) stops[c] = true;
  return stops;
}();
constexpr std::array<bool, 256> kModelledSqlStops = [] {
  std::array<bool, 256> stops = kSqlStops;
  for (size_t c = 0x80; c < stops.size(); ++c) stops[c] = true;
  return stops;
}();
constexpr std::array<bool, 256> kEveryByte = [] {
  std::array<bool, 256> stops{};
  stops.fill(true);
  return stops;
}();

bool Reader::ReadSqlText(RunVariables& variables, const SqlReaders& readers, std::string* sql,
                         std::vector<OD_Variable*>* parameters, OD_Error* error) {
  sql->clear();
  parameters->clear();
  // The PostgreSQL driver's and server's readings are checked whole
  // whenever "@" or "$" spliced something in.
  const bool modelled = readers.escape_scan == EscapeScan::kAsDatabase;
  SqlQuoting quoting(readers.backslash_escapes, modelled);
  std::vector<Splice>& splices = splices_;  // kept between statements: no allocation
  splices.clear();
  int clause_depth = 0;  // braces the driver may have taken and not closed
  // There, an ASCII byte the driver takes for part of a longer character
  // (a bracket, a backslash) is none of the quoting's marks.
  GrowingCharacters characters(readers);
  const std::array<bool, 256>* stops = modelled ? &kModelledSqlStops : &kSqlStops;
  // The character after each one is the next one's: it is read once.
  for (int c = Peek(); c != '\n' && c != kEof;) {
    if ((*stops)[static_cast<unsigned char>(c)]) {
      if (c == '\0') {  // the text goes on as a C string
        Fail(error, kUnknownToken);
        return false;
      }
      if (c == '$' || c == '@') {
        Advance();
        // What is spliced in changes no quoting: "?", an identifier, or a
        // literal's text with its quotes doubled.
        const size_t before = sql->size();
        if (!Substitute(static_cast<char>(c), quoting, readers, variables, sql, parameters,
                        &splices, error))
          return false;
        if (modelled && HasNonAscii(std::string_view(*sql).substr(before))) stops = &kEveryByte;
        c = Peek();
        continue;
      }
      if (modelled) {
        if (c >= 0x80) stops = &kEveryByte;
        if (characters.NextIsPart(*sql, static_cast<char>(c)) && c < 0x80) {
          Advance();
          sql->push_back(static_cast<char>(c));
          c = Peek();
          continue;
        }
      }
      // A brace changes no place the database reads (it ends a parameter's
      // name, which counts as code), so it is judged where it stands.
      const SqlPlace place = quoting.Place();
      if ((c == '{' || c == '}') && DriverMayTakeBrace(readers.escape_scan, place, *sql)) {
        const std::string_view after = text_.substr(pos_ + 1);
        bool keeps = BraceKeepsReading(static_cast<char>(c), place,
                                       sql->empty() ? -1 : static_cast<unsigned char>(sql->back()),
                                       after);
        // A driver not known may cut a literal clause down to the text
        // between its apostrophes, and one inside another clause the way
        // the SQLite driver does, a character short.
        if (keeps && c == '{' && readers.escape_scan == EscapeScan::kAnywhere &&
            IsLiteralClause(after) && (clause_depth > 0 || !KeepsOnlyItsLiteral(after))) {
          keeps = false;
        }
        if (place == SqlPlace::kCode) clause_depth += c == '{' ? 1 : (clause_depth > 0 ? -1 : 0);
        // A known driver's rewrite is checked whole once the text has a
        // brace: its braces need no doubt here.
        if (!keeps && readers.escape_scan == EscapeScan::kAnywhere) {
          // Only a brace the database reads as code is known to move where
          // the driver finds parameters; braces in literals (JSON, say) are
          // common in plain statements with parameters.
          if (place == SqlPlace::kCode || place == SqlPlace::kBracketed) {
            quoting.DriverPartsFromHere();
          } else {
            quoting.Distrust();
          }
        }
      }
    }
    Advance();
    const int next = Peek();
    quoting.Feed(static_cast<char>(c), next);
    sql->push_back(static_cast<char>(c));
    c = next;
  }
  if (sql->size() > kMaxSqlText) {
    Fail(error, kTooLong);
    return false;
  }
  if (const std::optional<GuardRefusal> refusal = CheckAsTheDriverSends(readers, *sql, splices)) {
    Fail(error, refusal->code, refusal->item);
    return false;
  }
  return true;
}

// After the mark. "@" text is spliced into SQL, so it must not be able to
// change the statement: outside a single-quoted literal (in code, a quoted
// name or a comment) it must be a plain identifier (the operator's typed key
// arrives here as a column name); inside one its quotes are doubled, it
// holds nothing that would make the driver read the rest otherwise (a brace
// it may take for an escape clause's), and on a database that may read
// backslash escapes it may hold no backslash (one before a quote would end
// the literal there). Values belong in "$" parameters; a "$" stands only
// where the database reads code.
bool Reader::Substitute(char mark, const SqlQuoting& quoting, const SqlReaders& readers,
                        RunVariables& variables, std::string* sql,
                        std::vector<OD_Variable*>* parameters, std::vector<Splice>* splices,
                        OD_Error* error) {
  std::string name;
  if (!ReadName(&name, error)) return false;
  const FoundVariable found = variables.Find(name);
  if (!found) {
    Fail(error, kUnknownInSql, name);
    return false;
  }
  const OD_Variable& v = *found.variable;
  const auto at = static_cast<uint32_t>(sql->size());
  if (mark == '$') {
    if (found.kind == VariableKind::kLocal && v.untyped) {
      Fail(error, kNotAssigned, name);
      return false;
    }
    // A driver that writes parameters' values into the text finds their
    // "?" by its own reading: once that parts from the database's, a value
    // could land where the database reads code. (The SQLite driver leaves
    // the values to SQLite, which finds the "?" itself.) The PostgreSQL
    // driver's reading is checked whole when the statement is complete.
    if (quoting.DriverParted() && readers.escape_scan != EscapeScan::kOutsideQuotes) {
      Fail(error, kUnsafeParameter, name);
      return false;
    }
    if (!ParameterPlaceIsSound(quoting, readers, *sql)) {
      Fail(error, kUnsafeParameter, name);
      return false;
    }
    parameters->push_back(found.variable);
    sql->push_back('?');
    // A driver writing the value in escapes it by its own split of
    // characters, which for a byte from 0x80 may not be the server's.
    const bool non_ascii = readers.escape_scan == EscapeScan::kAsDatabase &&
                           v.type == OD_TYPE_STRING && v.has_value && v.string_value != nullptr &&
                           HasNonAscii(StringOf(v));
    splices->push_back(
        {TextSource::kParameter, at, at + 1, v.name, ParameterTypeOf(v), non_ascii});
    return true;
  }
  const bool in_literal = quoting.InLiteral();
  if (v.untyped) {
    Fail(error, kNotAssigned, name);
    return false;
  }
  if (v.type != OD_TYPE_STRING) {
    Fail(error, kTypeMismatch, name);
    return false;
  }
  if (!v.has_value || v.string_value == nullptr) {
    Fail(error, kNotAssigned, name);
    return false;
  }
  const std::string_view value = StringOf(v);
  // The PostgreSQL server's reading of each backslash, with the
  // connection's setting, is checked whole.
  const bool backslash_refused =
      readers.backslash_escapes && readers.escape_scan != EscapeScan::kAsDatabase;
  if (in_literal && ((backslash_refused && value.find('\\') != std::string_view::npos) ||
                     (value.find_first_of("{}\"") != std::string_view::npos &&
                      value.find_first_of(RefusedInLiteral(readers.escape_scan, *sql)) !=
                          std::string_view::npos))) {
    Fail(error, kUnsafeSubstitution, name);
    return false;
  }
  if (in_literal) {
    for (char ch : value) {
      if (ch == '\'') sql->push_back('\'');
      sql->push_back(ch);
    }
    splices->push_back(
        {TextSource::kLiteralValue, at, static_cast<uint32_t>(sql->size()), v.name});
    return true;
  }
  if (!IsIdentifier(value)) {
    Fail(error, kUnsafeSubstitution, name);
    return false;
  }
  sql->append(value);
  // An identifier where a literal may stand reads the same as that
  // literal's text: a known driver's model checks it as that.
  const TextSource source =
      quoting.Place() == SqlPlace::kLiteral ? TextSource::kLiteralValue : TextSource::kNameValue;
  splices->push_back({source, at, static_cast<uint32_t>(sql->size()), v.name});
  return true;
}

}  // namespace kxodbc
