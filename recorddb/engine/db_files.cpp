// Creating a database, and the existence tests on its files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/db_io.h"
#include "engine/db_open.h"
#include "engine/krecdb.h"

namespace krecdb {

// Adds close-on-exec and no-controlling-terminal to the flags and uses mode 0666 (less the umask)
// when creating. It returns the descriptor, or -1 if the open fails or fstat does not show a
// regular file.
int OpenRegular(const std::string& path, int flags) {
  // O_NONBLOCK keeps a FIFO put where a database file belongs from hanging
  // the open; anything but a regular file is refused.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // With the file known to be regular, blocking mode is put back for later reads and writes.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Uses lstat, so a symbolic link counts as present even when its target does not exist.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// True when the descriptor and the path still name the same device and inode, meaning the name was
// neither removed nor replaced. Any stat failure gives false; out receives the open file's stat.
bool StillNamed(int fd, const std::string& path, struct stat* out) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  if (out != nullptr) *out = held;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Returns 0, or Fail(code, -1). The data header is written, then an index header of
// kIndexHeaderBytes zero bytes after its leading word, so every head, root and tail starts at 0
// and every bucket starts empty.
int DbCreate(const char* name) {
  if (const int bad = CheckDatabaseName(name)) return Fail(bad, -1);
  const bool sync = EngineState().flushAfterWrite != 0;
  const std::string data_path = DatabasePath(name, ".fti");
  const std::string index_path = DatabasePath(name, ".fdb");
  const bool data_existed = PathExists(data_path);
  const bool index_existed = PathExists(index_path);
  const int data = OpenRegular(data_path, O_RDWR | O_CREAT);
  // The index is opened only when the data file opened; otherwise ok ends up false.
  const int index = data >= 0 ? OpenRegular(index_path, O_RDWR | O_CREAT) : -1;
  std::string header(kIndexHeaderBytes, '\0');
  header.replace(0, 4, "DATE");
  // Not truncated: bytes an older file held past the headers stay, unreachable.
  const bool ok =
      index >= 0 && WriteAt(data, 0, kDataHeader, sync) && WriteAt(index, 0, header, sync);
  if (index >= 0) ::close(index);
  if (data >= 0) ::close(data);
  if (ok) return 0;
  // A file made here and left alone would read as a damaged database.
  if (!data_existed) ::unlink(data_path.c_str());
  if (!index_existed) ::unlink(index_path.c_str());
  return Fail(kErrCreate, -1);
}

// 'A', 'E' and 'X' test for a file's presence and 'D' tests write access to the index file. The
// result is 0 when the test holds and -1 otherwise, including for a null name or any other letter.
int DbFileExists(const char* name, char what) {
  if (name == nullptr) return -1;
  switch (what) {
    case 'A':
      return PathExists(DatabasePath(name, ".acv")) ? 0 : -1;
    case 'E':
      return PathExists(DatabasePath(name, ".fdb")) ? 0 : -1;
    case 'X':
      return PathExists(DatabasePath(name, ".xpt")) ? 0 : -1;
    case 'D':
      return ::access(DatabasePath(name, ".fdb").c_str(), W_OK) == 0 ? 0 : -1;
    default:
      return -1;
  }
}

// Tries the numbers 0 to 999999 in turn and returns the first name that has neither a data file
// nor an index file. Prefix "db" with 42 gives "db000042"; the result is empty when every number
// is taken.
std::string FreeTemporaryName(std::string_view prefix) {
  for (int n = 0; n <= 999999; ++n) {
    std::string name = TemporaryName(prefix, n);
    if (!PathExists(DatabasePath(name, ".fti")) && !PathExists(DatabasePath(name, ".fdb"))) {
      return name;
    }
  }
  return {};
}

// Opens or creates the file and passes the text to WriteTextIfShort. On success the descriptor is
// returned open to the caller; on failure it is closed and -1 is returned.
int OpenSharedTextFile(const std::string& path, std::string_view text) {
  const int fd = OpenRegular(path, O_RDWR | O_CREAT);
  if (fd < 0) return -1;
  if (!WriteTextIfShort(fd, text, EngineState().flushAfterWrite != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int OpenLockFile(const std::string& path) {
  // Make the directories on the way, one component at a time.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    // The search starts at index 1, so a leading slash is not taken as an empty component; "a/b/c"
    // makes "a" and then "a/b". A directory that already exists is accepted.
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  }
  const int fd = OpenRegular(path, O_RDWR | O_CREAT);
  if (fd < 0) return -1;
  const int64_t size = FileSize(fd);
  // A file shorter than the mark gets the mark written at offset 0; a failed size query or a
  // failed write closes the descriptor and returns -1.
  if (size < 0 || (size < int64_t(kLockMark.size()) &&
                   !WriteTextAt(fd, 0, kLockMark, EngineState().flushAfterWrite != 0))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace krecdb
