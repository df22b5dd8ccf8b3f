#include "repair/manager/manager_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "core/bridge/test_seams.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/numbers.h"
#include "kplatform/sync.h"
#include "repair/manager/manager_record.h"

namespace kestrova {
namespace {

constexpr StringEntry kRepairStrings[] = {
    {27902, "Failed to create intermediate results file"},
    {27903, "Kestrova-Manager Connection Error"},
    {27906, "Invalid format in intermediate results file"},
    {27925,
     "Waiting for another copy of Kestrova to finish logging data to Kestrova-Manager. Do you "
     "wish to continue waiting ?\r\n\r\nWarning: Data may be lost if you do not wait."},
    {27928, "The intermediate file contains corrupt data, which will be skipped"},
    {27929, "The intermediate file contains corrupt data in %1 places, which will be skipped"},
};

constexpr char kFillerLine[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
constexpr int kFillerLines = 30;
constexpr size_t kMaxOffsetLine = 255;
constexpr uint64_t kWholeFile = uint64_t{1} << 62;

// Every write of a spool file goes through here, so a test can fail the Nth.
bool WriteAt(int fd, std::string_view bytes, int64_t offset) {
  std::atomic<int>& countdown = TestSeams().spool_write_countdown;
  const int n = countdown.load();
  if (n > 0 && countdown.fetch_sub(1) == 1) {
    // As a full disk does: part of the bytes land, then the write fails.
    bytes = bytes.substr(0, bytes.size() / 2);
    if (!bytes.empty() && pwrite(fd, bytes.data(), bytes.size(), offset) < 0) return false;
    errno = ENOSPC;
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t w = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(w));
    offset += w;
  }
  return true;
}

bool ReadAll(int fd, std::string* out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  out->assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < out->size()) {
    const ssize_t r = pread(fd, out->data() + done, out->size() - done, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  out->resize(done);
  return true;
}

bool WriteResumeOffset(int fd, int64_t offset) {
  return WriteAt(fd, kplatform::FormatInt(offset) + "\n", 0);
}

// The resume offset of a spool, or -1 when it cannot be trusted: a line
// that is no number, or an offset before the first unit or past the end
// (a pass would otherwise start inside the filler or delete every unit).
int64_t ReadResumeOffset(const std::string& data) {
  const size_t eol = data.find('\n');
  if (eol == std::string::npos || eol > kMaxOffsetLine) return -1;
  int64_t offset = 0;
  if (!kplatform::ParseNumber(std::string_view(data).substr(0, eol), &offset)) return -1;
  if (offset < kSpoolFirstUnit || offset > static_cast<int64_t>(data.size())) return -1;
  return offset;
}

// A spool that held corrupt data keeps it under a new name beside it.
void SetAside(const std::string& path) {
  for (int n = 1; n < 1000; ++n) {
    const std::string to = path + ".corrupt" + std::to_string(n);
    const int err = kplatform::RenameNoReplace(path, to);
    if (err != EEXIST) return;
  }
}

enum class PassMode { kUnset, kLogAll, kPrompt, kSkipAll, kIgnore };

// The backlog prompt, asked again until one of its four answers comes.
PassMode AskBacklogMode(SpoolUi& ui) {
  for (;;) {
    switch (ui.AskBacklog()) {
      case kBacklogLogAll: return PassMode::kLogAll;
      case kBacklogPrompt: return PassMode::kPrompt;
      case kBacklogSkipAll: return PassMode::kSkipAll;
      case kBacklogIgnore: return PassMode::kIgnore;
      default: break;
    }
  }
}

// The per-unit prompt, asked again until one of its five answers comes.
int AskUnitChoice(SpoolUi& ui, const std::string& imei) {
  int c = -1;
  while (c < kUnitLog || c > kUnitIgnore) c = ui.AskUnit(imei);
  return c;
}

// What lies at a position of the spool.
struct SpoolUnit {
  size_t next = 0;        // just after its EOT, or the end of the file
  bool readable = false;  // a DATALOG unit that ends with its END record
  bool cut = false;       // readable so far, but the file ends before its EOT
  std::string imei;       // its first field
};

SpoolUnit UnitAt(std::string_view data, size_t pos) {
  SpoolUnit u;
  const size_t eot = data.find(kMgrEot, pos);
  u.next = eot == std::string_view::npos ? data.size() : eot + 1;
  if (!data.substr(pos).starts_with("DATALOG\x1b")) return u;
  size_t field = pos + 8;
  char sep = 0;
  u.imei = ReadField(data, &field, &sep);
  // A first field that runs to the end of the file; one that ends at a NUL
  // ends at a separator of the format, and the unit goes for the manager
  // to take or refuse.
  if (field >= data.size()) return u;
  if (eot == std::string_view::npos) {
    u.readable = u.cut = true;
    return u;
  }
  // A unit cut short and closed by a later append's EOT has no END record:
  // its remains are corrupt data, not a unit to send.
  u.readable = eot - pos >= 12 && data.substr(eot - 4, 4) == "END\x16";
  return u;
}

// The stretches of consecutive corrupt units from `pos` to the end.
int CorruptPlaces(std::string_view data, size_t pos) {
  int places = 0;
  bool in_corrupt_run = false;
  while (pos < data.size()) {
    const SpoolUnit unit = UnitAt(data, pos);
    if (!unit.readable && !in_corrupt_run) ++places;
    in_corrupt_run = !unit.readable;
    pos = unit.next;
  }
  return places;
}

}  // namespace

void SetSpoolWriteFailureCountdown(int n) { TestSeams().spool_write_countdown.store(n); }

void RegisterRepairStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kRepairStrings); });
}

SpoolUi& BridgeSpoolUi() {
  class Bridge final : public SpoolUi {
   public:
    int AskBacklog() override { return UiManagerBacklogPrompt(); }
    int AskUnit(const std::string& imei) override {
      std::string text = imei;
      return UiManagerLogPrompt(&text);
    }
    void ShowError(int text_id) override {
      RegisterRepairStrings();
      ShowMessage(text_id, kStrManagerCaption, kMbOk | kMbIconExclamation, 0);
    }
    void ShowCorruptPlaces(int places) override {
      RegisterRepairStrings();
      std::string text = LoadStr(kStrSpoolCorruptPlaces);
      if (size_t at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, kplatform::FormatInt(places));
      }
      ShowMessageText(text.c_str(), kStrManagerCaption, kMbOk | kMbIconExclamation, 0);
    }
    bool AskKeepWaiting() override {
      RegisterRepairStrings();
      return ShowMessage(kStrSpoolWaitOtherCopy, kStrManagerCaption, kMbYesNo | kMbIconQuestion,
                         0) == kIdYes;
    }
    void ClearStatus() override { UiLinkStatusText(kStrClearStatus); }
  };
  static Bridge bridge;
  return bridge;
}

bool ManagerSpool::TakeMutex() {
  if (!mutex_tried_) {
    mutex_tried_ = true;
    mutex_ = kplatform::NamedMutex::Open(kSpoolMutexName);  // none: go on without it
  }
  if (!mutex_) return true;
  while (true) {
    const int r = mutex_->Lock(wait_ms_);
    if (r == 0) {
      mutex_held_ = true;
      return true;
    }
    if (r != kplatform::kWaitTimeout) return true;  // a failed wait is no reason to lose the unit
    if (!ui_.AskKeepWaiting()) return false;
  }
}

void ManagerSpool::ReleaseMutex() {
  if (mutex_ && mutex_held_) mutex_->Release();
  mutex_held_ = false;
}

int ManagerSpool::OpenSpool(bool create) {
  int fd = -1;
  bool fresh = false;
  if (create) {
    fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    fresh = fd >= 0;
  }
  if (fd < 0) fd = open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  // Others may neither read nor write it while it is open.
  if (kplatform::LockRange(fd, 0, kWholeFile, kplatform::LockMode::kExclusive, 0) !=
      kplatform::LockResult::kLocked) {
    close(fd);
    return -1;
  }
  if (fresh) {
    std::string filler;
    for (int i = 0; i < kFillerLines; ++i) filler += kFillerLine;
    if (!WriteAt(fd, filler, 0) || !WriteResumeOffset(fd, kSpoolFirstUnit)) {
      unlink(path_.c_str());
      close(fd);
      return -1;
    }
  }
  return fd;
}

bool ManagerSpool::LogUnit(const DatalogRecord& unit) {
  if (path_.empty()) {
    ui_.ShowError(kStrSpoolCreateFailed);
    return false;
  }
  if (!TakeMutex()) return false;
  const int fd = OpenSpool(/*create=*/true);
  if (fd < 0) {
    ui_.ShowError(kStrSpoolCreateFailed);
    ReleaseMutex();
    return false;
  }
  struct stat st {};
  fstat(fd, &st);
  const int64_t old_size = st.st_size;
  std::string bytes;
  // A unit cut short (full disk, crash) gets its end first, so the new unit
  // stands on its own and the cut one is skipped as corrupt.
  char last = kMgrEot;
  if (old_size > kSpoolFirstUnit && pread(fd, &last, 1, old_size - 1) == 1 && last != kMgrEot) {
    bytes.push_back(kMgrEot);
  }
  const int64_t unit_offset = old_size + static_cast<int64_t>(bytes.size());
  bytes += EncodeUnit(unit);
  if (!WriteAt(fd, bytes, old_size)) {
    // Never leave half a unit for the next append to glue onto.
    if (ftruncate(fd, old_size) != 0) {
      // Left longer: the next append's EOT guard still keeps its unit apart.
    }
    ui_.ShowError(kStrSpoolCreateFailed);
    close(fd);
    ReleaseMutex();
    return false;
  }
  Pass(fd, unit_offset);
  close(fd);
  ReleaseMutex();
  return true;
}

bool ManagerSpool::SendPending() {
  if (path_.empty() || access(path_.c_str(), F_OK) != 0) return true;
  if (!TakeMutex()) return true;
  const int fd = OpenSpool(/*create=*/false);
  if (fd < 0) {
    ReleaseMutex();
    return true;
  }
  const bool reached = Pass(fd, -1);
  close(fd);
  ReleaseMutex();
  return reached;
}

bool ManagerSpool::Pass(int fd, int64_t just_appended) {
  if (!link_.Handshake()) return false;
  struct Ending {
    SpoolUi& ui;
    ~Ending() { ui.ClearStatus(); }
  } ending{ui_};

  std::string data;
  const int64_t resume = ReadAll(fd, &data) ? ReadResumeOffset(data) : -1;
  if (resume < 0) {
    ui_.ShowError(kStrSpoolInvalid);
    return true;
  }
  PassMode mode = PassMode::kUnset;
  bool skipped_corrupt = false;
  size_t pos = static_cast<size_t>(resume);

  while (true) {
    if (pos >= data.size()) {
      WriteResumeOffset(fd, static_cast<int64_t>(data.size()));
      if (skipped_corrupt) {
        SetAside(path_);
      } else {
        unlink(path_.c_str());
      }
      return true;
    }
    if (mode == PassMode::kUnset) {
      mode = static_cast<int64_t>(pos) == just_appended ? PassMode::kLogAll : AskBacklogMode(ui_);
    }
    if (mode == PassMode::kSkipAll) {
      pos = data.size();
      continue;
    }
    const SpoolUnit unit = UnitAt(data, pos);
    if (!unit.readable) {
      // One box a pass: a box for each stretch kept the operator pressing
      // OK thousands of times on a file where good and corrupt alternate.
      if (!skipped_corrupt) {
        const int places = CorruptPlaces(data, pos);
        if (places == 1) {
          ui_.ShowError(kStrSpoolCorrupt);
        } else {
          ui_.ShowCorruptPlaces(places);
        }
      }
      skipped_corrupt = true;
      pos = unit.next;
      continue;
    }
    if (unit.cut) {
      // Cut by the end of the file: kept for a later pass, after the next
      // append has closed it with EOT.
      ui_.ShowError(kStrSpoolInvalid);
      WriteResumeOffset(fd, static_cast<int64_t>(pos));
      return true;
    }
    if (mode == PassMode::kPrompt) {
      const int c = AskUnitChoice(ui_, unit.imei);
      if (c == kUnitSkip) {
        pos = unit.next;
        continue;
      }
      if (c == kUnitLogAll) mode = PassMode::kLogAll;
      if (c == kUnitSkipAll) mode = PassMode::kSkipAll;
      if (c == kUnitIgnore) mode = PassMode::kIgnore;
      if (mode == PassMode::kSkipAll) continue;
    }
    if (mode == PassMode::kIgnore ||
        link_.SendUnit(std::string_view(data).substr(pos, unit.next - pos)) !=
            ManagerLink::SendResult::kAcknowledged) {
      // This unit is the first that the next pass sends.
      WriteResumeOffset(fd, static_cast<int64_t>(pos));
      return true;
    }
    pos = unit.next;
  }
}

}  // namespace kestrova
