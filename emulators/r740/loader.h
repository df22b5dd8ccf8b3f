// The head's loader program as the download tool sees it: sector data ("DD")
// gathered in a 32-KB buffer, programmed into flash by "DP", and the start-up
// mode set by "VM". The flash can be written to a file after every
// programming so that a person can compare it with the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace r740 {

class LoaderFlash {
 public:
  static constexpr size_t kSectorBytes = 32768;
  static constexpr size_t kMaxPieceBytes = 244;

  // "DD": offset (4 bytes, big-endian), count (1 to 244), the bytes. 0 when
  // stored; otherwise the "XC" code: 3 for a piece past the sector's end or
  // a count that does not match, 2 for a malformed frame.
  uint8_t StoreData(const std::vector<uint8_t>& params);
  // "DP" n: the buffer, up to the last byte written since the last "DP",
  // goes into flash at (n - 1) * 32768 and the buffer is cleared. 0, or 3
  // for sector 0 (there is none).
  uint8_t Program(uint8_t sector);
  // "VM": the start-up mode the head was given last (-1: none yet).
  void SetStartupMode(uint8_t mode) { startup_mode_ = mode; }
  int startup_mode() const { return startup_mode_; }

  const std::vector<uint8_t>& flash() const { return flash_; }
  std::vector<uint8_t> programmed_sectors() const { return programmed_; }
  bool programmed_any() const { return !programmed_.empty(); }

  // Writes the flash to `path` after every programming ("" off). The file
  // is replaced whole, never seen half-written.
  void SetFlashFile(std::string path) { flash_path_ = std::move(path); }
  // False when the flash file could not be written.
  bool flash_file_ok() const { return flash_file_ok_; }

 private:
  void WriteFlashFile();

  std::vector<uint8_t> sector_ = std::vector<uint8_t>(kSectorBytes, 0);
  size_t sector_used_ = 0;  // one past the last byte written
  std::vector<uint8_t> flash_;
  std::vector<uint8_t> programmed_;
  int startup_mode_ = -1;
  std::string flash_path_;
  bool flash_file_ok_ = true;
};

}  // namespace r740
