// A statement's text with where each character came from, as it goes
// through a model of the ODBC driver that rewrites it: what "@" and "$" put
// in can then be found again in what the database reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxodbc {

enum class TextSource : uint8_t {
  kScript,       // the script's own text
  kLiteralValue, // "@" text spliced into a literal
  kNameValue,    // "@" text spliced as an identifier
  kParameter,    // the "?" a "$" parameter became
  kDriver,       // words the driver writes itself (a cast, a function)
  kBoundQuote,   // a quote of a parameter's value as the driver writes it in
  kBoundText,    // that value's characters
  kBoundCode,    // a value the driver writes as code: a number, or a cast after the quotes
};

struct TracedChar {
  char c;
  TextSource source;
  uint32_t at;  // position in the statement as the reader built it
};

using TracedText = std::vector<TracedChar>;

// The type of a parameter's variable, which a driver writing values in
// writes by.
enum class ParameterType : uint8_t { kText, kInteger, kReal, kTimestamp };

// One splice of a statement: [begin, end) of its text.
struct Splice {
  TextSource source;  // kLiteralValue, kNameValue or kParameter
  uint32_t begin;
  uint32_t end;
  std::string_view name;  // the variable's, which outlives the statement
  ParameterType type = ParameterType::kText;  // a parameter's
  bool non_ascii = false;  // a text parameter's value holds a byte from 0x80
};

// The statement's text, each character traced to the splice it belongs
// to or to the script.
inline TracedText Trace(std::string_view text, const std::vector<Splice>& splices) {
  TracedText traced;
  traced.reserve(text.size());
  for (uint32_t i = 0; i < text.size(); ++i) {
    traced.push_back({text[i], TextSource::kScript, i});
  }
  for (const Splice& s : splices) {
    for (uint32_t i = s.begin; i < s.end && i < traced.size(); ++i) traced[i].source = s.source;
  }
  return traced;
}

}  // namespace kxodbc
