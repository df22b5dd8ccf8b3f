// The stored forms of the printer fonts and printer set-ups.
//
// A printer font keeps the 60-byte layout of the LOGFONT that older
// releases stored, so imported configurations still read:
//
//   offset size  field              (integers little-endian)
//        0    4  height             signed; negative: character height
//        4    4  width
//        8    4  escapement
//       12    4  orientation
//       16    4  weight             400 normal, 700 bold
//       20    1  italic
//       21    1  underline
//       22    1  strike-out
//       23    1  character set
//       24    1  output precision
//       25    1  clip precision
//       26    1  quality
//       27    1  pitch and family
//       28   32  face name          8-bit text, NUL-terminated, at most 31 characters
//
// A printer set-up is our own: the printer's name and page settings as
// "key=value" lines after the line "KPS1" (DevMode value), and the driver,
// device and port names after "KPN1" (DevNames value), stored as REG_BINARY.
// '%', CR and LF inside a text are written as %25, %0D and %0A.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

struct LogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t char_set = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  std::string face_name;  // at most 31 characters are stored

  bool operator==(const LogFont&) const = default;
};

inline constexpr size_t kLogFontBytes = 60;

std::vector<uint8_t> EncodeLogFont(const LogFont& font);
// nullopt unless `bytes` is exactly 60 bytes long.
std::optional<LogFont> DecodeLogFont(const std::vector<uint8_t>& bytes);

// What a stored printer set-up keeps of the page settings (DEVMODE numbers).
struct PrinterDevMode {
  std::string device_name;
  int orientation = 1;  // 1 portrait, 2 landscape
  int paper_size = 9;   // 9 A4, 1 Letter ...
  int copies = 1;
  int duplex = 1;       // 1 simplex, 2 vertical, 3 horizontal
  int color = 1;        // 1 monochrome, 2 colour
  int resolution = 0;   // dots per inch, 0 the printer's default

  bool operator==(const PrinterDevMode&) const = default;
};

struct PrinterDevNames {
  std::string driver;
  std::string device;
  std::string output;

  bool operator==(const PrinterDevNames&) const = default;
};

std::vector<uint8_t> EncodePrinterDevMode(const PrinterDevMode& mode);
std::optional<PrinterDevMode> DecodePrinterDevMode(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodePrinterDevNames(const PrinterDevNames& names);
std::optional<PrinterDevNames> DecodePrinterDevNames(const std::vector<uint8_t>& bytes);

}  // namespace kestrova
