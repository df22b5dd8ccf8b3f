// Power cuts over a change's writes, laid over the files by hand: each
// write cut after any byte or landing any of its sectors, alone or after
// an earlier cut, and what the first process to come makes of the files.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/db_check.h"
#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"
#include "power_cut.h"

namespace krecdb {
namespace {

// A change to a database of 20 keys, whose writes are cut below: an
// update of u1, which has two instances, or an insert of 52 KB.
enum class CutChange { kUpdate, kLargeInsert };
struct CutRow {
  std::string db;
  CutChange change;
};

void PrintTo(const CutRow& row, std::ostream* os) {
  *os << '"' << (row.db.size() <= 20 ? row.db : row.db.substr(0, 8) + "...") << "\" ("
      << row.db.size() << " characters), "
      << (row.change == CutChange::kUpdate ? "an update" : "a large insert");
}

class CutChangeTest : public ::testing::TestWithParam<CutRow> {};

// Issue harden-10: a change ends with one write over the head of its
// record, and a power cut may keep any first bytes of any write. The
// change is made with DBSYNC 1 and its writes are kept; then each write,
// the done write included, is cut after every byte (a write of a large
// instance near its ends and at every sector), over the files as the
// writes before it left them. Whatever the first process to come makes of
// the rollback file, the database is as before the change or as after it.
// The record's opening varies with the name's length: a 2-character
// name's mark ends exactly where the done header's 20 bytes do.
TEST_P(CutChangeTest, Harden10_AChangeCutAtAnyByteOfAnyWriteIsMadeOrWhollyUndone) {
  const CutRow& row = GetParam();
  ktest::TempDir prepared;
  EngineState() = DatabaseEngineState();
  DbDirectory(prepared.path().c_str());
  DbSetFlush(0);
  for (int i = 0; i < 20; ++i) {
    const std::string key = "u" + std::to_string(i);
    ASSERT_EQ(DbWriteRecord(row.db.c_str(), key.c_str(), "v", 1, 'U', 'U'), 0);
  }
  ASSERT_EQ(DbWriteRecord(row.db.c_str(), "u1", "second", 6, 'U', 'U'), 1);
  LetGo();
  std::string large;
  for (int i = 0; large.size() < 52 * 1024; ++i) large += "(CALL " + std::to_string(i) + ") ";
  const auto change = [&] {
    return row.change == CutChange::kUpdate
               ? DbWriteRecord(row.db.c_str(), "u1", "third", 5, 'U', 'U')
               : DbWriteRecord(row.db.c_str(), "n1", large.data(), int(large.size()), 'U', 'U');
  };
  const DatabaseFiles before = FilesOf(prepared.path(), row.db);
  ktest::TempDir made;
  CopyPrepared(prepared, made);
  const std::vector<FileWrite> writes = WritesOfChange(made.path(), row.db, change);
  const DatabaseFiles after = FilesOf(made.path(), row.db);
  ASSERT_GE(writes.size(), 4u);
  const std::string index = row.db + ".fdb", data = row.db + ".fti";
  std::map<std::string, std::string> files = {
      {"rollback", before.rollback}, {index, before.index}, {data, before.data}};
  ktest::TempDir dir;
  CopyPrepared(prepared, dir);
  std::map<std::string, std::string> on_disk = files;
  int wrong = 0;
  std::string first_wrong;
  for (size_t w = 0; w < writes.size(); ++w) {
    for (const size_t cut : CutsOf(writes[w].bytes.size())) {
      std::map<std::string, std::string> torn = files;
      WriteCut(writes[w], cut, &torn[writes[w].file]);
      for (const auto& [name, bytes] : torn) {
        if (on_disk[name] != bytes) Overwrite(dir.Join(name), bytes);
      }
      DatabaseFiles now;
      const std::string problem = MadeOrUndone(dir.path(), row.db, before, after, &now);
      on_disk = {{"rollback", now.rollback}, {index, now.index}, {data, now.data}};
      if (!problem.empty() && wrong++ == 0) {
        first_wrong = writes[w].file + " write " + std::to_string(w + 1) + " of " +
                      std::to_string(writes.size()) + " cut after byte " + std::to_string(cut) +
                      " of " + std::to_string(writes[w].bytes.size()) + ": " + problem;
      }
    }
    WriteCut(writes[w], writes[w].bytes.size(), &files[writes[w].file]);
  }
  EXPECT_EQ(wrong, 0) << "cuts; the first: " << first_wrong;
  // The writes kept are the change: laid over the files before it, they
  // give the files after it.
  EXPECT_TRUE(files[index] == after.index && files[data] == after.data &&
              files["rollback"] == after.rollback);
}

// Names of 1, 2, 3, 20 and 127 characters. A 2-character name's mark ends
// where the done header does: cut after 16-19 bytes, the header's length
// was the mark's sum, or its last bytes, over the number and the entries
// ("ai" and "ae" here, others in other changes).
INSTANTIATE_TEST_SUITE_P(
    Names, CutChangeTest,
    ::testing::Values(CutRow{"i", CutChange::kUpdate}, CutRow{"i", CutChange::kLargeInsert},
                      CutRow{"ai", CutChange::kUpdate}, CutRow{"ai", CutChange::kLargeInsert},
                      CutRow{"aQ", CutChange::kLargeInsert}, CutRow{"ae", CutChange::kUpdate},
                      CutRow{"ae", CutChange::kLargeInsert}, CutRow{"!U", CutChange::kUpdate},
                      CutRow{"aQe", CutChange::kUpdate}, CutRow{"aQe", CutChange::kLargeInsert},
                      CutRow{"units_of_the_bench20", CutChange::kUpdate},
                      CutRow{"units_of_the_bench20", CutChange::kLargeInsert},
                      CutRow{std::string(127, 'n'), CutChange::kUpdate},
                      CutRow{std::string(127, 'n'), CutChange::kLargeInsert}),
    [](const ::testing::TestParamInfo<CutRow>& info) {
      std::string name = "Chars" + std::to_string(info.param.db.size()) + "_";
      for (const char c : info.param.db.substr(0, 4)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "x";
      }
      return name + (info.param.change == CutChange::kUpdate ? "_Update" : "_LargeInsert");
    });


}  // namespace
}  // namespace krecdb
