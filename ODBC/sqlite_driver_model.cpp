#include "sqlite_driver_model.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kxodbc {
namespace {

bool IsDriverBlank(char c) { return c != 0 && std::string_view(" \f\n\r\t\v").find(c) != std::string_view::npos; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Statements of schema or transaction work may hold several statements.
bool BeginsWithSchemaWord(const TracedText& text) {
  size_t i = 0;
  while (i < text.size() && IsDriverBlank(text[i].c)) ++i;
  if (i == text.size() || text[i].c == ';') return false;
  static constexpr std::string_view kWords[] = {
      "alter", "analyze", "attach", "begin",    "commit",    "create", "detach",
      "drop",  "end",     "reindex", "release", "rollback", "savepoint", "vacuum"};
  for (std::string_view word : kWords) {
    if (text.size() - i < word.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) same = LowerAscii(text[i + k].c) == word[k];
    if (same) return true;
  }
  return false;
}

constexpr size_t kNone = static_cast<size_t>(-1);
// Characters looked at before the rewrite is given up on.
constexpr size_t kStepBudget = 4'000'000;

// The driver works on the statement's own C string, in place: a clause
// inside a clause is replaced by the rewrite of everything from its "{" on,
// written over the old text with its terminating zero, so what stood
// beyond that zero is still there to be read past it. The buffer here
// ends with a zero too, and every scan stops at a zero as the driver's do.
class SqliteFixup {
 public:
  explicit SqliteFixup(TracedText text) : text_(std::move(text)) {
    text_.push_back({'\0', TextSource::kScript, static_cast<uint32_t>(text_.size())});
  }

  SqliteDriverText Run() {
    SqliteDriverText result;
    const bool sent = Rewrite(0, &result.text);
    if (steps_ > kStepBudget) {
      result.outcome = SqliteDriverText::Outcome::kUnknown;
    } else if (!sent) {
      result.outcome = SqliteDriverText::Outcome::kRefused;
    }
    for (size_t i = 0; i < result.text.size(); ++i) {
      if (result.text[i].c == '\0') {  // SQLite reads the string to its zero
        result.text.resize(i);
        break;
      }
    }
    return result;
  }

 private:
  bool Step() { return ++steps_ <= kStepBudget; }
  char At(size_t i) const { return text_[i].c; }

  // The driver's pass over the text from `from` to its zero.
  bool Rewrite(size_t from, TracedText* out) {
    size_t closing_quote = kNone;
    int schema_work = -1;
    for (size_t q = from; At(q) != '\0'; ++q) {
      if (!Step()) return false;
      const char c = At(q);
      if (c == '\'' || c == '"') {
        if (q == closing_quote) {
          closing_quote = kNone;
        } else if (closing_quote == kNone) {
          closing_quote = ClosingQuote(q);
        }
      } else if (c == ';' && closing_quote == kNone) {
        if (schema_work < 0) schema_work = BeginsWithSchemaWord(*out) ? 1 : 0;
        if (schema_work == 0 && MoreAfter(q)) return false;
      } else if (c == '{' && closing_quote == kNone && Clause(&q, out)) {
        continue;  // q stands on the clause's "}"
      }
      out->push_back(text_[q]);
    }
    return true;
  }

  // The quote that closes the one at `open` (a doubled one does not), or
  // the zero.
  size_t ClosingQuote(size_t open) const {
    const char quote = At(open);
    size_t j = open + 1;
    for (; At(j) != '\0'; ++j) {
      if (At(j) != quote) continue;
      if (At(j + 1) == quote) {
        ++j;
      } else {
        break;
      }
    }
    return j;
  }

  bool MoreAfter(size_t semicolon) const {
    size_t k = semicolon + 1;
    while (IsDriverBlank(At(k))) ++k;
    return At(k) != '\0' && At(k) != ';';
  }

  // At a "{" outside quotes: appends what the clause becomes and leaves
  // `*q` on its "}"; false when it stays as written.
  bool Clause(size_t* q, TracedText* out) {
    size_t end = *q + 1;
    while (IsDriverBlank(At(end))) ++end;
    const bool literal_kind = At(end) != '\0' && std::string_view("dDtT").find(At(end)) != std::string_view::npos;
    size_t start = end;
    char quote = 0;
    int failed_inner = 0;
    for (; At(end) != '\0'; ++end) {
      if (!Step()) return false;
      const char ch = At(end);
      if (quote != 0) {
        if (ch == quote) quote = 0;
      } else if (ch == '{') {
        RewriteInPlace(end, &failed_inner);  // its first character is then skipped
      } else if (ch == '}') {
        if (failed_inner-- <= 0) break;
      } else if (ch == '\'' || ch == '"') {
        quote = ch;
      }
    }
    if (At(end) != '}') return false;
    if (!literal_kind) {
      while (start < end && !IsDriverBlank(At(start))) ++start;
      Copy(start, end, out);
      *q = end;
      return true;
    }
    size_t last = end - 1;
    while (start < last && At(start) != '\'') ++start;
    while (last > start && At(last) != '\'') --last;
    if (At(start) != '\'' || At(last) != '\'') return false;
    Copy(start, last + 1, out);
    *q = end;
    return true;
  }

  void Copy(size_t from, size_t to, TracedText* out) const {
    out->insert(out->end(), text_.begin() + static_cast<ptrdiff_t>(from),
                text_.begin() + static_cast<ptrdiff_t>(to));
  }

  // A clause inside a clause: the text from its "{" on is overwritten by
  // the driver's pass over it; when that pass refuses, one more "}" is
  // needed.
  void RewriteInPlace(size_t at, int* failed_inner) {
    TracedText rewritten;
    if (!Rewrite(at, &rewritten)) {
      ++*failed_inner;
      return;
    }
    // Never longer than what it replaces, so it ends before the buffer's
    // own zero.
    std::copy(rewritten.begin(), rewritten.end(), text_.begin() + static_cast<ptrdiff_t>(at));
    text_[at + rewritten.size()].c = '\0';
  }

  TracedText text_;
  size_t steps_ = 0;
};

}  // namespace

SqliteDriverText RewriteAsSqliteDriver(TracedText text) {
  return SqliteFixup(std::move(text)).Run();
}

}  // namespace kxodbc
