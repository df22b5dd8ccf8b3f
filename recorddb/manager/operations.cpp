// The database operations that need no file format of their own, and the
// drivers that check and lock before every operation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <unordered_set>

#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "kdbm.h"
#include "kplatform/paths.h"

namespace kdbm {
namespace {

using krecdb::DatabaseSlot;
using krecdb::DbFileExists;

// True only when DbFileExists reports 0 for the 'E' check; Writable and the export and archive
// checks below use the same call with other letters.
bool Exists(const std::string& name) { return DbFileExists(name.c_str(), 'E') == 0; }

// One file of a database without the other is what a crash or an unfinished
// replacement leaves, and may hold the only copy of its data.
bool Incomplete(const std::string& name) {
  // True only when exactly one of the .fdb and .fti files is present; both missing or both present
  // gives false, and lstat counts a dangling link as present.
  return PathExists(krecdb::DatabasePath(name, ".fdb")) !=
         PathExists(krecdb::DatabasePath(name, ".fti"));
}
bool Writable(const std::string& name) { return DbFileExists(name.c_str(), 'D') == 0; }
// The pointer lives only as long as `s`, so callers pass it straight into Format or an engine
// call.
const char* C(const std::string& s) { return s.c_str(); }

// Instances on the chain from `head`, counted in the data file; a damaged
// chain counts up to its damage.
int CountInstances(const DatabaseSlot& slot, uint32_t head) {
  // `seen` ends the walk at a loop, and a header that fails to read or decode ends it before it is
  // counted. Example: head 100 → 200 → 100 counts 100 and 200, then stops at the repeated 100 with
  // 2.
  std::unordered_set<uint32_t> seen;
  int n = 0;
  for (uint32_t at = head; at != 0 && seen.insert(at).second; ++n) {
    std::string bytes;
    krecdb::InstanceHeader header;
    if (!krecdb::ReadAt(slot.dataFd, at, krecdb::kInstanceHeaderBytes, &bytes) ||
        !krecdb::DecodeInstanceHeader(bytes, &header)) {
      break;
    }
    at = header.next;
  }
  return n;
}

// `data` in a new file of the working directory, renamed over `name`; an
// existing file keeps its permission bits. False (nothing changed) on failure.
bool ReplaceFile(const std::string& name, std::string_view data) {
  std::string temporary;
  int fd = -1;
  // Up to 100 names that differ only by the attempt number. O_EXCL with O_NOFOLLOW never opens an
  // existing file or link, and only EEXIST moves on to the next number; any other error gives up
  // at once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = Format(".kdbm-extract.%ld.%d", long(::getpid()), attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  struct stat old {};
  // When lstat fails there is no old file, so the new one keeps the mode open gave it; otherwise
  // its permission bits are copied.
  bool ok = ::lstat(name.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && krecdb::WriteAt(fd, 0, data, true);
  // close runs even after an earlier failure, so the descriptor is always released, and its result
  // counts because write errors can show up only at close.
  ok = ::close(fd) == 0 && ok;
  // The temporary file sits in the working directory, the same one as `name`, so the rename swaps
  // the whole file in one step.
  ok = ok && ::rename(temporary.c_str(), name.c_str()) == 0;
  // On any failure only the temporary file is removed, and `name` is left as it was.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// The empty file a failed extract leaves where there was none.
void CreateEmptyFile(const std::string& name) {
  // O_EXCL never truncates a file that appeared meanwhile, and a failure here is ignored.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

std::string KeyAt(const DatabaseSlot& slot, uint32_t offset) {
  krecdb::KeyEntry entry;
  if (offset == 0 || !krecdb::ReadKeyEntry(slot, offset, &entry)) return "<none>";
  return entry.key;
}

uint32_t Word(const DatabaseSlot& slot, uint32_t offset) {
  uint32_t value = 0;
  // A failed read gives 0, the same as an empty word.
  return krecdb::ReadWordAt(slot.indexFd, offset, slot.order, &value) ? value : 0;
}

// "dd-Mon-yy hh:mm:ss" in local time, the day blank-padded as ctime gives it.
std::string ListingTime(uint32_t stored) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t t = time_t(stored);
  struct tm local {};
  // 18 question marks match the width of the formatted text: 2+1+3+1+2+1+8.
  if (localtime_r(&t, &local) == nullptr) return std::string(18, '?');
  // `% 12` keeps the month index inside the table, and the year prints as its last two digits.
  return Format("%2d-%3.3s-%02d %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
}

// Statuses 1 and 2 have names, 32 and above print as a character, and the rest as a number.
// Example: count 3 with status 'D' gives "[3] D", and with status 5 gives "[3] P#5".
std::string StatusText(int count, unsigned char status) {
  if (status == 1) return Format("[%d] VARIABLE", count);
  if (status == 2) return Format("[%d] FUNCTION", count);
  if (status >= 32) return Format("[%d] %c", count, status);
  return Format("[%d] P#%d", count, status);
}

}  // namespace

std::string DatabaseDirectory() { return krecdb::DbDirectory(nullptr); }

std::string LastPart(const std::string& path) { return std::string(kplatform::FileNamePart(path)); }

// lstat: a link counts as existing even when its target is gone.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int ListDatabase(const std::string& name, bool detailed) {
  DatabaseSlot* slot = krecdb::DbOpen(C(name), 1);
  if (slot == nullptr) {
    ErrorText(Format("\nCan't list database %s - it doesn't exist\n", C(name)));
    return -1;
  }
  ListingText(Format("\nLISTING FOR DATABASE %s", C(name)));
  if (detailed) ListingText("\n\nKEY\t    STAT\tNEXT\tLEFT\tRIGHT\tTIME\t\t    FLAGS");
  int listed = 0;
  for (int b = 0; b < krecdb::kBuckets; ++b) {
    std::vector<krecdb::ChainEntry> chain;
    krecdb::ReadBucketChain(*slot, b, &chain);
    for (const krecdb::ChainEntry& ce : chain) {
      // A true tick means cancel. It returns -2 at once, so no total line is written.
      if (ProgressTick()) return -2;
      const krecdb::KeyEntry& e = ce.entry;
      // Entries outside the selection are neither printed nor counted in the total.
      if (!SelectionMatches(e.key, e.time, e.flags, e.status)) continue;
      std::string line = "\n" + e.key;
      // Pads the key to 12 columns; a longer key gets one space, and one of exactly 12 gets none.
      // Example: "ABC" gets 9 spaces.
      line.append(e.key.size() < 12 ? 12 - e.key.size() : e.key.size() > 12 ? 1 : 0, ' ');
      ListingText(line);
      ListingText(StatusText(CountInstances(*slot, e.head), e.status));
      if (detailed) {
        std::string marks;
        // H marks the bucket's head in the slot, T the root word and L the tail word stored in the
        // index. For bucket 3, T reads the word at kRootsOffset + 12.
        if (ce.offset == slot->heads[b]) marks += 'H';
        if (ce.offset == Word(*slot, krecdb::kRootsOffset + 4 * uint32_t(b))) marks += 'T';
        if (ce.offset == Word(*slot, krecdb::kTailsOffset + 4 * uint32_t(b))) marks += 'L';
        ListingText(" [" + marks + "]\t");
        ListingText(KeyAt(*slot, e.next) + "\t");
        ListingText(KeyAt(*slot, e.left) + "\t");
        ListingText(KeyAt(*slot, e.right) + "\t");
        ListingText(ListingTime(e.time));
        ListingText(Format("  0x%x", e.flags));
      }
      ++listed;
    }
  }
  ListingText(Format("\n\nTOTAL %d RECORD(S)\n", listed));
  ListingText("\n");
  return 0;
}

int MakeDatabase(const std::string& name) {
  const std::string incomplete =
      Format("\nDatabase %s has only one of its files - not created\n", C(name));
  // A database with only one of its files is refused, so creating over it cannot destroy the only
  // copy of its data.
  if (Incomplete(name)) {
    ErrorText(incomplete);
    return -1;
  }
  // An existing database needs write permission and, when confirm is set, a Yes before it is
  // replaced.
  if (Exists(name)) {
    if (!Writable(name)) {
      ErrorText(Format("\nDatabase %s exists but no permission to overwrite", C(name)));
      return -1;
    }
    if (Manager().settings.confirm &&
        !Question(Format("\nDatabase %s exists OK to replace ? ", C(name)))) {
      return -1;
    }
  }
  // The lock is held until return, and the one-file check is repeated under it.
  GlobalLock lock;
  if (!lock.held()) {
    ErrorText("\nCan't lock database\n");
    return -1;
  }
  // Again under the lock: another kdbm may have been killed in a replacement since.
  if (Incomplete(name)) {
    ErrorText(incomplete);
    return -1;
  }
  if (krecdb::DbCreate(C(name)) != 0) {
    ErrorText(Format("\nCreate error %s - Inadequate permision OR database exists\n", C(name)));
    return -1;
  }
  MessageText(Format("\n%s created OK\n", C(name)));
  return 0;
}

int DeleteDatabase(const std::string& name) {
  if (!Exists(name)) {
    ErrorText(Format("\nDatabase %s doesn't exist", C(name)));
    return -1;
  }
  if (!Writable(name)) {
    ErrorText(Format("\nInadequate permission to delete %s", C(name)));
    return -1;
  }
  if (Manager().settings.confirm && !Question(Format("\nDelete %s - Are you sure ? ", C(name)))) {
    return -1;
  }
  GlobalLock lock;
  if (!lock.held()) {
    ErrorText(Format("\nCan't lock database %s\n", C(name)));
    return -1;
  }
  IgnoreInterrupts quiet;
  if (RemoveDatabaseFiles(name) != 0) {
    MessageText(Format("\nError deleting %s\n", C(name)));
    return -1;
  }
  MessageText(Format("\n%s Deleted\n", C(name)));
  return 0;
}

int ReorderDatabase(const std::string& name) {
  if (!Exists(name)) {
    ErrorText(Format("\nDatabase %s doesn't exist", C(name)));
    return -1;
  }
  {
    GlobalLock lock;
    if (!lock.held()) {
      ErrorText("\nCan't lock database\n");
      return -1;
    }
    if (krecdb::DbOpen(C(name), 1) == nullptr) {
      ErrorText(Format("\nDatabase %s doesn't exist\n", C(name)));
      return -1;
    }
  }
  // The lock is taken and released again for every bucket, so other writers can proceed between
  // buckets. Buckets already rebalanced stay that way when a later one fails or the run is
  // cancelled.
  for (int b = 0; b < krecdb::kBuckets; ++b) {
    if (ProgressTick()) {
      // Cancelling between buckets closes the open slots before returning -2.
      krecdb::DbClose(nullptr);
      return -2;
    }
    GlobalLock lock;
    if (!lock.held()) {
      ErrorText("\nCan't lock database\n");
      return -1;
    }
    // Opened again under the lock: the heads words as other writers left them.
    DatabaseSlot* slot = krecdb::DbOpen(C(name), 1);
    if (slot == nullptr || krecdb::DbRebalanceBucket(slot, b, -1) != 0) {
      ErrorText(Format("\nDatabase %s doesn't exist\n", C(name)));
      return -1;
    }
  }
  MessageText(Format("\nReordered %s OK\n", C(name)));
  return 0;
}

int OptimiseDatabase(const std::string& name) {
  if (!Exists(name)) {
    ErrorText(Format("\nDatabase %s doesn't exist", C(name)));
    return -1;
  }
  if (!Writable(name)) {
    ErrorText("\nNo permission to update this database");
    return -1;
  }
  GlobalLock lock;
  if (!lock.held()) {
    ErrorText("\nCan't lock database\n");
    return -1;
  }
  // The result is passed through. A cancel (-2) prints nothing here, because OptimiseCopy's
  // optimiser has already removed its copy.
  const int r = OptimiseCopy(name);
  if (r == 0) MessageText(Format("\nOptimised %s OK\n", C(name)));
  if (r == -1) MessageText(Format("\nFailed to Optimise %s\n", C(name)));
  return r;
}

int ArchiveDatabase(const std::string& name, const std::string& statuses) {
  // An empty status list is refused before the lock is taken.
  if (statuses.empty()) {
    ErrorText("\narchive error: No archive keys\n");
    return -1;
  }
  GlobalLock lock;
  if (!lock.held()) {
    ErrorText("\nCan't lock database\n");
    return -1;
  }
  const int r = WriteArchive(name, statuses);
  if (r == 0) MessageText(Format("\n%s archived OK\n", C(name)));
  if (r == -1) MessageText(Format("\nCouldn't archive %s\n", C(name)));
  return r;
}

int ReconstituteDatabase(const std::string& name) {
  if (DbFileExists(C(name), 'X') != 0) {
    ErrorText(Format("No export file %s.xpt to reconstitute\n", C(name)));
    return -1;
  }
  GlobalLock lock;
  if (!lock.held()) {
    ErrorText(Format("\nCan't lock database %s\n", C(name)));
    return -1;
  }
  // Reconstitute reads with mode 0, and unarchive below uses 2 for option "d" and 1 otherwise. A
  // cancel returns -2 without a message.
  const int r = ReadTransferFile(name, 0);
  if (r == -2) return -2;
  if (r != 0) {
    MessageText(Format("\nFailed to reconstitute %s\n", C(name)));
    return -1;
  }
  MessageText(Format("\nFinished Reconstituting %s.xpt\n", C(name)));
  return 0;
}

int UnarchiveDatabase(const std::string& name, const std::string& option) {
  if (DbFileExists(C(name), 'A') != 0) {
    ErrorText(Format("No archive file %s.acv to de-archive\n", C(name)));
    return -1;
  }
  GlobalLock lock;
  if (!lock.held()) {
    ErrorText("\nCan't lock database\n");
    return -1;
  }
  IgnoreInterrupts quiet;
  const int r = ReadTransferFile(name, option == "d" ? 2 : 1);
  if (r == -2) return -2;
  if (r != 0) {
    MessageText(Format("\nFailed to unarchive %s\n", C(name)));
    return -1;
  }
  MessageText(Format("\nFinished Unarchive of %s.acv\n", C(name)));
  return 0;
}

int ExtractInstance(const std::string& instance, const std::string& database,
                    const std::string& key, bool* ok_out) {
  // An empty text gives -1, the last instance, and so does any negative number. atoi turns text
  // that is not a number into 0, the first instance. Example: "abc" picks instance 0.
  const int n = instance.empty() ? -1 : std::atoi(instance.c_str());
  // The key names the output file: only a plain name in the working
  // directory, and only where no link, directory or device stands.
  const bool plain = !key.empty() && key != "." && key != ".." &&
                     key.find('/') == std::string::npos;
  struct stat st {};
  const bool taken = plain && ::lstat(key.c_str(), &st) == 0;
  // Usable only when the name is plain and either free or a regular file. For a directory, link or
  // device, the database is never opened and nothing is written.
  const bool usable = plain && (!taken || S_ISREG(st.st_mode));
  const krecdb::Instance* chosen = nullptr;
  std::vector<krecdb::Instance> chain;
  DatabaseSlot* slot = usable ? krecdb::DbOpen(C(database), 1) : nullptr;
  // The instance chain is read only when DbFindKey returns 3.
  if (slot != nullptr && krecdb::DbFindKey(slot, C(key)) == 3) {
    krecdb::ReadInstanceChain(*slot, slot->dataHead, slot->instanceCount, &chain);
    if (n < 0 && !chain.empty()) chosen = &chain.back();
    // Instances count from 0 at the start of the chain. Example: with 3 instances, n = 2 picks the
    // last and n = 3 picks none.
    if (n >= 0 && size_t(n) < chain.size()) chosen = &chain[size_t(n)];
  }
  // Written whole beside the old file and renamed over it: a failed extract
  // leaves an existing file as it was.
  const bool ok = chosen != nullptr && ReplaceFile(key, chosen->data);
  // The empty file is made only where the name was free, so an existing file is never touched on
  // failure.
  if (!ok && usable && !taken) CreateEmptyFile(key);
  MessageText(Format("\nExtract %s[%d] from %s - %s", C(key), n, C(database),
                     ok ? "OK" : "FAILED"));
  if (ok_out != nullptr) *ok_out = ok;
  // The status is always 0; the outcome reaches the caller only through `ok_out` and the message.
  return 0;
}

int DatabaseSummary() {
  const std::string directory = krecdb::DbDirectory(nullptr);
  ListingText("\nDATABASE SUMMARY INFORMATION");
  if (const char* env = std::getenv("KDBASE")) {
    ListingText(Format("\n%s environment = '%s'", "KDBASE", env));
  }
  ListingText(Format("\n** DATABASE PATH = '%s' **", C(directory)));
  ListingText("\nLIST OF DATABASES\n");
  std::vector<kplatform::DirEntry> entries;
  // A listing failure returns -1 after the headings have already been written.
  if (kplatform::ListDirectory(directory, &entries, "*.FTI") != 0) return -1;
  for (const kplatform::DirEntry& entry : entries) {
    struct stat st {};
    // stat follows links, and an entry it cannot read is skipped silently.
    if (::stat(kplatform::JoinPath(directory, entry.name).c_str(), &st) != 0) continue;
    std::string line = entry.name;
    // Dots pad the name to 32 columns. Example: a 10-character name gets 22 dots.
    if (line.size() < 32) line.append(32 - line.size(), '.');
    ListingText(line);
    ListingText(Format("%ld bytes\n", long(st.st_size)));
  }
  return 0;
}

// Counts every entry in every bucket chain, with no selection or status filter; 0 when the
// database cannot be opened.
int CountKeys(const std::string& name) {
  DatabaseSlot* slot = krecdb::DbOpen(C(name), 1);
  int count = 0;
  if (slot != nullptr) {
    for (int b = 0; b < krecdb::kBuckets; ++b) {
      std::vector<krecdb::ChainEntry> chain;
      krecdb::ReadBucketChain(*slot, b, &chain);
      count += int(chain.size());
    }
  }
  // DbClose(nullptr) runs even when the open failed.
  krecdb::DbClose(nullptr);
  return count;
}

}  // namespace kdbm
