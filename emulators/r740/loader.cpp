// The emulated head's loader; see loader.h.
#include "loader.h"

#include <algorithm>
#include <string_view>

#include "kplatform/textfile.h"

namespace r740 {

// The offset is read big-endian from the first four bytes: for 00 00 01 00 03 AA BB CC, three
// bytes go to 256..258 and sector_used_ becomes at least 259. Pieces may arrive in any order or
// overlap; the high-water mark only grows.
uint8_t LoaderFlash::StoreData(const std::vector<uint8_t>& params) {
  if (params.size() < 5) return 2;
  const uint32_t offset = uint32_t{params[0]} << 24 | uint32_t{params[1]} << 16 |
                          uint32_t{params[2]} << 8 | params[3];
  const size_t count = params[4];
  if (count == 0 || count > kMaxPieceBytes || params.size() != 5 + count) return 3;
  // Written as a subtraction because offset is already below kSectorBytes there, so offset + count
  // cannot wrap and a huge offset cannot pass.
  if (offset >= kSectorBytes || count > kSectorBytes - offset) return 3;
  std::copy(params.begin() + 5, params.end(), sector_.begin() + offset);
  sector_used_ = std::max<size_t>(sector_used_, offset + count);
  return 0;
}

uint8_t LoaderFlash::Program(uint8_t sector) {
  if (sector == 0) return 3;
  // Sector 2 lands at 32768. Flash bytes that are added but not covered stay 0xFF; bytes already
  // there past sector_used_ are kept. A "DP" with nothing stored still records the sector.
  const size_t at = (size_t{sector} - 1) * kSectorBytes;
  if (flash_.size() < at + sector_used_) flash_.resize(at + sector_used_, 0xFF);
  std::copy(sector_.begin(), sector_.begin() + static_cast<long>(sector_used_),
            flash_.begin() + static_cast<long>(at));
  std::fill(sector_.begin(), sector_.end(), 0);
  sector_used_ = 0;
  programmed_.push_back(sector);
  WriteFlashFile();
  return 0;
}

void LoaderFlash::WriteFlashFile() {
  if (flash_path_.empty()) return;
  const std::string_view bytes(reinterpret_cast<const char*>(flash_.data()), flash_.size());
  // Holds the result of the latest write only.
  flash_file_ok_ = kplatform::AtomicWriteFile(flash_path_, bytes) == 0;
}

}  // namespace r740
