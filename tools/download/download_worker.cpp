// The download worker; see download_worker.h.
#include "download_worker.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "head_codes.h"
#include "kplatform/clock.h"

namespace download {

using cdlib::head::HeadMessage;
using cdlib::head::kOk;

namespace {

constexpr uint32_t kShortWaitSeconds = 5;
constexpr uint32_t kLongWaitSeconds = 45;
constexpr int kIdentifyTries = 10;
constexpr int64_t kPieceBytes = 244;
// Every 244 data bytes travel with 11 bytes of framing and parameters.
constexpr int64_t kFramingBytes = 11;
// The estimate leaves this much programming time per sector.
constexpr int64_t kProgrammingSeconds = 4;
constexpr uint32_t kLoaderAddress = 0x00000430;
constexpr uint32_t kApplicationAddress = 0x00021030;
constexpr uint32_t kEnterLoaderPauseMs = 8000;
constexpr uint32_t kRateSettleMs = 1000;

constexpr const char* kOlderQuestion =
    "Software version to Download is older than current version.\nDo you still want to carry on ?";
constexpr const char* kSameQuestion =
    "Software version to Download is same as current version.\nDo you still want to carry on ?";
constexpr const char* kCompleted = "Programming completed successfully";

class Worker {
 public:
  Worker(DownloadJob& job, DownloadLink& link, DownloadPrompts& prompts)
      : job_(job), link_(link), prompts_(prompts) {}

  void Run();

 private:
  bool Cancelled() const { return job_.cancel.load() != 0; }
  int Transact(const HeadMessage& message, uint32_t seconds, HeadMessage* reply = nullptr) {
    return link_.exchange.HeadTransact(nullptr, message, reply, seconds);
  }
  // Ends the download with `code` and closes the link.
  void Fail(int code) {
    job_.error = code;
    link_.serial.CloseHeadComms();
  }
  // A transaction whose failure ends the download with error 2.
  bool Must(int result) {
    if (result == kOk) return true;
    Fail(kDownloadTransaction);
    return false;
  }
  // Back to 2400 baud, a second to settle, the link closed: how a cancel and
  // an unreadable image end. `code` 0 keeps the error already set.
  void EndAtSlowRate(int code) {
    link_.serial.ChangeHeadBaudRate(0);
    kplatform::SleepMs(kRateSettleMs);
    link_.serial.CloseHeadComms();
    if (code != 0) job_.error = code;
  }
  bool CancelPoint() {
    if (!Cancelled()) return false;
    EndAtSlowRate(kDownloadAborted);
    return true;
  }
  // "ZI" until one succeeds, at most ten times. Without any answer the head
  // is not known to run anything, so the download ends with error 2.
  bool IdentifyWithRetries(HeadMessage* reply) {
    for (int i = 0; i < kIdentifyTries; ++i) {
      if (Transact(HeadMessage("ZI"), kShortWaitSeconds, reply) == kOk) return true;
    }
    Fail(kDownloadTransaction);
    return false;
  }
  bool ChangeRate();
  // Asks about an older or equal image: true to program.
  bool ConfirmVersion(uint8_t head_major, uint8_t head_minor);
  // Takes the image size once; false (error 5, link closed) for an image
  // that is gone, damaged, too large for the sector numbers or not the one
  // whose header the window showed.
  bool TakeImageSize();
  // Sends and programs every sector: false when the download has ended.
  bool Program();
  void NoteRemainingTime(int64_t total, int64_t wire_sent);

  DownloadJob& job_;
  DownloadLink& link_;
  DownloadPrompts& prompts_;
  // Of the image as it was read when the download began.
  ImageHeader header_;
  kplatform::TimePoint start_{};
  int64_t last_second_ = 0;
};

void Worker::Run() {
  job_.error = kDownloadOk;
  // Read once: what is checked, asked about and sent are the same bytes,
  // whatever is done to the file or its path meanwhile.
  job_.image = std::make_unique<const ImageCopy>(job_.path);
  header_ = job_.image->header();
  // Stored only: the link opens at 2400 and moves to the wanted rate.
  link_.serial.ChangeHeadBaudRate(0);
  const std::string port = "COM" + std::to_string(job_.port_index + 1);
  if (OpenDownloadLink(link_, port) != kOk) {
    job_.error = kDownloadPortOpen;
    return;
  }
  if (CancelPoint()) return;
  HeadMessage reply;
  if (!Must(Transact(HeadMessage("ZI"), kShortWaitSeconds, &reply))) return;
  bool application = reply.ParamByte(0) != 0;
  if (application) {
    job_.phase = kPhasePreparing;
    (void)Transact(HeadMessage("VM").Byte(0), kLongWaitSeconds);
    if (!IdentifyWithRetries(&reply)) return;
    application = reply.ParamByte(0) != 0;
  }
  if (CancelPoint()) return;
  if (application) {
    if (!Must(Transact(HeadMessage("DJ").Long(kLoaderAddress), kShortWaitSeconds))) return;
    kplatform::SleepMs(kEnterLoaderPauseMs);
  }
  if (CancelPoint()) return;
  if (!ChangeRate()) return;
  if (CancelPoint()) return;
  job_.phase = kPhaseCheckingVersion;
  if (!Must(Transact(HeadMessage("VW"), kShortWaitSeconds, &reply))) return;
  const bool program = ConfirmVersion(reply.ParamByte(6), reply.ParamByte(7));
  if (program) {
    if (CancelPoint()) return;
    if (!Program()) return;
  }
  job_.phase = kPhaseReinitialising;
  (void)Transact(HeadMessage("VM").Byte(1), kLongWaitSeconds);
  if (!IdentifyWithRetries(&reply)) return;
  job_.phase = kPhaseStartingApplication;
  if (!Must(Transact(HeadMessage("DJ").Long(kApplicationAddress), kShortWaitSeconds))) return;
  if (program) prompts_.Inform(kCompleted);
  if (link_.serial.CloseHeadComms() != kOk) job_.error = kDownloadPortClose;
}

bool Worker::ChangeRate() {
  const int choice = job_.baud_choice;
  if (choice < 1 || choice >= kBaudChoices) return true;  // 0 stays at 2400
  if (link_.serial.ChangeHeadBaudRate(choice) != kOk &&
      link_.serial.ChangeHeadBaudRate(choice) != kOk) {
    // Going on would talk at a rate nobody knows.
    Fail(kDownloadBaudChange);
    return false;
  }
  kplatform::SleepMs(kRateSettleMs);
  return true;
}

bool Worker::ConfirmVersion(uint8_t head_major, uint8_t head_minor) {
  const ImageHeader& image = header_;
  const int order = image.major != head_major ? (image.major < head_major ? -1 : 1)
                    : image.minor != head_minor ? (image.minor < head_minor ? -1 : 1)
                                                : 0;
  if (order > 0) return true;
  return prompts_.AskYesNo(order < 0 ? kOlderQuestion : kSameQuestion);
}

bool Worker::TakeImageSize() {
  // The operator chose to program the image the window described; another
  // one now under its path is not it.
  const bool shown =
      header_.part_number == job_.part_number && header_.version == job_.version;
  const int64_t size = header_.usable() && shown ? header_.size : -1;
  const int64_t sectors = SectorsOf(size);
  if (size <= 0 || sectors > kMaxSectors) {
    EndAtSlowRate(kDownloadFileOpen);
    return false;
  }
  job_.file_size = size;
  job_.sectors = static_cast<int32_t>(sectors);
  return true;
}

bool Worker::Program() {
  last_second_ = 0;
  job_.phase = kPhaseTransferring;
  job_.first_sector = true;
  job_.next_offset = 0;
  job_.file_size = 0;
  if (!TakeImageSize()) return false;
  const int64_t size = job_.file_size;
  const int64_t total = size + size * kFramingBytes / kPieceBytes;
  int64_t wire_sent = 0;
  const int sectors = job_.sectors;
  for (int sector = 1;; ++sector) {
    job_.current_sector = sector;
    if (ReadSector(job_) == 0) {
      EndAtSlowRate(0);
      return false;
    }
    // The first read may wait for the file to confirm the copy: the
    // transfer's time, which the estimate divides, begins after it.
    if (sector == 1) start_ = kplatform::GetClock().Now();
    const int32_t bytes = job_.sector_bytes;
    const int64_t frames = (bytes + kPieceBytes - 1) / kPieceBytes;
    job_.sent_in_sector = 0;
    int64_t pieces = 0;
    for (int32_t offset = 0; offset < bytes; offset += kPieceBytes) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(kPieceBytes, bytes - offset));
      HeadMessage dd("DD");
      dd.Long(static_cast<uint32_t>(offset)).Byte(static_cast<uint8_t>(n));
      dd.Bytes({job_.buffer.data() + offset, static_cast<size_t>(n)});
      if (!Must(Transact(dd, kLongWaitSeconds))) return false;
      ++pieces;
      const int32_t sector_percent =
          static_cast<int32_t>(std::lround(static_cast<double>(pieces) * 100.0 / frames));
      job_.sector_progress = sector_percent;
      job_.overall_progress = sector_percent / 10 + (sector - 1) * 10;
      job_.sent_in_sector = job_.sent_in_sector + n;
      if (CancelPoint()) return false;
      wire_sent += n + kFramingBytes;
      NoteRemainingTime(total, wire_sent);
    }
    // One byte: the head numbers at most 255 sectors, which the size check
    // above keeps to.
    if (!Must(Transact(HeadMessage("DP").Byte(static_cast<uint8_t>(sector)), kLongWaitSeconds))) {
      return false;
    }
    if (CancelPoint()) return false;
    if (sector >= sectors) return true;
  }
}

void Worker::NoteRemainingTime(int64_t total, int64_t wire_sent) {
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(kplatform::GetClock().Now() - start_).count();
  if (elapsed == last_second_) return;
  last_second_ = elapsed;
  const int64_t remaining =
      RemainingSeconds(elapsed, job_.current_sector, job_.sectors, total, wire_sent);
  job_.remaining_minutes = static_cast<int32_t>(std::max<int64_t>(remaining / 60, 0));
  job_.remaining_seconds = static_cast<int32_t>(std::max<int64_t>(remaining % 60, 0));
}

std::unique_ptr<DownloadLink>& ProcessLinkCell() {
  static std::unique_ptr<DownloadLink> link;
  return link;
}

}  // namespace

int32_t BaudOfChoice(int choice) {
  static constexpr int32_t kRates[kBaudChoices] = {2400, 4800, 9600, 14400, 19200, 38400};
  return choice >= 0 && choice < kBaudChoices ? kRates[choice] : kRates[0];
}

void DownloadJob::Clear() {
  overall_progress = 0;
  sector_progress = 0;
  sectors = 0;
  current_sector = 0;
  sector_bytes = 0;
  sent_in_sector = 0;
  cancel = 0;
  error = 0;
  next_offset = 0;
  remaining_minutes = 0;
  remaining_seconds = 0;
  phase = kPhaseOpening;
  first_sector = false;
  file_size = 0;
  image.reset();
}

int CreateLinkObjects() {
  static std::once_flag once;
  try {
    std::call_once(once, [] { ProcessLinkCell() = std::make_unique<DownloadLink>(); });
  } catch (...) {
    return 0;
  }
  return ProcessLinkCell() != nullptr ? 1 : 0;
}

DownloadLink* ProcessDownloadLink() { return ProcessLinkCell().get(); }

int OpenDownloadLink(DownloadLink& link, const std::string& port_name) {
  int result = link.serial.OpenPort(port_name);
  if (result != kOk) return result;
  result = link.serial.HuntHeadBaudRate();
  if (result == kOk && link.serial.ChangeHeadBaudRate(link.serial.configured_rate()) != kOk) {
    result = cdlib::head::kErrCommsSetup;
  }
  if (result != kOk) link.serial.CloseHeadComms();
  return result;
}

int ReadSector(DownloadJob& job) {
  if (job.image == nullptr || !job.image->is_open()) {
    job.error = kDownloadFileOpen;
    return 0;
  }
  const ImageCopy& image = *job.image;
  if (job.cancel.load() != 0) {
    job.error = kDownloadAborted;
    return 0;
  }
  job.buffer.fill(0);
  int64_t want = 0;
  if (job.first_sector) {
    // The copy may have been read while the file was being written: nothing
    // of it goes before the file is seen to hold it still.
    if (!image.Confirm()) {
      job.error = kDownloadFileOpen;
      return 0;
    }
    if (job.file_size <= 0) job.file_size = image.size();
    job.next_offset = 0;
    job.sector_bytes = static_cast<int32_t>(kSectorBytes);  // always whole
    want = std::min<int64_t>(job.file_size, kSectorBytes);
    job.first_sector = false;
  } else {
    want = std::clamp<int64_t>(job.file_size - job.next_offset, 0, kSectorBytes);
    job.sector_bytes = static_cast<int32_t>(want);
  }
  image.CopyAt(job.next_offset, job.buffer.data(), want);
  job.next_offset += want;
  // Written over in place since it was opened: the file no longer holds the
  // image chosen, and the download ends rather than finish programming one
  // that is gone.
  if (!image.file().Unchanged()) {
    job.error = kDownloadFileOpen;
    return 0;
  }
  return 1;
}

void DownloadWorker(DownloadJob& job, DownloadLink& link, DownloadPrompts& prompts) {
  Worker(job, link, prompts).Run();
}

std::string DownloadErrorText(int code, const std::string& path) {
  switch (code) {
    case kDownloadPortOpen:
      return "Error - Can not Open Comms port";
    case kDownloadTransaction:
      return "Error - Problem sending data, wait timeout encountered";
    case kDownloadAborted:
      return "Download Aborted";
    case kDownloadPortClose:
      return "Error - Can not close Coms Port";
    case kDownloadFileOpen:
      return "Error - Can not open file " + path;
    case kDownloadBaudChange:
      return "Error - Can not change comms baud rate";
    default:
      return "Error - Unknown Error";
  }
}

int64_t RemainingSeconds(int64_t elapsed, int sector, int sectors, int64_t total,
                         int64_t wire_sent) {
  const int64_t t = elapsed - kProgrammingSeconds * (sector - 1);
  const int64_t transfer =
      wire_sent > 0 ? std::llround(static_cast<double>(t) * static_cast<double>(total) /
                                   static_cast<double>(wire_sent))
                    : 0;
  return transfer - t + kProgrammingSeconds * (sectors - sector) + kProgrammingSeconds;
}

}  // namespace download
