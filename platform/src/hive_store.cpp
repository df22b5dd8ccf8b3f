// The hive files on disk (see hive_store.h).
//
// NOTES ON THE WRITE LOCK
//
// A writer takes an open-file-description lock (F_OFD_SETLKW) on the hive's
// lock file "<hive>.lock" beside the hive file, reads the hive, changes it
// and replaces the file with AtomicWriteFile (temporary file, fsync, rename,
// directory fsync). OFD locks belong to one open, so threads of one process
// exclude each other too, and a close elsewhere in the process does not drop
// them.
//
// We never delete or replace the lock file, but a clean-up script or an
// operator may. The next writer then creates a new lock file and locks it
// while the first still holds the old one, both write, and one write is lost.
// So a lock counts only while the lock file's name still names the file that
// was locked (same device and inode), checked
//   1. after locking, before the hive is read, and
//   2. just before the rename that commits the write.
// When a check fails the writer drops what it did and starts again under a
// fresh lock. A removal between check 2 and the rename is not caught; in that
// window (one system call) a second writer would have to open, lock, check
// and read the hive for a write to be lost.
//
// Readers take no lock: the rename makes every file they open whole.
//
// A writer holding a lock that counts removes the temporary files its hive's
// writers left when they died: every live writer writes its temporary file
// under the lock, so whatever is there then is litter. Its lock may stop
// counting just after it checked; it may then remove the temporary file of
// a writer under the next lock, whose rename fails with ENOENT, and that
// writer starts again too.
//
// NOTES ON THE KEPT COPY
//
// Decoding a large hive takes long, and every registry call would otherwise
// read and decode the whole file. So each process keeps, per hive, the last
// hive it decoded or wrote with the identity of its file: device, inode,
// size and modification time to the nanosecond. A read that finds the file
// with the same identity uses the kept hive; any other file is read again.
//   1. Writers replace the file by a rename, so each write makes a new inode;
//      size and time catch a file changed in place (no writer of ours does
//      that). Time and size alone are not enough: two writes within one tick
//      of the file system's clock (milliseconds) can leave both the same.
//   2. An inode number is given out again once its file is gone. The entry
//      therefore holds its file open (O_PATH, no I/O): while it is kept, no
//      other file can have its device and inode, and the four fields name
//      one state of one file. The cost is the disk space of at most one
//      replaced file per hive and process, until the next read.
//   3. A reader keeps what it decoded only when the file's identity was the
//      same before and after it read the file; a writer keeps what it wrote,
//      with the identity taken from its temporary file just before the
//      rename (a rename keeps inode, size and time).
//   4. Kept hives are never changed (a writer changes copies of the keys it
//      edits, hive_format.h), so readers share them without waiting. The
//      entry's mutex guards only its fields; no file I/O or decoding happens
//      under it.

#include "hive_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "large_buffer.h"
#include "whole_file.h"

namespace kplatform::hivestore {
namespace {

constexpr size_t kMaxHiveFileBytes = hivefile::kMaxFileBytes;
// How often a write starts again after losing its lock before it gives up.
constexpr int kMaxWriteAttempts = 64;

thread_local std::string t_detail;

int CodeForErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case ENOMEM:
      return kErrorOutOfMemory;
    default:
      return kErrorRegistryIoFailed;
  }
}

int IoFail(int err, const std::string& what, const std::string& path) {
  return Fail(CodeForErrno(err), what + " " + path + ": " + std::strerror(err));
}

// A descriptor closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  time_t mtime_sec = 0;
  long mtime_nsec = 0;
  bool operator==(const FileId&) const = default;
};

FileId IdOf(const struct stat& st) {
  return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// ---- the kept copy (NOTES ON THE KEPT COPY) ---------------------------------

struct Kept {
  std::mutex mutex;
  std::string path;
  FileId id;
  Fd pin;
  Snapshot hive;
};

Kept& KeptFor(Hive which) {
  // Never destroyed: other threads may still read the registry during exit.
  static Kept* const kept = new Kept[2];
  return kept[which == Hive::kLocalMachine ? 1 : 0];
}

Snapshot FindKept(Hive which, const std::string& path, const FileId& id) {
  Kept& kept = KeptFor(which);
  std::lock_guard<std::mutex> guard(kept.mutex);
  if (kept.hive && kept.path == path && kept.id == id) return kept.hive;
  return nullptr;
}

void Keep(Hive which, std::string path, const FileId& id, Fd pin, Snapshot hive) {
  Kept& kept = KeptFor(which);
  {
    std::lock_guard<std::mutex> guard(kept.mutex);
    std::swap(kept.path, path);
    kept.id = id;
    std::swap(kept.pin, pin);
    std::swap(kept.hive, hive);
  }
  // The replaced entry (perhaps a large tree) goes here, outside the mutex.
}

// ---- files --------------------------------------------------------------------

// Reads and decodes the hive file; a missing file is an empty hive.
int LoadFile(Hive which, const std::string& path, HiveData* hive) {
  auto file = std::make_shared<LargeBuffer>();
  int err = detail::ReadWholeFileWith(path, kMaxHiveFileBytes, [&file](size_t size) {
    file->Resize(size);
    return file->data();
  });
  if (err == ENOENT || err == ENOTDIR) {
    *hive = HiveData();
    return kErrorSuccess;
  }
  if (err == EFBIG) {
    return Fail(kErrorRegistryCorrupt, "registry file " + path + " is damaged: larger than 64 MiB");
  }
  if (err != 0) return IoFail(err, "cannot read registry file", path);
  std::string why;
  if (!hivefile::DecodeHive(std::move(file), hive, &why)) {
    return Fail(kErrorRegistryCorrupt,
                "registry file " + path + " is damaged: " + why +
                    ". It is left as it is; move it away to start with an empty " +
                    HiveName(which) + ".");
  }
  return kErrorSuccess;
}

int MakeDirectories(const std::string& dir) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Holds the hive's write lock for its lifetime (NOTES ON THE WRITE LOCK).
class HiveLock {
 public:
  // Opens (creating) and locks the lock file, waiting for other writers.
  int Acquire(Hive which) {
    std::string dir = RegistryDirectory();
    if (int err = MakeDirectories(dir)) return IoFail(err, "cannot create registry directory", dir);
    path_ = dir + "/" + HiveName(which) + ".lock";
    fd_ = Fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd_.get() < 0) return IoFail(errno, "cannot open registry lock file", path_);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd_.get(), F_OFD_SETLKW, &lock) != 0) {
      if (errno != EINTR) return IoFail(errno, "cannot lock registry lock file", path_);
    }
    return kErrorSuccess;
  }

  // True while the lock file's name still names the file that is locked.
  bool Counts() const {
    struct stat locked, named;
    return ::fstat(fd_.get(), &locked) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
  }

 private:
  std::string path_;
  Fd fd_;  // closing it releases the lock
};

// Removes the temporary files that dead writers left of `hive_path`, while
// `lock` counts. Best effort: a file left costs disk space only, and the
// next writer tries again.
void RemoveStaleTemporaries(const HiveLock& lock, const std::string& hive_path) {
  const std::string dir(DirectoryPart(hive_path));
  const std::string prefix = AtomicWriteTempNamePrefix(FileNamePart(hive_path));
  std::vector<DirEntry> entries;
  if (ListDirectory(dir, &entries) != 0) return;
  for (const DirEntry& entry : entries) {
    if (entry.is_directory || !entry.name.starts_with(prefix)) continue;
    if (!lock.Counts()) return;
    ::unlink(JoinPath(dir, entry.name).c_str());
  }
}

}  // namespace

int Fail(int code, std::string detail) {
  t_detail = std::move(detail);
  return code;
}

void ClearFailure() { t_detail.clear(); }

const std::string& LastFailure() { return t_detail; }

const char* HiveName(Hive hive) {
  return hive == Hive::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

int ReadHive(Hive which, Snapshot* hive) {
  const std::string path = HiveFilePath(which);
  // Held open while its identity is compared and kept (NOTES, 2).
  Fd pin(::open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat before;
  if (pin.get() < 0 || ::fstat(pin.get(), &before) != 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      *hive = std::make_shared<const HiveData>();
      return kErrorSuccess;
    }
    return IoFail(err, "cannot read registry file", path);
  }
  const FileId id = IdOf(before);
  const bool keepable = S_ISREG(before.st_mode);
  if (keepable) {
    if (Snapshot kept = FindKept(which, path, id)) {
      *hive = std::move(kept);
      return kErrorSuccess;
    }
  }
  auto fresh = std::make_shared<HiveData>();
  if (int rc = LoadFile(which, path, fresh.get())) return rc;
  struct stat after;
  if (keepable && ::stat(path.c_str(), &after) == 0 && IdOf(after) == id) {
    Keep(which, path, id, std::move(pin), fresh);
  }
  *hive = std::move(fresh);
  return kErrorSuccess;
}

int ModifyHive(Hive which, const std::function<int(HiveData&, bool*)>& change) {
  const std::string path = HiveFilePath(which);
  for (int attempt = 0; attempt < kMaxWriteAttempts; ++attempt) {
    HiveLock lock;
    if (int rc = lock.Acquire(which)) return rc;
    if (!lock.Counts()) continue;  // check 1
    RemoveStaleTemporaries(lock, path);
    Snapshot current;
    if (int rc = ReadHive(which, &current)) return rc;
    // Shares every key with `current`; the change copies those it edits.
    auto next = std::make_shared<HiveData>(*current);
    current.reset();
    bool changed = false;
    if (int rc = change(*next, &changed)) return rc;
    if (!changed) return kErrorSuccess;
    ++next->generation;
    const LargeBuffer file = hivefile::EncodeHive(*next);
    if (file.size() > kMaxHiveFileBytes) {
      return Fail(kErrorDiskFull, "registry file " + path + " would grow past 64 MiB");
    }
    bool lock_lost = false;
    Fd written_pin;
    struct stat written = {};
    int err = AtomicWriteFile(path, file.view(), 0600, [&](const std::string& temporary) -> int {
      if (!lock.Counts()) {  // check 2
        lock_lost = true;
        return ESTALE;
      }
      written_pin = Fd(::open(temporary.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW));
      if (written_pin.get() >= 0 && ::fstat(written_pin.get(), &written) != 0) written_pin.Reset();
      return 0;
    });
    // A writer whose lock stopped counting just after it checked it may have
    // taken our temporary file for litter: nothing was renamed, so the write
    // starts again.
    if (lock_lost || err == ENOENT) continue;
    if (err != 0) return IoFail(err, "cannot write registry file", path);
    if (written_pin.get() >= 0) Keep(which, path, IdOf(written), std::move(written_pin), next);
    return kErrorSuccess;
  }
  return Fail(kErrorRegistryIoFailed,
              "the registry lock file of " + std::string(HiveName(which)) + " in " +
                  RegistryDirectory() +
                  " was removed again and again during a write; nothing was written");
}

}  // namespace kplatform::hivestore
