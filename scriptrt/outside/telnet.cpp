// The telnet console's byte work; see telnet.h.
#include "outside/telnet.h"

#include "language/console.h"

namespace kmorv {

namespace {

void Send3(uint8_t verb, uint8_t option, std::string* answers) {
  answers->push_back(static_cast<char>(kIac));
  answers->push_back(static_cast<char>(verb));
  answers->push_back(static_cast<char>(option));
}

}  // namespace

// Only BINARY and SUPPRESS-GO-AHEAD are accepted from the client; every other WILL is refused with
// DONT.
void TelnetReceiver::AnswerWill(uint8_t option, std::string* answers) {
  if (option == kOptBinary || option == kOptSuppressGoAhead) {
    Send3(kDo, option, answers);
    his_[option] = 1;
    return;
  }
  // A client offering ECHO is refused. If kmorv already echoes, WILL ECHO is stated again first so
  // the client knows who echoes.
  if (option == kOptEcho && mine_[kOptEcho] == 1) Send3(kWill, kOptEcho, answers);
  Send3(kDont, option, answers);
  his_[option] = 0;
}

void TelnetReceiver::OfferOption(uint8_t option, std::string* answers) {
  // kmorv offers BINARY, ECHO and SUPPRESS-GO-AHEAD itself and declines everything else. The table
  // entry records the answer so the same question is not answered twice.
  if (option == kOptBinary || option == kOptEcho || option == kOptSuppressGoAhead) {
    Send3(kWill, option, answers);
    mine_[option] = 1;
  } else {
    Send3(kWont, option, answers);
    mine_[option] = 0;
  }
}

// The second half of WONT and all of DONT: kmorv echoes itself, so ECHO is
// stated again rather than given up.
void TelnetReceiver::Withdraw(uint8_t option, std::string* answers) {
  // An option kmorv never agreed to needs no answer, which prevents endless WONT/DONT exchanges.
  if (mine_[option] == 0) return;
  if (option == kOptEcho) {
    Send3(kWill, kOptEcho, answers);
    mine_[kOptEcho] = 1;
  } else {
    Send3(kWont, option, answers);
    mine_[option] = 0;
  }
}

int TelnetReceiver::Take(uint8_t byte, std::string* answers) {
  switch (state_) {
    case kData:
      // IAC starts a command and yields no data byte.
      if (byte == kIac) {
        state_ = kAfterIac;
        return -1;
      }
      return byte;
    case kAfterIac:
      state_ = kData;
      // IAC IAC is an escaped data byte 255.
      if (byte == kIac) return kIac;
      // A subnegotiation is skipped whole, up to IAC SE, and its contents are not examined.
      if (byte == kSb) state_ = kInSub;
      // The verb picks the state by its distance from WILL, so this relies on the enum order
      // matching the verb order. WILL 251 maps to kAfterWill, WONT 252 to kAfterWont, DO 253 to
      // kAfterDo and DONT 254 to kAfterDont.
      if (byte >= kWill && byte <= kDont) state_ = static_cast<State>(kAfterWill + (byte - kWill));
      return -1;
    case kInSub:
      if (byte == kIac) state_ = kSubIac;
      return -1;
    case kSubIac:
      // An IAC inside a subnegotiation followed by anything but SE stays in the subnegotiation.
      state_ = byte == kSe ? kData : kInSub;
      return -1;
    case kAfterWill:
      // Answers are sent only when the table differs from the request. A WILL repeated by the
      // client therefore gets no second DO, which stops negotiation loops.
      if (his_[byte] != 1) AnswerWill(byte, answers);
      // A WILL from the client is also taken as a cue to make kmorv's own offer for the same
      // option, if not already made.
      if (mine_[byte] != 1) OfferOption(byte, answers);
      break;
    case kAfterWont:
      // WONT is acknowledged with DONT only when the option was on. Withdraw then also gives up
      // kmorv's side, except ECHO.
      if (his_[byte] != 0) {
        Send3(kDont, byte, answers);
        his_[byte] = 0;
      }
      Withdraw(byte, answers);
      break;
    case kAfterDo:
      if (mine_[byte] != 1) OfferOption(byte, answers);
      break;
    case kAfterDont:
      Withdraw(byte, answers);
      break;
  }
  state_ = kData;
  return -1;
}

namespace {

constexpr char kEsc = 27;

// Csi("2J") gives ESC [ 2 J, the VT100 control sequence prefix followed by the body.
std::string Csi(const std::string& body) { return std::string(1, kEsc) + "[" + body; }

// A box of `rows` rows; each row but the last is followed by a return to its
// start and a cursor move down.
void Rows(const std::string& first, const std::string& middle, const std::string& last, int inner,
          std::string* out) {
  // ESC 7 and ESC 8 save and restore the cursor. Each row is drawn from a saved position, then the
  // cursor returns and moves one line down, so the box keeps its left edge.
  const std::string save = std::string(1, kEsc) + "7", restore = std::string(1, kEsc) + "8";
  const std::string down = Csi("B");
  *out += save + first + restore + down;
  for (int i = 0; i < inner; ++i) *out += save + middle + restore + down;
  *out += last;
}

// Frame draws a box in the VT100 line-drawing set: l, k, m and j are the corners, q horizontal and
// x vertical. With `blank` the inside is overwritten with spaces; otherwise the cursor jumps over
// it with CSI n C and leaves the content alone.
void Frame(int count, int height, bool blank, std::string* out) {
  const std::string q(static_cast<size_t>(count), 'q');
  const std::string inside = blank ? std::string(static_cast<size_t>(count), ' ')
                                   : Csi(std::to_string(count) + "C");
  *out += std::string(1, kEsc) + "(0";
  // A box `count` wide inside and `height` rows high inside takes count+2 columns and height+2
  // rows.
  Rows("l" + q + "k", "x" + inside + "x", "m" + q + "j", height, out);
  *out += std::string(1, kEsc) + "(B";
}

}  // namespace

void TranslateMarkup(const char* text, int* row, std::string* out) {
  const std::string esc(1, kEsc);
  const char* p = text;
  while (*p != '\0') {
    if (*p != '@') {
      out->push_back(*p++);
      continue;
    }
    Markup m;
    const int command = ParseMarkupNumbers(p + 1, &m, &p);
    // A markup that ends early or has no command stops the whole translation, dropping the rest of
    // the text.
    if (command == -1 || command == 0) break;
    // The first two numbers of the markup serve as width and height, or as row and column,
    // depending on the command.
    const int count = m.numbers[0], height = m.numbers[1];
    switch (command) {
      case '!': *out += esc + "8"; break;
      case '#': *out += esc + "7"; break;
      case '$': case 'U': *out += Csi("4m"); break;
      case '+': *out += Csi("?25h"); break;
      case '-': *out += Csi("?25l"); break;
      // "@5,-" outputs five '-' characters and consumes the character after the comma. A comma at
      // the very end of the text stops translation.
      case ',':
        if (*p == '\0') return;
        if (count > 0) out->append(static_cast<size_t>(count), *p);
        ++p;
        break;
      case '.':
        // Horizontal lines wider than 80 and vertical lines taller than 24 produce nothing.
        if (count <= 80) *out += esc + "(0" + std::string(static_cast<size_t>(count), 'q') + esc + "(B";
        break;
      case '|':
        if (count <= 24) {
          *out += esc + "(0";
          for (int i = 0; i < count; ++i) *out += esc + "7x" + esc + "8" + Csi("B");
          *out += esc + "(B";
        }
        break;
      // A and F blank the area of a framed box of the same numbers: count+2 columns by height+2
      // rows.
      case 'A': case 'F':
        for (int i = 0; i < height + 2; ++i) {
          *out += esc + "7" + std::string(static_cast<size_t>(count) + 2, ' ') + esc + "8" + Csi("B");
        }
        break;
      case 'O': Frame(count, height, false, out); break;
      case 'W': Frame(count, height, true, out); break;
      case '@': out->push_back('@'); break;
      case 'B': *out += Csi("5m"); break;
      case 'C': *out += Csi("2J") + Csi("1H"); break;
      case 'E': *out += Csi("J"); break;
      case 'H': *out += Csi("1m"); break;
      case 'L': *out += Csi("K"); break;
      case 'N': case 'Z': *out += Csi("0m"); break;
      case 'R': *out += Csi("7m"); break;
      case 'S': *out += Csi(std::to_string(count) + ";" + std::to_string(height) + "r"); break;
      case 'T': *out += Csi("1J"); break;
      case 'Y': *out += Csi(count == 0 ? "1L" : std::to_string(count) + "L"); break;
      case '[': out->push_back(20); break;
      case ']': out->push_back(18); break;
      case '^':
        // Without a semicolon, the first number becomes the remembered row and the cursor moves
        // there. With one, a first number of 0 keeps the remembered row and the second number is
        // the column.
        if (m.semicolons == 0) {
          *row = count;
          *out += Csi(std::to_string(*row) + "H");
        } else {
          if (count != 0) *row = count;
          *out += Csi(std::to_string(*row) + ";" + std::to_string(height) + "H");
        }
        break;
      // The character after '_' is skipped without being output.
      case '_':
        if (*p == '\0') return;
        ++p;
        break;
      // These commands produce no output on the telnet console.
      case 'D': case 'M': case 'P': case 'V': break;
      default:
        // Lower-case commands are ignored. Any other unknown command character is passed through
        // as a plain byte.
        if (command >= 'a' && command <= 'z') break;
        out->push_back(static_cast<char>(command));
        break;
    }
  }
}

int DecodeKey(const std::function<int()>& next) {
  int c = next();
  // Either line end counts as Enter. With a telnet client sending CR LF or CR NUL, the caller's
  // rules decide how the second byte is handled.
  if (c == '\r' || c == '\n') return kKeyEnter;
  if (c == 127) return kKeyBackspace;
  if (c != kEsc) return c;
  c = next();
  // After an ESC that is not followed by '[', the byte after the ESC is returned and the ESC is
  // lost. The same applies to any unexpected byte inside the sequence.
  if (c != '[') return c;
  c = next();
  switch (c) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case '1': case '2': case '3': break;
    default: return c;
  }
  const int d = next();
  if (d < '0' || d > '9') return d;
  // Two decimal digits form the number: ESC [ 2 1 ~ gives 21, which is looked up in the table
  // below. Only 1, 2 or 3 may come first, so one-digit sequences are not decoded.
  const int number = 10 * (c - '0') + (d - '0');
  const int e = next();
  if (e != '~') return e;
  struct Row { int number, key; };
  static constexpr Row kKeys[] = {{17, 138}, {18, 139}, {19, 140}, {20, 141}, {21, 142},
                                  {23, 143}, {24, 144}, {25, 145}, {26, 146}, {28, 133},
                                  {29, 148}, {31, 149}, {32, 150}, {33, 151}, {34, 152}};
  for (const Row& row : kKeys) {
    if (row.number == number) return row.key;
  }
  // A well-formed sequence whose number is not in the table yields '~'.
  return '~';
}

}  // namespace kmorv
