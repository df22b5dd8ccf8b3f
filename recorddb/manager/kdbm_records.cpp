// kdbm's records of its own unfinished work: identities of files, the
// record files in their checked form (and the temporary files a killed
// writer leaves of them), and the list of optimise copies with the cleaning
// away of what a dead optimise left.
#include "kdbm_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "engine/db_format.h"
#include "engine/krecdb.h"
#include "kplatform/checksum.h"
#include "kdbm.h"
#include "kplatform/locks.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kdbm {
namespace {

// Records are a few lines; anything longer is not one.
constexpr size_t kMaxRecordBytes = 64 * 1024;
constexpr size_t kTempSuffixLength = 16;  // AtomicWriteFile's hex digits
constexpr std::string_view kEndMark = "END ";
constexpr size_t kSumDigits = 16;

std::string DatabaseFile(const std::string& name, const char* ext) {
  return krecdb::DatabasePath(name, ext);
}

int OpenCopyIndex(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string EndLine(std::string_view before) {
  const uint64_t h = kplatform::Fnv1a64(before);
  char sum[kSumDigits + 1];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
  return std::string(kEndMark) + sum;
}

// An END line (its sum not checked), or with `whole` false its beginning.
bool IsEndLine(std::string_view line, bool whole) {
  const size_t mark = std::min(line.size(), kEndMark.size());
  if (line.substr(0, mark) != kEndMark.substr(0, mark)) return false;
  const std::string_view digits = line.substr(mark);
  if (whole ? line.size() != kEndMark.size() + kSumDigits : digits.size() > kSumDigits) {
    return false;
  }
  return std::all_of(digits.begin(), digits.end(), IsHexDigit);
}

// The characters of an identity line ("-" or device:inode:birth, blanks
// between).
bool CanBeginIds(std::string_view text) {
  return text.find_first_not_of("0123456789:- ") == std::string_view::npos;
}

// A copy line: "op" and six digits, then the identities of its ".fdb" and
// ".fti", both "-" while it is being made.
struct CopyLine {
  std::string name;
  FileId index, data;
  bool made() const { return index.present(); }
};

bool ParseCopyLine(std::string_view line, CopyLine* copy) {
  const size_t a = line.find(' ');
  const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
  if (b == std::string_view::npos) return false;
  copy->name = std::string(line.substr(0, a));
  return IsTemporaryName(copy->name, "op") &&
         ParseId(line.substr(a + 1, b - a - 1), &copy->index) &&
         ParseId(line.substr(b + 1), &copy->data) && copy->index.present() == copy->data.present();
}

// The beginning of "op" or "db" and six digits.
bool BeginsTemporaryName(std::string_view text, std::string_view prefix) {
  const std::string whole = std::string(prefix) + "000000";
  return text.size() <= whole.size() &&
         IsTemporaryName(std::string(text) + whole.substr(text.size()), prefix);
}

bool CopyLineFits(size_t, std::string_view line, bool whole) {
  CopyLine copy;
  if (whole) return ParseCopyLine(line, &copy);
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return BeginsTemporaryName(line, "op");
  return IsTemporaryName(line.substr(0, blank), "op") && CanBeginIds(line.substr(blank + 1));
}

// The lines of a record's text: title first, the END line last when
// there is one. False when it is not the record titled `title` or kdbm's
// form of one (LF after every line, END only last and with its sum).
bool SplitRecord(std::string_view text, std::string_view title, std::vector<std::string>* lines,
                 bool* ended) {
  lines->clear();
  *ended = false;
  if (text.empty() || text.back() != '\n') return false;
  size_t at = 0;
  for (size_t n = 0; at < text.size(); ++n) {
    const size_t lf = text.find('\n', at);
    const std::string_view line = text.substr(at, lf - at);
    if (n == 0 && line != title) return false;
    if (n > 0 && IsEndLine(line, true)) {
      *ended = true;
      return lf + 1 == text.size() && line == EndLine(text.substr(0, at));
    }
    if (n > 0) lines->emplace_back(line);
    at = lf + 1;
  }
  return true;
}

using LineFits = bool (*)(size_t index, std::string_view line, bool whole);

struct RecordKind {
  const char* name;
  std::string_view title;
  LineFits fits;
};

constexpr RecordKind kRecordKinds[] = {{kIntentRecord, kIntentTitle, IntentLineFits},
                                       {kCopiesRecord, kCopiesTitle, CopyLineFits}};

// Whether all of `text` is a record of `kind` or the beginning of one, as
// a writer killed before its rename leaves its temporary file.
bool IsRecordOrItsStart(const RecordKind& kind, std::string_view text) {
  if (text.size() > kMaxRecordBytes) return false;
  size_t at = 0;
  for (size_t n = 0; at < text.size(); ++n) {
    const size_t lf = text.find('\n', at);
    const bool whole = lf != std::string_view::npos;
    const std::string_view line = text.substr(at, (whole ? lf : text.size()) - at);
    if (n == 0) {
      if (whole ? line != kind.title : kind.title.substr(0, line.size()) != line) return false;
    } else if (IsEndLine(line, whole)) {
      // The last line: whole only with its sum over all before it.
      return !whole || (lf + 1 == text.size() && line == EndLine(text.substr(0, at)));
    } else if (!kind.fits(n - 1, line, whole)) {
      return false;
    }
    if (!whole) break;
    at = lf + 1;
  }
  return true;
}

// The copies record as it stands: whole, or not to be acted on.
RecordState ReadCopies(std::vector<CopyLine>* copies) {
  copies->clear();
  std::vector<std::string> lines;
  const RecordState state = ReadRecord(kCopiesRecord, kCopiesTitle, &lines);
  for (const std::string& line : lines) {
    CopyLine copy;
    if (!ParseCopyLine(line, &copy)) return RecordState::kDamaged;
    copies->push_back(std::move(copy));
  }
  return state;
}

bool WriteCopies(const std::vector<CopyLine>& copies) {
  if (copies.empty()) {
    return ::unlink(RecordPath(kCopiesRecord).c_str()) == 0 || errno == ENOENT;
  }
  std::vector<std::string> lines;
  for (const CopyLine& c : copies) {
    lines.push_back(c.name + " " + IdText(c.index) + " " + IdText(c.data));
  }
  return WriteRecordLines(kCopiesRecord, kCopiesTitle, lines);
}

// The copies record with `name`'s line replaced by `line`; false when the
// record is there but not whole (writing over it would lose what it names).
bool SetCopyLine(const std::string& name, const CopyLine& line) {
  std::vector<CopyLine> copies;
  const RecordState state = ReadCopies(&copies);
  if (state != RecordState::kWhole && state != RecordState::kMissing) return false;
  copies.erase(std::remove_if(copies.begin(), copies.end(),
                              [&](const CopyLine& c) { return c.name == name; }),
               copies.end());
  copies.push_back(line);
  return WriteCopies(copies);
}

// True when no living optimise holds the copy's guard (GuardCopy).
bool Unguarded(const std::string& copy) {
  const int fd = OpenCopyIndex(DatabaseFile(copy, ".fdb"));
  if (fd < 0) return true;
  const bool free = kplatform::LockRange(fd, 0, 4, kplatform::LockMode::kExclusive, 0) ==
                    kplatform::LockResult::kLocked;
  ::close(fd);
  return free;
}

// Whether the file holds no more than creating an empty database writes to
// it (all of it, a beginning, or nothing): what a copy being made can hold
// before kdbm writes anything into it.
bool HoldsAtMostAFreshHeader(const std::string& path, const char* ext) {
  std::string header;
  if (std::string_view(ext) == ".fti") {
    header = krecdb::kDataHeader;
  } else {
    header.assign(krecdb::kIndexHeaderBytes, '\0');
    header.replace(0, 4, "DATE");
  }
  // A link is not a file kdbm made, whatever it leads to.
  std::string bytes;
  return IdOf(path).present() && kplatform::ReadFileHead(path, &bytes, header.size() + 1) == 0 &&
         header.compare(0, bytes.size(), bytes) == 0 && bytes.size() <= header.size();
}

bool IsTempSuffix(std::string_view suffix) {
  return suffix.size() == kTempSuffixLength &&
         std::all_of(suffix.begin(), suffix.end(), IsHexDigit);
}

// The record whose temporary file `file` is named like, or nullptr.
const RecordKind* TempFileOf(const std::string& file) {
  for (const RecordKind& kind : kRecordKinds) {
    const std::string prefix = kplatform::AtomicWriteTempNamePrefix(kind.name);
    if (file.compare(0, prefix.size(), prefix) == 0 &&
        IsTempSuffix(std::string_view(file).substr(prefix.size()))) {
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace

FileId IdOf(const std::string& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME,
              &stx) == 0) {
    if (!S_ISREG(stx.stx_mode)) return {};
    const uint64_t birth = (stx.stx_mask & STATX_BTIME)
                               ? uint64_t(stx.stx_btime.tv_sec) * 1000000000u + stx.stx_btime.tv_nsec
                               : 0;
    return {uint64_t(::makedev(stx.stx_dev_major, stx.stx_dev_minor)), stx.stx_ino, birth};
  }
  // Where statx is refused (some container filters), without the birth time.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {uint64_t(st.st_dev), uint64_t(st.st_ino), 0};
}

std::string IdText(FileId id) {
  if (!id.present()) return "-";
  return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" +
         std::to_string(id.birth);
}

bool ParseId(std::string_view text, FileId* id) {
  if (text == "-") {
    *id = {};
    return true;
  }
  uint64_t parts[3] = {0, 0, 0};
  int part = 0;
  size_t digits = 0;
  for (char c : text) {
    if (c == ':') {
      if (digits == 0 || ++part > 2) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9' && ++digits <= 19) {
      parts[part] = parts[part] * 10 + uint64_t(c - '0');
    } else {
      return false;
    }
  }
  if (part != 2 || digits == 0) return false;
  *id = {parts[0], parts[1], parts[2]};
  return id->present();
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != 8 || name.substr(0, 2) != prefix) return false;
  return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IntentLineFits(size_t index, std::string_view line, bool whole) {
  const auto name_fits = [&] {
    const std::string name(line);
    return krecdb::CheckDatabaseName(name.c_str()) == 0 ||
           (!whole && (name.empty() || krecdb::CheckDatabaseName((name + "x").c_str()) == 0));
  };
  switch (index) {
    case 0:  // the database replaced
      return name_fits();
    case 1:  // its copy, empty for a removal
      return whole ? line.empty() || IsTemporaryName(line, "op") : BeginsTemporaryName(line, "op");
    case 2:  // the old files' name
      return whole ? IsTemporaryName(line, "db") : BeginsTemporaryName(line, "db");
    case 3: {  // the source's and the copy's files
      if (!whole) return CanBeginIds(line);
      FileId id;
      size_t ids = 0;
      for (size_t at = 0; at <= line.size(); ++ids) {
        const size_t end = std::min(line.find(' ', at), line.size());
        if (!ParseId(line.substr(at, end - at), &id)) return false;
        at = end + 1;
      }
      return ids == 4;
    }
    default:
      return false;
  }
}

std::string RecordPath(const char* name) { return kplatform::JoinPath(DatabaseDirectory(), name); }

RecordState ReadRecord(const char* name, std::string_view title, std::vector<std::string>* lines) {
  lines->clear();
  const std::string path = RecordPath(name);
  if (!PathExists(path)) return RecordState::kMissing;
  std::string text;
  bool ended = false;
  if (!IdOf(path).present() || kplatform::ReadWholeFile(path, &text, kMaxRecordBytes) != 0 ||
      !SplitRecord(text, title, lines, &ended)) {
    lines->clear();
    return RecordState::kDamaged;
  }
  return ended ? RecordState::kWhole : RecordState::kUnproven;
}

bool WriteRecordLines(const char* name, std::string_view title,
                      const std::vector<std::string>& lines) {
  std::string text = std::string(title) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  text += EndLine(text) + "\n";
  return kplatform::AtomicWriteFile(RecordPath(name), text, 0644) == 0;
}

bool RecordCopyToBeMade(const std::string& name) { return SetCopyLine(name, {name, {}, {}}); }

bool RecordCopy(const std::string& name) {
  const CopyLine copy{name, IdOf(DatabaseFile(name, ".fdb")), IdOf(DatabaseFile(name, ".fti"))};
  return copy.index.present() && copy.data.present() && SetCopyLine(name, copy);
}

void ForgetCopyIfGone(const std::string& name) {
  std::vector<CopyLine> copies;
  if (ReadCopies(&copies) != RecordState::kWhole) return;
  const auto gone = [&](const CopyLine& c) {
    const FileId index = IdOf(DatabaseFile(name, ".fdb")), data = IdOf(DatabaseFile(name, ".fti"));
    if (c.name != name) return false;
    if (!c.made()) return !index.present() && !data.present();
    return !(index == c.index) && !(data == c.data);
  };
  const size_t before = copies.size();
  copies.erase(std::remove_if(copies.begin(), copies.end(), gone), copies.end());
  if (copies.size() != before) WriteCopies(copies);
}

void CleanAbandonedCopies() {
  std::vector<CopyLine> copies;
  const RecordState state = ReadCopies(&copies);
  if (state == RecordState::kMissing) return;
  if (state != RecordState::kWhole) {
    WarningText(Format("\nIgnored %s: it records no optimise copies of the files here\n",
                       RecordPath(kCopiesRecord).c_str()));
    return;
  }
  std::vector<CopyLine> kept;
  for (const CopyLine& c : copies) {
    if (c.made()) {
      const bool index_ours = IdOf(DatabaseFile(c.name, ".fdb")) == c.index;
      const bool data_ours = IdOf(DatabaseFile(c.name, ".fti")) == c.data;
      if (index_ours && !Unguarded(c.name)) {
        kept.push_back(c);  // a living optimise's
      } else if ((index_ours || data_ours) &&
                 !RemoveOwnPair(c.name, true, [&](const std::string& path, const char* ext) {
                   return IdOf(path) == (std::string_view(ext) == ".fdb" ? c.index : c.data);
                 })) {
        // A file of it beside someone else's: kept, and still recorded.
        kept.push_back(c);
      }
    } else {
      // Made while kdbm held the global lock, so no living optimise's. What
      // holds more than a fresh empty database is someone's since: it stays,
      // and is no copy of kdbm's.
      RemoveOwnPair(c.name, true, HoldsAtMostAFreshHeader);
    }
  }
  if (kept.size() != copies.size()) WriteCopies(kept);
}

bool RecordLeftoversExist() {
  std::vector<kplatform::DirEntry> entries;
  if (kplatform::ListDirectory(DatabaseDirectory(), &entries) != 0) return false;
  return std::any_of(entries.begin(), entries.end(),
                     [](const kplatform::DirEntry& e) { return TempFileOf(e.name) != nullptr; });
}

void RemoveRecordLeftovers() {
  std::vector<kplatform::DirEntry> entries;
  if (kplatform::ListDirectory(DatabaseDirectory(), &entries) != 0) return;
  for (const kplatform::DirEntry& e : entries) {
    const RecordKind* kind = TempFileOf(e.name);
    if (kind == nullptr) continue;
    // Only what is all kdbm's record: a file of that name with anything
    // else in it is not ours.
    const std::string path = RecordPath(e.name.c_str());
    std::string text;
    if (IdOf(path).present() && kplatform::ReadWholeFile(path, &text, kMaxRecordBytes) == 0 &&
        IsRecordOrItsStart(*kind, text)) {
      ::unlink(path.c_str());
    }
  }
}

}  // namespace kdbm
