// The layout pictures: headers checked against the file before decoding,
// only 1, 4 and 8 bits per pixel, and the operator's messages.
#include "gui/results/dib_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ktest/temp_dir.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

// Writes v little-endian, the byte order BMP header fields use.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// A whole uncompressed BMP with a full colour table (grey ramp).
std::string MakeDib(int width, int height, int bits) {
  // Full palette of 2^bits entries for paletted depths; 1 bit gives 2 entries and 8 bits gives
  // 256.
  const int colours = bits <= 8 ? 1 << bits : 0;
  // Rows pad to whole 32-bit words: width 13 at 1 bit is 13 bits, rounded up to 4 bytes.
  const int stride = (width * bits + 31) / 32 * 4;
  // A 14-byte file header and a 40-byte info header come before the palette, at 4 bytes per entry.
  const int offset = 54 + 4 * colours;
  std::string b(offset + stride * (height < 0 ? -height : height), '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, width);
  // A negative height is stored in two's complement and marks a top-down picture, so the pixel
  // size uses its magnitude.
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  for (int i = 0; i < colours; ++i) {
    // Spreads the greys evenly from 0 to 255, so a 2-entry table is black and white.
    const char grey = static_cast<char>(i * 255 / (colours - 1));
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = grey;
  }
  // Pixel bytes only need to be present; their pattern does not matter to the checks.
  for (size_t i = offset; i < b.size(); ++i) b[i] = static_cast<char>(i * 7);
  return b;
}

TEST(DibFile, TakesColourTablePictures) {
  struct Case { const char* why; int width, height, bits; };
  const Case kCases[] = {
      {"1 bit", 13, 5, 1}, {"4 bits", 7, 3, 4}, {"8 bits", 9, 4, 8}, {"8 bits top-down", 9, -4, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string bytes = MakeDib(c.width, c.height, c.bits);
    EXPECT_TRUE(CheckDib(bytes));
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                   static_cast<int>(bytes.size()), "BMP"));
    EXPECT_EQ(image.size(), QSize(c.width, std::abs(c.height)));
  }
}

TEST(Issue19_DibFile, RefusesHeadersThatDoNotFitTheFile) {
  using Edit = std::function<void(std::string&)>;
  struct Case { const char* why; Edit edit; };
  const Case kCases[] = {
      {"truncated inside the pixels", [](std::string& b) { b.resize(b.size() - 1); }},
      {"truncated inside the header", [](std::string& b) { b.resize(40); }},
      {"pixel offset past the end", [](std::string& b) { Put32(b, 10, 0x7FFFFFF0); }},
      {"pixel offset inside the colour table", [](std::string& b) { Put32(b, 10, 60); }},
      {"24 bits per pixel", [](std::string& b) { Put16(b, 28, 24); }},
      {"16 bits per pixel", [](std::string& b) { Put16(b, 28, 16); }},
      {"colour table past the end",
       [](std::string& b) {
         Put16(b, 28, 8);  // a 1-bit file claiming 256 colours
         // Keeps the headers, the 2-entry table and one 4-byte row, far short of the 1024 bytes
         // 256 entries need.
         b.resize(54 + 4 * 2 + 4);
         Put32(b, 10, 54 + 8);
       }},
      {"width x height larger than the pixels", [](std::string& b) { Put32(b, 22, 1000000); }},
      {"huge width", [](std::string& b) { Put32(b, 18, 0x7FFFFFFF); }},
      {"zero width", [](std::string& b) { Put32(b, 18, 0); }},
      {"zero height", [](std::string& b) { Put32(b, 22, 0); }},
      {"signature", [](std::string& b) { b[1] = 'A'; }},
      {"core header size 12", [](std::string& b) { Put32(b, 14, 12); }},
      {"header size larger than 40", [](std::string& b) { Put32(b, 14, 124); }},
      {"two planes", [](std::string& b) { Put16(b, 26, 2); }},
      {"run-length compressed", [](std::string& b) { Put32(b, 30, 1); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Every case starts from a valid 16×8 file at 8 bits. The colour-table case starts at 1 bit so
    // that switching to 8 bits claims a palette larger than the file.
    std::string bytes = MakeDib(16, 8, c.why == std::string("colour table past the end") ? 1 : 8);
    c.edit(bytes);
    EXPECT_FALSE(CheckDib(bytes));
  }
}

class DibFileLoad : public testing::UnitPagesTest {
 protected:
  ktest::TempDir dir_;
};

TEST_F(DibFileLoad, LoadsFromTheDirectoryOrTellsWhatFailed) {
  dir_.Write("Logo.bmp", MakeDib(10, 6, 8));
  // A name that isn't absolute is looked up in the directory, and it matches a file differing only
  // in case.
  QImage image = LoadDibFile("logo.BMP", dir_.path());  // names ignore case
  EXPECT_EQ(image.size(), QSize(10, 6));
  EXPECT_EQ(boxes_.count(), 0u);

  const std::string absolute = dir_.Write("abs.bmp", MakeDib(3, 3, 4));
  // An absolute path is used as given, whatever directory is passed.
  EXPECT_FALSE(LoadDibFile(absolute, "/nonexistent").isNull()) << "the name as given";

  EXPECT_TRUE(LoadDibFile("missing.bmp", dir_.path()).isNull());
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Error - Failed to open bitmap file missing.bmp");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");

  std::string deep = MakeDib(10, 6, 8);
  Put16(deep, 28, 24);
  dir_.Write("deep.bmp", deep);
  // A depth CheckDib refuses produces a read error, not an open error, and adds one message box.
  EXPECT_TRUE(LoadDibFile("deep.bmp", dir_.path()).isNull());
  ASSERT_EQ(boxes_.count(), 2u);
  EXPECT_EQ(boxes_.last().text, "Error reading bitmap file deep.bmp");
}

}  // namespace
}  // namespace kestrova
