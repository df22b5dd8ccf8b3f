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
//   4. The record names the four files by their identities (device and
//      inode) as well as by name. Recovery finds each where the swap can
//      have put it, decides from that and S's header word alone, and moves
//      or deletes only those files: running it twice, or being killed in
//      it, is harmless, and a record whose files are not where a swap or
//      removal leaves them (not kdbm's) is refused and changes nothing.
//   5. Only a whole record is acted on (its END line, kdbm_records.h); one
//      an older kdbm wrote without it only while every file it names is
//      found, since a missing one may as well be a damaged identity.
//   6. A pair of files is deleted whole or not at all (RemoveOwnPair): a
//      pair with a file that is not the recorded one stays, and so does the
//      record, for the next run or the user.
//
// Removal of S goes S.fdb -> O.fdb, S.fti -> O.fti, O header DATO, delete.
// Until the second rename it is undone; from then on it is finished.
//
// A live optimise records its copy in the "optimising" record before it
// makes it, then with the identities of its files, and holds an exclusive
// lock on the copy's ".fdb" (all under the global lock; kdbm_records.h). A
// recorded copy whose lock can be taken under the global lock was left by a
// dead process and is deleted; one recorded as being made is deleted while
// it holds no more than creating an empty database writes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "engine/db_format.h"
#include "engine/db_io.h"
#include "kdbm.h"
#include "kdbm_records.h"
#include "kplatform/locks.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kdbm {
namespace {

using krecdb::DatabaseSlot;

int g_steps_until_kill = 0;

// The test seam: the process dies where a crash or a kill could stop it.
void Step() {
  if (g_steps_until_kill > 0 && --g_steps_until_kill == 0) ::raise(SIGKILL);
}

struct Replacement {
  std::string source, copy, old;  // database names; copy empty for a removal
  // The files as the record names them: the source's and the copy's.
  FileId source_index, source_data, copy_index, copy_data;
  // False for a record without its END line (an older kdbm's).
  bool proven = true;
};

std::string IntentPath() { return RecordPath(kIntentRecord); }
std::string File(const std::string& name, const char* ext) { return krecdb::DatabasePath(name, ext); }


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

bool RemoveOwnPair(const std::string& name, bool mark,
                   const std::function<bool(const std::string& path, const char* ext)>& ours) {
  const std::string index = File(name, ".fdb"), data = File(name, ".fti");
  const bool index_there = PathExists(index), data_there = PathExists(data);
  if ((index_there && !ours(index, ".fdb")) || (data_there && !ours(data, ".fti"))) return false;
  if (mark && index_there) SetHeader(index, krecdb::kHeaderDato);
  bool gone = true;
  for (const auto& [path, there] : {std::pair(index, index_there), std::pair(data, data_there)}) {
    if (!there) continue;
    Step();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      WarningText(Format("\nWarning: could not delete temp file %s", path.c_str()));
      gone = false;
    }
  }
  return gone;
}

namespace {

bool WriteIntent(const Replacement& r) {
  Step();
  return WriteRecordLines(kIntentRecord, kIntentTitle,
                          {r.source, r.copy, r.old,
                           IdText(r.source_index) + " " + IdText(r.source_data) + " " +
                               IdText(r.copy_index) + " " + IdText(r.copy_data)});
}

void RemoveIntent() {
  Step();
  ::unlink(IntentPath().c_str());
}

// False when the record cannot be read or is not one kdbm writes whole
// (IntentLineFits): a swap names a copy and its files, a removal neither.
bool ReadIntent(Replacement* r) {
  std::vector<std::string> lines;
  const RecordState state = ReadRecord(kIntentRecord, kIntentTitle, &lines);
  if (state != RecordState::kWhole && state != RecordState::kUnproven) return false;
  if (lines.size() != 4) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IntentLineFits(i, lines[i], true)) return false;
  }
  r->proven = state == RecordState::kWhole;
  r->source = lines[0];
  r->copy = lines[1];
  r->old = lines[2];
  std::vector<std::string> ids;
  for (size_t at = 0; at <= lines[3].size();) {
    const size_t end = std::min(lines[3].find(' ', at), lines[3].size());
    ids.push_back(lines[3].substr(at, end - at));
    at = end + 1;
  }
  const bool swap = !r->copy.empty();
  return r->source != r->old && r->source != r->copy && ParseId(ids[0], &r->source_index) &&
         ParseId(ids[1], &r->source_data) && ParseId(ids[2], &r->copy_index) &&
         ParseId(ids[3], &r->copy_data) && r->source_index.present() &&
         r->source_data.present() && r->copy_index.present() == swap &&
         r->copy_data.present() == swap;
}

// Where a recorded file is now: under which of the names a replacement can
// have put it, or none.
enum class At { kNone, kSource, kOld, kCopy };

At Where(const Replacement& r, FileId id, const char* ext) {
  if (IdOf(File(r.source, ext)) == id) return At::kSource;
  if (IdOf(File(r.old, ext)) == id) return At::kOld;
  if (!r.copy.empty() && IdOf(File(r.copy, ext)) == id) return At::kCopy;
  return At::kNone;
}

const std::string& NameOf(const Replacement& r, At at) {
  return at == At::kSource ? r.source : at == At::kOld ? r.old : r.copy;
}

// Renames the recorded file from where it is to `to`; true when it is there.
bool MoveBack(const Replacement& r, const char* ext, At from, At to) {
  return from == to || Rename(NameOf(r, from), NameOf(r, to), ext);
}

// For RemoveOwnPair: whether a file is the one the record names for its
// extension.
auto IsRecordedFile(FileId index, FileId data) {
  return [index, data](const std::string& path, const char* ext) {
    return IdOf(path) == (std::string_view(ext) == ".fdb" ? index : data);
  };
}

// The old files of a finished swap or removal: marked for the processes
// that still hold them, then deleted. False when they stay.
bool DropOld(const Replacement& r) {
  return RemoveOwnPair(r.old, true, IsRecordedFile(r.source_index, r.source_data));
}

// Whether every file the record names is where a replacement can have put
// it: the one thing a record without its END line can be trusted with,
// since a file it cannot find may be deleted or only misnamed in it.
bool AllFound(const Replacement& r) {
  return Where(r, r.source_index, ".fdb") != At::kNone &&
         Where(r, r.source_data, ".fti") != At::kNone &&
         (r.copy.empty() || (Where(r, r.copy_index, ".fdb") != At::kNone &&
                             Where(r, r.copy_data, ".fti") != At::kNone));
}

// A removal: 1 finished or undone, 0 refused (the files are not where it
// leaves them), -1 failed.
int RecoverRemoval(const Replacement& r) {
  const At index = Where(r, r.source_index, ".fdb"), data = Where(r, r.source_data, ".fti");
  if (index == At::kSource && data == At::kSource) return 1;  // nothing was moved yet
  if (index == At::kOld && data == At::kSource) {
    if (!MoveBack(r, ".fdb", At::kOld, At::kSource)) return -1;
    MessageText(Format("\nUndid the unfinished removal of %s\n", r.source.c_str()));
    return 1;
  }
  if ((index == At::kOld || index == At::kNone) && (data == At::kOld || data == At::kNone)) {
    return DropOld(r) ? 1 : -1;
  }
  return 0;
}

// Puts the source's files back under its name and the copy's under the
// copy's, from wherever a swap stopped before step 7; false when a file is
// not where the swap can have put it, or a rename fails.
bool PutSourceBack(const Replacement& r) {
  const At source_index = Where(r, r.source_index, ".fdb");
  const At source_data = Where(r, r.source_data, ".fti");
  const At copy_index = Where(r, r.copy_index, ".fdb");
  const At copy_data = Where(r, r.copy_data, ".fti");
  const auto one_of = [](At at, At a, At b) { return at == a || at == b; };
  if (!one_of(copy_index, At::kCopy, At::kSource) || !one_of(copy_data, At::kCopy, At::kSource) ||
      !one_of(source_index, At::kSource, At::kOld) || !one_of(source_data, At::kSource, At::kOld)) {
    return false;
  }
  // The copy out of the source's names first, then the source back.
  if (!MoveBack(r, ".fdb", copy_index, At::kCopy) ||
      !MoveBack(r, ".fti", copy_data, At::kCopy) ||
      !MoveBack(r, ".fdb", source_index, At::kSource) ||
      !MoveBack(r, ".fti", source_data, At::kSource)) {
    return false;
  }
  return !HeaderIs(File(r.source, ".fdb"), krecdb::HeaderKind::kReplacing) ||
         SetHeader(File(r.source, ".fdb"), krecdb::kHeaderDate);
}

// A swap, as the table at the top says: finished from step 7, else undone
// and the copy thrown away.
int RecoverSwap(const Replacement& r) {
  const At copy_index = Where(r, r.copy_index, ".fdb");
  const At copy_data = Where(r, r.copy_data, ".fti");
  if (copy_index == At::kSource && copy_data == At::kSource &&
      HeaderIs(File(r.source, ".fdb"), krecdb::HeaderKind::kValid)) {
    const At source_index = Where(r, r.source_index, ".fdb");
    const At source_data = Where(r, r.source_data, ".fti");
    if ((source_index != At::kOld && source_index != At::kNone) ||
        (source_data != At::kOld && source_data != At::kNone)) {
      return 0;
    }
    if (!DropOld(r)) return -1;
    MessageText(Format("\nFinished the unfinished replacement of %s\n", r.source.c_str()));
    return 1;
  }
  const bool consistent = (copy_index == At::kCopy || copy_index == At::kSource) &&
                          (copy_data == At::kCopy || copy_data == At::kSource) &&
                          Where(r, r.source_index, ".fdb") != At::kNone &&
                          Where(r, r.source_data, ".fti") != At::kNone;
  if (!consistent) return 0;
  if (!PutSourceBack(r) ||
      !RemoveOwnPair(r.copy, false, IsRecordedFile(r.copy_index, r.copy_data))) {
    return -1;
  }
  MessageText(Format("\nUndid the unfinished replacement of %s\n", r.source.c_str()));
  return 1;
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
  const bool trusted = ReadIntent(&r) && (r.proven || AllFound(r));
  const int recovered = trusted ? (r.copy.empty() ? RecoverRemoval(r) : RecoverSwap(r)) : 0;
  if (recovered > 0) {
    if (!r.copy.empty()) ForgetCopyIfGone(r.copy);
    RemoveIntent();
    return true;
  }
  if (recovered == 0) {
    WarningText(Format("\nIgnored %s: it records no replacement of the files here\n",
                       IntentPath().c_str()));
  } else {
    WarningText(Format("\nCannot finish the unfinished replacement recorded in %s\n",
                       IntentPath().c_str()));
  }
  return false;
}

void RecoverInterruptedWork() {
  if (!PathExists(IntentPath()) && !PathExists(RecordPath(kCopiesRecord)) &&
      !RecordLeftoversExist()) {
    return;
  }
  GlobalLock lock;
  if (!lock.held()) {
    Replacement r;
    if (PathExists(IntentPath())) {
      WarningText(Format("\nThe unfinished replacement of %s cannot be finished here\n",
                         ReadIntent(&r) ? r.source.c_str() : IntentPath().c_str()));
    }
    return;
  }
  if (RecoverReplacement()) CleanAbandonedCopies();
  RemoveRecordLeftovers();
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
  const bool settled = RecoverReplacement();
  Replacement r{name, "", LastPart(TempDatabaseName(DatabaseDirectory() + "/db")),
                IdOf(File(name, ".fdb")), IdOf(File(name, ".fti")), {}, {}};
  if (!settled || r.old.empty() || !WriteIntent(r)) {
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
  // Left recorded when a file stays, so the next run finishes the removal.
  if (RemoveOwnPair(r.old, false, IsRecordedFile(r.source_index, r.source_data))) RemoveIntent();
  return 0;
}

int SwapInDatabase(const std::string& copy, const std::string& source, bool deleteCopyOnFailure) {
  IgnoreInterrupts quiet;
  krecdb::DbClose(nullptr);
  const std::string source_path = krecdb::DatabasePath(source, "");
  // A dead process's replacement is settled before this one is recorded.
  const bool settled = RecoverReplacement();
  const Replacement r{source,
                      copy,
                      LastPart(TempDatabaseName(DatabaseDirectory() + "/db")),
                      IdOf(File(source, ".fdb")),
                      IdOf(File(source, ".fti")),
                      IdOf(File(copy, ".fdb")),
                      IdOf(File(copy, ".fti"))};
  const bool recorded = settled && !r.old.empty() && WriteIntent(r);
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
    const bool undone = !recorded || PutSourceBack(r);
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
  if (RemoveOwnPair(r.old, false, IsRecordedFile(r.source_index, r.source_data))) RemoveIntent();
  return 0;
}

}  // namespace kdbm
