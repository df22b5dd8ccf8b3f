// Power cuts laid over a database directory by hand, for the tests of what
// the first process to come after one makes of the files. A change's
// writes are traced as it makes them; a cut keeps the writes before one
// whole and any first bytes of that one, or any first bytes of each of its
// sectors (a disk may land the sectors of one write in any order).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ktest {
class TempDir;
}

namespace krecdb {

// A prepared directory copied for one run that may be killed or cut.
void CopyPrepared(const ktest::TempDir& prepared, const ktest::TempDir& dir);

// While one stands, the engine's syncs are traced and not made: a test
// that lays power cuts over the files itself only waits for them.
struct SyncsSkipped {
  SyncsSkipped();
  ~SyncsSkipped();
  SyncsSkipped(const SyncsSkipped&) = delete;
  SyncsSkipped& operator=(const SyncsSkipped&) = delete;
};

// The files of one database and the directory's rollback file.
struct DatabaseFiles {
  std::string index, data, rollback;
  bool operator==(const DatabaseFiles&) const = default;
};

// The file's bytes, "" when it does not exist (yet).
std::string Slurp(const std::string& path);
DatabaseFiles FilesOf(const std::string& dir, const std::string& db);
// This process's engine lets go of the directory and starts afresh.
void LetGo();
// A fresh engine over `dir` that does not flush, and u0-u19 written to `db`
// as "v".
void WriteTwentyKeys(const std::string& dir, const std::string& db);
// A record text of 52 KB, longer than any record the rollback file holds whole.
const std::string& LargeRecordText();

// One write a change made to the rollback file or a database file, with
// its bytes.
struct FileWrite {
  std::string file;  // base name
  uint64_t offset = 0;
  std::string bytes;
  bool after_rollback_sync = false;  // the change synced the rollback file before it
};

// Makes `change` in this process over `dir`, syncing as DBSYNC 1 does, and
// returns its writes to the rollback file and the database's two files.
std::vector<FileWrite> WritesOfChange(const std::string& dir, const std::string& db,
                                      const std::function<int()>& change);
// The bytes of `files` named by a write's base name.
std::string& FileOf(DatabaseFiles& files, const std::string& db, const std::string& name);
// `file` once the first `cut` bytes of `write` reached it.
void WriteCut(const FileWrite& write, size_t cut, std::string* file);
// `file` once the first `landed[i]` bytes of the i-th 512-byte sector of
// the file that `write` covers reached it (0: none of it), in any order.
void WriteSectors(const FileWrite& write, const std::vector<size_t>& landed, std::string* file);
// How many of the file's 512-byte sectors `write` covers, and how many of
// its bytes fall in the i-th.
std::vector<size_t> SectorsOf(const FileWrite& write);
// Where a write is cut: after every byte; of a write longer than two pages
// (a large instance appended), near its ends and at every sector.
std::vector<size_t> CutsOf(size_t size);

bool StartsWith(const std::string& bytes, const std::string& prefix);

// The first process to come after a power cut opens the database and puts
// back what the rollback file says. "" when the database is then exactly
// as before the change (the bytes it appended aside) or as after it,
// passes the check, and no record is left; else what is wrong.
// `now`: the files as it left them.
std::string MadeOrUndone(const std::string& dir, const std::string& db, const DatabaseFiles& before,
                         const DatabaseFiles& after, DatabaseFiles* now);

// A directory whose database and rollback files are laid down from bytes
// held here, rewriting only the files that changed since the last time.
class CutDirectory {
 public:
  CutDirectory(std::string dir, std::string db) : dir_(std::move(dir)), db_(std::move(db)) {}
  void Lay(const DatabaseFiles& files);
  // The first process to come opens the database (a reader): the files as
  // it leaves them, which the next Lay() knows. "" or what went wrong.
  std::string Recover(DatabaseFiles* now);
  // Makes `change` over the files as laid (WritesOfChange): its writes, and
  // the files it leaves in `after`.
  std::vector<FileWrite> Make(const std::function<int()>& change, DatabaseFiles* after);
  const std::string& path() const { return dir_; }

 private:
  std::string dir_, db_;
  bool known_ = false;
  DatabaseFiles on_disk_;
};

// What is wrong with `now`, "" when its database is one of `states`, each
// of which passes the check, and the rollback file holds no record. A
// state's files may be followed by bytes an undone change appended, which
// nothing reaches. `index` names the state it is, when it is one.
std::string OneOf(const DatabaseFiles& now, const std::vector<const DatabaseFiles*>& states,
                  size_t* index = nullptr);
// "" when the database `db` of `dir` passes the check, else the problem.
std::string CheckOf(const std::string& dir, const std::string& db);

}  // namespace krecdb
