/*
 * Loads a layout picture from a BMP file after checking its headers by hand. CheckDib accepts only
 * an uncompressed, one-plane picture with a 40-byte info header, 1, 4 or 8 bits per pixel, a full
 * color table and enough pixel bytes. LoadDibFile reads the file, runs the check, has Qt decode
 * it, and reports any failure in a message box naming the file.
 */
#include "dib_file.h"

#include <cerrno>
#include <cstdint>

#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kestrova {

namespace {

inline constexpr int kStrOpenFailed = 30068;
inline constexpr int kStrReadFailed = 30069;
inline constexpr int kStrCaption = 27422;
inline constexpr size_t kFileHeader = 14;
inline constexpr size_t kInfoHeader = 40;
// A layout picture is a few hundred KiB; far larger is no such picture.
inline constexpr size_t kMaxDibBytes = 32u << 20;

// BMP fields are little-endian; the caller has checked the length, so no index is checked here.
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

void Complain(int text_id, const std::string& name) {
  std::string text = LoadStr(text_id);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  (void)ShowMessageText(text.c_str(), kStrCaption, kMbIconExclamation, 0);
}

}  // namespace

bool CheckDib(std::string_view b) {
  if (b.size() < kFileHeader + kInfoHeader) return false;
  if (b[0] != 'B' || b[1] != 'M') return false;
  if (U32(b, 14) != kInfoHeader) return false;
  const int64_t width = static_cast<int32_t>(U32(b, 18));
  const int64_t height = static_cast<int32_t>(U32(b, 22));
  const unsigned bits = U16(b, 28);
  // Standard BMP fields: width at 18, height at 22, planes at 26, bit count at 28 and compression
  // at 30. A negative height, a top-down picture, is allowed.
  if (width <= 0 || height == 0 || U16(b, 26) != 1 || U32(b, 30) != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8) return false;
  // The color table holds 2^bits four-byte entries after both headers; for 8 bits it ends at 14 +
  // 40 + 1024 = 1078.
  const uint64_t table_end = kFileHeader + kInfoHeader + 4u * (1u << bits);
  const uint64_t offset = U32(b, 10);
  if (table_end > b.size() || offset < table_end || offset > b.size()) return false;
  // Rows are padded to whole 32-bit words: 100 pixels at 4 bits give (400 + 31) / 32 * 4 = 52
  // bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  // Both factors are below 2^32: no overflow in 64 bits.
  return stride * rows <= b.size() - offset;
}

QImage LoadDibFile(const std::string& name, const std::string& directory) {
  std::string bytes;
  int rc = kplatform::ReadWholeFile(
      kplatform::ResolvePathNoCase(kplatform::JoinPath(directory, name)), &bytes, kMaxDibBytes);
  // The bare name is tried only when the file is missing from the directory; any other error from
  // the first read is kept.
  if (rc == ENOENT) rc = kplatform::ReadWholeFile(kplatform::NormalizePath(name), &bytes, kMaxDibBytes);
  // These codes get the open message. Any other nonzero code, a failed check or a Qt decode
  // failure gets the read message.
  if (rc == ENOENT || rc == EACCES || rc == EISDIR || rc == ENODEV) {
    Complain(kStrOpenFailed, name);
    return {};
  }
  QImage image;
  if (rc != 0 || !CheckDib(bytes) ||
      !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "BMP")) {
    Complain(kStrReadFailed, name);
    return {};
  }
  return image;
}

}  // namespace kestrova
