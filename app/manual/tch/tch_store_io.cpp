/*
 * Low-level file steps for the store. Every open goes through Locked, which takes a whole-file
 * shared or exclusive lock and closes the descriptor when the lock is refused, so an open TchFile
 * holds its lock until Close or destruction. ReplaceThroughNext writes a complete new list beside
 * the old one and renames it into place. Each of its steps first consults a test countdown that
 * can make that step fail.
 */
#include "manual/tch/tch_store_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "core/bridge/test_seams.h"
#include "kplatform/locks.h"
#include "kplatform/paths.h"

namespace kestrova {
namespace {

// The lock length reaches from offset 0 to the largest 64-bit offset, so it covers the whole file.
constexpr uint64_t kWholeFile = static_cast<uint64_t>(INT64_MAX);

// One step of a replacement: true when the fault seam fails it.
bool InjectedFault() {
  std::atomic<int>& countdown = TestSeams().tch_store_fault_countdown;
  int n = countdown.load();
  while (n > 0) {
    // The step that takes the countdown from 1 to 0 fails and later steps pass; with 2, creation
    // passes and the write fails. A failed exchange reloads n and tries again.
    if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

TchFile Locked(int fd, kplatform::LockMode mode) {
  if (fd < 0) return TchFile();
  TchFile file(fd);
  if (kplatform::LockRange(fd, 0, kWholeFile, mode) != kplatform::LockResult::kLocked) {
    // Close can change errno, so the lock's error is saved and restored; a 0 becomes EAGAIN so
    // callers always see a reason.
    const int saved = errno == 0 ? EAGAIN : errno;
    file.Close();
    errno = saved;
  }
  return file;
}

}  // namespace

TchFile::~TchFile() { Close(); }

TchFile& TchFile::operator=(TchFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool TchFile::Close() {
  if (fd_ < 0) return true;
  // The descriptor is forgotten even when close fails, so it is never closed twice.
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

TchFile OpenForRead(const std::string& path) {
  return Locked(::open(path.c_str(), O_RDONLY | O_CLOEXEC), kplatform::LockMode::kShared);
}

TchFile OpenForUpdate(const std::string& path) {
  return Locked(::open(path.c_str(), O_RDWR | O_CLOEXEC), kplatform::LockMode::kExclusive);
}

TchFile CreateForWrite(const std::string& path) {
  TchFile file =
      Locked(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), kplatform::LockMode::kExclusive);
  // Truncation happens only once the exclusive lock is held; if truncation fails, the file is
  // returned closed.
  if (file.open() && ::ftruncate(file.fd(), 0) != 0) file.Close();
  return file;
}

bool ReadUpTo(const TchFile& file, size_t max_bytes, std::string* out) {
  out->clear();
  char buffer[4096];
  while (out->size() < max_bytes) {
    const size_t want = std::min(sizeof buffer, max_bytes - out->size());
    // pread reads at the count of bytes already read, so the descriptor's position is neither used
    // nor moved.
    const ssize_t got = ::pread(file.fd(), buffer, want, static_cast<off_t>(out->size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    out->append(buffer, static_cast<size_t>(got));
  }
  return true;
}

bool WriteAllBytes(const TchFile& file, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(file.fd(), data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes would loop forever, so it counts as a failure.
    if (put <= 0) return false;
    data.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

ReplaceStep ReplaceThroughNext(const std::string& list_path, const std::string& next_path,
                               std::string_view data) {
  TchFile next = InjectedFault() ? TchFile() : CreateForWrite(next_path);
  if (!next.open()) return ReplaceStep::kCreateFailed;
  bool written = !InjectedFault() && WriteAllBytes(next, data);
  written = written && !InjectedFault() && ::fsync(next.fd()) == 0;
  // The lock on the next file is held until it is complete; after the
  // rename the list's own lock (held by the caller) keeps others out.
  written = !InjectedFault() && next.Close() && written;
  if (!written) {
    ::unlink(next_path.c_str());
    return ReplaceStep::kWriteFailed;
  }
  if (InjectedFault() || ::rename(next_path.c_str(), list_path.c_str()) != 0) {
    return ReplaceStep::kRenameFailed;
  }
  // Make the rename itself durable; a failure here cannot undo it.
  const std::string dir(kplatform::DirectoryPart(list_path));
  // A path with no directory part means the current directory.
  const int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return ReplaceStep::kDone;
}

void SetTchReplaceFaultCountdownForIo(int n) {
  TestSeams().tch_store_fault_countdown.store(n < 0 ? 0 : n);
}

}  // namespace kestrova
