// Stored printer fonts and set-ups.
#include <gtest/gtest.h>

#include <string>

#include "core/config/printer_settings.h"

namespace kestrova {
namespace {

// Copies every byte of the string, including NULs when the string was built with an explicit
// length.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Checks the field offsets of the encoding. Height sits at 0 as a little-endian 32-bit value (-13
// is F3 FF FF FF). Weight is at 16, italic at 20, char set at 23 and pitch-and-family at 27. The
// NUL-terminated face name starts at 28. Decoding gives the same font back.
TEST(LogFont, KeepsTheSixtyByteLayout) {
  LogFont font;
  font.height = -13;
  font.weight = 700;
  font.italic = 1;
  font.char_set = 0xA1;
  font.pitch_and_family = 0x22;
  font.face_name = "Arial";
  std::vector<uint8_t> bytes = EncodeLogFont(font);
  ASSERT_EQ(bytes.size(), kLogFontBytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<uint8_t>{0xF3, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bytes[16], 0xBC);  // 700, little-endian
  EXPECT_EQ(bytes[17], 0x02);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(bytes[23], 0xA1);
  EXPECT_EQ(bytes[27], 0x22);
  EXPECT_EQ(std::string(bytes.begin() + 28, bytes.begin() + 34), std::string("Arial\0", 6));
  EXPECT_EQ(DecodeLogFont(bytes), font);
}

// The face field holds 31 characters plus a NUL. A 40-character name is cut to 31, and a buffer
// with no NUL at all still decodes to 31 characters.
TEST(LogFont, FaceNamesAreCutToThirtyOneCharacters) {
  LogFont font;
  font.face_name = std::string(40, 'F');
  auto decoded = DecodeLogFont(EncodeLogFont(font));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->face_name, std::string(31, 'F'));

  std::vector<uint8_t> no_nul(kLogFontBytes, 'G');  // a face without its NUL
  decoded = DecodeLogFont(no_nul);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->face_name, std::string(31, 'G'));
}

// Only a buffer of exactly kLogFontBytes decodes; shorter or longer ones give an empty optional.
TEST(LogFont, RefusesOtherSizes) {
  for (size_t size : {0u, 59u, 61u, 92u}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(DecodeLogFont(std::vector<uint8_t>(size, 0)));
  }
}

// '%', '=', CR and LF inside names survive a round trip, which the line-based text encoding has to
// escape.
TEST(PrinterSetup, RoundTripsAwkwardNames) {
  PrinterDevMode mode;
  mode.device_name = "Lab %20 printer=2\r\nsecond line";
  mode.orientation = 2;
  mode.paper_size = 1;
  mode.copies = 3;
  mode.duplex = 2;
  mode.color = 2;
  mode.resolution = 600;
  EXPECT_EQ(DecodePrinterDevMode(EncodePrinterDevMode(mode)), mode);
  PrinterDevNames names{"drv", "Lab %20 printer=2", "ipp://host/printers/lab"};
  EXPECT_EQ(DecodePrinterDevNames(EncodePrinterDevNames(names)), names);
}

// The mode encoding is a "KPS1" line followed by key=value lines. Each line ends in a newline, a
// device key is required, numbers must be whole and in range, and escapes must be valid. Every row
// breaks one of these rules and must decode to nothing. A raw binary dump is refused too, while
// unknown keys are skipped.
TEST(PrinterSetup, RefusesDamagedValues) {
  struct Case {
    const char* why;
    std::string bytes;
  };
  const Case kCases[] = {
      {"empty", ""},
      {"another magic", "KPS2\ndevice=x\n"},
      {"no line after the magic", "KPS1"},
      {"no device", "KPS1\ncopies=1\n"},
      {"number with text", "KPS1\ndevice=x\ncopies=1x\n"},
      {"number out of range", "KPS1\ndevice=x\ncopies=99999999999\n"},
      {"bad escape", "KPS1\ndevice=x%2\n"},
      {"unknown escape", "KPS1\ndevice=x%41\n"},
      {"line without '='", "KPS1\ndevice=x\ncopies\n"},
      {"last line cut", "KPS1\ndevice=x\ncopies=1"},
      {"a DEVMODE dump", std::string("HP LaserJet\0\0\0\x01\x04", 16)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(DecodePrinterDevMode(Bytes(c.bytes)));
  }
  EXPECT_FALSE(DecodePrinterDevNames(Bytes("KPN1\ndriver=x\n")));
  EXPECT_TRUE(DecodePrinterDevMode(Bytes("KPS1\ndevice=x\nlater=setting\n")))
      << "settings of a later version are skipped";
}

}  // namespace
}  // namespace kestrova
