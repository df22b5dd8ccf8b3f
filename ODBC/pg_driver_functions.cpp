/*
 * Writes what the driver makes of one "{fn name(...)}" clause onto a traced output.
 * WritePgFunction flattens the name and sends CONVERT to FunctionWriter::Convert. For any other
 * name, Mapped picks the first kFunctions row that fits and Template expands its "$n" and "$*"
 * marks by copying argument ranges from the driver-read text. A name with no row is copied as it
 * stands, with its argument text. Characters the writer adds carry TextSource::kDriver and the
 * position `at`, while copied argument characters keep their own source and position.
 */
#include "pg_driver_functions.h"

#include <string>

namespace kxodbc {
namespace {

// The C-locale blanks; every skip of blanks in this file uses it.
bool IsBlank(char c) { return c != 0 && std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos; }

// ASCII letters only: bytes from 0x80 and other characters come back unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Sizes must match first, so "LOG" never matches "LOG10".
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// One function the driver maps: the server's words it writes, "$n" the
// n-th argument as the driver read it, "$*" all of them.
struct PgFunction {
  std::string_view name;
  // Rows are tried in order, so two LOCATE rows split by count work, and a LOCATE with any other
  // count matches no row and is written as it stands.
  int arguments;           // the count it is picked for, -1 for any
  std::string_view first;  // the first argument that picks it, or empty
  std::string_view writes;
};

// As the server's statement log shows them.
constexpr PgFunction kFunctions[] = {
    {"CHAR", -1, "", "chr($*)"},
    {"CONCAT", -1, "", "concat($1::text, $2::text)"},
    {"INSERT", -1, "", "substring($1 from 1 for $2 - 1) || $4 || substring($1 from $2 + $3)"},
    {"LCASE", -1, "", "lower($*)"},
    {"LOCATE", 2, "", "strpos($2,  $1)"},
    {"LOCATE", 3, "", "strpos(substring($2 from $3), $1) + $3 - 1"},
    {"LENGTH", -1, "", "char_length($*)"},
    {"SPACE", -1, "", "repeat(' ', $1)"},
    {"SUBSTRING", -1, "", "substr($*)"},
    {"UCASE", -1, "", "upper($*)"},
    {"CEILING", -1, "", "ceil($*)"},
    {"LOG", -1, "", "ln($*)"},
    {"LOG10", -1, "", "log($*)"},
    {"RAND", 0, "", "random()"},
    {"RAND", 1, "", "(setseed($1) * .0 + random())"},
    {"TRUNCATE", -1, "", "trunc($*)"},
    {"CURRENT_DATE", -1, "", "current_date"},
    {"CURRENT_TIME", -1, "", "current_time"},
    {"CURRENT_TIMESTAMP", -1, "", "current_timestamp"},
    {"LOCALTIME", -1, "", "localtime"},
    {"LOCALTIMESTAMP", -1, "", "localtimestamp"},
    {"CURRENT_USER", -1, "", "cast(current_user as text)"},
    {"SESSION_USER", -1, "", "cast(session_user as text)"},
    {"CURDATE", -1, "", "current_date"},
    {"CURTIME", -1, "", "current_time"},
    {"DAYNAME", -1, "", "to_char($1, 'Day')"},
    {"DAYOFMONTH", -1, "", "cast(extract(day from $1) as integer)"},
    {"DAYOFWEEK", -1, "", "(cast(extract(dow from $1) as integer) + 1)"},
    {"DAYOFYEAR", -1, "", "cast(extract(doy from $1) as integer)"},
    {"HOUR", -1, "", "cast(extract(hour from $1) as integer)"},
    {"MINUTE", -1, "", "cast(extract(minute from $1) as integer)"},
    {"MONTH", -1, "", "cast(extract(month from $1) as integer)"},
    {"MONTHNAME", -1, "", " to_char($1, 'Month')"},
    {"QUARTER", -1, "", "cast(extract(quarter from $1) as integer)"},
    {"SECOND", -1, "", "cast(extract(second from $1) as integer)"},
    {"WEEK", -1, "", "cast(extract(week from $1) as integer)"},
    {"YEAR", -1, "", "cast(extract(year from $1) as integer)"},
    {"TIMESTAMPADD", -1, "SQL_TSI_YEAR", "($3+make_interval(years := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_MONTH", "($3+make_interval(months := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_WEEK", "($3+make_interval(weeks := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_DAY", "($3+make_interval(days := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_HOUR", "($3+make_interval(hours := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_MINUTE", "($3+make_interval(mins := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_SECOND", "($3+make_interval(secs := $2))"},
    {"TIMESTAMPADD", -1, "SQL_TSI_FRAC_SECOND",
     "($3+make_interval(secs := $2::float / 1000000))"},
    {"TIMESTAMPDIFF", -1, "SQL_TSI_DAY",
     "cast((extract(epoch from $3) - extract(epoch from $2)) / (24*60*60) as int)"},
    {"TIMESTAMPDIFF", -1, "SQL_TSI_HOUR",
     "cast((extract(epoch from $3) - extract(epoch from $2)) / 3600 as int)"},
    {"TIMESTAMPDIFF", -1, "SQL_TSI_MINUTE",
     "cast((extract(epoch from $3) - extract(epoch from $2)) / 60 as int)"},
    {"TIMESTAMPDIFF", -1, "SQL_TSI_SECOND",
     "cast((extract(epoch from $3) - extract(epoch from $2)) as int)"},
    {"TIMESTAMPDIFF", -1, "SQL_TSI_FRAC_SECOND",
     "mod(cast(extract(second from ($3 - $2)) as numeric), 1.0) * 1000000"},
    {"IFNULL", -1, "", "coalesce($*)"},
    {"USER", -1, "", "cast(current_user as text)"},
};

// CONVERT's casts by the ODBC type named after "SQL_" (exactly, in upper
// case); another name gets none.
struct PgCast {
  std::string_view type;
  std::string_view cast;
};
// Convert keeps the last entry whose type equals the name after "SQL_". For example, "SQL_INTEGER"
// gives "::int4", while "SQL_INTEGER " with a trailing blank matches none and gets no cast.
constexpr PgCast kCasts[] = {
    {"INTEGER", "::int4"},     {"BIGINT", "::int8"},        {"SMALLINT", "::int2"},
    {"NUMERIC", "::numeric"},  {"DECIMAL", "::numeric"},    {"DOUBLE", "::float8"},
    {"FLOAT", "::float8"},     {"REAL", "::float4"},        {"CHAR", "::varchar"},
    {"VARCHAR", "::varchar"},  {"WCHAR", "::varchar"},      {"WVARCHAR", "::varchar"},
    {"LONGVARCHAR", "::text"}, {"WLONGVARCHAR", "::text"},  {"TYPE_DATE", "::date"},
    {"TYPE_TIME", "::time"},   {"TYPE_TIMESTAMP", "::timestamp"}, {"BIT", "::bit"},
};

class FunctionWriter {
 public:
  FunctionWriter(const PgFunctionArguments& arguments, uint32_t at, TracedText* out)
      : arguments_(arguments), at_(at), out_(out) {}

  // A lone argument of blanks counts as none. For "( )", each[0] is {1,2} and BlankFrom(1) is 2,
  // so the count is 0 and "RAND( )" picks the zero-argument RAND row.
  size_t Count() const {
    if (arguments_.each.size() == 1 && BlankFrom(arguments_.each[0].from) == arguments_.each[0].to) {
      return 0;
    }
    return arguments_.each.size();
  }

  // Only the characters are kept; sources and positions are dropped, for comparing names and
  // words.
  std::string Text(PgFunctionArguments::Range r) const {
    std::string s;
    for (size_t k = r.from; k < r.to; ++k) s.push_back(arguments_.text[k].c);
    return s;
  }

  // The argument's first word: from its first character that is not a
  // blank up to the next blank.
  std::string FirstWord(PgFunctionArguments::Range r) const {
    while (r.from < r.to && IsBlank(arguments_.text[r.from].c)) ++r.from;
    size_t to = r.from;
    while (to < r.to && !IsBlank(arguments_.text[to].c)) ++to;
    return Text({r.from, to});
  }

  // It stops at the text's end, not at a range's end, so callers compare its result with the
  // range's `to`.
  size_t BlankFrom(size_t k) const {
    while (k < arguments_.text.size() && IsBlank(arguments_.text[k].c)) ++k;
    return k;
  }

  // These are the driver's own words, all traced to the clause's position `at_`.
  void Words(std::string_view words) const {
    for (char c : words) out_->push_back({c, TextSource::kDriver, at_});
  }
  // Unlike Words, this keeps each copied character's own source and position.
  void Copy(PgFunctionArguments::Range r) const {
    out_->insert(out_->end(), arguments_.text.begin() + static_cast<ptrdiff_t>(r.from),
                 arguments_.text.begin() + static_cast<ptrdiff_t>(r.to));
  }

  // The driver's slots: one per argument it read (a blank one alone
  // among them counted as none), then its end mark; past that, what an
  // earlier call left on its stack.
  PgFunctionWriting Template(std::string_view writes) const {
    // Only one digit follows "$", and "$1" is index 0. Argument blanks are kept, so "strpos($2,
    // $1)" with arguments "a" and " b" writes "strpos( b,  a)".
    for (size_t k = 0; k < writes.size(); ++k) {
      const char c = writes[k];
      const char next = k + 1 < writes.size() ? writes[k + 1] : '\0';
      if (c == '$' && next == '*') {
        Copy(arguments_.all);
        ++k;
      } else if (c == '$' && next >= '1' && next <= '9') {
        const size_t n = static_cast<size_t>(next - '1');
        // INSERT with three arguments reaches "$4" with n 3, equal to the count, and is refused.
        // With two, n 3 exceeds the count and faults. Text written before the missing mark stays
        // in `out`.
        if (n >= Count()) {
          // "param not found" at the end mark; past it, a slot never set.
          return n <= arguments_.each.size() ? PgFunctionWriting::kRefused
                                             : PgFunctionWriting::kMemoryFault;
        }
        Copy(arguments_.each[n]);
        ++k;
      } else {
        out_->push_back({c, TextSource::kDriver, at_});
      }
    }
    return PgFunctionWriting::kWritten;
  }

  // It returns false only for a count other than two. The value's first character after blanks
  // picks the form.
  bool Convert(std::vector<uint32_t>* sign_sensitive) const {
    if (Count() != 2) return false;  // "convert param count must be 2"
    const PgFunctionArguments::Range value = arguments_.each[0];
    const std::string type = Text({BlankFrom(arguments_.each[1].from), arguments_.each[1].to});
    std::string_view cast;
    // The "SQL_" prefix and the type name are compared exactly, in upper case.
    if (type.starts_with("SQL_")) {
      for (const PgCast& c : kCasts) {
        if (c.type == std::string_view(type).substr(4)) cast = c.cast;
      }
    }
    const size_t first = BlankFrom(value.from);
    const char c = first < value.to ? arguments_.text[first].c : '\0';
    // A parameter written in starts with "0" or "(-1)". Its sign therefore switches between the
    // quoted and the parenthesized form, so its position is reported.
    if (first < value.to && arguments_.text[first].source == TextSource::kBoundCode) {
      sign_sensitive->push_back(arguments_.text[first].at);
    }
    if (c == '\'') {
      Copy(value);
    } else if ((c >= '0' && c <= '9') || c == '-') {
      Words("'");
      Copy(value);
      Words("'");
    } else {
      // For example, "x" with SQL_INTEGER becomes "(x)::int4". An unknown type adds nothing after
      // ")".
      Words("(");
      Copy(value);
      Words(")");
      Words(cast);
    }
    return true;
  }

  // The first row that fits wins: same name in any case, the row's count or any count, and, where
  // the row names one, the first argument's first word in any case.
  const PgFunction* Mapped(std::string_view name) const {
    const size_t count = Count();
    for (const PgFunction& f : kFunctions) {
      if (!SameNoCase(f.name, name)) continue;
      if (f.arguments >= 0 && static_cast<size_t>(f.arguments) != count) continue;
      // A row that needs a first word never matches a call with no arguments.
      if (!f.first.empty() && (count == 0 || !SameNoCase(f.first, FirstWord(arguments_.each[0])))) {
        continue;
      }
      return &f;
    }
    return nullptr;
  }

 private:
  // The writer holds references, so it must not outlive the arguments or `out`.
  const PgFunctionArguments& arguments_;
  const uint32_t at_;
  TracedText* out_;
};

}  // namespace

PgFunctionWriting WritePgFunction(const TracedText& name, const PgFunctionArguments& arguments,
                                  uint32_t at, TracedText* out,
                                  std::vector<uint32_t>* sign_sensitive) {
  // Only the characters of the name are compared; the traced name is kept for the unmapped case.
  std::string plain;
  for (const TracedChar& ch : name) plain.push_back(ch.c);
  const FunctionWriter writer(arguments, at, out);
  if (SameNoCase(plain, "CONVERT")) {
    return writer.Convert(sign_sensitive) ? PgFunctionWriting::kWritten
                                          : PgFunctionWriting::kRefused;
  }
  if (const PgFunction* mapped = writer.Mapped(plain)) return writer.Template(mapped->writes);
  // An unmapped name keeps everything from "(" to the clause's end, including what follows the
  // last ")", which a mapped row drops.
  out->insert(out->end(), name.begin(), name.end());
  out->insert(out->end(), arguments.text.begin(), arguments.text.end());
  return PgFunctionWriting::kWritten;
}

}  // namespace kxodbc
