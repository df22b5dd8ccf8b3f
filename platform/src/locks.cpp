// Byte-range locks, named mutexes and the no-replace rename; see locks.h.
//
// Nothing here deletes a lock file: removing one while another process has
// it open and is about to lock it would let two holders in on two inodes.
#include "kplatform/locks.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "kplatform/clock.h"
#include "kplatform/sync.h"
#include "kplatform/user.h"

namespace kplatform {
namespace {

constexpr uint32_t kFirstNapMs = 1;
constexpr uint32_t kLongestNapMs = 20;
// Room for the prefix and suffix below a file name's 255 bytes.
constexpr size_t kMaxEncodedName = 240;

// Made on first use. A directory we did not make ourselves (in a shared
// /tmp) must not let another user swap or read our lock files.
bool EnsurePrivateDirectory(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create " + dir;
    return false;
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    *error = dir + " is not a private directory of this user";
    return false;
  }
  return true;
}

}  // namespace

// LockFileEx / UnlockFileEx over open-file-description locks.
LockResult LockRange(int fd, uint64_t offset, uint64_t length, LockMode mode, uint32_t wait_ms) {
  constexpr uint64_t kMaxOff = static_cast<uint64_t>(INT64_MAX);
  if (length == 0 || offset > kMaxOff || length > kMaxOff - offset) {
    errno = EINVAL;
    return LockResult::kError;
  }
  struct flock fl = {};
  fl.l_type = mode == LockMode::kShared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  if (wait_ms == kInfinite) {
    while (fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
      if (errno != EINTR) return LockResult::kError;
    }
    return LockResult::kLocked;
  }
  const TimePoint deadline = DeadlineAfter(wait_ms);
  uint32_t nap = kFirstNapMs;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return LockResult::kLocked;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return LockResult::kError;
    uint32_t left = MillisLeft(deadline);
    if (left == 0) return LockResult::kBusy;
    SleepMs(std::min(nap, left));
    nap = std::min(nap * 2, kLongestNapMs);
  }
}

// UnlockFileEx.
bool UnlockRange(int fd, uint64_t offset, uint64_t length) {
  constexpr uint64_t kMaxOff = static_cast<uint64_t>(INT64_MAX);
  if (length == 0 || offset > kMaxOff || length > kMaxOff - offset) {
    errno = EINVAL;
    return false;
  }
  struct flock fl = {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Win32 names a session's objects per logon; ours are per user.
std::string NamedMutexDirectory() {
  std::string dir = RuntimeDirectory();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + "kestrova-" + std::to_string(geteuid());
}

// Object names are case-sensitive in Win32, and so are these file names.
std::string NamedMutexPath(std::string_view name) {
  if (name.empty()) return {};
  const std::string encoded = PercentEncodeName(name);
  if (encoded.size() > kMaxEncodedName) return {};
  return NamedMutexDirectory() + "/mutex-" + encoded + ".lock";
}

std::string PercentEncodeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '_' || u == '.') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[u >> 4];
      encoded += kHex[u & 15];
    }
  }
  return encoded;
}

// CreateMutex(NULL, FALSE, name) / OpenMutex.
std::unique_ptr<NamedMutex> NamedMutex::Open(std::string_view name, std::string* error) {
  std::string dummy;
  std::string& err = error != nullptr ? *error : dummy;
  std::string path = NamedMutexPath(name);
  if (path.empty()) {
    err = "bad mutex name (empty or too long)";
    return nullptr;
  }
  if (!EnsurePrivateDirectory(NamedMutexDirectory(), &err)) return nullptr;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    err = "cannot open " + path;
    return nullptr;
  }
  err.clear();
  return std::make_unique<NamedMutex>(fd, std::move(path));
}

NamedMutex::NamedMutex(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

// CloseHandle; closing the descriptor drops the lock with it.
NamedMutex::~NamedMutex() { close(fd_); }

// WaitForSingleObject on a mutex: first among this object's threads (owner
// and recursion), then against every other holder through the lock file.
int NamedMutex::Lock(uint32_t ms) {
  const TimePoint deadline = DeadlineAfter(ms);
  const uint64_t me = CurrentThreadId();
  std::unique_lock<std::mutex> lock(mu_);
  if (owner_ == me) {
    if (count_ == 0) return kWaitFailed;  // cannot happen: we are inside Lock
    ++count_;
    return kWaitObject0;
  }
  while (owner_ != 0) {
    if (ms == kInfinite) {
      cv_.wait(lock);
    } else {
      if (MillisLeft(deadline) == 0) return kWaitTimeout;
      GetClock().WaitUntil(lock, cv_, deadline);
    }
  }
  owner_ = me;  // count_ stays 0 while the file lock is being taken
  lock.unlock();
  uint32_t left = ms == kInfinite ? kInfinite : MillisLeft(deadline);
  LockResult r = LockRange(fd_, 0, 1, LockMode::kExclusive, left);
  lock.lock();
  if (r != LockResult::kLocked) {
    owner_ = 0;
    cv_.notify_all();
    return r == LockResult::kBusy ? kWaitTimeout : kWaitFailed;
  }
  count_ = 1;
  return kWaitObject0;
}

// ReleaseMutex.
bool NamedMutex::Release() {
  std::lock_guard<std::mutex> lock(mu_);
  if (owner_ != CurrentThreadId() || count_ == 0) return false;
  if (--count_ > 0) return true;
  UnlockRange(fd_, 0, 1);
  owner_ = 0;
  cv_.notify_all();
  return true;
}

// MoveFile: renameat2(RENAME_NOREPLACE); file systems without it get
// link + unlink, which fails the same way on an existing target.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) {
    err = errno;
    unlink(to.c_str());
    return err;
  }
  return 0;
}

}  // namespace kplatform
