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

bool IsContent(CharRole role) {
  return role == CharRole::kContent || role == CharRole::kEscapingContent;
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

  std::optional<GuardRefusal> AsSqliteDriver() const;
  std::optional<GuardRefusal> AsPostgresDriver(const SqlReaders& readers) const;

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

  static GuardRefusal RefusalOf(const Splice& s) {
    return {s.source == TextSource::kParameter ? kUnsafeParameter : kUnsafeSubstitution,
            std::string(s.name)};
  }

  std::optional<GuardRefusal> RefusalAt(uint32_t at) const {
    const Splice* s = SpliceAt(at);
    if (s == nullptr) return FirstSplice();
    return RefusalOf(*s);
  }

  std::optional<GuardRefusal> FirstSplice() const {
    if (splices_.empty()) return std::nullopt;
    return RefusalOf(splices_.front());
  }

  // The text spliced in moved the reading of the script's own text: the
  // splice before the first place that reads otherwise is named.
  std::optional<GuardRefusal> Moved(const ScriptReading& actual,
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

  // Spliced literal text must be literal text, read as it is (no
  // backslash of it an escape), spliced identifiers code.
  std::optional<GuardRefusal> ValuesStay(const TracedText& text,
                                         const std::vector<CharRole>& roles) const {
    for (size_t i = 0; i < text.size(); ++i) {
      const TextSource source = text[i].source;
      const bool literal_text =
          roles[i] == CharRole::kContent ||
          (roles[i] == CharRole::kEscapingContent && text[i].c != '\\');
      if ((source == TextSource::kLiteralValue && !literal_text) ||
          (source == TextSource::kNameValue && roles[i] != CharRole::kCode)) {
        return RefusalAt(text[i].at);
      }
    }
    return std::nullopt;
  }

  std::optional<GuardRefusal> BoundValuesStay(const PgDriverText& sent,
                                              const std::vector<CharRole>& roles,
                                              std::vector<bool>* written) const;
  std::optional<GuardRefusal> AsPgWriting(const PgWriting& writing,
                                          std::vector<size_t>* sign_sensitive) const;
  std::optional<GuardRefusal> AtPgSetting(bool backslash_escapes) const;

  const std::vector<Splice>& splices_;
  const TracedText traced_;
  const TracedText neutral_;
};

std::optional<GuardRefusal> SpliceCheck::AsSqliteDriver() const {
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

bool IsBound(TextSource source) {
  return source == TextSource::kBoundQuote || source == TextSource::kBoundText ||
         source == TextSource::kBoundCode;
}

// Whether the value the driver wrote at [from, to) reads as one value: a
// quoted one as a whole literal (a cast after it in code), a number in
// code, or inside the quotes the driver itself puts around CONVERT's
// value (digits there are text).
bool ReadsWhole(const PgDriverText& sent, const std::vector<CharRole>& roles, size_t from,
                size_t to) {
  bool quoted = false, text_seen = false, code = true, content = true;
  for (size_t k = from; k < to; ++k) {
    const TextSource source = sent.text[k].source;
    quoted = quoted || source == TextSource::kBoundQuote;
    CharRole want = CharRole::kCode;
    if (source == TextSource::kBoundText) {
      want = CharRole::kContent;
      text_seen = true;
    } else if (source == TextSource::kBoundQuote) {
      want = text_seen ? CharRole::kClose : CharRole::kOpen;
    }
    // The driver doubles a value's backslashes where the server reads them.
    if (roles[k] != want && !(want == CharRole::kContent && IsContent(roles[k]))) code = false;
    if (!IsContent(roles[k])) content = false;
  }
  if (quoted || code) return code;
  size_t open = from;
  while (open > 0 && IsContent(roles[open - 1])) --open;
  return content && open > 0 && roles[open - 1] == CharRole::kOpen &&
         sent.text[open - 1].source == TextSource::kDriver;
}

// Each value the driver writes in reads as one value, the k-th taking the
// k-th parameter; a "?" that spliced text brought is never one.
std::optional<GuardRefusal> SpliceCheck::BoundValuesStay(const PgDriverText& sent,
                                                         const std::vector<CharRole>& roles,
                                                         std::vector<bool>* written) const {
  std::vector<const Splice*> parameters;
  for (const Splice& s : splices_) {
    if (s.source == TextSource::kParameter) parameters.push_back(&s);
  }
  for (size_t i = 0; i < sent.text.size();) {
    if (!IsBound(sent.text[i].source)) {
      ++i;
      continue;
    }
    const uint32_t at = sent.text[i].at;
    size_t end = i;
    while (end < sent.text.size() && sent.text[end].at == at && IsBound(sent.text[end].source)) {
      ++end;
    }
    if (traced_[at].source != TextSource::kParameter && traced_[at].source != TextSource::kScript) {
      return RefusalAt(at);
    }
    const size_t taken = static_cast<size_t>(
        std::find(sent.taken.begin(), sent.taken.end(), at) - sent.taken.begin());
    const Splice* parameter = taken < parameters.size() ? parameters[taken] : nullptr;
    if (!ReadsWhole(sent, roles, i, end)) {
      return parameter != nullptr ? RefusalOf(*parameter) : FirstSplice();
    }
    if (parameter != nullptr && parameter->begin == at) {
      (*written)[static_cast<size_t>(parameter - splices_.data())] = true;
    }
    i = end;
  }
  return std::nullopt;
}

// The check of what the driver sends with the values written so;
// `sign_sensitive` gets the integers whose sign picks its quoting.
std::optional<GuardRefusal> SpliceCheck::AsPgWriting(const PgWriting& writing,
                                                     std::vector<size_t>* sign_sensitive) const {
  const PgDriverText sent = RewriteAsPostgresDriver(traced_, writing);
  // A statement the driver refuses (or is short of bound values for)
  // reaches no server, but the driver's way to that refusal is its own,
  // and a spliced backslash there has made it read and copy past its
  // buffers: it gets no such statement.
  if (sent.outcome != PgDriverText::Outcome::kSent || sent.taken.size() > writing.values.size()) {
    return FirstSplice();
  }
  if (sign_sensitive != nullptr) *sign_sensitive = sent.sign_sensitive;
  const std::vector<CharRole> roles = PgServerRoles(TextOf(sent.text), writing.backslash_escapes);
  if (auto refusal = ValuesStay(sent.text, roles)) return refusal;
  std::vector<bool> written(splices_.size(), false);
  if (auto refusal = BoundValuesStay(sent, roles, &written)) return refusal;
  const PgDriverText neutral = RewriteAsPostgresDriver(neutral_, writing);
  if (neutral.outcome != PgDriverText::Outcome::kSent) return FirstSplice();
  if (auto refusal = Moved(ScriptReadingOf(sent.text, roles),
                           ScriptReadingOf(neutral.text, PgServerRoles(TextOf(neutral.text),
                                                                       writing.backslash_escapes)))) {
    return refusal;
  }
  // A "$" the driver writes nowhere, or where the server reads no code, is
  // never a parameter.
  for (size_t k = 0; k < splices_.size(); ++k) {
    if (splices_[k].source == TextSource::kParameter && !written[k]) return RefusalOf(splices_[k]);
  }
  return std::nullopt;
}

// Integers whose sign picks CONVERT's quoting are tried with each sign, up
// to this many of them in one statement.
constexpr size_t kSignedLimit = 4;

// Every way the driver may write the values with one reading of a
// backslash: an integer starting CONVERT's value with either sign.
std::optional<GuardRefusal> SpliceCheck::AtPgSetting(bool backslash_escapes) const {
  PgWriting writing{backslash_escapes, {}};
  std::vector<const Splice*> parameters;
  for (const Splice& s : splices_) {
    if (s.source != TextSource::kParameter) continue;
    parameters.push_back(&s);
    switch (s.type) {
      case ParameterType::kText: writing.values.push_back(PgValue::kText); break;
      case ParameterType::kInteger: writing.values.push_back(PgValue::kInteger); break;
      case ParameterType::kReal: writing.values.push_back(PgValue::kReal); break;
      case ParameterType::kTimestamp: writing.values.push_back(PgValue::kTimestamp); break;
    }
  }
  std::vector<size_t> signed_values;
  if (auto refusal = AsPgWriting(writing, &signed_values)) return refusal;
  if (signed_values.empty()) return std::nullopt;
  if (signed_values.size() > kSignedLimit) return RefusalOf(*parameters[signed_values.back()]);
  for (unsigned mask = 1; mask < (1u << signed_values.size()); ++mask) {
    for (size_t j = 0; j < signed_values.size(); ++j) {
      writing.values[signed_values[j]] =
          (mask >> j & 1) != 0 ? PgValue::kNegativeInteger : PgValue::kInteger;
    }
    if (auto refusal = AsPgWriting(writing, nullptr)) return refusal;
  }
  return std::nullopt;
}

// A refusal that stays because the setting could not be read says so.
GuardRefusal UnreadSetting(GuardRefusal refusal, const std::string& why) {
  refusal.item += ": ";
  refusal.item += MessageText(kSettingUnread);
  if (!why.empty()) refusal.item += " (" + why + ")";
  return refusal;
}

// Where the statement is safe with one reading of a backslash and not
// with the other, the connection's reading now decides.
std::optional<GuardRefusal> SpliceCheck::AsPostgresDriver(const SqlReaders& readers) const {
  std::optional<GuardRefusal> conforming = AtPgSetting(false);
  std::optional<GuardRefusal> escaping = AtPgSetting(true);
  if (conforming.has_value() == escaping.has_value()) return conforming ? conforming : escaping;
  // Without a connection to ask there is nothing more to tell.
  if (!readers.backslash_escapes_now) return conforming ? conforming : escaping;
  std::string why;
  const std::optional<bool> now = readers.backslash_escapes_now(&why);
  if (!now) return UnreadSetting(conforming ? *conforming : *escaping, why);
  return *now ? escaping : conforming;
}

// A statement without a splice that makes the PostgreSQL driver read
// memory it never set (with the connection's reading of a backslash) gets
// the driver's own refusal before the driver sees it.
std::optional<GuardRefusal> PostgresDriverFault(const SqlReaders& readers, std::string_view sql) {
  // Only its escape clauses fault it.
  if (sql.find('{') == std::string_view::npos) return std::nullopt;
  const TracedText traced = Trace(sql, {});
  const PgDriverText conforming = RewriteAsPostgresDriver(traced, false);
  const PgDriverText escaping = RewriteAsPostgresDriver(traced, true);
  const auto faults = [](const PgDriverText& sent) {
    return sent.outcome == PgDriverText::Outcome::kMemoryFault;
  };
  if (!faults(conforming) && !faults(escaping)) return std::nullopt;
  const PgDriverText* faulting = faults(conforming) ? &conforming : &escaping;
  if (faults(conforming) != faults(escaping) && readers.backslash_escapes_now) {
    std::string why;
    const std::optional<bool> now = readers.backslash_escapes_now(&why);
    if (now && !faults(*now ? escaping : conforming)) return std::nullopt;
  }
  return GuardRefusal{
      kExecutionProblem,
      std::string(sql.substr(faulting->fault_from, faulting->fault_to - faulting->fault_from))};
}

}  // namespace

std::optional<GuardRefusal> CheckAsTheDriverSends(const SqlReaders& readers,
                                                  std::string_view sql,
                                                  const std::vector<Splice>& splices) {
  switch (readers.escape_scan) {
    case EscapeScan::kOutsideQuotes:
      // Without a brace the driver hands the text on as it is.
      if (sql.find('{') == std::string_view::npos) return std::nullopt;
      return SpliceCheck(sql, splices).AsSqliteDriver();
    case EscapeScan::kAsDatabase:
      // The server's reading of what is spliced is checked even where the
      // driver sends the text as it is.
      if (splices.empty()) return PostgresDriverFault(readers, sql);
      return SpliceCheck(sql, splices).AsPostgresDriver(readers);
    case EscapeScan::kAnywhere: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kxodbc
