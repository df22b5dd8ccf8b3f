// Locks between processes: byte ranges of a file (LockFileEx/UnlockFileEx),
// named mutexes (CreateMutex with a name), and a rename that refuses to
// replace (MoveFileEx without MOVEFILE_REPLACE_EXISTING).
//
// All locks are open-file-description locks (F_OFD_SETLK): they belong to the
// descriptor that took them, like a Windows handle, and not to the process,
// so closing some other descriptor of the same file keeps them (plain POSIX
// record locks would silently drop). They are advisory: unlike Windows, a
// process that does not ask for the lock can still read and write the bytes.
// A process that dies gives up its locks at once.
//
// Timed waits poll the lock and sleep through the clock seam between tries,
// so a FakeClock drives their time-outs; kInfinite blocks in the kernel.
#pragma once

#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kplatform/export.h"

namespace kplatform {

enum class LockMode { kShared, kExclusive };
enum class LockResult { kLocked, kBusy, kError };

// LockFileEx on `length` bytes from `offset` (length > 0): wait_ms 0 is
// LOCKFILE_FAIL_IMMEDIATELY, kInfinite waits without limit. kBusy when
// another descriptor holds a conflicting lock past the wait; kError (errno
// set) for a bad descriptor or range. Locking a range this descriptor
// already holds converts it (shared <-> exclusive) instead of stacking.
KP_API LockResult LockRange(int fd, uint64_t offset, uint64_t length, LockMode mode,
                            uint32_t wait_ms = 0);
// UnlockFileEx; unlocking bytes that are not locked is not an error.
KP_API bool UnlockRange(int fd, uint64_t offset, uint64_t length);

// A named mutex shared by every process of the user: the name maps to a lock
// file in the user's run-time directory (NamedMutexPath). Like the Win32
// kind it is recursive and owned by a thread; two objects of the same name,
// in one process or in two, exclude each other; a holder that dies releases
// it (the next owner gets it as a plain, not an abandoned, acquisition).
class KP_API NamedMutex {
 public:
  // CreateMutex(NULL, FALSE, name): nullptr (with `error`) when the name is
  // empty or too long or the directory or file cannot be made.
  static std::unique_ptr<NamedMutex> Open(std::string_view name, std::string* error = nullptr);
  // CloseHandle: a held lock is released.
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // WaitForSingleObject: kWaitObject0, kWaitTimeout or kWaitFailed.
  int Lock(uint32_t ms);
  // WaitForSingleObject(0) == WAIT_OBJECT_0.
  bool TryLock() { return Lock(0) == 0; }
  // ReleaseMutex: false when the calling thread does not own it.
  bool Release();
  const std::string& path() const { return path_; }

  NamedMutex(int fd, std::string path);  // use Open

 private:
  const int fd_;
  const std::string path_;
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t owner_ = 0;  // CurrentThreadId of the owner (never reused), 0: none
  uint32_t count_ = 0;
};

// The directory of the named mutexes' lock files: "kestrova-<uid>" inside
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp (only absolute values count).
// Open creates it with mode 0700 and refuses one that is a link, belongs to
// someone else or is writable by others.
KP_API std::string NamedMutexDirectory();
// The lock file of `name`: bytes other than letters, digits, '-', '_' and
// '.' are written as %XX, so no name reaches outside the directory and no
// two names share a file. Empty for an empty or over-long name.
KP_API std::string NamedMutexPath(std::string_view name);
// `name` with every byte other than a letter, digit, '-', '_' or '.' written
// as %XX (upper-case hex): one file name that reaches no other directory.
KP_API std::string PercentEncodeName(std::string_view name);

// MoveFile (which never replaces): 0, or the errno (EEXIST when `to` exists,
// which is then left as it was). Atomic: of two racing renames to one
// target exactly one wins.
KP_API int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace kplatform
