#include "engine/db_change_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/db_io.h"
#include "engine/db_open.h"
#include "kplatform/checksum.h"

namespace krecdb {
namespace {

constexpr std::string_view kMagic = "KRBK";
constexpr size_t kHeaderBytes = 20;
// The header and its seal.
constexpr size_t kSealedBytes = kHeaderBytes + 8;
constexpr size_t kTrailerBytes = 28;
// The longest mark or number entry: a 255-byte name.
constexpr size_t kLongestMark = 2 + 255 + 12 + 4;
// The done write covers the opening of any record (its mark and its
// number) and the first byte of its first entry (db_change_file.h).
constexpr size_t kDoneBytes = 2 * kLongestMark + 1;
// The change's number in a record: the low bits of its stamp, an offset
// any reader can seek to.
constexpr uint64_t kNumberMask = (uint64_t(1) << 30) - 1;
// A record longer than this is written in two: all but its first page,
// then its first page (db_change_file.h).
constexpr size_t kPageBytes = 4096;
// A pending record is the old bytes of one change: far below this.
constexpr int64_t kMaxFileBytes = int64_t(1) << 30;

// The descriptor on the file and which file it is.
struct OpenFile {
  std::string path;
  int fd = -1;
  bool writable = false;
  uint64_t device = 0, inode = 0;
  uint64_t id = 0;  // ChangeStamp::file
  bool shared = false;  // its permissions were brought to the sharers' (ShareFile)
};
OpenFile g_file;
uint64_t g_next_id = 1;

// The file as read: its shape and stamp.
struct Contents {
  bool exists = false;
  bool pending = false;
  bool stamped = false;      // no record pending, the stamp known
  bool count_known = false;  // also from a pending record's trailer or header
  bool whole = false;        // a pending record whose trailer shows it whole
  // No record pending, and the opening is exactly the done bytes of its
  // stamp: no bytes of an older record's opening are left in it. Read only
  // by writers (LockedContents).
  bool settled = false;
  uint64_t count = 0;
  std::string record;
};

// The file while this process holds the global lock (nobody else writes it
// then), read once per tenure.
bool g_locked_known = false;
Contents g_locked;
// The pending record is the one this process wrote in this tenure; any
// other was left by another process.
bool g_record_ours = false;
// The opening this process last saw reach the disk over any record's: a
// done write or settle it synced itself ({} for none). Another's done
// write may still sit in the page cache alone (its writer killed before
// its sync), with the record it ended whole on the disk beneath: a record
// written over it and cut by a power cut would show that one whole again
// and undo a change read as made. So a record goes only over an opening
// known to be on the disk.
ChangeStamp g_durable_opening;

// The last snapshot read without the lock.
bool g_latest_known = false;
ChangeSnapshot g_latest;

std::string FilePath() { return std::string(DbDirectory(nullptr)) + "/rollback"; }

void CloseFile() {
  if (g_file.fd >= 0) ::close(g_file.fd);
  g_file = OpenFile();
}

void PutBig(uint64_t value, int bytes, std::string* out) {
  char big[8];
  for (int i = 0; i < bytes; ++i) big[i] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
  out->append(big, size_t(bytes));
}

uint64_t GetBig(std::string_view in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

std::string HeaderBytes(uint64_t count, uint64_t length) {
  std::string h;
  h.reserve(kHeaderBytes);
  h += kMagic;
  PutBig(count, 8, &h);
  PutBig(length, 8, &h);
  return h;
}

bool IsHeader(std::string_view bytes, size_t at) {
  return bytes.size() >= at + kHeaderBytes && bytes.compare(at, kMagic.size(), kMagic) == 0;
}

uint64_t SealOf(std::string_view header) {
  return kplatform::Fnv1a64(header.substr(0, kHeaderBytes));
}

// What ends a change: the header with no record pending, its seal, and
// zeros over the opening of whatever record lay there.
std::string_view DoneBytes(uint64_t count) {
  static std::string done(kDoneBytes, '\0');
  std::string sealed = HeaderBytes(count, 0);
  PutBig(SealOf(sealed), 8, &sealed);
  done.replace(0, kSealedBytes, sealed);
  return done;
}

// The file's opening is a whole done write of stamp `count`.
bool Settled(std::string_view bytes, uint64_t count) {
  return bytes.size() >= kDoneBytes && bytes.substr(0, kDoneBytes) == DoneBytes(count);
}

// Appends the trailer of the record that `bytes` holds.
void AppendTrailer(uint64_t count, std::string* bytes) {
  const uint64_t length = bytes->size(), sum = kplatform::Fnv1a64(*bytes);
  *bytes += kMagic;
  PutBig(count, 8, bytes);
  PutBig(length, 8, bytes);
  PutBig(sum, 8, bytes);
}

// The trailer at `end` names a record of `end` bytes with that sum.
bool IsTrailerOf(std::string_view bytes, size_t end) {
  return IsHeader(bytes, end) && bytes.size() >= end + kTrailerBytes &&
         GetBig(bytes, end + 12, 8) == end &&
         GetBig(bytes, end + 20, 8) == kplatform::Fnv1a64(bytes.substr(0, end));
}

// A first stamp no earlier file of this name is likely to have reached.
uint64_t FirstCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return (uint64_t(ts.tv_sec) << 32) ^ uint64_t(ts.tv_nsec) ^ (uint64_t(::getpid()) << 40);
}

// True when the bytes from `at` begin an entry that the end of `bytes` cuts
// short (a writer of the older record-alone shape died while saving it).
bool EntryCutShort(std::string_view bytes, size_t at) {
  if (at >= bytes.size() || (bytes[at] != 'I' && bytes[at] != 'D')) return false;
  const size_t left = bytes.size() - at;
  if (left < 2) return true;
  const size_t fixed = 2 + static_cast<unsigned char>(bytes[at + 1]) + 12;
  return left < fixed || left - fixed < GetBig(bytes, at + fixed - 4, 4) + 4;
}

// The file ends with a trailer that names the bytes before it as its record.
bool EndsWithTrailer(std::string_view bytes) {
  return bytes.size() >= kTrailerBytes && IsHeader(bytes, bytes.size() - kTrailerBytes) &&
         GetBig(bytes, bytes.size() - kTrailerBytes + 12, 8) == bytes.size() - kTrailerBytes;
}

// A record of this shape opens with an empty save (db_change_file.h).
bool OpensWithMark(const std::vector<SavedRange>& entries) {
  return !entries.empty() && entries.front().bytes.empty() && entries.front().offset == 0;
}

// The trailer that shows a record whole is its own: a record of this
// engine carries its change's number after its mark, which must be the
// trailer's. Older engines' records carry none (their second entry saves
// bytes): their trailer alone shows them whole.
bool NumberedAsItsTrailer(const std::vector<SavedRange>& entries, uint64_t count) {
  if (!OpensWithMark(entries) || entries.size() < 2 || !entries[1].bytes.empty()) return true;
  return entries[1].offset == (count & kNumberMask);
}

// The header-then-record shape's engine saved only bytes it overwrote: an
// empty save (this engine's mark and number) never stood in its records.
bool SavesBytes(const std::vector<SavedRange>& entries) {
  return std::none_of(entries.begin(), entries.end(),
                      [](const SavedRange& e) { return e.bytes.empty(); });
}

// The shapes of db_change_file.h, from the whole file. Only a record shown
// whole is kept for putting back: one cut short was being written when its
// writer stopped, before any overwrite, and what follows its last whole
// entry may be an older record's bytes.
Contents Parse(std::string_view bytes) {
  Contents c;
  c.exists = true;
  if (bytes.empty()) return c;  // being made: no record yet
  const size_t n = std::min(bytes.size(), kMagic.size());
  if (bytes.substr(0, n) == kMagic.substr(0, n)) {
    if (!IsHeader(bytes, 0)) return c;  // a header cut short: no entry before it
    c.count = GetBig(bytes, 4, 8);
    c.count_known = true;
    const uint64_t length = GetBig(bytes, 12, 8);
    c.stamped = length == 0;
    c.pending = length != 0;
    // The header-then-record shape carries no sum: whole when its entries
    // fill exactly the length its header gives and each saves bytes. A done
    // header of ours cut short over our record is never one: at 20 its
    // record holds the number (an empty save) or bytes inside the mark or
    // the number, which begin no entry (db_change_file.h).
    if (c.pending && length <= bytes.size() - kHeaderBytes) {
      const std::string_view record = bytes.substr(kHeaderBytes, size_t(length));
      size_t end = 0;
      const std::vector<SavedRange> entries = ParseChangeRecord(record, &end);
      if (end == length && SavesBytes(entries)) c.record.assign(record);
    }
    return c;
  }
  c.pending = true;
  size_t end = 0;
  const std::vector<SavedRange> entries = ParseChangeRecord(bytes, &end);
  if (IsTrailerOf(bytes, end) && NumberedAsItsTrailer(entries, GetBig(bytes, end + 4, 8))) {
    c.record.assign(bytes.substr(0, end));
    c.count = GetBig(bytes, end + 4, 8);
    c.count_known = true;
    c.whole = true;
  } else if (!OpensWithMark(entries) && !EndsWithTrailer(bytes) &&
             (end == bytes.size() || EntryCutShort(bytes, end))) {
    // The record-alone shape, saved entry by entry before each overwrite in
    // a file made for it: its whole entries are put back.
    c.record.assign(bytes.substr(0, end));
  }
  return c;
}

// Makes g_file the file the path names now, for reading and writing when
// it may be written, else for reading. False when there is none or it
// cannot be opened.
bool OpenNamed() {
  const std::string path = FilePath();
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    CloseFile();
    return false;
  }
  if (g_file.fd >= 0 && g_file.path == path && uint64_t(named.st_dev) == g_file.device &&
      uint64_t(named.st_ino) == g_file.inode) {
    return true;
  }
  CloseFile();
  int fd = OpenRegular(path, O_RDWR);
  const bool writable = fd >= 0;
  if (fd < 0) fd = OpenRegular(path, O_RDONLY);
  struct stat held {};
  if (fd < 0 || ::fstat(fd, &held) != 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  g_file = {path, fd, writable, uint64_t(held.st_dev), uint64_t(held.st_ino), g_next_id++};
  return true;
}

// The open file's bytes: its opening (as long as a done write) when it
// shows no pending record, else all of them.
bool ReadOpenFile(std::string* bytes, Contents* contents) {
  if (!ReadAt(g_file.fd, 0, kDoneBytes, bytes)) return false;
  *contents = Parse(*bytes);
  if (contents->stamped || bytes->size() < kHeaderBytes) return true;
  const int64_t size = FileSize(g_file.fd);
  if (size < 0 || size > kMaxFileBytes || !ReadAt(g_file.fd, 0, size_t(size), bytes)) {
    return false;
  }
  *contents = Parse(*bytes);
  return true;
}

bool LockedContents() {
  if (g_locked_known) return true;
  g_locked = Contents();
  if (!OpenNamed()) {
    if (PathExists(FilePath())) return false;
    g_locked_known = true;  // none yet
    return true;
  }
  std::string bytes;
  g_locked_known = ReadOpenFile(&bytes, &g_locked);
  // Only a writer needs to know (LockedWritable).
  g_locked.settled = g_locked.stamped && Settled(bytes, g_locked.count);
  return g_locked_known;
}

// The file is for everyone who shares the directory, that is, who may take
// the global lock by writing the lockfile: whatever database a change is
// to, the next change may be another user's, to another database. So the
// file takes the lockfile's permission bits (read and write for its maker
// in any case) and its group, never the narrower bits of one database,
// which in a sticky directory would shut the others out for good. Only the
// file's owner changes them; bits are only ever added.
void ShareFile(int fd) {
  struct stat lock {}, held {};
  const int lock_fd = EngineState().lockFileHandle;
  if (lock_fd < 0 || ::fstat(lock_fd, &lock) != 0 || ::fstat(fd, &held) != 0 ||
      held.st_uid != ::geteuid()) {
    return;
  }
  // A maker outside the lockfile's group keeps its own.
  if (held.st_gid != lock.st_gid) (void)::fchown(fd, uid_t(-1), lock.st_gid);
  const mode_t wanted = (lock.st_mode & 0666) | 0600;
  if ((held.st_mode & wanted) != wanted) (void)::fchmod(fd, (held.st_mode & 0777) | wanted);
}

// Writes a whole done write over the opening of a file that holds no
// pending record, synced when changes are, before any record is written
// over it. The file is new, its maker was killed before its header, or a
// power cut tore the done write that ended the last change (a change made
// whole before it), whose record's opening may then still stand behind
// the header: a record cut short over that could show it whole again and
// undo a change read as made. The stamp stays, as no database changes; a
// file without one gets a first stamp.
bool Settle() {
  const uint64_t count = g_locked.stamped ? g_locked.count : FirstCount();
  if (!WriteAt(g_file.fd, 0, DoneBytes(count), EngineState().flushAfterWrite != 0)) {
    g_locked_known = false;
    return false;
  }
  g_locked.count = count;
  g_locked.count_known = true;
  g_locked.stamped = true;
  g_locked.settled = true;
  if (EngineState().flushAfterWrite != 0) g_durable_opening = {g_file.id, count};
  return true;
}

// Makes sure the settled opening a record is about to go over is on the
// disk (g_durable_opening).
bool OpeningOnDisk() {
  const ChangeStamp opening{g_file.id, g_locked.count};
  if (g_durable_opening == opening) return true;
  if (!SyncFile(g_file.fd)) return false;
  g_durable_opening = opening;
  return true;
}

// A writable file under the global lock: made when missing, and made anew
// in place of one this process may not write (unless that one holds a
// record still to be put back).
bool LockedWritable() {
  if (!LockedContents()) return false;
  if (g_locked.exists && g_file.writable) {
    if (!g_file.shared) ShareFile(g_file.fd);
    g_file.shared = true;
    return g_locked.pending || g_locked.settled || Settle();
  }
  const std::string path = FilePath();
  if (g_locked.exists) {
    if (g_locked.pending || !RemoveFile(path)) return false;
    CloseFile();
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat held {};
  if (fd >= 0) ShareFile(fd);
  if (fd < 0 || ::fstat(fd, &held) != 0) {
    if (fd >= 0) {
      ::close(fd);
      RemoveFile(path);
    }
    g_locked_known = false;
    return false;
  }
  g_file = {path, fd, true, uint64_t(held.st_dev), uint64_t(held.st_ino), g_next_id++, true};
  g_locked = Contents();
  g_locked.exists = true;
  return Settle();
}

}  // namespace

std::vector<SavedRange> ParseChangeRecord(std::string_view record, size_t* end) {
  std::vector<SavedRange> saved;
  if (end != nullptr) *end = 0;
  size_t at = 0;
  while (at + 2 <= record.size()) {
    const size_t start = at;
    SavedRange s;
    s.file = record[at];
    const size_t n = static_cast<unsigned char>(record[at + 1]);
    at += 2;
    if ((s.file != 'I' && s.file != 'D') || at + n + 12 > record.size()) break;
    s.name.assign(record.substr(at, n));
    at += n;
    s.offset = GetBig(record, at, 8);
    const uint64_t length = GetBig(record, at + 8, 4);
    at += 12;
    if (length > record.size() - at || record.size() - at - length < 4) break;
    s.bytes.assign(record.substr(at, size_t(length)));
    at += size_t(length);
    if (GetBig(record, at, 4) != kplatform::Fnv1a32(record.substr(start, at - start))) break;
    at += 4;
    if (CheckDatabaseName(s.name.c_str()) != 0) break;
    saved.push_back(std::move(s));
    if (end != nullptr) *end = at;
  }
  return saved;
}

namespace {

// One entry in the record's form (db_journal.h).
void AppendEntry(char file, std::string_view name, uint64_t offset, std::string_view bytes,
                 std::string* out) {
  const size_t start = out->size();
  out->push_back(file);
  out->push_back(char(name.size()));
  *out += name;
  PutBig(offset, 8, out);
  PutBig(bytes.size(), 4, out);
  *out += bytes;
  PutBig(kplatform::Fnv1a32(std::string_view(*out).substr(start)), 4, out);
}

}  // namespace

std::string EncodeSavedRange(const SavedRange& range) {
  std::string e;
  e.reserve(2 + range.name.size() + 12 + range.bytes.size() + 4);
  AppendEntry(range.file, range.name, range.offset, range.bytes, &e);
  return e;
}

namespace {

ChangeSnapshot TakeSnapshot() {
  ChangeSnapshot snapshot;
  if (!OpenNamed()) {
    snapshot.known = !PathExists(FilePath());
    snapshot.whole = snapshot.known;
    return snapshot;
  }
  Contents contents;
  if (!ReadOpenFile(&snapshot.bytes, &contents)) {
    snapshot.bytes.clear();
    return snapshot;
  }
  // The header and its seal stand for the whole opening: a change moves
  // the stamp on, and a settle that rewrites the rest changes no database.
  if (contents.stamped) snapshot.bytes.resize(std::min(snapshot.bytes.size(), kSealedBytes));
  snapshot.known = true;
  snapshot.file = g_file.id;
  snapshot.whole = !contents.pending || contents.whole;
  snapshot.state.pending = contents.pending;
  snapshot.state.stamped = contents.stamped;
  snapshot.state.stamp = {g_file.id, contents.count};
  snapshot.record = std::move(contents.record);
  return snapshot;
}

}  // namespace

const ChangeSnapshot& ReadChangeSnapshot() {
  g_latest = TakeSnapshot();
  g_latest_known = !EngineState().lockHeld;
  return g_latest;
}

const ChangeSnapshot& LatestChangeSnapshot() {
  if (!g_latest_known || !g_latest.known) ReadChangeSnapshot();
  return g_latest;
}

ChangeState ReadChangeState() {
  if (!EngineState().lockHeld) return ReadChangeSnapshot().state;
  ChangeState state;
  if (!LockedContents()) {
    state.pending = true;  // unknown: never trusted
    return state;
  }
  state.pending = g_locked.pending;
  state.stamped = g_locked.exists && g_locked.stamped;
  state.stamp = {g_file.id, g_locked.count};
  return state;
}

bool ReadPendingRecord(std::string* record) {
  record->clear();
  if (!LockedContents()) return false;
  if (g_locked.pending) *record = g_locked.record;
  return true;
}

bool WriteChangeRecord(std::string_view record, bool sync) {
  if (record.size() < 2 || !LockedWritable() || !g_locked.stamped) return false;
  if (sync && !OpeningOnDisk()) return false;
  // The mark and the change's number: empty saves of the file the first
  // entry saves.
  const std::string_view name = record.substr(2, static_cast<unsigned char>(record[1]));
  std::string bytes;
  bytes.reserve(2 * kLongestMark + record.size() + kTrailerBytes);
  AppendEntry(record[0], name, 0, "", &bytes);
  AppendEntry(record[0], name, g_locked.count & kNumberMask, "", &bytes);
  bytes += record;
  AppendTrailer(g_locked.count, &bytes);
  // Unknown whether it got there: pending from now on.
  g_locked.pending = true;
  g_record_ours = true;
  g_locked.stamped = false;
  g_locked.settled = false;
  g_locked.record.assign(bytes, 0, bytes.size() - kTrailerBytes);
  // The first page last: a writer killed in between leaves the header of
  // the last change in it, and the bytes past it are never read.
  if (bytes.size() > kPageBytes &&
      !WriteAt(g_file.fd, kPageBytes, std::string_view(bytes).substr(kPageBytes), false)) {
    return false;
  }
  return WriteAt(g_file.fd, 0, std::string_view(bytes).substr(0, kPageBytes), sync);
}

bool EndChange(bool keep_record, ChangeStamp* before, ChangeStamp* after) {
  if (!LockedContents()) return false;
  // Another's record that could not be put back stays for one who may: its
  // being pending keeps every kept index byte untrusted meanwhile.
  if (keep_record || (g_locked.pending && !g_record_ours)) {
    *before = *after = {g_file.id, g_locked.count};
    return true;
  }
  if (!LockedWritable()) return false;
  *before = {g_file.id, g_locked.count};
  *after = {g_file.id, g_locked.count + 1};
  // Over our own record the done write is the change's commit: synced, so
  // no later cut (of the next change's record, written over the same
  // bytes) can show that record whole again once the change reads as made.
  // Over no record it only moves the stamp on.
  const bool sync = g_locked.pending && EngineState().flushAfterWrite != 0;
  if (!WriteAt(g_file.fd, 0, DoneBytes(g_locked.count + 1), sync)) {
    g_locked_known = false;
    return false;
  }
  // Over no record the zeros of the opening before are still on the disk
  // beneath, whichever bytes of this write land.
  const ChangeStamp opening{g_file.id, g_locked.count};
  if (sync || (!g_locked.pending && g_durable_opening == opening)) {
    g_durable_opening = {g_file.id, g_locked.count + 1};
  }
  g_locked.count += 1;
  g_locked.pending = false;
  g_record_ours = false;
  g_locked.stamped = true;
  g_locked.settled = true;
  g_locked.record.clear();
  return true;
}

bool SettleChangeFile() {
  if (!LockedContents()) return false;
  if (!g_locked.exists || !g_locked.pending) return true;
  // A stamp past any the dead writer's readers saw. Nothing of the record
  // stays behind it, whatever its shape: cut short over, it could show
  // itself whole again. A writer killed in between leaves an empty file.
  const uint64_t next = g_locked.count_known ? g_locked.count + 1 : FirstCount();
  if (g_file.writable && ::ftruncate(g_file.fd, 0) == 0 &&
      WriteAt(g_file.fd, 0, DoneBytes(next), true)) {
    g_durable_opening = {g_file.id, next};
    g_locked.count = next;
    g_locked.count_known = true;
    g_locked.pending = false;
    g_locked.stamped = true;
    g_locked.settled = true;
    g_locked.record.clear();
    return true;
  }
  // Not ours to write: the next change makes its own.
  g_locked_known = false;
  if (!RemoveFile(FilePath()) && errno != ENOENT) return false;
  CloseFile();
  return true;
}

void ForgetLockedStamp() {
  g_locked_known = false;
  g_record_ours = false;
  g_latest_known = false;
}

}  // namespace krecdb
