// Failure texts and the fatal-error template; see errors.h.
#include "language/errors.h"

#include <string>

namespace kmorv {

// A lone "#" reads "Faulty Argument Number " with nothing after it; "#3" reads "Faulty Argument
// Number 3", and "#0" or "#05" reads "Requires arguments" whatever follows the 0.
std::string FailureTextFor(std::string_view reason) {
  if (!reason.empty() && reason[0] == '#') {
    if (reason.size() > 1 && reason[1] == '0') return "Requires arguments";
    return "Faulty Argument Number " + std::string(reason.substr(1));
  }
  return std::string(reason) + " ";
}

namespace {

// Only these seven letters have a text; for any other letter the caller writes the letter and "#"
// itself, so "%TZ" expands to "Type mismatch: Z#".
const char* TypeMismatchArea(char c) {
  switch (c) {
    case 'B': return "Binary maths op #";
    case 'E': return "Database access #";
    case 'F': return "Function op #";
    case 'I': return "Input op #";
    case 'O': return "Output file op #";
    case 'P': return "Print routine op #";
    case 'U': return "Unary maths op #";
    default: return nullptr;
  }
}

}  // namespace

// For example "%SBad value%G" with arg "x" expands to " Syntax Error: Bad value{x}". A "%" that
// ends the template is kept as it is, and an unknown code is written without its "%", so "%%"
// gives "%".
std::string ExpandFatalTemplate(std::string_view templ, std::string_view arg, int line) {
  std::string out;
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] != '%' || i + 1 == templ.size()) {
      out += templ[i];
      continue;
    }
    const char code = templ[++i];
    switch (code) {
      case '+': out += " Too many arguments supplied: "; break;
      case 'A': out += " No access to "; break;
      case 'E': out += " Expecting "; break;
      case 'G': out += "{" + std::string(arg) + "}"; break;
      case 'I': out += " INTERNAL ERROR:" + std::string(arg) + "\n"; break;
      case 'L': out += " On Line " + std::to_string(line) + " "; break;
      case 'M': out += " Memory allocation error: "; break;
      case 'R': out += " Runtime "; break;
      case 'S': out += " Syntax Error: "; break;
      case 'W': out += " what??? "; break;
      case '[': out += " Not allowed inside a FUNCTION - "; break;
      // "%T" takes one more character as the area, so "%TB" expands to "Type mismatch: Binary
      // maths op #"; a "%T" at the end of the template adds only "Type mismatch: ".
      case 'T': {
        out += "Type mismatch: ";
        if (i + 1 < templ.size()) {
          const char area = templ[++i];
          if (const char* text = TypeMismatchArea(area)) {
            out += text;
          } else {
            out += area;
            out += '#';
          }
        }
        break;
      }
      default: out += code; break;
    }
  }
  return out;
}

void ThrowFatal(std::string_view templ, std::string_view arg, int line) {
  throw FatalExit{ExpandFatalTemplate(templ, arg, line)};
}

}  // namespace kmorv
