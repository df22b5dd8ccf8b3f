// The record a download worker shares with the progress dialog: the worker
// writes the progress fields, the dialog's timer reads them every 40 ms and
// writes only the cancel flag. Each field is one atomic word, read and
// written whole, so neither side takes a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "image_copy.h"

namespace download {

enum DownloadPhase : int32_t {
  kPhaseOpening = 0,
  kPhaseCheckingVersion = 1,
  kPhaseTransferring = 2,
  kPhaseStartingApplication = 3,
  kPhasePreparing = 5,
  kPhaseReinitialising = 6,
};

// The job's error codes (0: none).
enum DownloadError : int32_t {
  kDownloadOk = 0,
  kDownloadPortOpen = 1,
  kDownloadTransaction = 2,
  kDownloadAborted = 3,
  kDownloadPortClose = 4,
  kDownloadFileOpen = 5,
  kDownloadBaudChange = 6,
};

// Baud choice 0 to 5.
inline constexpr int kBaudChoices = 6;
inline constexpr int kDefaultBaudChoice = 5;  // 38400
int32_t BaudOfChoice(int choice);

struct DownloadJob {
  std::atomic<int32_t> overall_progress{0};  // 0 to sectors * 10
  std::atomic<int32_t> sector_progress{0};   // percent of the current sector
  std::atomic<int32_t> sectors{0};
  std::atomic<int32_t> current_sector{0};  // from 1
  std::atomic<int32_t> sector_bytes{0};
  std::atomic<int32_t> sent_in_sector{0};
  std::array<uint8_t, kSectorBytes> buffer{};  // the worker's alone
  std::atomic<int32_t> cancel{0};
  std::atomic<int32_t> error{0};
  // Set before the worker starts; read only afterwards.
  std::string path;
  // The header's texts as the window showed them: only an image with this
  // header is programmed.
  std::string version;
  std::string part_number;
  int64_t next_offset = 0;  // the worker's alone
  int32_t baud_choice = kDefaultBaudChoice;
  int32_t port_index = 0;
  std::atomic<int32_t> remaining_minutes{0};
  std::atomic<int32_t> remaining_seconds{0};
  std::atomic<int32_t> phase{kPhaseOpening};
  bool first_sector = false;
  // The image size the worker took when programming began (the worker's).
  int64_t file_size = 0;
  // The image as the worker read it when the download began: its header,
  // its size and every sector come from this one copy (the worker's).
  std::unique_ptr<const ImageCopy> image;

  // Progress, counters, remaining time, error code, cancel flag, phase 0;
  // the image closed.
  void Clear();
};

}  // namespace download
