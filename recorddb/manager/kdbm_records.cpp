// kdbm's records of its own unfinished work: identities of files, the
// record files themselves, the list of optimise copies, and the settling of
// what a dead kdbm left (RecoverInterruptedWork).
#include "kdbm_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/krecdb.h"
#include "kdbm.h"
#include "kplatform/locks.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kdbm {
namespace {

// Records are a few lines; anything longer is not one.
constexpr size_t kMaxRecordBytes = 64 * 1024;
constexpr size_t kTempSuffixLength = 16;  // AtomicWriteFile's hex digits

std::string DatabaseFile(const std::string& name, const char* ext) {
  return krecdb::DatabasePath(name, ext);
}

int OpenCopyIndex(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

struct CopyLine {
  std::string name;
  FileId index, data;
};

bool ParseCopyLine(const std::string& line, CopyLine* copy) {
  const size_t a = line.find(' ');
  const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
  if (b == std::string::npos) return false;
  copy->name = line.substr(0, a);
  return krecdb::CheckDatabaseName(copy->name.c_str()) == 0 &&
         ParseId(std::string_view(line).substr(a + 1, b - a - 1), &copy->index) &&
         ParseId(std::string_view(line).substr(b + 1), &copy->data);
}

std::vector<CopyLine> ReadCopies() {
  std::vector<std::string> lines;
  std::vector<CopyLine> copies;
  if (!ReadRecordLines(kCopiesRecord, kCopiesTitle, &lines)) return copies;
  for (const std::string& line : lines) {
    CopyLine copy;
    if (ParseCopyLine(line, &copy)) copies.push_back(std::move(copy));
  }
  return copies;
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

// True when no living optimise holds the copy's guard (GuardCopy).
bool Unguarded(const std::string& copy) {
  const int fd = OpenCopyIndex(DatabaseFile(copy, ".fdb"));
  if (fd < 0) return true;
  const bool free = kplatform::LockRange(fd, 0, 4, kplatform::LockMode::kExclusive, 0) ==
                    kplatform::LockResult::kLocked;
  ::close(fd);
  return free;
}

// Deletes the file at `path` when it is the one recorded; false when a
// file that is not stays there.
bool DeleteIfRecorded(const std::string& path, FileId recorded) {
  const FileId now = IdOf(path);
  if (!now.present()) return true;
  if (!recorded.present() || !(now == recorded)) return false;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    WarningText(Format("\nWarning: could not delete temp file %s", path.c_str()));
  }
  return true;
}

bool IsTempSuffix(std::string_view suffix) {
  return suffix.size() == kTempSuffixLength &&
         std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The record whose temporary file `file` is named like, or nullptr.
const std::pair<const char*, std::string_view>* TempFileOf(const std::string& file) {
  static const std::pair<const char*, std::string_view> kRecords[] = {
      {kIntentRecord, kIntentTitle}, {kCopiesRecord, kCopiesTitle}};
  for (const auto& record : kRecords) {
    const std::string prefix = kplatform::AtomicWriteTempNamePrefix(record.first);
    if (file.compare(0, prefix.size(), prefix) == 0 &&
        IsTempSuffix(std::string_view(file).substr(prefix.size()))) {
      return &record;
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

std::string RecordPath(const char* name) { return kplatform::JoinPath(DatabaseDirectory(), name); }

bool ReadRecordLines(const char* name, std::string_view title, std::vector<std::string>* lines) {
  lines->clear();
  std::string text;
  if (IdOf(RecordPath(name)).present() == false ||
      kplatform::ReadWholeFile(RecordPath(name), &text, kMaxRecordBytes) != 0) {
    return false;
  }
  kplatform::TextLineSplitter splitter(text);
  bool first = true;
  for (kplatform::TextLine line; splitter.Next(&line);) {
    if (first && line.text != title) return false;
    if (!first) lines->emplace_back(line.text);
    first = false;
  }
  return !first;
}

bool WriteRecordLines(const char* name, std::string_view title,
                      const std::vector<std::string>& lines) {
  std::string text = std::string(title) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return kplatform::AtomicWriteFile(RecordPath(name), text, 0644) == 0;
}

bool RecordCopy(const std::string& name) {
  std::vector<CopyLine> copies = ReadCopies();
  copies.erase(std::remove_if(copies.begin(), copies.end(),
                              [&](const CopyLine& c) { return c.name == name; }),
               copies.end());
  copies.push_back({name, IdOf(DatabaseFile(name, ".fdb")), IdOf(DatabaseFile(name, ".fti"))});
  return WriteCopies(copies);
}

void ForgetCopyIfGone(const std::string& name) {
  std::vector<CopyLine> copies = ReadCopies();
  const auto gone = [&](const CopyLine& c) {
    return c.name == name && !(IdOf(DatabaseFile(name, ".fdb")) == c.index && c.index.present()) &&
           !(IdOf(DatabaseFile(name, ".fti")) == c.data && c.data.present());
  };
  const size_t before = copies.size();
  copies.erase(std::remove_if(copies.begin(), copies.end(), gone), copies.end());
  if (copies.size() != before) WriteCopies(copies);
}

void CleanAbandonedCopies() {
  std::vector<CopyLine> copies = ReadCopies();
  std::vector<CopyLine> kept;
  for (const CopyLine& c : copies) {
    if (IdOf(DatabaseFile(c.name, ".fdb")) == c.index && c.index.present() && !Unguarded(c.name)) {
      kept.push_back(c);  // a living optimise's
      continue;
    }
    // Each file goes only when it is the one this kdbm made; another file
    // now under the name is someone's database.
    DeleteIfRecorded(DatabaseFile(c.name, ".fdb"), c.index);
    DeleteIfRecorded(DatabaseFile(c.name, ".fti"), c.data);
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
    if (const auto* record = TempFileOf(e.name)) {
      const std::string_view title = record->second;
      // Only what the record's own text begins: a file of that name with
      // anything else in it is not ours.
      const std::string path = RecordPath(e.name.c_str());
      const std::string head = std::string(title) + "\n";
      std::string text;
      if (!IdOf(path).present() || kplatform::ReadWholeFile(path, &text, kMaxRecordBytes) != 0) {
        continue;
      }
      const size_t n = std::min(text.size(), head.size());
      if (text.compare(0, n, head, 0, n) == 0) ::unlink(path.c_str());
    }
  }
}

}  // namespace kdbm
