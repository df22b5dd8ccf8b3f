// The conversions of the formatting engine. See format.h for the dialect.
//
// Floating-point digits are scaled and extracted in x87 extended precision
// (x86-64 `long double`, 64-bit significand) with the double constants 0.1,
// 10, 0.001, 1000 and 0.5 widened to it. Double is not enough: the stored
// digits depend on the rounding of each scaling step, and with a 53-bit
// significand 100.0 * 0.1 * 0.1 is exactly 1, so "%.10g" of 100 would print
// "1.E+02" where the program shows "100.0000000000".
#include "format.h"

#include <cmath>
#include <limits>
#include <string>

namespace headdiag {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the digit algorithms need the x87 80-bit long double");

namespace {

using Extended = long double;

constexpr Extended kTenth = static_cast<Extended>(0.1);
constexpr Extended kTen = static_cast<Extended>(10.0);
constexpr Extended kThousandth = static_cast<Extended>(0.001);
constexpr Extended kThousand = static_cast<Extended>(1000.0);
constexpr Extended kHalf = static_cast<Extended>(0.5);
constexpr char kPrefixes[] = "afpnum_kMGT";

struct Field {
  bool left = false;
  char pad = ' ';
  int width = 0;
  int precision = -1;  // none
};

// Takes the integer part of x as the next digit and leaves the rest.
int TakeDigit(Extended& x) {
  Extended digit = std::trunc(x);
  x -= digit;
  int d = static_cast<int>(digit);
  return d < 0 ? 0 : (d > 9 ? 9 : d);
}

Extended RoundingTerm(int precision) {
  Extended term = kHalf;
  for (int i = 0; i < precision; ++i) term *= kTenth;
  return term;
}

// "f": digits of x >= 0; `trim` stops the fraction where it is exactly 0.
std::string FixedDigits(Extended x, int precision, bool trim) {
  if (x != 0) x += RoundingTerm(precision);
  int integer_digits = 1;
  while (x >= kTen) {
    x *= kTenth;
    ++integer_digits;
  }
  std::string out;
  for (int i = 0; i < integer_digits; ++i) {
    out += static_cast<char>('0' + TakeDigit(x));
    x *= kTen;
  }
  out += '.';
  for (int i = 0; i < precision; ++i) {
    if (trim && x == 0) break;
    out += static_cast<char>('0' + TakeDigit(x));
    x *= kTen;
  }
  return out;
}

// "e": no rounding; digits are truncated.
std::string ExponentDigits(Extended x, int precision, bool trim) {
  int exponent = 0;
  if (x != 0) {
    while (x >= kTen) {
      x *= kTenth;
      ++exponent;
    }
    while (x < 1) {
      x *= kTen;
      --exponent;
    }
  }
  std::string out;
  out += static_cast<char>('0' + TakeDigit(x));
  x *= kTen;
  out += '.';
  for (int i = 0; i < precision; ++i) {
    if (trim && x == 0) break;
    out += static_cast<char>('0' + TakeDigit(x));
    x *= kTen;
  }
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  int magnitude = exponent < 0 ? -exponent : exponent;
  // Exponents of 100 and more keep all their digits.
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return out + digits;
}

// "m": p significant digits of x in 1..1000 (or 0), then the prefix letter.
std::string EngineeringDigits(Extended x, int precision) {
  int prefix = 7;
  Extended term = RoundingTerm(precision);
  bool rounded = false;
  if (x == 0) {
    prefix = 1;
    rounded = true;
  } else {
    while (x >= kThousand) {
      x *= kThousandth;
      ++prefix;
    }
    while (x < 1) {
      x *= kThousand;
      --prefix;
    }
  }
  Extended scaled = x * kThousandth;
  std::string out;
  int written = 0;
  // Positions 3 (thousands) down to 0 (units), then the decimals.
  for (int position = 3; position >= 0 || written < precision; --position) {
    if (!rounded && (scaled + term >= kTenth || position == 0)) {
      scaled += term;
      rounded = true;
    }
    int digit = TakeDigit(scaled);
    scaled *= kTen;
    if (digit != 0 || written > 0 || position <= 0) {
      out += static_cast<char>('0' + digit);
      ++written;
    }
    if (position == 0) out += '.';
  }
  out += prefix >= 1 && prefix <= 11 ? kPrefixes[prefix - 1] : '*';
  return out;
}

std::string FloatText(char letter, double value, int precision) {
  if (std::isnan(value)) return "+nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "+inf";
  if (precision < 0) precision = 6;
  std::string sign = std::signbit(value) && value != 0 ? "-" : "";
  Extended x = std::fabs(static_cast<Extended>(value));
  switch (letter) {
    case 'f':
      return sign + FixedDigits(x, precision, false);
    case 'e':
      return sign + ExponentDigits(x, precision, false);
    case 'g': {
      std::string fixed = FixedDigits(x, precision, true);
      std::string exponent = ExponentDigits(x, precision, true);
      return sign + (fixed.size() < exponent.size() ? fixed : exponent);
    }
    default:
      return sign + EngineeringDigits(x, precision);
  }
}

std::string UnsignedText(uint32_t v, unsigned radix, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[v % radix]);
    v /= radix;
  } while (v != 0);
  return out;
}

std::string SignedText(uint32_t bits) {
  int32_t v = static_cast<int32_t>(bits);
  if (v >= 0) return UnsignedText(bits, 10, false);
  return "-" + UnsignedText(0u - bits, 10, false);  // covers -2147483648
}

void Emit(const CharSink& sink, std::string_view text, const Field& field, char pad) {
  int fill = field.width - static_cast<int>(text.size());
  if (!field.left)
    for (int i = 0; i < fill; ++i) sink(pad);
  for (char c : text) sink(c);
  if (field.left)
    for (int i = 0; i < fill; ++i) sink(' ');
}

class ArgCursor {
 public:
  explicit ArgCursor(FormatArgs args) : args_(args) {}
  const FormatArg& Next() {
    static const FormatArg kMissing(0);
    return next_ < args_.size() ? args_[next_++] : kMissing;
  }

 private:
  FormatArgs args_;
  size_t next_ = 0;
};

// Scripts write format texts, so a width or precision of any length of
// digits must read without overflow; past this it stops growing.
constexpr int kMaxFieldNumber = 1 << 16;

size_t ReadNumber(std::string_view format, size_t i, int* out) {
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
    if (*out < kMaxFieldNumber) *out = *out * 10 + (format[i] - '0');
  return i;
}

// Reads the flags, width and precision after a '%'; returns the letter's index.
size_t ParseField(std::string_view format, size_t i, Field* field) {
  if (i < format.size() && format[i] == '-') {
    field->left = true;
    ++i;
  }
  if (i < format.size() && format[i] == '0') field->pad = '0';
  i = ReadNumber(format, i, &field->width);
  if (i < format.size() && format[i] == '.') {
    field->precision = 0;
    i = ReadNumber(format, i + 1, &field->precision);
  }
  if (i < format.size() && format[i] == 'l') ++i;
  return i;
}

}  // namespace

uint32_t FormatArg::AsBits() const {
  switch (kind_) {
    case Kind::kInteger:
      return static_cast<uint32_t>(integer_);
    case Kind::kDouble:
      if (!(std::fabs(double_) < 9.2e18)) return 0;
      return static_cast<uint32_t>(static_cast<int64_t>(double_));
    default:
      return 0;
  }
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::kDouble:
      return double_;
    case Kind::kInteger:
      return static_cast<double>(integer_);
    default:
      return 0;
  }
}

std::string_view FormatArg::AsText() const {
  return kind_ == Kind::kText ? text_ : std::string_view();
}

void FormatOutput(const CharSink& sink, std::string_view format, FormatArgs args) {
  ArgCursor cursor(args);
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      sink(format[i]);
      continue;
    }
    Field field;
    i = ParseField(format, i + 1, &field);
    if (i >= format.size()) break;
    char letter = format[i];
    switch (letter) {
      case 'd':
        Emit(sink, SignedText(cursor.Next().AsBits()), field, field.pad);
        break;
      case 'u':
        Emit(sink, UnsignedText(cursor.Next().AsBits(), 10, false), field, field.pad);
        break;
      case 'o':
        Emit(sink, UnsignedText(cursor.Next().AsBits(), 8, false), field, field.pad);
        break;
      case 'x':
      case 'X':
        Emit(sink, UnsignedText(cursor.Next().AsBits(), 16, letter == 'X'), field, field.pad);
        break;
      case 'c':
        sink(static_cast<char>(cursor.Next().AsBits() & 0xFF));
        break;
      case 's': {
        std::string_view text = cursor.Next().AsText();
        if (field.precision > 0 && text.size() > static_cast<size_t>(field.precision))
          text = text.substr(0, field.precision);
        Emit(sink, text, field, ' ');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
        Emit(sink, FloatText(letter, cursor.Next().AsDouble(), field.precision), field, field.pad);
        break;
      case 'm':
        Emit(sink, FloatText(letter, cursor.Next().AsDouble(), field.precision), field, ' ');
        break;
      default:
        sink(letter);
        break;
    }
  }
}

namespace {
std::string& SharedBuffer() {
  static std::string buffer;
  return buffer;
}
}  // namespace

std::string_view FormatToBuffer(std::string_view format, FormatArgs args) {
  std::string& buffer = SharedBuffer();
  buffer.clear();
  FormatOutput([&buffer](char c) { buffer += c; }, format, args);
  return buffer;
}

void ReleaseFormatBuffer() {
  std::string().swap(SharedBuffer());
}

}  // namespace headdiag
