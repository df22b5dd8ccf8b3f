// The cache of open databases: DbOpen, DbOpenFiles and closing. See the
// notes in krecdb.h.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/db_index_cache.h"
#include "engine/db_io.h"
#include "engine/db_journal.h"
#include "engine/db_open.h"
#include "engine/krecdb.h"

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

Attempt OpenPair(const char* name, DatabaseSlot* slot) {
  const int flags = slot->forUpdate ? O_RDWR : O_RDONLY;
  slot->dataFd = OpenRegular(DatabasePath(name, ".fti"), flags);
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
  if (header.kind == HeaderKind::kValid) {
    slot->order = header.order;
    slot->format = kHeaderDate;
    return Attempt::kOpened;
  }
  CloseFd(&slot->dataFd);
  CloseFd(&slot->indexFd);
  return header.kind == HeaderKind::kReplacing ? Attempt::kReplacing : Attempt::kBadHeader;
}

}  // namespace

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
  if (mode == 1 && !PathExists(DatabasePath(name, ".fti"))) return Fail(kErrOpen, 0), nullptr;
  DatabaseEngineState& s = EngineState();
  // A reader takes no lock; a dead writer's half-done change is undone by
  // taking it for the moment.
  if (!s.lockHeld && RollbackPending() && DbGlobalLock(1) == 1) DbGlobalLock(0);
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
  if (rc == -7 && mode != 1 && !s.lockHeld) {
    // Creating runs under the global lock: files missing only in the middle
    // of a replacement's renames are back once it lets the lock go. The
    // slot itself is opened as the caller's lock state says.
    if (DbGlobalLock(1) != 1) return ReleaseIfReopened(slot, reopen), nullptr;
    const bool missing = !PathExists(DatabasePath(name, ".fti")) &&
                         !PathExists(DatabasePath(name, ".fdb"));
    const int created = missing ? DbCreate(name) : 0;
    DbGlobalLock(0);
    if (created != 0) return ReleaseIfReopened(slot, reopen), nullptr;
    rc = DbOpenFiles(name, slot, reopen);
  } else if (rc == -7 && mode != 1) {
    // Only a database with neither file is new. One file alone is what a
    // crash or an unfinished replacement leaves: creating the other would
    // hide the data behind an empty index.
    if (PathExists(DatabasePath(name, ".fti")) || PathExists(DatabasePath(name, ".fdb"))) {
      Fail(kErrOpen, 0);
    } else if (DbCreate(name) == 0) {
      rc = DbOpenFiles(name, slot, reopen);
    }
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
