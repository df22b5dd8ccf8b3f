// Encoding and decoding of the stored printer fonts and set-ups (layouts in
// printer_settings.h). Stored values are outside input: a decoder checks
// sizes and numbers and refuses what it cannot take whole.
#include "core/config/printer_settings.h"

#include <string_view>

#include "kplatform/numbers.h"

namespace kestrova {
namespace {

// The face name field of the 60-byte font layout: 28 fixed bytes plus these 32 make 60, which
// leaves room for 31 characters and a terminating NUL.
constexpr size_t kFaceBytes = 32;
// A decoder refuses bytes that do not begin with its own magic and a newline, so a DevNames value
// is never read as a DevMode value or the reverse.
constexpr std::string_view kDevModeMagic = "KPS1";
constexpr std::string_view kDevNamesMagic = "KPN1";

// Appends the value's unsigned bit pattern little-endian, so -100 (0xFFFFFF9C) is written as 9C FF
// FF FF.
void PutInt(std::vector<uint8_t>& out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The reverse of PutInt. The caller must make sure that offset + 4 bytes exist, as DecodeLogFont
// does by requiring exactly 60 bytes.
int32_t GetInt(const std::vector<uint8_t>& in, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// Only '%', CR and LF are escaped. A raw LF would end the key=value line early, and escaping '%'
// itself keeps a literal "%0A" in a name (written "%250A") from decoding as a newline. '=' needs
// no escape because the decoder splits at the first one.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += "%25";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

// Refuses a '%' that is not followed by one of the three codes. This includes one too near the
// end, where substr yields fewer than two characters and matches no code. Codes are
// case-sensitive, so "%0a" is refused.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    std::string_view code = text.substr(i + 1, 2);
    if (code == "25") *out += '%';
    else if (code == "0D") *out += '\r';
    else if (code == "0A") *out += '\n';
    else return false;
    // Together with the loop's own increment, this moves past all three characters of the escape.
    i += 2;
  }
  return true;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> EncodeFields(std::string_view magic, const Fields& fields) {
  std::string text(magic);
  text += '\n';
  for (const auto& [key, value] : fields) text += key + "=" + Escape(value) + "\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The lines after `magic`, as key and unescaped value; unknown keys are kept
// for the caller to ignore, so later versions may add settings.
bool DecodeFields(const std::vector<uint8_t>& bytes, std::string_view magic, Fields* fields) {
  // Every line, the last one included, must end in a newline. Bytes that end without one, or a
  // line with no '=', refuse the whole value. A value with nothing after the magic line decodes to
  // no fields.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, magic.size()) != magic) return false;
  text.remove_prefix(magic.size());
  if (text.empty() || text.front() != '\n') return false;
  text.remove_prefix(1);
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // The split is at the first '=', so a key cannot contain '=' but a value may: "device=a=b"
    // gives key "device" and value "a=b".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string value;
    if (!Unescape(line.substr(eq + 1), &value)) return false;
    fields->emplace_back(std::string(line.substr(0, eq)), std::move(value));
  }
  return true;
}

// The text is parsed into an int32_t and then copied, so a field takes only what
// kplatform::ParseNumber accepts as a 32-bit number.
bool ToInt(const std::string& text, int* out) {
  int32_t v = 0;
  if (!kplatform::ParseNumber(text, &v)) return false;
  *out = v;
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeLogFont(const LogFont& font) {
  std::vector<uint8_t> out;
  out.reserve(kLogFontBytes);
  for (int32_t v : {font.height, font.width, font.escapement, font.orientation, font.weight}) {
    PutInt(out, v);
  }
  for (uint8_t b : {font.italic, font.underline, font.strike_out, font.char_set,
                    font.out_precision, font.clip_precision, font.quality, font.pitch_and_family}) {
    out.push_back(b);
  }
  // Faces longer than 31 characters are cut. The zero fill from resize then supplies the NUL and
  // pads a shorter face out to the full 60 bytes.
  std::string face = font.face_name.substr(0, kFaceBytes - 1);
  out.insert(out.end(), face.begin(), face.end());
  out.resize(kLogFontBytes, 0);
  return out;
}

std::optional<LogFont> DecodeLogFont(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kLogFontBytes) return std::nullopt;
  LogFont f;
  f.height = GetInt(bytes, 0);
  f.width = GetInt(bytes, 4);
  f.escapement = GetInt(bytes, 8);
  f.orientation = GetInt(bytes, 12);
  f.weight = GetInt(bytes, 16);
  f.italic = bytes[20];
  f.underline = bytes[21];
  f.strike_out = bytes[22];
  f.char_set = bytes[23];
  f.out_precision = bytes[24];
  f.clip_precision = bytes[25];
  f.quality = bytes[26];
  f.pitch_and_family = bytes[27];
  // A face without its NUL inside the 32 bytes is cut at the last byte, as
  // a LOGFONT reader would have to.
  const char* face = reinterpret_cast<const char*>(bytes.data() + 28);
  size_t len = 0;
  while (len < kFaceBytes - 1 && face[len] != '\0') ++len;
  f.face_name.assign(face, len);
  return f;
}

std::vector<uint8_t> EncodePrinterDevMode(const PrinterDevMode& m) {
  return EncodeFields(kDevModeMagic, {{"device", m.device_name},
                                      {"orientation", std::to_string(m.orientation)},
                                      {"paper", std::to_string(m.paper_size)},
                                      {"copies", std::to_string(m.copies)},
                                      {"duplex", std::to_string(m.duplex)},
                                      {"color", std::to_string(m.color)},
                                      {"resolution", std::to_string(m.resolution)}});
}

std::optional<PrinterDevMode> DecodePrinterDevMode(const std::vector<uint8_t>& bytes) {
  Fields fields;
  if (!DecodeFields(bytes, kDevModeMagic, &fields)) return std::nullopt;
  PrinterDevMode m;
  bool has_device = false;
  // Fields may come in any order. A key given twice takes its last value, unknown keys are
  // skipped, and absent numbers keep the struct's defaults.
  for (const auto& [key, value] : fields) {
    bool ok = true;
    if (key == "device") {
      m.device_name = value;
      has_device = true;
    } else if (key == "orientation") ok = ToInt(value, &m.orientation);
    else if (key == "paper") ok = ToInt(value, &m.paper_size);
    else if (key == "copies") ok = ToInt(value, &m.copies);
    else if (key == "duplex") ok = ToInt(value, &m.duplex);
    else if (key == "color") ok = ToInt(value, &m.color);
    else if (key == "resolution") ok = ToInt(value, &m.resolution);
    // One unparsable number refuses the whole set-up rather than keeping a partial one.
    if (!ok) return std::nullopt;
  }
  // A set-up without a printer name is refused even when every other field was read.
  if (!has_device) return std::nullopt;
  return m;
}

std::vector<uint8_t> EncodePrinterDevNames(const PrinterDevNames& n) {
  return EncodeFields(kDevNamesMagic,
                      {{"driver", n.driver}, {"device", n.device}, {"output", n.output}});
}

std::optional<PrinterDevNames> DecodePrinterDevNames(const std::vector<uint8_t>& bytes) {
  Fields fields;
  if (!DecodeFields(bytes, kDevNamesMagic, &fields)) return std::nullopt;
  PrinterDevNames n;
  bool has_device = false;
  // Texts need no checking, so only bad framing or a missing device name refuses the value; an
  // absent driver or output stays empty.
  for (const auto& [key, value] : fields) {
    if (key == "driver") n.driver = value;
    else if (key == "device") {
      n.device = value;
      has_device = true;
    } else if (key == "output") n.output = value;
  }
  if (!has_device) return std::nullopt;
  return n;
}

}  // namespace kestrova
