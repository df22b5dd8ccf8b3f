// The manager spool file: every completed unit is appended here first and
// sent from here unit by unit, so that nothing is lost while the manager
// server is away.
//
//   offset  size  content
//   0       ...   the resume offset: decimal offset of the first unit not
//                 yet sent and '\n' ("%ld\n"), written over the filler
//   0       810   at creation 30 lines "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
//   810     ...   units, each a whole unit message ending in EOT, in the
//                 order of completion
//
// NOTES ON THE DESIGN
//
// 1. Every copy of the program on the machine shares the file. The named
//    mutex "KestrovaManagerDatalogRaceDetect" serialises appends and
//    passes; the file itself is held with an exclusive open-file-description
//    lock while open ("no sharing").
// 2. The resume offset is written only when a pass ends; units acknowledged
//    during a pass cut short are sent again by the next pass.
// 3. A damaged file is never deleted: an unreadable or out-of-range resume
//    offset leaves it as it is (27906), and a pass that skipped corrupt data
//    renames it to a new sibling name instead of deleting it. A pass tells
//    the operator once, at the first corrupt data it meets, in how many
//    places (stretches of consecutive corrupt units) from there on.
// 4. An append never glues a unit to a cut one: when the last byte is not
//    EOT an EOT goes first; a failed write truncates the file back.
// 5. Within one program, appends and passes run under the data-source lock
//    (data_sources.h); this class holds no lock of its own besides the
//    named mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kplatform/locks.h"
#include "repair/manager/manager_link.h"
#include "repair/repair_records.h"

namespace kestrova {

inline constexpr int64_t kSpoolFirstUnit = 810;
inline constexpr const char* kSpoolMutexName = "KestrovaManagerDatalogRaceDetect";

// Message ids (caption 27903 "Kestrova-Manager Connection Error").
inline constexpr int kStrSpoolCreateFailed = 27902;
inline constexpr int kStrManagerCaption = 27903;
inline constexpr int kStrSpoolInvalid = 27906;
inline constexpr int kStrSpoolWaitOtherCopy = 27925;
inline constexpr int kStrSpoolCorrupt = 27928;
// Ours: 27928 for several stretches of corrupt data, so that a pass shows
// one box however often good and corrupt units alternate.
inline constexpr int kStrSpoolCorruptPlaces = 27929;
inline constexpr int kStrClearStatus = 27307;

// Answers of the backlog prompt (request 76) and the per-unit prompt (77).
enum BacklogChoice : int { kBacklogLogAll = 0, kBacklogPrompt = 1, kBacklogSkipAll = 2,
                           kBacklogIgnore = 3 };
enum UnitChoice : int { kUnitLog = 0, kUnitLogAll = 1, kUnitSkip = 2, kUnitSkipAll = 3,
                        kUnitIgnore = 4 };

// The operator's side of the spool: prompts and messages.
class SpoolUi {
 public:
  virtual ~SpoolUi() = default;
  virtual int AskBacklog() = 0;                       // BacklogChoice
  virtual int AskUnit(const std::string& imei) = 0;   // UnitChoice
  virtual void ShowError(int text_id) = 0;            // 27902, 27906, 27928
  virtual void ShowCorruptPlaces(int places) = 0;     // 27929 with the number
  virtual bool AskKeepWaiting() = 0;                  // 27925: Yes
  virtual void ClearStatus() = 0;                     // the activity line (27307)
};
// Through the request bridge (requests 76, 77, message boxes, 73).
SpoolUi& BridgeSpoolUi();

class ManagerSpool {
 public:
  ManagerSpool(ManagerLink& link, SpoolUi& ui) : link_(link), ui_(ui) {}

  // The spool path (VDfile) and the reply wait in seconds (TolvexServerWait
  // when positive, else 30).
  void SetPath(std::string path) { path_ = std::move(path); }
  void SetWaitSeconds(int seconds) { wait_ms_ = (seconds > 0 ? seconds : 30) * 1000u; }
  const std::string& path() const { return path_; }

  // LogToManager: appends the unit, then sends the spool. False when the
  // unit could not be appended.
  bool LogUnit(const DatalogRecord& unit);
  // SendSpool without an open file (the history query's pass): false only
  // when the server cannot be reached at the start of the pass.
  bool SendPending();

 private:
  bool TakeMutex();
  void ReleaseMutex();
  int OpenSpool(bool create);
  bool Pass(int fd, int64_t just_appended);

  ManagerLink& link_;
  SpoolUi& ui_;
  std::string path_;
  uint32_t wait_ms_ = 30000;
  std::unique_ptr<kplatform::NamedMutex> mutex_;
  bool mutex_tried_ = false;
  bool mutex_held_ = false;
};

// Test seam: the Nth write to a spool file from now fails as a full disk
// would, after writing half its bytes (0: none).
void SetSpoolWriteFailureCountdown(int n);

// The texts of this module's messages; the string table takes them once.
void RegisterRepairStrings();

}  // namespace kestrova
