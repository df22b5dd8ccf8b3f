// The image header; see image_header.h.
#include "image_header.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace download {

ImageHeader ReadImageHeader(const std::string& path) {
  ImageHeader header;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return header;
  std::ifstream file(path, std::ios::binary);
  if (!file) return header;  // "Can not Load File", with the X texts
  file.seekg(0, std::ios::end);
  header.size = static_cast<int64_t>(file.tellg());
  file.seekg(0);
  std::array<uint8_t, kImageHeaderBytes> b{};
  file.read(reinterpret_cast<char*>(b.data()), b.size());
  if (!file || header.size < static_cast<int64_t>(kImageHeaderBytes)) {
    header.status = ImageStatus::kWrongFormat;
    return header;
  }
  const uint32_t first = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  const unsigned second = unsigned{b[4]} << 8 | b[5];
  char text[32];
  // Five and three digits at least, longer numbers whole.
  std::snprintf(text, sizeof text, "%.5u/%.3u", first, second);
  header.part_number = text;
  header.major = b[6];
  header.minor = b[7];
  std::snprintf(text, sizeof text, "%d.%02d", header.major, header.minor);
  header.version = text;

  uint8_t sum = 0;
  for (size_t k = 0; k < 16; ++k) sum = static_cast<uint8_t>(sum + b[k]);
  if (sum != b[16] || SectorsOf(header.size) > kMaxSectors) {
    header.status = ImageStatus::kWrongFormat;
  } else if (header.part_number.size() != 9) {
    header.status = ImageStatus::kPartNumberWarning;
  } else {
    header.status = ImageStatus::kValid;
  }
  return header;
}

const char* ImageStatusText(ImageStatus status) {
  switch (status) {
    case ImageStatus::kValid:
      return " ";
    case ImageStatus::kPartNumberWarning:
      return "Warning --- Part number is not of correct Format";
    case ImageStatus::kWrongFormat:
      return "Wrong File Format Selected";
    case ImageStatus::kCannotLoad:
      break;
  }
  return "Can not Load File";
}

int64_t SectorsOf(int64_t size) { return size <= 0 ? 0 : (size + kSectorBytes - 1) / kSectorBytes; }

}  // namespace download
