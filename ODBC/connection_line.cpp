/*
 * Matches one connection line by walking a single position through the text with a small scanner:
 * each step reads its part and moves past it, or fails. MatchConnectionLine runs the steps in the
 * line's order (index, "=", then the three values) and stops at the first that fails, so the
 * fields after it keep their empty defaults.
 */
#include "connection_line.h"

#include <cstdint>

namespace kxodbc {
namespace {

bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && IsScanSpace(text_[pos_])) ++pos_;
  }

  bool Literal(std::string_view literal) {
    if (text_.substr(pos_, literal.size()) != literal) return false;
    pos_ += literal.size();
    return true;
  }

  // %d: white space, an optional sign, at least one digit.
  bool Integer(int* out) {
    SkipSpace();
    size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    const size_t digits_start = p;
    int64_t value = 0;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
      value = value * 10 + (text_[p++] - '0');
      // Stopping once the value passes 2^31 keeps the int64 from overflowing on a long run of
      // digits, yet still lets "-2147483648" through.
      if (value > int64_t{INT32_MAX} + 1) return false;
    }
    if (p == digits_start) return false;
    if (negative) value = -value;
    // After negation only a positive value can pass INT32_MAX: "2147483648" fails here,
    // "-2147483648" does not.
    if (value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    // Only the blanks skipped above are consumed when the digits fail.
    pos_ = p;
    return true;
  }

  // %99[^stop]: 1 to 99 characters up to `stop` or the end of the line.
  bool Value(char stop, std::string* out) {
    size_t end = text_.find(stop, pos_);
    if (end == std::string_view::npos) end = text_.size();
    const size_t n = end - pos_;
    // "DSN=;" fails for its empty value, as does a value of 100 characters.
    if (n == 0 || n > kMaxConnectionValue) return false;
    out->assign(text_.substr(pos_, n));
    pos_ = end;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<ConnectionLine> MatchConnectionLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  Scanner scan(line);
  ConnectionLine out;
  if (!scan.Integer(&out.index)) return std::nullopt;
  scan.SkipSpace();
  // From here every failed step still returns the line, with its index and the values read so far.
  if (!scan.Literal("=")) return out;
  scan.SkipSpace();
  if (!scan.Literal("\"DSN=") || !scan.Value(';', &out.data_source)) return out;
  if (!scan.Literal(";UID=") || !scan.Value(';', &out.user)) return out;
  if (!scan.Literal(";PWD=") || !scan.Value('"', &out.password)) return out;
  return out;  // the closing quote changes nothing
}

}  // namespace kxodbc
