#include "splice_check.h"

#include <algorithm>
#include <utility>

#include "error_text.h"
#include "pg_driver_model.h"
#include "pg_lexer.h"
#include "sql_quoting.h"
#include "sqlite_driver_model.h"

namespace kxodbc {
namespace {

std::string TextOf(const TracedText& text) {
  std::string s;
  s.reserve(text.size());
  for (const TracedChar& ch : text) s.push_back(ch.c);
  return s;
}

// SQLite's reading, which the guard's own reading follows where they
// differ from other databases' (its marks of doubt are for those).
std::vector<CharRole> SqliteRoles(const TracedText& text) {
  SqlQuoting quoting(false);
  std::vector<CharRole> roles;
  roles.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const SqlPlace before = quoting.Place();
    quoting.Feed(text[i].c, i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1].c) : -1);
    const SqlPlace after = quoting.Place();
    if (before == SqlPlace::kLiteral && after == SqlPlace::kLiteral) {
      roles.push_back(CharRole::kContent);
    } else if (before == SqlPlace::kCode && after == SqlPlace::kLiteral) {
      roles.push_back(CharRole::kOpen);
    } else if (before == SqlPlace::kLiteral && after == SqlPlace::kCode) {
      roles.push_back(CharRole::kClose);
    } else if (before == SqlPlace::kComment || after == SqlPlace::kComment) {
      roles.push_back(CharRole::kComment);
    } else if (before == SqlPlace::kQuotedName || after == SqlPlace::kQuotedName) {
      roles.push_back(CharRole::kName);
    } else if (before == SqlPlace::kBracketed || after == SqlPlace::kBracketed) {
      roles.push_back(CharRole::kOther);
    } else {
      roles.push_back(CharRole::kCode);
    }
  }
  return roles;
}

using ScriptReading = std::vector<std::pair<uint32_t, CharRole>>;

ScriptReading ScriptReadingOf(const TracedText& text, const std::vector<CharRole>& roles) {
  ScriptReading reading;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i].source == TextSource::kScript) reading.emplace_back(text[i].at, roles[i]);
  }
  return reading;
}

class SpliceCheck {
 public:
  SpliceCheck(std::string_view sql, const std::vector<Splice>& splices)
      : splices_(splices), traced_(Trace(sql, splices)), neutral_(Neutral()) {}

  std::optional<SpliceRefusal> AsSqliteDriver() const;
  std::optional<SpliceRefusal> AsPostgresDriver() const;

 private:
  // The statement with the spliced literal text taken out and each
  // spliced identifier made "x".
  TracedText Neutral() const {
    TracedText neutral;
    for (const TracedChar& ch : traced_) {
      if (ch.source == TextSource::kLiteralValue) continue;
      if (ch.source == TextSource::kNameValue) {
        const Splice* splice = SpliceAt(ch.at);
        if (splice != nullptr && splice->begin == ch.at) neutral.push_back({'x', ch.source, ch.at});
        continue;
      }
      neutral.push_back(ch);
    }
    return neutral;
  }

  const Splice* SpliceAt(uint32_t at) const {
    for (const Splice& s : splices_) {
      if (at >= s.begin && at < s.end) return &s;
    }
    return nullptr;
  }

  static SpliceRefusal RefusalOf(const Splice& s) {
    return {s.source == TextSource::kParameter ? kUnsafeParameter : kUnsafeSubstitution,
            std::string(s.name)};
  }

  std::optional<SpliceRefusal> RefusalAt(uint32_t at) const {
    const Splice* s = SpliceAt(at);
    if (s == nullptr) return FirstSplice();
    return RefusalOf(*s);
  }

  std::optional<SpliceRefusal> FirstSplice() const {
    if (splices_.empty()) return std::nullopt;
    return RefusalOf(splices_.front());
  }

  // The text spliced in moved the reading of the script's own text: the
  // splice before the first place that reads otherwise is named.
  std::optional<SpliceRefusal> Moved(const ScriptReading& actual,
                                     const ScriptReading& neutral) const {
    if (actual == neutral) return std::nullopt;
    const auto [a, n] = std::mismatch(actual.begin(), actual.end(), neutral.begin(), neutral.end());
    uint32_t at = UINT32_MAX;
    if (a != actual.end()) at = a->first;
    if (n != neutral.end()) at = std::min(at, n->first);
    const Splice* named = nullptr;
    for (const Splice& s : splices_) {
      if (s.source != TextSource::kParameter && s.begin <= at) named = &s;
    }
    if (named == nullptr) return FirstSplice();
    return RefusalOf(*named);
  }

  // Spliced literal text must be literal text, spliced identifiers code.
  std::optional<SpliceRefusal> ValuesStay(const TracedText& text,
                                          const std::vector<CharRole>& roles) const {
    for (size_t i = 0; i < text.size(); ++i) {
      const TextSource source = text[i].source;
      if ((source == TextSource::kLiteralValue && roles[i] != CharRole::kContent) ||
          (source == TextSource::kNameValue && roles[i] != CharRole::kCode)) {
        return RefusalAt(text[i].at);
      }
    }
    return std::nullopt;
  }

  std::optional<SpliceRefusal> BoundValuesStay(const PgDriverText& sent,
                                               const std::vector<CharRole>& roles,
                                               std::vector<bool>* written) const;

  const std::vector<Splice>& splices_;
  const TracedText traced_;
  const TracedText neutral_;
};

std::optional<SpliceRefusal> SpliceCheck::AsSqliteDriver() const {
  const SqliteDriverText sent = RewriteAsSqliteDriver(traced_);
  if (sent.outcome == SqliteDriverText::Outcome::kRefused) return std::nullopt;
  if (sent.outcome == SqliteDriverText::Outcome::kUnknown) return FirstSplice();
  const std::vector<CharRole> roles = SqliteRoles(sent.text);
  if (auto refusal = ValuesStay(sent.text, roles)) return refusal;
  // SQLite finds the "?" itself: each must be there, in code.
  std::vector<uint32_t> parameters;
  for (size_t i = 0; i < sent.text.size(); ++i) {
    if (sent.text[i].source != TextSource::kParameter) continue;
    if (roles[i] != CharRole::kCode) return RefusalAt(sent.text[i].at);
    parameters.push_back(sent.text[i].at);
  }
  for (const Splice& s : splices_) {
    if (s.source == TextSource::kParameter &&
        std::find(parameters.begin(), parameters.end(), s.begin) == parameters.end()) {
      return RefusalOf(s);
    }
  }
  const SqliteDriverText neutral = RewriteAsSqliteDriver(neutral_);
  if (neutral.outcome != SqliteDriverText::Outcome::kSent) return FirstSplice();
  return Moved(ScriptReadingOf(sent.text, roles),
               ScriptReadingOf(neutral.text, SqliteRoles(neutral.text)));
}

// Each value the driver writes in is a whole literal in code, the k-th
// taking the k-th parameter; a "?" that spliced text brought is never one.
std::optional<SpliceRefusal> SpliceCheck::BoundValuesStay(const PgDriverText& sent,
                                                          const std::vector<CharRole>& roles,
                                                          std::vector<bool>* written) const {
  std::vector<const Splice*> parameters;
  for (const Splice& s : splices_) {
    if (s.source == TextSource::kParameter) parameters.push_back(&s);
  }
  for (size_t i = 0; i < sent.text.size();) {
    const TextSource source = sent.text[i].source;
    if (source != TextSource::kBoundQuote && source != TextSource::kBoundText) {
      ++i;
      continue;
    }
    const uint32_t at = sent.text[i].at;
    size_t end = i;
    while (end < sent.text.size() && sent.text[end].at == at &&
           (sent.text[end].source == TextSource::kBoundQuote ||
            sent.text[end].source == TextSource::kBoundText)) {
      ++end;
    }
    if (traced_[at].source != TextSource::kParameter && traced_[at].source != TextSource::kScript) {
      return RefusalAt(at);
    }
    const size_t taken = static_cast<size_t>(
        std::find(sent.taken.begin(), sent.taken.end(), at) - sent.taken.begin());
    const Splice* parameter = taken < parameters.size() ? parameters[taken] : nullptr;
    bool whole = true;
    for (size_t k = i; k < end; ++k) {
      const CharRole want = sent.text[k].source == TextSource::kBoundText ? CharRole::kContent
                            : k + 1 == end                                ? CharRole::kClose
                                                                          : CharRole::kOpen;
      whole = whole && roles[k] == want;
    }
    if (!whole) return parameter != nullptr ? RefusalOf(*parameter) : FirstSplice();
    if (parameter != nullptr && parameter->begin == at) {
      (*written)[static_cast<size_t>(parameter - splices_.data())] = true;
    }
    i = end;
  }
  return std::nullopt;
}

std::optional<SpliceRefusal> SpliceCheck::AsPostgresDriver() const {
  size_t parameter_count = 0;
  for (const Splice& s : splices_) parameter_count += s.source == TextSource::kParameter;
  std::vector<bool> written(splices_.size(), false);
  bool sent_once = false;
  for (const bool backslash_escapes : {false, true}) {
    const PgDriverText sent = RewriteAsPostgresDriver(traced_, backslash_escapes);
    if (sent.outcome == PgDriverText::Outcome::kUnknown) return FirstSplice();
    // Refused, or short of bound values: nothing reaches the server.
    if (sent.outcome == PgDriverText::Outcome::kRefused || sent.taken.size() > parameter_count) {
      continue;
    }
    sent_once = true;
    const std::vector<CharRole> roles = PgServerRoles(TextOf(sent.text), backslash_escapes);
    if (auto refusal = ValuesStay(sent.text, roles)) return refusal;
    if (auto refusal = BoundValuesStay(sent, roles, &written)) return refusal;
    const PgDriverText neutral = RewriteAsPostgresDriver(neutral_, backslash_escapes);
    if (neutral.outcome != PgDriverText::Outcome::kSent) return FirstSplice();
    if (auto refusal = Moved(ScriptReadingOf(sent.text, roles),
                             ScriptReadingOf(neutral.text,
                                             PgServerRoles(TextOf(neutral.text), backslash_escapes)))) {
      return refusal;
    }
  }
  if (!sent_once) return std::nullopt;
  // A "$" the driver writes nowhere, or where the server reads no code, is
  // never a parameter.
  for (size_t k = 0; k < splices_.size(); ++k) {
    if (splices_[k].source == TextSource::kParameter && !written[k]) return RefusalOf(splices_[k]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SpliceRefusal> CheckAsTheDriverSends(const SqlReaders& readers,
                                                   std::string_view sql,
                                                   const std::vector<Splice>& splices) {
  switch (readers.escape_scan) {
    case EscapeScan::kOutsideQuotes:
      // Without a brace the driver hands the text on as it is.
      if (sql.find('{') == std::string_view::npos) return std::nullopt;
      return SpliceCheck(sql, splices).AsSqliteDriver();
    case EscapeScan::kAsDatabase:
      // Without these the driver sends the text as it is ("@" for its
      // "@@identity").
      if (sql.find_first_of("{}?@") == std::string_view::npos) return std::nullopt;
      return SpliceCheck(sql, splices).AsPostgresDriver();
    case EscapeScan::kAnywhere: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kxodbc
