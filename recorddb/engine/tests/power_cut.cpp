/*
 * Simulates power cuts during a database change. WritesOfChange runs the change once with I/O
 * tracing and keeps its writes to the index, data and rollback files, each marked by whether a
 * rollback sync came before it. WriteCut and WriteSectors lay a prefix of one write, or chosen
 * parts of its 512-byte sectors, onto in-memory copies of the files, and CutDirectory::Lay puts
 * those copies on disk. Recover, MadeOrUndone, OneOf and CheckOf then reopen the database and
 * judge the bytes against the allowed states. LetGo between steps makes each open start from a
 * fresh engine state.
 */
#include "power_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/db_check.h"
#include "engine/db_io.h"
#include "engine/krecdb.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"

namespace krecdb {
namespace {

constexpr size_t kSectorBytes = 512;

// The rollback file's bytes hold a record still to be put back, as
// RollbackRecordPending reads the file.
bool RecordPending(const std::string& rollback) {
  // A short or headerless file counts as pending whenever it holds any byte, so the 7-byte
  // "KRBK\0\0\0" is pending.
  if (rollback.size() < 20 || rollback.compare(0, 4, "KRBK") != 0) return !rollback.empty();
  // Any non-zero byte among the length bytes 12 to 19 means pending; npos or a position of 20 or
  // more means none.
  return rollback.find_first_not_of('\0', 12) < 20;
}

}  // namespace

// Syncs are skipped only for the guard's lifetime.
SyncsSkipped::SyncsSkipped() { SkipSyncsForTesting(true); }
SyncsSkipped::~SyncsSkipped() { SkipSyncsForTesting(false); }

void CopyPrepared(const ktest::TempDir& prepared, const ktest::TempDir& dir) {
  std::filesystem::copy(prepared.path(), dir.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

std::string Slurp(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

DatabaseFiles FilesOf(const std::string& dir, const std::string& db) {
  return {Slurp(dir + "/" + db + ".fdb"), Slurp(dir + "/" + db + ".fti"), Slurp(dir + "/rollback")};
}

void LetGo() {
  DbClose(nullptr);
  const std::string dir = DbDirectory(nullptr);
  DbDirectory(dir.c_str());  // closes the lockfile and the logfile
  EngineState() = DatabaseEngineState();
}

void WriteTwentyKeys(const std::string& dir, const std::string& db) {
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.c_str());
  DbSetFlush(0);
  for (int i = 0; i < 20; ++i) {
    const std::string key = "u" + std::to_string(i);
    ASSERT_EQ(DbWriteRecord(db.c_str(), key.c_str(), "v", 1, 'U', 'U'), 0);
  }
}

const std::string& LargeRecordText() {
  static const std::string text = [] {
    std::string large;
    // Appends numbered entries ("(CALL 0) ", "(CALL 1) ", ...) until the text reaches 52 KB; the
    // static builds it once.
    for (int i = 0; large.size() < 52 * 1024; ++i) large += "(CALL " + std::to_string(i) + ") ";
    return large;
  }();
  return text;
}

std::vector<FileWrite> WritesOfChange(const std::string& dir, const std::string& db,
                                      const std::function<int()>& change) {
  // Closing first means the change opens its files itself; flush 1 makes its syncs appear in the
  // trace.
  LetGo();
  DbDirectory(dir.c_str());
  DbSetFlush(1);
  std::vector<IoEvent> events;
  TraceIoForTesting(&events);
  const int result = change();
  TraceIoForTesting(nullptr);
  LetGo();
  // EXPECT rather than ASSERT so the traced writes are still returned.
  EXPECT_GE(result, 0) << "the change failed";
  std::vector<FileWrite> writes;
  bool rollback_synced = false;
  for (IoEvent& e : events) {
    // Once any rollback sync is seen, every later write is marked as coming after it.
    rollback_synced = rollback_synced || (e.kind == 's' && e.file == "rollback");
    if (e.kind == 'w' && (e.file == "rollback" || e.file == db + ".fdb" || e.file == db + ".fti")) {
      writes.push_back({e.file, e.offset, std::move(e.bytes), rollback_synced});
    }
  }
  return writes;
}

// Any name other than the index or data file maps to the rollback bytes.
std::string& FileOf(DatabaseFiles& files, const std::string& db, const std::string& name) {
  if (name == db + ".fdb") return files.index;
  if (name == db + ".fti") return files.data;
  return files.rollback;
}

void WriteCut(const FileWrite& write, size_t cut, std::string* file) {
  if (cut == 0) return;
  // The file grows with zeros when needed, e.g. a 10-byte write at offset 100 cut to 4 on a
  // 102-byte file resizes it to 104 and replaces bytes 100 to 103.
  if (file->size() < write.offset + cut) file->resize(write.offset + cut, '\0');
  file->replace(write.offset, cut, write.bytes, 0, cut);
}

std::vector<size_t> SectorsOf(const FileWrite& write) {
  std::vector<size_t> sizes;
  for (uint64_t at = write.offset; at < write.offset + write.bytes.size();) {
    // A 30-byte write at offset 500 splits into sectors of 12 and 18 bytes.
    const uint64_t sector_end = (at / kSectorBytes + 1) * kSectorBytes;
    const uint64_t end = std::min<uint64_t>(sector_end, write.offset + write.bytes.size());
    sizes.push_back(size_t(end - at));
    at = end;
  }
  return sizes;
}

void WriteSectors(const FileWrite& write, const std::vector<size_t>& landed, std::string* file) {
  size_t from = 0;
  const std::vector<size_t> sizes = SectorsOf(write);
  for (size_t i = 0; i < sizes.size() && i < landed.size(); ++i) {
    // Each sector gets at most its own size; 0 leaves it untouched, while `from` still moves past
    // the whole sector.
    const size_t n = std::min(landed[i], sizes[i]);
    if (n > 0) {
      const uint64_t at = write.offset + from;
      if (file->size() < at + n) file->resize(at + n, '\0');
      file->replace(at, n, write.bytes, from, n);
    }
    from += sizes[i];
  }
}

std::vector<size_t> CutsOf(size_t size) {
  std::vector<size_t> cuts;
  for (size_t cut = 1; cut <= size; ++cut) {
    // Writes up to 8192 bytes get every cut; larger ones get the first 16, the last 17 and each
    // multiple of 512, e.g. 52 cuts for 10000 bytes.
    if (size <= 8192 || cut <= 16 || cut + 16 >= size || cut % 512 == 0) cuts.push_back(cut);
  }
  return cuts;
}

bool StartsWith(const std::string& bytes, const std::string& prefix) {
  return bytes.compare(0, prefix.size(), prefix) == 0;
}

std::string MadeOrUndone(const std::string& dir, const std::string& db, const DatabaseFiles& before,
                         const DatabaseFiles& after, DatabaseFiles* now) {
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.c_str());
  // The open's own changes are read back into `now` before judging.
  const bool opened = DbOpen(db.c_str(), 1) != nullptr;
  LetGo();
  *now = FilesOf(dir, db);
  if (!opened) return "not opened";
  const std::string check = CheckOf(dir, db);
  // Made means both files equal `after`; undone allows bytes appended past the `before` files.
  if (!(now->index == after.index && now->data == after.data) &&
      !(StartsWith(now->index, before.index) && StartsWith(now->data, before.data))) {
    return check.empty() ? "half changed" : "half changed: " + check;
  }
  if (!check.empty()) return "invalid: " + check;
  if (RecordPending(now->rollback)) return "a record left";
  return "";
}

void CutDirectory::Lay(const DatabaseFiles& files) {
  const std::pair<const std::string*, const std::string*> kFiles[] = {
      {&files.index, &on_disk_.index}, {&files.data, &on_disk_.data},
      {&files.rollback, &on_disk_.rollback}};
  const std::string kNames[] = {db_ + ".fdb", db_ + ".fti", "rollback"};
  for (size_t i = 0; i < 3; ++i) {
    // The first Lay writes all three files; later ones write only the files whose bytes changed.
    if (!known_ || *kFiles[i].first != *kFiles[i].second) {
      Overwrite(dir_ + "/" + kNames[i], *kFiles[i].first);
    }
  }
  on_disk_ = files;
  known_ = true;
}

std::string CutDirectory::Recover(DatabaseFiles* now) {
  EngineState() = DatabaseEngineState();
  DbDirectory(dir_.c_str());
  const bool opened = DbOpen(db_.c_str(), 1) != nullptr;
  LetGo();
  // Disk is taken to hold what the open left, so the next Lay compares against it.
  on_disk_ = *now = FilesOf(dir_, db_);
  known_ = true;
  return opened ? "" : "not opened";
}

std::vector<FileWrite> CutDirectory::Make(const std::function<int()>& change,
                                          DatabaseFiles* after) {
  std::vector<FileWrite> writes = WritesOfChange(dir_, db_, change);
  on_disk_ = *after = FilesOf(dir_, db_);
  known_ = true;
  return writes;
}

std::string OneOf(const DatabaseFiles& now, const std::vector<const DatabaseFiles*>& states,
                  size_t* index) {
  size_t found = states.size();
  // Exact matches are tried over all states first, so an exact state wins over an earlier state
  // that is only a prefix.
  for (size_t i = 0; i < states.size() && found == states.size(); ++i) {
    if (now.index == states[i]->index && now.data == states[i]->data) found = i;
  }
  // Bytes appended past a state's files: nothing in them reaches there.
  for (size_t i = 0; i < states.size() && found == states.size(); ++i) {
    if (StartsWith(now.index, states[i]->index) && StartsWith(now.data, states[i]->data)) found = i;
  }
  if (index != nullptr) *index = found;
  if (found == states.size()) return "the database is none of the states it may be in";
  if (RecordPending(now.rollback)) return "a record left";
  return "";
}

std::string CheckOf(const std::string& dir, const std::string& db) {
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.c_str());
  DatabaseSlot* slot = DbOpen(db.c_str(), 1);
  std::string problem;
  if (slot == nullptr) {
    problem = "not opened";
  } else if (!CheckDatabase(*slot, &problem) && problem.empty()) {
    problem = "invalid";
  }
  LetGo();
  return problem;
}

}  // namespace krecdb
