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

#include "hive_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"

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

// ---- files --------------------------------------------------------------------

// Reads and decodes the hive file; a missing file is an empty hive.
int LoadFile(Hive which, const std::string& path, HiveData* hive) {
  std::string file;
  int err = ReadWholeFile(path, &file, kMaxHiveFileBytes);
  if (err == ENOENT || err == ENOTDIR) {
    *hive = HiveData();
    return kErrorSuccess;
  }
  if (err == EFBIG) {
    return Fail(kErrorRegistryCorrupt, "registry file " + path + " is damaged: larger than 64 MiB");
  }
  if (err != 0) return IoFail(err, "cannot read registry file", path);
  std::string why;
  if (!hivefile::DecodeHive(file, hive, &why)) {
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
  auto fresh = std::make_shared<HiveData>();
  if (int rc = LoadFile(which, HiveFilePath(which), fresh.get())) return rc;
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
    HiveData hive;
    if (int rc = LoadFile(which, path, &hive)) return rc;
    bool changed = false;
    if (int rc = change(hive, &changed)) return rc;
    if (!changed) return kErrorSuccess;
    ++hive.generation;
    const std::string file = hivefile::EncodeHive(hive);
    if (file.size() > kMaxHiveFileBytes) {
      return Fail(kErrorDiskFull, "registry file " + path + " would grow past 64 MiB");
    }
    bool lock_lost = false;
    int err = AtomicWriteFile(path, file, 0600, [&](const std::string&) -> int {
      if (lock.Counts()) return 0;  // check 2
      lock_lost = true;
      return ESTALE;
    });
    // A writer whose lock stopped counting just after it checked it may have
    // taken our temporary file for litter: nothing was renamed, so the write
    // starts again.
    if (lock_lost || err == ENOENT) continue;
    if (err != 0) return IoFail(err, "cannot write registry file", path);
    return kErrorSuccess;
  }
  return Fail(kErrorRegistryIoFailed,
              "the registry lock file of " + std::string(HiveName(which)) + " in " +
                  RegistryDirectory() + " was removed again and again during a write; nothing was written");
}

}  // namespace kplatform::hivestore
