// Replacing a database's files: the optimised copy swapped in, or the files
// renamed away and deleted. Both run under the global lock and leave an
// intent record ("replacing" in the database directory, on disk before the
// first rename) until they are done, so that a kdbm killed half-way is
// finished or undone by the next kdbm that starts a command.
//
// Swap of copy C into source S through the temporary name O:
//
//   step  change                   S holds afterwards
//   0     write the intent record  source pair
//   1     C.fdb header DATO        source pair
//   2     S.fdb -> O.fdb           source .fti alone
//   3     C.fdb -> S.fdb           copy .fdb (DATO) + source .fti
//   4     S.fti -> O.fti           copy .fdb (DATO) alone
//   5     C.fti -> S.fti           copy pair, header DATO
//   6     O.fdb header DATO        (processes holding the old files reopen)
//   7     S.fdb header DATE        copy pair: the swap is done
//   8     delete O, the record
//
// INVARIANTS
//   1. S always keeps at least one file, so no engine opener takes it for a
//      missing database and creates an empty one (it creates only when
//      neither file exists).
//   2. A pair under S that mixes two databases, or that is not final yet,
//      reads DATO, so openers retry and fail rather than read it.
//   3. Before step 7 the source is whole under S or O and undo puts it back
//      (writes a process made to O through an open slot meanwhile included);
//      from step 7 on the copy is live and recovery only deletes O.
//   4. Recovery decides from which files exist and S's header word alone,
//      so running it twice, or being killed in it, is harmless.
//
// Removal of S goes S.fdb -> O.fdb, S.fti -> O.fti, O header DATO, delete.
// Until the second rename it is undone; from then on it is finished.
//
// A live optimise also holds an exclusive lock on its copy's ".fdb" (taken
// under the global lock when the copy is made); an "op" copy whose lock can be
// taken under the global lock was left by a dead process and is deleted.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/db_format.h"
#include "engine/db_io.h"
#include "kdbm.h"
#include "kplatform/locks.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kdbm {
namespace {

using krecdb::DatabaseSlot;

constexpr const char* kIntentName = "replacing";
constexpr const char* kIntentTitle = "KDBM REPLACEMENT";
constexpr size_t kCopyNameLength = 8;  // "op" and six digits

int g_steps_until_kill = 0;

// The test seam: the process dies where a crash or a kill could stop it.
void Step() {
  if (g_steps_until_kill > 0 && --g_steps_until_kill == 0) ::raise(SIGKILL);
}

struct Replacement {
  std::string source, copy, old;  // database names; copy empty for a removal
};

std::string IntentPath() { return kplatform::JoinPath(DatabaseDirectory(), kIntentName); }
std::string File(const std::string& name, const char* ext) { return krecdb::DatabasePath(name, ext); }

bool Has(const std::string& name, const char* ext) { return PathExists(File(name, ext)); }

bool Rename(const std::string& from_name, const std::string& to_name, const char* ext) {
  Step();
  return kplatform::RenameNoReplace(File(from_name, ext), File(to_name, ext)) == 0;
}

int OpenIndex(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

// The header word of a key index file, and the file's word order.
bool ReadHeader(const std::string& path, krecdb::Header* header) {
  const int fd = OpenIndex(path);
  if (fd < 0) return false;
  std::string bytes;
  const bool read = krecdb::ReadAt(fd, 0, 4, &bytes) && bytes.size() == 4;
  ::close(fd);
  if (!read) return false;
  *header = krecdb::ClassifyHeader(reinterpret_cast<const unsigned char*>(bytes.data()));
  return header->kind != krecdb::HeaderKind::kInvalid;
}

bool HeaderIs(const std::string& path, krecdb::HeaderKind kind) {
  krecdb::Header header;
  return ReadHeader(path, &header) && header.kind == kind;
}

// Writes DATE or DATO in the file's own word order, on disk at once.
bool SetHeader(const std::string& path, uint32_t word) {
  Step();
  krecdb::Header header;
  if (!ReadHeader(path, &header)) return false;
  const int fd = OpenIndex(path);
  if (fd < 0) return false;
  const bool ok = krecdb::WriteWordAt(fd, 0, header.order, word, true);
  ::close(fd);
  return ok;
}

}  // namespace

void DeleteTemporaryDatabase(const std::string& name) {
  for (const char* ext : {".fdb", ".fti"}) {
    const std::string file = File(name, ext);
    Step();
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      WarningText(Format("\nWarning: could not delete temp file %s", file.c_str()));
    }
  }
}

namespace {

bool WriteIntent(const Replacement& r) {
  Step();
  const std::string text =
      std::string(kIntentTitle) + "\n" + r.source + "\n" + r.copy + "\n" + r.old + "\n";
  return kplatform::AtomicWriteFile(IntentPath(), text, 0644) == 0;
}

void RemoveIntent() {
  Step();
  ::unlink(IntentPath().c_str());
}

// False when the record cannot be read or names anything but databases of
// the directory.
bool ReadIntent(Replacement* r) {
  std::string text;
  if (kplatform::ReadWholeFile(IntentPath(), &text, 4096) != 0) return false;
  std::vector<std::string> lines;
  kplatform::TextLineSplitter splitter(text);
  for (kplatform::TextLine line; splitter.Next(&line);) lines.emplace_back(line.text);
  if (lines.size() != 4 || lines[0] != kIntentTitle) return false;
  r->source = lines[1];
  r->copy = lines[2];
  r->old = lines[3];
  return krecdb::CheckDatabaseName(r->source.c_str()) == 0 &&
         krecdb::CheckDatabaseName(r->old.c_str()) == 0 &&
         (r->copy.empty() || krecdb::CheckDatabaseName(r->copy.c_str()) == 0);
}

// Puts the source back under its name and the copy's files back under
// theirs, from wherever a swap stopped before it was done.
bool UndoSwap(const Replacement& r) {
  bool ok = true;
  for (const char* ext : {".fti", ".fdb"}) {
    if (!Has(r.old, ext)) continue;
    if (!Has(r.copy, ext) && Has(r.source, ext)) ok = Rename(r.source, r.copy, ext) && ok;
    ok = Rename(r.old, r.source, ext) && ok;
  }
  if (HeaderIs(File(r.source, ".fdb"), krecdb::HeaderKind::kReplacing)) {
    ok = SetHeader(File(r.source, ".fdb"), krecdb::kHeaderDate) && ok;
  }
  return ok;
}

// The old files of a finished swap or removal: marked for the processes that
// still hold them, then deleted.
void DropOld(const Replacement& r) {
  if (Has(r.old, ".fdb")) SetHeader(File(r.old, ".fdb"), krecdb::kHeaderDato);
  DeleteTemporaryDatabase(r.old);
}

bool SwapDone(const Replacement& r) {
  return !Has(r.copy, ".fdb") && !Has(r.copy, ".fti") && Has(r.source, ".fti") &&
         HeaderIs(File(r.source, ".fdb"), krecdb::HeaderKind::kValid);
}

// Finishes or undoes the replacement a dead process left. True when it is
// over (the record deleted).
bool Recover(const Replacement& r) {
  if (r.copy.empty()) {
    if (Has(r.old, ".fdb") && !Has(r.old, ".fti")) {
      if (!Rename(r.old, r.source, ".fdb")) return false;
      MessageText(Format("\nUndid the unfinished removal of %s\n", r.source.c_str()));
    } else {
      DropOld(r);
    }
  } else if (SwapDone(r)) {
    DropOld(r);
    MessageText(Format("\nFinished the unfinished replacement of %s\n", r.source.c_str()));
  } else {
    if (!UndoSwap(r)) return false;
    DeleteTemporaryDatabase(r.copy);
    MessageText(Format("\nUndid the unfinished replacement of %s\n", r.source.c_str()));
  }
  RemoveIntent();
  return true;
}

// True for "op" and six digits.
bool IsCopyName(std::string_view name) {
  if (name.size() != kCopyNameLength || name.substr(0, 2) != "op") return false;
  for (char c : name.substr(2)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The "op" databases of the directory that have at least one file.
std::vector<std::string> CopyNames() {
  std::vector<std::string> names;
  std::vector<kplatform::DirEntry> entries;
  if (kplatform::ListDirectory(DatabaseDirectory(), &entries) != 0) return names;
  for (const kplatform::DirEntry& e : entries) {
    const std::string_view file = e.name;
    if (file.size() != kCopyNameLength + 4) continue;
    const std::string_view ext = file.substr(kCopyNameLength);
    const std::string_view name = file.substr(0, kCopyNameLength);
    if ((ext == ".fdb" || ext == ".fti") && IsCopyName(name) &&
        (names.empty() || names.back() != name)) {
      names.emplace_back(name);
    }
  }
  return names;
}

// True when no living optimise holds the copy's guard.
bool Abandoned(const std::string& copy) {
  const int fd = OpenIndex(File(copy, ".fdb"));
  // Made under the global lock together with its guard: an "op" database
  // without its ".fdb" is what a process killed in between leaves.
  if (fd < 0) return !Has(copy, ".fdb");
  const bool free = kplatform::LockRange(fd, 0, 4, kplatform::LockMode::kExclusive, 0) ==
                    kplatform::LockResult::kLocked;
  ::close(fd);
  return free;
}

}  // namespace

void KillBeforeReplacementStepForTesting(int n) { g_steps_until_kill = n; }

std::string TempDatabaseName(const std::string& pathPrefix) {
  for (int n = 0; n <= 999999; ++n) {
    const std::string candidate = pathPrefix + Format("%06d", n);
    if (!PathExists(candidate + ".fti") && !PathExists(candidate + ".fdb")) return candidate;
  }
  return {};
}

int RenameDatabaseFiles(const std::string& fromPath, const std::string& toPath) {
  if (kplatform::RenameNoReplace(fromPath + ".fdb", toPath + ".fdb") != 0) return -1;
  if (kplatform::RenameNoReplace(fromPath + ".fti", toPath + ".fti") != 0) {
    // Never one file of a database without the other under a name.
    kplatform::RenameNoReplace(toPath + ".fdb", fromPath + ".fdb");
    return -1;
  }
  return 0;
}

int MarkReplaced(DatabaseSlot* slot) {
  if (slot == nullptr || slot->indexFd < 0) return -1;
  return krecdb::WriteWordAt(slot->indexFd, 0, slot->order, krecdb::kHeaderDato, true) ? 0 : -1;
}

bool RecoverReplacement() {
  if (!PathExists(IntentPath())) return true;
  Replacement r;
  if (ReadIntent(&r) && Recover(r)) return true;
  WarningText(Format("\nCannot finish the unfinished replacement recorded in %s\n",
                     IntentPath().c_str()));
  return false;
}

void CleanAbandonedCopies() {
  for (const std::string& copy : CopyNames()) {
    if (Abandoned(copy)) DeleteTemporaryDatabase(copy);
  }
}

void RecoverInterruptedWork() {
  if (!PathExists(IntentPath()) && CopyNames().empty()) return;
  GlobalLock lock;
  if (!lock.held()) return;
  if (RecoverReplacement()) CleanAbandonedCopies();
  krecdb::DbClose(nullptr);
}

int GuardCopy(const std::string& copy) {
  const int fd = OpenIndex(File(copy, ".fdb"));
  if (fd < 0) return -1;
  if (kplatform::LockRange(fd, 0, 4, kplatform::LockMode::kExclusive, 0) !=
      kplatform::LockResult::kLocked) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int RemoveDatabaseFiles(const std::string& name) {
  if (krecdb::DbOpen(name.c_str(), 1) == nullptr) return -1;
  krecdb::DbClose(nullptr);
  // A dead process's replacement is settled before this one is recorded.
  Replacement r{name, "", LastPart(TempDatabaseName(DatabaseDirectory() + "/db"))};
  if (!RecoverReplacement() || r.old.empty() || !WriteIntent(r)) {
    ErrorText(Format("\nCannot rename original database %s\n", name.c_str()));
    return -1;
  }
  if (!Rename(r.source, r.old, ".fdb")) {
    RemoveIntent();
    ErrorText(Format("\nCannot rename original database %s\n", name.c_str()));
    return -1;
  }
  if (!Rename(r.source, r.old, ".fti")) {
    // Never one file of a database without the other under a name.
    kplatform::RenameNoReplace(File(r.old, ".fdb"), File(r.source, ".fdb"));
    RemoveIntent();
    ErrorText(Format("\nCannot rename original database %s\n", name.c_str()));
    return -1;
  }
  if (!SetHeader(File(r.old, ".fdb"), krecdb::kHeaderDato)) {
    WarningText(Format("\nWarning: Cannot modify header of temporary database %s\n",
                       r.old.c_str()));
  }
  DeleteTemporaryDatabase(r.old);
  RemoveIntent();
  return 0;
}

int SwapInDatabase(const std::string& copy, const std::string& source, bool deleteCopyOnFailure) {
  IgnoreInterrupts quiet;
  krecdb::DbClose(nullptr);
  const std::string source_path = krecdb::DatabasePath(source, "");
  // A dead process's replacement is settled before this one is recorded.
  const Replacement r{source, copy, LastPart(TempDatabaseName(DatabaseDirectory() + "/db"))};
  const bool recorded = RecoverReplacement() && !r.old.empty() && WriteIntent(r);
  enum class Failed { kNothing, kOriginal, kCopy } failed = Failed::kNothing;
  if (!recorded || !SetHeader(File(copy, ".fdb"), krecdb::kHeaderDato) ||
      !Rename(source, r.old, ".fdb")) {
    failed = Failed::kOriginal;
  } else if (!Rename(copy, source, ".fdb")) {
    failed = Failed::kCopy;
  } else if (!Rename(source, r.old, ".fti")) {
    failed = Failed::kOriginal;
  } else if (!Rename(copy, source, ".fti")) {
    failed = Failed::kCopy;
  } else {
    if (!SetHeader(File(r.old, ".fdb"), krecdb::kHeaderDato)) {
      WarningText(Format("\nCannot modify header of temporary database %s\n", r.old.c_str()));
    }
    if (!SetHeader(File(source, ".fdb"), krecdb::kHeaderDate)) failed = Failed::kCopy;
  }
  if (failed != Failed::kNothing) {
    // When the source cannot be put back the record stays, and so do the
    // copy's files: the next run tries again rather than leave the data split.
    const bool undone = !recorded || UndoSwap(r);
    if (recorded && undone) RemoveIntent();
    if (failed == Failed::kOriginal) {
      ErrorText(Format("\nCannot rename original database %s\n", source_path.c_str()));
    } else {
      ErrorText(Format("\nCannot rename database %s\n", source_path.c_str()));
    }
    krecdb::DbClose(nullptr);
    if (deleteCopyOnFailure && undone) DeleteTemporaryDatabase(copy);
    return -1;
  }
  krecdb::DbClose(nullptr);
  DeleteTemporaryDatabase(r.old);
  RemoveIntent();
  return 0;
}

}  // namespace kdbm
