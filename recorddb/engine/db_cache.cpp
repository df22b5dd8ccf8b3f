// The cache of open databases: DbOpen, DbOpenFiles and closing. See the
// notes in krecdb.h.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "engine/db_index_cache.h"
#include "engine/db_io.h"
#include "engine/db_journal.h"
#include "engine/db_open.h"
#include "engine/krecdb.h"
#include "kplatform/clock.h"

namespace krecdb {
namespace {

// DATE ends the attempts; DATO (being replaced) is tried again this often.
constexpr int kOpenAttempts = 5;

bool IsSlot(const DatabaseSlot* slot) {
  const DatabaseSlot* first = EngineState().slots;
  return slot >= first && slot < first + kSlotCount;
}

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Loads the heads words from the header word on (one read); words past the
// end of a short file read as 0 (an empty bucket), so a truncated file
// opens and shows what is left. With `header`, the header word too.
bool ReadHeads(DatabaseSlot* slot, uint32_t* header = nullptr) {
  std::string bytes;
  if (!ReadAt(slot->indexFd, 0, kHeadsOffset + 4 * kBuckets, &bytes)) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (header != nullptr) {
    if (bytes.size() < kHeadsOffset) return false;
    *header = GetWord(b, slot->order);
  }
  for (int i = 0; i < kBuckets; ++i) {
    const size_t at = kHeadsOffset + 4 * size_t(i);
    slot->heads[i] = at + 4 <= bytes.size() ? GetWord(b + at, slot->order) : 0;
  }
  return true;
}

// The open slot still shows a valid file: its header word reads DATE in
// the slot's order, read with the heads words.
bool RefreshSlot(DatabaseSlot* slot) {
  uint32_t word = 0;
  return ReadHeads(slot, &word) && word == kHeaderDate;
}

DatabaseSlot* FindOpenSlot(const char* name) {
  for (DatabaseSlot& slot : EngineState().slots) {
    if (slot.indexFd >= 0 && slot.name == name) return &slot;
  }
  return nullptr;
}

// A free slot, else the unpinned one opened or written longest ago (the
// first of equal serials), closed; nullptr when all six are pinned.
DatabaseSlot* TakeSlot() {
  DatabaseEngineState& s = EngineState();
  for (DatabaseSlot& slot : s.slots) {
    if (slot.indexFd < 0) return &slot;
  }
  DatabaseSlot* oldest = nullptr;
  for (DatabaseSlot& slot : s.slots) {
    if (!slot.pinned && (oldest == nullptr || slot.serial < oldest->serial)) oldest = &slot;
  }
  if (oldest != nullptr) DbClose(oldest);
  return oldest;
}

// Gives up the database and key lock files the slot holds. They are
// deleted while still held, so no other process can be holding the file
// deleted.
void ReleaseLocks(DatabaseSlot* slot) {
  for (auto [fd, path] : {std::pair{&slot->keyLockHandle, &slot->keyLockPath},
                          std::pair{&slot->dbLockHandle, &slot->dbLockPath}}) {
    if (*fd >= 0) {
      ::unlink(path->c_str());
      CloseFd(fd);
    }
    path->clear();
  }
}

void ReleaseIfReopened(DatabaseSlot* slot, int reopen) {
  if (reopen) ReleaseLocks(slot);  // the slot is free now
}

enum class Attempt { kOpened, kMissing, kReplacing, kBadHeader };

std::function<void()> g_between_pair_opens;

// One pair, or none. A replacement moves the ".fti" away before its copy's
// ".fdb" reads valid, so a data file still under the name once the index
// reads DATE belongs with that index; one that has left the name was met
// half-way through the renames, and is tried again as DATO is.
Attempt OpenPair(const char* name, DatabaseSlot* slot) {
  const int flags = slot->forUpdate ? O_RDWR : O_RDONLY;
  const std::string data_path = DatabasePath(name, ".fti");
  slot->dataFd = OpenRegular(data_path, flags);
  if (g_between_pair_opens) g_between_pair_opens();
  if (slot->dataFd >= 0) slot->indexFd = OpenRegular(DatabasePath(name, ".fdb"), flags);
  if (slot->dataFd < 0 || slot->indexFd < 0) {
    CloseFd(&slot->dataFd);
    CloseFd(&slot->indexFd);
    return Attempt::kMissing;
  }
  std::string bytes;
  Header header;
  if (ReadAt(slot->indexFd, 0, 4, &bytes) && bytes.size() == 4) {
    header = ClassifyHeader(reinterpret_cast<const unsigned char*>(bytes.data()));
  }
  if (header.kind == HeaderKind::kValid && StillNamed(slot->dataFd, data_path)) {
    slot->order = header.order;
    slot->format = kHeaderDate;
    return Attempt::kOpened;
  }
  CloseFd(&slot->dataFd);
  CloseFd(&slot->indexFd);
  return header.kind == HeaderKind::kInvalid ? Attempt::kBadHeader : Attempt::kReplacing;
}

// How long an open without the global lock waits for a replacement
// (kdbm's optimise or delete, which hold the lock) to be over.
constexpr uint32_t kReplacementWaitMs = 10000;

// Waits until the global lock is free (a replacement holding it is over),
// within the bound; true when it was taken and let go again. Under the
// lock there is nothing to wait for.
bool WaitOutReplacement() {
  if (EngineState().lockHeld || DbGlobalLockWithin(kReplacementWaitMs) != 1) return false;
  DbGlobalLock(0);
  return true;
}

// What a process killed inside DbCreate leaves: one or both files, each
// holding no more than a beginning of the header DbCreate writes, and one
// of them short of it. They hold no data, so finishing the create loses
// nothing; a whole file (what a replacement moves) is never taken for one.
bool HalfMade(const char* name) {
  std::string index_header(kIndexHeaderBytes, '\0');
  index_header.replace(0, 4, "DATE");
  const std::pair<const char*, std::string_view> files[] = {{".fti", kDataHeader},
                                                           {".fdb", index_header}};
  int present = 0, cut = 0;
  for (const auto& [ext, header] : files) {
    const std::string path = DatabasePath(name, ext);
    if (!PathExists(path)) continue;
    ++present;
    const int fd = OpenRegular(path, O_RDONLY);
    std::string bytes;
    const bool read = fd >= 0 && ReadAt(fd, 0, header.size() + 1, &bytes);
    if (fd >= 0) ::close(fd);
    if (!read || bytes.size() > header.size() || header.substr(0, bytes.size()) != bytes) {
      return false;
    }
    if (bytes.size() < header.size()) ++cut;
  }
  return present > 0 && cut > 0;
}

// A failed open settled under the global lock (taken for the moment when
// the caller does not hold it): a replacement's renames are over then, a
// half-made database is finished, and one with neither file is created
// unless mode is 1. Only a database with neither file is new: one file
// alone is what a crash or an unfinished replacement leaves, and creating
// the other would hide the data behind an empty index. Returns
// DbOpenFiles' result, or `rc` when the lock cannot be had.
int OpenUnderLock(const char* name, DatabaseSlot* slot, int reopen, int mode, int rc) {
  DatabaseEngineState& s = EngineState();
  const bool mine = !s.lockHeld;
  // A reader waits a bounded time; an open that may create waits as long
  // as it takes, since it must not decide in the middle of the renames.
  if (mine && DbGlobalLockWithin(mode == 1 ? kReplacementWaitMs : kplatform::kInfinite) != 1) {
    return mode == 1 ? Fail(kErrOpen, rc) : rc;
  }
  const bool missing = !PathExists(DatabasePath(name, ".fti")) &&
                       !PathExists(DatabasePath(name, ".fdb"));
  int made = 0;
  if (HalfMade(name) || (missing && mode != 1)) made = DbCreate(name);
  if (mine) DbGlobalLock(0);
  if (made != 0) return -7;
  if (missing && mode == 1) return Fail(kErrOpen, -7);
  // The slot is opened as the caller's lock state says.
  return DbOpenFiles(name, slot, reopen);
}

}  // namespace

void BetweenPairOpensForTesting(std::function<void()> hook) { g_between_pair_opens = std::move(hook); }

int DbOpenFiles(const char* name_arg, DatabaseSlot* slot, int reopen) {
  if (!IsSlot(slot)) return Fail(kErrUnexpected, -6);
  if (name_arg == nullptr) return Fail(kErrIllegalName, -5);
  // A copy: callers may pass a slot's own name, which this may clear.
  const std::string name_copy = name_arg;
  const char* name = name_copy.c_str();
  if (const int bad = CheckDatabaseName(name)) return Fail(bad, -5);
  if (slot->indexFd >= 0) return Fail(kErrOpen, -6);
  DatabaseEngineState& s = EngineState();
  slot->name = name;
  slot->forUpdate = s.lockHeld ? 1 : 0;
  ForgetIndexBlocks(slot);
  Attempt last = Attempt::kMissing;
  for (int i = 0; i < kOpenAttempts; ++i) {
    last = OpenPair(name, slot);
    if (last == Attempt::kOpened || last == Attempt::kBadHeader) break;
  }
  if (last == Attempt::kOpened && !ReadHeads(slot)) {
    DbCloseSlot(slot, 0);
    last = Attempt::kMissing;
  }
  if (last != Attempt::kOpened) {
    slot->name.clear();
    if (last == Attempt::kBadHeader) return Fail(kErrBadHeader, -5);
    return Fail(kErrOpen, last == Attempt::kMissing ? -7 : -5);
  }
  slot->serial = ++s.serial;
  slot->pinned = 0;
  std::fill(std::begin(slot->bucketKeysTail), std::end(slot->bucketKeysTail), 0u);
  if (!reopen) {
    // Locks left by a close without release belong to the slot's old
    // database: give them up rather than lose their handles.
    ReleaseLocks(slot);
    slot->dbLockPath = std::string(DbDirectory(nullptr)) + "/locks.lck/" + name;
  }
  return 0;
}

DatabaseSlot* DbOpen(const char* name_arg, int mode) {
  if (const int bad = CheckDatabaseName(name_arg)) return Fail(bad, 0), nullptr;
  const std::string name_copy = name_arg;  // may be a slot's own name
  const char* name = name_copy.c_str();
  DatabaseEngineState& s = EngineState();
  if (mode == 1 && !PathExists(DatabasePath(name, ".fti"))) {
    // The data file away while the index is there: a replacement's renames.
    if (!PathExists(DatabasePath(name, ".fdb")) || !WaitOutReplacement() ||
        !PathExists(DatabasePath(name, ".fti"))) {
      return Fail(kErrOpen, 0), nullptr;
    }
  }
  // A reader takes no lock; a dead writer's half-done change is undone by
  // taking it for the moment when it is free (a holder has undone it).
  if (!s.lockHeld && RollbackPending() && DbGlobalLockWithin(0) == 1) DbGlobalLock(0);
  DatabaseSlot* slot = FindOpenSlot(name);
  int reopen = 0;
  if (slot != nullptr) {
    if ((!s.lockHeld || slot->forUpdate) && RefreshSlot(slot)) return slot;
    // Replaced under us, or wanted for update now: open by name again,
    // keeping the lock files this slot holds.
    DbCloseSlot(slot, 0);
    reopen = 1;
  } else {
    slot = TakeSlot();
    if (slot == nullptr) return Fail(kErrOpen, 0), nullptr;
  }
  int rc = DbOpenFiles(name, slot, reopen);
  if (rc == 0 && FileSize(slot->indexFd) < int64_t(kIndexHeaderBytes) && HalfMade(name)) {
    DbCloseSlot(slot, 0);
    rc = Fail(kErrBadHeader, -5);
  }
  if (rc == -7 || (rc == -5 && (s.lastError == kErrOpen || s.lastError == kErrBadHeader))) {
    rc = OpenUnderLock(name, slot, reopen, mode, rc);
  }
  if (rc != 0) ReleaseIfReopened(slot, reopen);
  return rc == 0 ? slot : nullptr;
}

void DbCloseSlot(DatabaseSlot* slot, int release) {
  if (slot == nullptr) {
    for (DatabaseSlot& each : EngineState().slots) DbCloseSlot(&each, release);
    return;
  }
  if (!IsSlot(slot)) return;
  ForgetIndexBlocks(slot);
  CloseFd(&slot->indexFd);
  CloseFd(&slot->dataFd);
  slot->anonEntry = -1;
  slot->anonHead = -1;
  if (release) ReleaseLocks(slot);
}

void DbClose(DatabaseSlot* slot) { DbCloseSlot(slot, 1); }

void DbPinSlot(DatabaseSlot* slot, int on) {
  if (IsSlot(slot)) slot->pinned = on ? 1 : 0;
}

}  // namespace krecdb
