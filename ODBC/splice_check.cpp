#include "splice_check.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "error_text.h"
#include "pg_characters.h"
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

// One way a statement may be read on its way to a PostgreSQL server.
struct PgReading {
  bool backslash_escapes;          // the server reads backslash escapes in every literal
  PgDriverCharset driver;          // the driver's split of characters
  const PgClientEncoding* server;  // the server's client encoding
  bool operator==(const PgReading&) const = default;
};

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
  // backslash of it an escape: a byte 0x5C ending a longer character of
  // `split` is none), spliced identifiers code.
  std::optional<GuardRefusal> ValuesStay(
      const TracedText& text, const std::vector<CharRole>& roles,
      PgClientEncoding::Split split = PgClientEncoding::Split::kAsciiAlone) const {
    const std::string bytes = TextOf(text);
    size_t character = 0;  // where the character the reading stands in starts
    for (size_t i = 0; i < text.size(); ++i) {
      if (i >= character + PgServerCharacterLength(split, bytes, character)) character = i;
      const TextSource source = text[i].source;
      const bool backslash = text[i].c == '\\' && i == character;
      const bool literal_text =
          roles[i] == CharRole::kContent ||
          (roles[i] == CharRole::kEscapingContent && !backslash);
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
  std::optional<GuardRefusal> AsPgWriting(const PgWriting& writing, PgClientEncoding::Split split,
                                          std::vector<size_t>* sign_sensitive) const;
  std::optional<GuardRefusal> AsPgReading(bool backslash_escapes, PgDriverCharset driver,
                                          PgClientEncoding::Split split) const;
  std::optional<GuardRefusal> ValuesQuoted(const PgReading& reading) const;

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

// The check of what the driver sends with the values written so, read by
// the server with `split`; `sign_sensitive` gets the integers whose sign
// picks the driver's quoting.
std::optional<GuardRefusal> SpliceCheck::AsPgWriting(const PgWriting& writing,
                                                     PgClientEncoding::Split split,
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
  const std::vector<CharRole> roles =
      PgServerRoles(TextOf(sent.text), writing.backslash_escapes, split);
  if (auto refusal = ValuesStay(sent.text, roles, split)) return refusal;
  std::vector<bool> written(splices_.size(), false);
  if (auto refusal = BoundValuesStay(sent, roles, &written)) return refusal;
  const PgDriverText neutral = RewriteAsPostgresDriver(neutral_, writing);
  if (neutral.outcome != PgDriverText::Outcome::kSent) return FirstSplice();
  if (auto refusal = Moved(ScriptReadingOf(sent.text, roles),
                           ScriptReadingOf(neutral.text, PgServerRoles(TextOf(neutral.text),
                                                                       writing.backslash_escapes,
                                                                       split)))) {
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

// Every way the driver may write the values with one reading: an integer
// starting CONVERT's value with either sign.
std::optional<GuardRefusal> SpliceCheck::AsPgReading(bool backslash_escapes,
                                                     PgDriverCharset driver,
                                                     PgClientEncoding::Split split) const {
  PgWriting writing{backslash_escapes, {}, driver};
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
  if (auto refusal = AsPgWriting(writing, split, &signed_values)) return refusal;
  if (signed_values.empty()) return std::nullopt;
  if (signed_values.size() > kSignedLimit) return RefusalOf(*parameters[signed_values.back()]);
  for (unsigned mask = 1; mask < (1u << signed_values.size()); ++mask) {
    for (size_t j = 0; j < signed_values.size(); ++j) {
      writing.values[signed_values[j]] =
          (mask >> j & 1) != 0 ? PgValue::kNegativeInteger : PgValue::kInteger;
    }
    if (auto refusal = AsPgWriting(writing, split, nullptr)) return refusal;
  }
  return std::nullopt;
}

// A text value holding a byte from 0x80 keeps its quotes and backslashes
// only where the driver escapes them by the server's split.
std::optional<GuardRefusal> SpliceCheck::ValuesQuoted(const PgReading& reading) const {
  if (PgDriverQuotesValuesFor(reading.driver, *reading.server, reading.backslash_escapes)) {
    return std::nullopt;
  }
  for (const Splice& s : splices_) {
    if (s.source == TextSource::kParameter && s.non_ascii) return RefusalOf(s);
  }
  return std::nullopt;
}

// The driver's splits a statement may meet: the one the connection's
// driver tells, where the text or a value holds a byte from 0x80 (every
// split reads ASCII alike); every split where it cannot tell, with why.
std::vector<PgDriverCharset> DriverSplits(const SqlReaders& readers, bool non_ascii,
                                          std::string* why) {
  if (!non_ascii) return {PgDriverCharset::kSingleBytes};
  if (readers.driver_charset) {
    if (const std::optional<PgDriverCharset> told = readers.driver_charset(why)) return {*told};
  }
  return std::vector<PgDriverCharset>(std::begin(kPgDriverCharsets), std::end(kPgDriverCharsets));
}

// A refusal that stays because the setting `text` names could not be read
// says so.
GuardRefusal UnreadSetting(GuardRefusal refusal, int text, const std::string& why) {
  refusal.item += ": ";
  refusal.item += MessageText(text);
  if (!why.empty()) refusal.item += " (" + why + ")";
  return refusal;
}

// The check's outcome for each reading a statement may still meet.
class PgVerdicts {
 public:
  void Add(const PgReading& reading, std::optional<GuardRefusal> refusal) {
    verdicts_.push_back({reading, std::move(refusal)});
  }

  // The outcome where every reading left gives the same; otherwise the
  // connection is asked what it reads, only where the outcomes part: the
  // server's reading of a backslash, then its client encoding. A refusal
  // that stays for want of an answer says why.
  std::optional<GuardRefusal> Decide(const SqlReaders& readers, const std::string& driver_why) {
    if (Settled()) return verdicts_.front().refusal;
    if (Parts(&PgReading::backslash_escapes)) {
      if (!readers.backslash_escapes_now) return FirstRefusal();
      std::string why;
      const std::optional<bool> now = readers.backslash_escapes_now(&why);
      if (!now) return UnreadSetting(FirstRefusal(), kSettingUnread, why);
      Keep([&](const PgReading& r) { return r.backslash_escapes == *now; });
      if (Settled()) return verdicts_.front().refusal;
    }
    if (Parts(&PgReading::server)) {
      if (!readers.client_encoding_now) return FirstRefusal();
      std::string why;
      const std::optional<std::string> name = readers.client_encoding_now(&why);
      const PgClientEncoding* now = name ? PgClientEncodingNamed(*name) : nullptr;
      if (name && now == nullptr) why = "client_encoding = " + *name;
      if (now == nullptr) return UnreadSetting(FirstRefusal(), kEncodingUnread, why);
      Keep([&](const PgReading& r) { return r.server == now; });
      if (Settled()) return verdicts_.front().refusal;
    }
    // Only the driver's split parts them, and it could not tell.
    return UnreadSetting(FirstRefusal(), kDriverSplitUnknown, driver_why);
  }

 private:
  struct Verdict {
    PgReading reading;
    std::optional<GuardRefusal> refusal;
  };

  bool Settled() const {
    return std::all_of(verdicts_.begin(), verdicts_.end(), [&](const Verdict& v) {
      return v.refusal.has_value() == verdicts_.front().refusal.has_value();
    });
  }
  // Whether two readings that differ only in `part` have different outcomes.
  template <typename Part>
  bool Parts(Part PgReading::*part) const {
    for (const Verdict& a : verdicts_) {
      for (const Verdict& b : verdicts_) {
        PgReading same = b.reading;
        same.*part = a.reading.*part;
        if (same == a.reading && !(b.reading == a.reading) &&
            a.refusal.has_value() != b.refusal.has_value()) {
          return true;
        }
      }
    }
    return false;
  }
  template <typename Keeps>
  void Keep(Keeps keeps) {
    std::erase_if(verdicts_, [&](const Verdict& v) { return !keeps(v.reading); });
  }
  GuardRefusal FirstRefusal() const {
    for (const Verdict& v : verdicts_) {
      if (v.refusal) return *v.refusal;
    }
    return {};
  }

  std::vector<Verdict> verdicts_;
};

// Every reading: the server's of a backslash (either), the driver's split
// of characters (the one it tells, or each) and the server's (where the
// text or a value holds a byte from 0x80, each a client encoding can have).
std::optional<GuardRefusal> SpliceCheck::AsPostgresDriver(const SqlReaders& readers) const {
  const bool non_ascii_values = std::any_of(splices_.begin(), splices_.end(),
                                            [](const Splice& s) { return s.non_ascii; });
  const bool non_ascii = HasNonAscii(TextOf(traced_)) || non_ascii_values;
  std::string driver_why;
  const std::vector<PgDriverCharset> drivers = DriverSplits(readers, non_ascii, &driver_why);
  const std::vector<PgClientEncoding>& encodings = PgClientEncodings();
  const size_t servers = non_ascii ? encodings.size() : 1;
  PgVerdicts verdicts;
  for (const bool backslash_escapes : {false, true}) {
    for (const PgDriverCharset driver : drivers) {
      // The model's check depends on the server's split only.
      std::map<PgClientEncoding::Split, std::optional<GuardRefusal>> by_split;
      for (size_t k = 0; k < servers; ++k) {
        const PgReading reading{backslash_escapes, driver, &encodings[k]};
        const PgClientEncoding::Split split = encodings[k].split;
        if (!by_split.contains(split)) {
          by_split[split] = AsPgReading(backslash_escapes, driver, split);
        }
        std::optional<GuardRefusal> refusal = by_split[split];
        if (!refusal && non_ascii_values) refusal = ValuesQuoted(reading);
        verdicts.Add(reading, std::move(refusal));
      }
    }
  }
  return verdicts.Decide(readers, driver_why);
}

// A statement without a splice that makes the PostgreSQL driver read
// memory it never set, or that the model cannot read to its end as the
// driver does, gets the driver's own refusal, naming the clause, before the
// driver sees it; the connection's reading of a backslash and the driver's
// split of characters decide.
std::optional<GuardRefusal> PostgresDriverFault(const SqlReaders& readers, std::string_view sql) {
  // Only its escape clauses fault it.
  if (sql.find('{') == std::string_view::npos) return std::nullopt;
  const TracedText traced = Trace(sql, {});
  std::string driver_why;
  const std::vector<PgDriverCharset> drivers = DriverSplits(readers, HasNonAscii(sql), &driver_why);
  PgVerdicts verdicts;
  for (const bool backslash_escapes : {false, true}) {
    for (const PgDriverCharset driver : drivers) {
      const PgDriverText sent =
          RewriteAsPostgresDriver(traced, PgWriting{backslash_escapes, {}, driver});
      std::optional<GuardRefusal> refusal;
      if (sent.outcome == PgDriverText::Outcome::kMemoryFault ||
          sent.outcome == PgDriverText::Outcome::kUnknown) {
        refusal = GuardRefusal{kExecutionProblem, std::string(sql.substr(
                                                      sent.clause_from,
                                                      sent.clause_to - sent.clause_from))};
      }
      verdicts.Add({backslash_escapes, driver, &PgClientEncodings().front()}, std::move(refusal));
    }
  }
  return verdicts.Decide(readers, driver_why);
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
