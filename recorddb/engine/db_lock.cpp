// The global lock, database and key locks, and the logged write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/db_change_file.h"
#include "engine/db_io.h"
#include "engine/db_journal.h"
#include "engine/db_open.h"
#include "engine/krecdb.h"
#include "kplatform/clock.h"
#include "kplatform/locks.h"

namespace krecdb {
namespace {

// Deleted-and-made-again lock files are met only while some other process
// is releasing; far fewer rounds than this ever happen.
constexpr int kIdentityRounds = 1000;

using kplatform::LockMode;
using kplatform::LockResult;

std::string InDirectory(std::string_view file) {
  return std::string(DbDirectory(nullptr)) + "/" + std::string(file);
}

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Between lock attempts: let other processes in, wait, come back, and make
// sure the slot still stands for its database.
int WaitAndRetake(DatabaseSlot* slot, bool check_slot) {
  const std::string name = slot->name;
  DbGlobalLock(0);
  WaitSeconds(1);
  if (DbGlobalLock(1) != 1) return -1;
  if (check_slot && DbOpen(name.c_str(), 2) != slot) return 1;
  return 0;
}

int Probe(DatabaseSlot* slot, int retries) {
  for (;;) {
    if (slot->dbLockHandle >= 0) return 0;  // ours: it does not stop our own writes
    const int fd = OpenRegular(slot->dbLockPath, O_RDWR);
    if (fd < 0) return 0;  // no file, no holder
    const LockResult r = kplatform::LockRange(fd, 0, 4, LockMode::kExclusive, 0);
    if (r == LockResult::kLocked) kplatform::UnlockRange(fd, 0, 4);
    // A prober never deletes: the file may be someone else's held lock.
    ::close(fd);
    if (r == LockResult::kLocked) return 0;
    if (r == LockResult::kError) return Fail(kErrLock, -1);
    if (retries == 0) return Fail(kErrLock, 1);
    if (retries > 0) --retries;
    if (const int w = WaitAndRetake(slot, true)) return w < 0 ? Fail(kErrLock, -1) : 1;
  }
}

int Release(DatabaseSlot* slot, const char* key) {
  int* fd = key != nullptr ? &slot->keyLockHandle : &slot->dbLockHandle;
  std::string* path = key != nullptr ? &slot->keyLockPath : &slot->dbLockPath;
  if (*fd < 0) return 0;
  // Deleted while still held, so no process can be holding the file we
  // delete; the next taker makes a new one.
  ::unlink(path->c_str());
  const bool unlocked = kplatform::UnlockRange(*fd, 0, 4);
  CloseFd(fd);
  if (key != nullptr) path->clear();
  return unlocked ? 0 : Fail(kErrLock, -1);
}

int Take(DatabaseSlot* slot, int retries, const char* key) {
  if (Release(slot, key) != 0) return -1;
  std::string path = slot->dbLockPath;
  if (key != nullptr) {
    path = InDirectory("locks.lck/keys.key/") + slot->name + "/" + KeyLockFileName(key);
  }
  for (int round = 0; round < kIdentityRounds;) {
    const int fd = OpenLockFile(path);  // makes the directories on the way
    if (fd < 0) return Fail(kErrLock, -1);
    const LockResult r = kplatform::LockRange(fd, 0, 4, LockMode::kExclusive, 0);
    if (r == LockResult::kLocked) {
      if (StillNamed(fd, path)) {
        (key != nullptr ? slot->keyLockHandle : slot->dbLockHandle) = fd;
        if (key != nullptr) slot->keyLockPath = path;
        return 0;
      }
      // Its holder deleted it before letting go: a new file is the lock now.
      kplatform::UnlockRange(fd, 0, 4);
      ::close(fd);
      ++round;
      continue;
    }
    ::close(fd);
    if (r == LockResult::kError) return Fail(kErrLock, -1);
    if (retries == 0) return Fail(kErrLock, 1);
    if (retries > 0) --retries;
    if (const int w = WaitAndRetake(slot, key == nullptr)) {
      return w < 0 ? Fail(kErrLock, -1) : 1;
    }
  }
  return Fail(kErrLock, -1);
}

bool SameFile(const struct stat& st, uint64_t device, uint64_t inode) {
  return uint64_t(st.st_dev) == device && uint64_t(st.st_ino) == inode;
}

}  // namespace

std::string KeyLockFileName(std::string_view key) {
  std::string name = kplatform::PercentEncodeName(key);
  // A leading dot would make "." and ".." or a hidden file.
  if (!name.empty() && name[0] == '.') name.replace(0, 1, "%2E");
  return name;
}

int DbGlobalLock(int take) {
  DatabaseEngineState& s = EngineState();
  if (!take) {
    if (!s.lockHeld) return 0;
    ForgetLockedStamp();
    if (!kplatform::UnlockRange(s.lockFileHandle, 0, 10)) return Fail(kErrLock, -1);
    s.lockHeld = 0;
    return 0;
  }
  return DbGlobalLockWithin(kplatform::kInfinite);
}

int DbGlobalLockWithin(uint32_t wait_ms) {
  DatabaseEngineState& s = EngineState();
  if (s.lockHeld) return 1;
  const std::string path = InDirectory("lockfile");
  for (int round = 0; round < kIdentityRounds; ++round) {
    if (s.lockFileHandle < 0) {
      s.lockFileHandle = OpenSharedTextFile(path, kLockfileText);
      if (s.lockFileHandle < 0) return Fail(kErrLock, 0);
    }
    const LockResult r =
        kplatform::LockRange(s.lockFileHandle, 0, 10, LockMode::kExclusive, wait_ms);
    if (r == LockResult::kBusy) return Fail(kErrLock, 0);
    if (r != LockResult::kLocked) return Fail(kErrLock, -1);
    struct stat held {};
    if (StillNamed(s.lockFileHandle, path, &held)) {
      s.lockDevice = uint64_t(held.st_dev);
      s.lockInode = uint64_t(held.st_ino);
      s.lockHeld = 1;
      ForgetLockedStamp();  // another process may have changed it since
      // A record left here is a dead writer's: undo its change first.
      RecoverRollback();
      return 1;
    }
    // "lockfile" was deleted or replaced: processes that opened the new
    // file would never meet us on the old one.
    kplatform::UnlockRange(s.lockFileHandle, 0, 10);
    CloseFd(&s.lockFileHandle);
  }
  return Fail(kErrLock, -1);
}

int DbLockOp(DatabaseSlot* slot, int operation, int retries, const char* key) {
  if (slot == nullptr || slot->indexFd < 0) return Fail(kErrLock, -1);
  if (key != nullptr && key[0] == '\0') return Fail(kErrLock, -1);
  switch (operation) {
    case 0:
      if (key != nullptr) return Fail(kErrLock, -1);
      return Probe(slot, retries);
    case 1:
      return Take(slot, retries, key);
    case 2:
      return Release(slot, key);
    default:
      return Fail(kErrLock, -1);
  }
}

int DbLock(DatabaseSlot* slot, int operation, int retries, const char* key) {
  if (DbGlobalLock(1) != 1) return -1;
  const int r = DbLockOp(slot, operation, retries, key);
  DbGlobalLock(0);
  return r;
}

int DbOpenLog() {
  DatabaseEngineState& s = EngineState();
  const std::string path = InDirectory("logfile");
  if (s.logFileHandle >= 0) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !SameFile(st, s.logDevice, s.logInode)) {
      CloseFd(&s.logFileHandle);
    }
  }
  if (s.logFileHandle < 0) {
    s.logFileHandle = OpenSharedTextFile(path, kLogfileHeader);
    if (s.logFileHandle < 0) return -1;
    struct stat st {};
    if (::fstat(s.logFileHandle, &st) != 0) {
      CloseFd(&s.logFileHandle);
      return -1;
    }
    s.logDevice = uint64_t(st.st_dev);
    s.logInode = uint64_t(st.st_ino);
  }
  return s.logFileHandle;
}

int DbWriteLogged(const char* database, const char* key, const void* buffer, int bufferLength,
                  FILE* stream, int streamLength, int type, int mode) {
  if (DbGlobalLock(1) != 1) return -1;
  DatabaseEngineState& s = EngineState();
  DatabaseSlot* slot = DbOpen(database, 2);
  int r = -1;
  if (slot != nullptr && DbOpenLog() >= 0 && DbLockOp(slot, 0, 0, nullptr) == 0) {
    r = DbWriteInstance(slot, key, buffer, bufferLength, stream, streamLength, type, mode,
                        uint32_t(::time(nullptr)), 0);
    if (r >= 0) {
      if (type >= 32) {
        const int64_t end = FileSize(s.logFileHandle);
        const std::string line = FormatLogfileEntry({r, slot->name, key != nullptr ? key : ""});
        if (end >= 0) (void)WriteTextAt(s.logFileHandle, uint64_t(end), line, s.flushAfterWrite != 0);
      }
      CloseFd(&s.logFileHandle);
    }
  }
  DbGlobalLock(0);
  return r;
}

int DbWriteRecord(const char* database, const char* key, const void* data, int length, int mode,
                  int type) {
  if (mode & kModeStream) {
    return DbWriteLogged(database, key, nullptr, 0, static_cast<FILE*>(const_cast<void*>(data)),
                         length, type, mode);
  }
  return DbWriteLogged(database, key, data, length, nullptr, 0, type, mode);
}

}  // namespace krecdb
