// Power cuts over a change's writes, laid over the files by hand: each
// write cut after any byte or landing any of its sectors, alone or after
// an earlier cut, and what the first process to come makes of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/db_check.h"
#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"
#include "power_cut.h"
#include "record_layout.h"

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
  const SyncsSkipped skipped;
  ktest::TempDir prepared;
  ASSERT_NO_FATAL_FAILURE(WriteTwentyKeys(prepared.path(), row.db));
  ASSERT_EQ(DbWriteRecord(row.db.c_str(), "u1", "second", 6, 'U', 'U'), 1);
  LetGo();
  const std::string& large = LargeRecordText();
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

// The changes of the tests below, to a database of 20 keys u0..u19 whose
// u1 has two instances, and a bucket of 16 keys written in tree order: an
// update of u1, an insert of 52 KB, a status change of u2, a reorder of
// the bucket (which saves its 16 entries' links: with a 2-character name
// its record's trailer lies in the done write's second sector).
enum class Step { kUpdate, kLargeInsert, kStatus, kReorder };

// The 16 keys of one bucket that holds no "u" key, in tree order.
const std::vector<std::string>& ReorderedKeys() {
  static const std::vector<std::string> keys = [] {
    std::set<int> used;
    for (int i = 0; i < 20; ++i) used.insert(DbKeyHash("u" + std::to_string(i)));
    std::map<int, std::vector<std::string>> by_bucket;
    for (int i = 0;; ++i) {
      std::string key = "r" + std::to_string(i);
      const int bucket = DbKeyHash(key);
      if (used.count(bucket) != 0) continue;
      std::vector<std::string>& same = by_bucket[bucket];
      same.push_back(std::move(key));
      if (same.size() == 16) {
        std::sort(same.begin(), same.end(), [](const std::string& a, const std::string& b) {
          return DbCompareKeys(a, b) < 0;
        });
        return same;
      }
    }
  }();
  return keys;
}

const char* NameOf(Step step) {
  switch (step) {
    case Step::kUpdate: return "an update";
    case Step::kLargeInsert: return "a large insert";
    case Step::kStatus: return "a status change";
    case Step::kReorder: return "a reorder";
  }
  return "";
}

void PrepareTwentyKeys(const ktest::TempDir& dir, const std::string& db) {
  ASSERT_NO_FATAL_FAILURE(WriteTwentyKeys(dir.path(), db));
  ASSERT_EQ(DbWriteRecord(db.c_str(), "u1", "second", 6, 'U', 'U'), 1);
  for (const std::string& key : ReorderedKeys()) {
    ASSERT_EQ(DbWriteRecord(db.c_str(), key.c_str(), "r", 1, 'U', 'U'), 0);
  }
  LetGo();
}

std::function<int()> ChangeOf(Step step, const std::string& db) {
  return [step, db] {
    const std::string& large = LargeRecordText();
    switch (step) {
      case Step::kUpdate: return DbWriteRecord(db.c_str(), "u1", "third", 5, 'U', 'U');
      case Step::kLargeInsert:
        return DbWriteRecord(db.c_str(), "n1", large.data(), int(large.size()), 'U', 'U');
      case Step::kStatus: return DbSetStatusLocked(db.c_str(), "u2", 'Q');
      case Step::kReorder: {
        if (DbGlobalLock(1) != 1) return -1;
        DatabaseSlot* slot = DbOpen(db.c_str(), 2);
        const int bucket = DbKeyHash(ReorderedKeys()[0]);
        const int r = slot != nullptr ? DbRebalanceBucket(slot, bucket, -1) : -1;
        DbGlobalLock(0);
        return r;
      }
    }
    return -1;
  };
}

// The last write to the rollback file: the done write that ends the change.
size_t DoneWriteOf(const std::vector<FileWrite>& writes) {
  size_t done = writes.size();
  for (size_t w = 0; w < writes.size(); ++w) {
    if (writes[w].file == "rollback") done = w;
  }
  return done;
}

// `files` with `writes[0, count)` laid whole.
DatabaseFiles LaidWhole(DatabaseFiles files, const std::string& db,
                        const std::vector<FileWrite>& writes, size_t count) {
  for (size_t w = 0; w < count && w < writes.size(); ++w) {
    WriteCut(writes[w], writes[w].bytes.size(), &FileOf(files, db, writes[w].file));
  }
  return files;
}

// Where a power cut ends the done write of a record whose name has n
// characters: after every byte of the header and its seal, and around
// the ends of the record's mark (at 18 + n) and number (at 36 + 2n), of
// the first sector and of the write.
std::vector<size_t> FirstCuts(size_t n, size_t size) {
  std::vector<size_t> cuts;
  for (size_t cut = 1; cut < size; ++cut) {
    const bool mark_end = cut + 1 >= 18 + n && cut <= 19 + n;
    const bool number_end = cut + 1 >= 36 + 2 * n && cut <= 37 + 2 * n;
    if (cut <= 32 || mark_end || number_end || cut == 40 || cut == 64 || cut % 512 <= 1 ||
        cut + 1 == size) {
      cuts.push_back(cut);
    }
  }
  return cuts;
}

// Where a power cut ends a write of the next change, whose record's name
// has n characters. Its writes to the rollback file before its record is
// whole (a settle, the record): after every byte of a header and its
// seal, around the end of its mark, over the bytes where its number
// differs from an older record's (its offset and sum, from 24 + 2n) and a
// little past, then every 32nd byte and near its end. Its other writes
// (to the database's files, the done write): near their ends, as a cut of
// those is the single cut's case (CutChangeTest).
std::vector<size_t> SecondCuts(const FileWrite& write, bool before_record_whole, size_t n) {
  const size_t size = write.bytes.size();
  std::vector<size_t> cuts;
  for (size_t cut = 1; cut <= size; ++cut) {
    const bool mark_end = cut + 1 >= 18 + n && cut <= 19 + n;
    const bool number = cut + 2 >= 24 + 2 * n && cut <= 40 + 2 * n;
    if ((before_record_whole && (cut <= 32 || mark_end || number || cut % 32 == 0)) ||
        cut <= 1 || cut + 1 >= size) {
      cuts.push_back(cut);
    }
  }
  return cuts;
}

std::string StepName(Step step) {
  switch (step) {
    case Step::kUpdate: return "Update";
    case Step::kLargeInsert: return "LargeInsert";
    case Step::kStatus: return "Status";
    case Step::kReorder: return "Reorder";
  }
  return "";
}

struct TwoCutRow {
  std::string db;
  Step first, next;
};

void PrintTo(const TwoCutRow& row, std::ostream* os) {
  *os << '"' << (row.db.size() <= 20 ? row.db : row.db.substr(0, 8) + "...") << "\" ("
      << row.db.size() << " characters), " << NameOf(row.first) << ", then " << NameOf(row.next);
}

// The first change of a row made over a database of 20 keys, its done
// write cut by a power cut, the first process to come after, then the
// next change cut by a second power cut at any of SecondCuts.
std::string TwoCutTestName(const ::testing::TestParamInfo<TwoCutRow>& info) {
  std::string name = "Chars" + std::to_string(info.param.db.size()) + "_";
  for (const char c : info.param.db.substr(0, 4)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "x";
  }
  return name + "_" + StepName(info.param.first) + "Then" + StepName(info.param.next);
}

class TwoCuts {
 public:
  explicit TwoCuts(const TwoCutRow& row) : row_(row), cut_(dir_.path(), row.db) {
    PrepareTwentyKeys(prepared_, row.db);
    CopyPrepared(prepared_, made_);
    before_ = FilesOf(prepared_.path(), row.db);
    const std::vector<FileWrite> writes =
        WritesOfChange(made_.path(), row.db, ChangeOf(row.first, row.db));
    after_ = FilesOf(made_.path(), row.db);
    EXPECT_EQ(CheckOf(prepared_.path(), row.db), "");
    EXPECT_EQ(CheckOf(made_.path(), row.db), "");
    const size_t d = DoneWriteOf(writes);
    EXPECT_LT(d, writes.size());
    if (d < writes.size()) done_ = writes[d];
    until_done_ = LaidWhole(before_, row.db, writes, d);
    CopyPrepared(prepared_, dir_);
  }

  const FileWrite& done() const { return done_; }

  // The done write with the first `landed[i]` bytes of its i-th sector on
  // the disk (`why` says so). The first process to come must find the
  // change made or wholly undone; with `then_next`, the next change is cut
  // too, once for each state the first process may leave.
  void Cut(const std::string& why, const std::vector<size_t>& landed, bool then_next) {
    DatabaseFiles torn = until_done_;
    WriteSectors(done_, landed, &torn.rollback);
    cut_.Lay(torn);
    DatabaseFiles first;
    size_t which = 0;
    ++cases_;
    std::string problem = cut_.Recover(&first);
    if (problem.empty()) problem = OneOf(first, {&before_, &after_}, &which);
    if (!problem.empty()) {
      return Fault(why + ": " + problem + "; check: " + CheckOf(dir_.path(), row_.db));
    }
    read_as_made_ += which == 1;
    if (then_next && seen_.insert(first.index + first.data + first.rollback).second) {
      CutNext(why + (which == 1 ? " (made)" : " (undone)"), first, which == 1);
    }
  }

  // Gtest's verdict on every cut so far.
  void Expect() const {
    EXPECT_EQ(wrong_, 0) << "of " << cases_ << " cuts; the first: " << first_wrong_;
    EXPECT_GT(read_as_made_, 0) << "no first cut left the change made";
  }

 private:
  void Fault(const std::string& what) {
    if (wrong_++ == 0) first_wrong_ = what;
  }

  // The next change over `first`, each of its writes cut at SecondCuts over
  // the files as the writes before it left them: the database must stay
  // `first`, or become that and the next change.
  void CutNext(const std::string& why, const DatabaseFiles& first, bool made) {
    DatabaseFiles next_made;
    const std::vector<FileWrite> next = cut_.Make(ChangeOf(row_.next, row_.db), &next_made);
    if (const std::string check = CheckOf(dir_.path(), row_.db); !check.empty()) {
      return Fault(why + ", the next change: " + check);
    }
    // The writes kept are the next change, all of it: laid over the files
    // the first process left, they give the files after it.
    if (!(LaidWhole(first, row_.db, next, next.size()) == next_made)) {
      return Fault(why + ": the next change wrote more than traced");
    }
    bool record_whole = false;  // a write to a database file follows the record
    for (size_t w = 0; w < next.size(); ++w) {
      const DatabaseFiles until = LaidWhole(first, row_.db, next, w);
      record_whole = record_whole || next[w].file != "rollback";
      for (const size_t t2 : SecondCuts(next[w], !record_whole, row_.db.size())) {
        ++cases_;
        DatabaseFiles second = until;
        WriteCut(next[w], t2, &FileOf(second, row_.db, next[w].file));
        cut_.Lay(second);
        DatabaseFiles now;
        std::string problem = cut_.Recover(&now);
        if (problem.empty()) problem = OneOf(now, {&first, &next_made});
        if (!problem.empty() && made && OneOf(now, {&before_}).empty()) {
          problem = "the change read as made is undone";
        }
        if (!problem.empty()) {
          Fault(why + ", write " + std::to_string(w + 1) + " of " + std::to_string(next.size()) +
                " (" + next[w].file + ") cut after " + std::to_string(t2) + ": " + problem);
        }
      }
    }
  }

  const TwoCutRow row_;
  const SyncsSkipped skipped_;
  ktest::TempDir prepared_, made_, dir_;
  CutDirectory cut_;
  DatabaseFiles before_, after_, until_done_;
  FileWrite done_;
  int cases_ = 0, wrong_ = 0, read_as_made_ = 0;
  std::string first_wrong_;
  std::set<std::string> seen_;  // the files the first process left, each cut again once
};

class TwoCutTest : public ::testing::TestWithParam<TwoCutRow> {};

// Issue harden-12: a power cut ends the done write of a change after T1
// bytes; the first process to come (a reader) finds the change made or
// wholly undone. Then the next change to the database is cut after T2
// bytes of one of its writes, over the files as the first cut and the
// writes before left them. What read as made after the first cut stays
// made: the database is as the first process left it, or that and the
// next change, and its check passes. On 4e8b7f5 a done write cut after
// 28 or more bytes read as made over the rest of its record, which the
// next record, cut a few bytes further, showed whole again: put back, it
// undid the change.
TEST_P(TwoCutTest, Harden12_AChangeReadAsMadeStaysMadeThroughASecondCut) {
  TwoCuts cuts(GetParam());
  ASSERT_FALSE(HasFailure());
  const std::vector<size_t> sectors = SectorsOf(cuts.done());
  for (const size_t t1 : FirstCuts(GetParam().db.size(), cuts.done().bytes.size())) {
    // A cut after t1 bytes: the sectors before it whole, the one it falls in up to it.
    std::vector<size_t> landed;
    for (size_t from = 0; const size_t size : sectors) {
      landed.push_back(t1 > from ? std::min(size, t1 - from) : 0);
      from += size;
    }
    cuts.Cut("first cut after " + std::to_string(t1), landed, true);
  }
  cuts.Expect();
}

// A 2-character name's mark ends where the done header does; "ai" and a
// 52 KB insert into "aQ" are the issue's; a 1-, 3-, 20-, 72- and
// 127-character name move the record's number further along.
INSTANTIATE_TEST_SUITE_P(
    Names, TwoCutTest,
    ::testing::Values(TwoCutRow{"ai", Step::kUpdate, Step::kUpdate},
                      TwoCutRow{"aQ", Step::kLargeInsert, Step::kStatus},
                      TwoCutRow{"i", Step::kUpdate, Step::kUpdate},
                      TwoCutRow{"aQe", Step::kUpdate, Step::kStatus},
                      TwoCutRow{"units_of_the_bench20", Step::kUpdate, Step::kUpdate},
                      TwoCutRow{std::string(72, 'n'), Step::kLargeInsert, Step::kUpdate},
                      TwoCutRow{std::string(127, 'n'), Step::kUpdate, Step::kUpdate}),
    TwoCutTestName);

// Where sector 1 of a done write over a record whose name has n
// characters ends when it lands cut: after every byte of the header and
// its seal and a little past, around the ends of the record's mark and
// number, and short of the sector's end.
std::vector<size_t> SectorOneCuts(size_t n, size_t size) {
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut <= size; ++cut) {
    const bool mark_end = cut + 1 >= 18 + n && cut <= 19 + n;
    const bool number_end = cut + 1 >= 36 + 2 * n && cut <= 37 + 2 * n;
    if (cut <= 40 || mark_end || number_end || cut % 128 == 0 || cut + 1 >= size) {
      cuts.push_back(cut);
    }
  }
  return cuts;
}

class SectorLandingTest : public ::testing::TestWithParam<TwoCutRow> {};

// Issue harden-12: a disk may write the sectors of one write in any
// order, so a power cut in the done write leaves any first bytes of each
// of its two sectors (none, some or all). Whatever landed, the first
// process to come finds the change made or wholly undone, its check
// passing; and where it read the change as made, the next change cut too
// never undoes it. On 4e8b7f5 the second sector's zeros landing over the
// trailer of a 52 KB insert's record, with the first sector cut after
// 16-19 bytes, read as the older header-then-record shape and put back
// part of the record: "bucket 508: tail".
TEST_P(SectorLandingTest, Harden12_ADoneWritesSectorsLandingInAnyOrderMakeOrUndoTheChange) {
  TwoCuts cuts(GetParam());
  ASSERT_FALSE(HasFailure());
  const std::vector<size_t> sectors = SectorsOf(cuts.done());
  ASSERT_EQ(sectors.size(), 2u);
  // The next change is cut too after the second sector landed whole and
  // the first did not, cut at each field of the header (a cut in order,
  // the first sector before the second, is TwoCutTest's).
  const std::set<size_t> then_next = {0, 1, 3, 4, 12, 16, 19, 20, 27, 28, 36};
  for (const size_t first : SectorOneCuts(GetParam().db.size(), sectors[0])) {
    for (size_t second = 0; second <= sectors[1]; ++second) {
      cuts.Cut("sector 1 cut after " + std::to_string(first) + ", sector 2 after " +
                   std::to_string(second),
               {first, second}, second == sectors[1] && then_next.count(first) != 0);
    }
  }
  cuts.Expect();
}

// "a=", "aa" and "am" are 2-character names whose mark's sum puts the
// torn header's length on an entry of the reorder's record (4e8b7f5 put
// back part of it); a large insert and an update, whose records end in
// the first sector, guard the rest.
INSTANTIATE_TEST_SUITE_P(
    Names, SectorLandingTest,
    ::testing::Values(TwoCutRow{"a=", Step::kReorder, Step::kStatus},
                      TwoCutRow{"aa", Step::kReorder, Step::kReorder},
                      TwoCutRow{"am", Step::kReorder, Step::kUpdate},
                      TwoCutRow{"ai", Step::kLargeInsert, Step::kStatus},
                      TwoCutRow{"units_of_the_bench20", Step::kUpdate, Step::kUpdate}),
    TwoCutTestName);

class KilledBeforeTheSyncTest : public ::testing::TestWithParam<TwoCutRow> {};

// Issue harden-12: a writer killed after its done write and before that
// write's sync leaves the done write in the page cache alone. The change
// reads as made, while the disk may still hold its record whole and no
// trace of the done write. The next process writes its change over the
// file as the page cache shows it; a power cut then keeps any first bytes
// of any of its writes, and the done write only if a sync of the file
// came before. The change read as made must stay made. On 4e8b7f5, and
// with the done write synced at commit alone, the next record went over
// the unsynced done write at once: cut after a few bytes, it showed the
// older record whole again, which was put back.
TEST_P(KilledBeforeTheSyncTest, Harden12_AChangeWhoseDoneWriteWasNotSyncedStaysMade) {
  const TwoCutRow& row = GetParam();
  const SyncsSkipped skipped;
  ktest::TempDir prepared, made, dir;
  PrepareTwentyKeys(prepared, row.db);
  CopyPrepared(prepared, made);
  const DatabaseFiles before = FilesOf(prepared.path(), row.db);
  const std::vector<FileWrite> writes =
      WritesOfChange(made.path(), row.db, ChangeOf(row.first, row.db));
  const DatabaseFiles after = FilesOf(made.path(), row.db);
  const size_t d = DoneWriteOf(writes);
  ASSERT_LT(d, writes.size());
  // The disk: every write of the change but the done write, all synced.
  const DatabaseFiles on_disk = LaidWhole(before, row.db, writes, d);
  CopyPrepared(prepared, dir);
  CutDirectory cut(dir.path(), row.db);
  cut.Lay(after);  // what the next process reads: the page cache
  DatabaseFiles next_made;
  const std::vector<FileWrite> next = cut.Make(ChangeOf(row.next, row.db), &next_made);
  ASSERT_EQ(CheckOf(dir.path(), row.db), "");
  int cases = 0, wrong = 0;
  std::string first_wrong;
  bool record_whole = false;
  for (size_t w = 0; w < next.size(); ++w) {
    DatabaseFiles until = on_disk;
    if (next[w].after_rollback_sync) WriteCut(writes[d], writes[d].bytes.size(), &until.rollback);
    until = LaidWhole(until, row.db, next, w);
    record_whole = record_whole || next[w].file != "rollback";
    for (const size_t t2 : SecondCuts(next[w], !record_whole, row.db.size())) {
      ++cases;
      DatabaseFiles disk = until;
      WriteCut(next[w], t2, &FileOf(disk, row.db, next[w].file));
      cut.Lay(disk);
      DatabaseFiles now;
      std::string problem = cut.Recover(&now);
      if (problem.empty()) problem = OneOf(now, {&after, &next_made});
      if (!problem.empty() && OneOf(now, {&before}).empty()) {
        problem = "the change read as made is undone";
      }
      if (!problem.empty() && wrong++ == 0) {
        first_wrong = "write " + std::to_string(w + 1) + " of " + std::to_string(next.size()) +
                      " (" + next[w].file + ") cut after " + std::to_string(t2) + ": " + problem;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << cases << " cuts; the first: " << first_wrong;
  EXPECT_GT(cases, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, KilledBeforeTheSyncTest,
    ::testing::Values(TwoCutRow{"ai", Step::kUpdate, Step::kUpdate},
                      TwoCutRow{"aQ", Step::kLargeInsert, Step::kStatus},
                      TwoCutRow{"i", Step::kUpdate, Step::kStatus},
                      TwoCutRow{"units_of_the_bench20", Step::kReorder, Step::kUpdate},
                      TwoCutRow{std::string(127, 'n'), Step::kUpdate, Step::kUpdate}),
    TwoCutTestName);

// The rollback file as the engine of the header-then-record shape leaves
// it when it meets `torn` and is killed in the middle of a change whose
// record is `entries`. Taking the global lock, it read a header with a
// length as a pending record at 20, put back the entries it found there
// and marked the file done with its 20-byte header, one stamp on; its
// change then wrote its header (that stamp, the record's length) and the
// record at 0 in one write. It never read or wrote past them.
std::string LeftByTheOlderEngine(const std::string& torn, const std::string& entries) {
  const auto big = [&torn](size_t at) {
    uint64_t v = 0;
    for (size_t i = at; i < at + 8; ++i) v = (v << 8) | static_cast<unsigned char>(torn[i]);
    return v;
  };
  std::string file = torn;
  const uint64_t stamp = big(4) + (big(12) != 0 ? 1 : 0);
  const std::string written = HeaderThenRecord(stamp, entries);
  file.replace(0, written.size(), written);
  return file;
}

// Issue harden-12: an update of a database with a long name is cut inside
// its done write by a power cut (its first 4 to 17 + n bytes on disk).
// The engine of the header-then-record shape comes next: it reads the
// torn header's length (bytes of the record's mark: the name's
// characters, or the done write's zeros) and puts back nothing, the
// characters at 20 beginning no entry, then inserts k3 into "s", whose
// bucket was empty. Its record is three entries of 23 bytes (the bucket's
// heads, roots and tails words, 0 before), laid out below byte for byte
// as that engine writes them, whole; it is killed after any of the
// insert's writes. Past its 89 bytes the update's number, entries and
// trailer still lie. The first process to come puts the insert's record
// back whatever lies behind it: "s" is as before the insert, and the
// updated database as after its update. On 4e8b7f5 the numbered record
// behind made the file read as a done write cut short: nothing was put
// back, and "s" kept half an insert.
TEST(OlderEngineTest, Harden12_AnOlderEnginesWholeRecordIsPutBackWhateverLiesBehindIt) {
  const SyncsSkipped skipped;
  for (const size_t n : {72u, 100u, 127u}) {
    const std::string db(n, 'n');
    SCOPED_TRACE(std::to_string(n) + " characters");
    ktest::TempDir prepared, updated, inserted, dir;
    PrepareTwentyKeys(prepared, db);
    ASSERT_FALSE(HasFatalFailure());
    EngineState() = DatabaseEngineState();
    DbDirectory(prepared.path().c_str());
    ASSERT_EQ(DbCreate("s"), 0);
    LetGo();
    const DatabaseFiles before = FilesOf(prepared.path(), db);
    const DatabaseFiles s_before = FilesOf(prepared.path(), "s");
    CopyPrepared(prepared, updated);
    const std::vector<FileWrite> update =
        WritesOfChange(updated.path(), db, ChangeOf(Step::kUpdate, db));
    const DatabaseFiles after = FilesOf(updated.path(), db);
    const size_t d = DoneWriteOf(update);
    ASSERT_LT(d, update.size());
    // The insert's writes to "s", as this engine makes them: the same
    // words the older engine overwrote, in the same order.
    CopyPrepared(updated, inserted);
    const std::vector<FileWrite> insert = WritesOfChange(inserted.path(), "s", [] {
      return DbWriteRecord("s", "k3", "w", 1, 'U', 'U');
    });
    std::vector<FileWrite> insert_writes;
    for (const FileWrite& w : insert) {
      if (w.file != "rollback") insert_writes.push_back(w);
    }
    ASSERT_EQ(insert_writes.size(), 5u) << "an instance, a key entry, and three words";
    ASSERT_EQ(CheckOf(inserted.path(), "s"), "");
    const uint32_t bucket = uint32_t(DbKeyHash("k3"));
    const std::string zero(4, '\0');
    const std::string entries = Entry("s", kHeadsOffset + 4 * bucket, zero) +
                                Entry("s", kRootsOffset + 4 * bucket, zero) +
                                Entry("s", kTailsOffset + 4 * bucket, zero);
    ASSERT_EQ(entries.size(), 69u);
    // This engine saves the same entries after its mark and number.
    ASSERT_TRUE(insert.front().file == "rollback" &&
                insert.front().bytes.find(entries) != std::string::npos);
    CopyPrepared(prepared, dir);
    int cases = 0, wrong = 0;
    std::string first_wrong;
    for (size_t cut = 4; cut <= 17 + n; ++cut) {
      DatabaseFiles torn = LaidWhole(before, db, update, d);
      WriteCut(update[d], cut, &torn.rollback);
      const std::string rollback = LeftByTheOlderEngine(torn.rollback, entries);
      for (size_t killed = 0; killed <= insert_writes.size(); ++killed) {
        ++cases;
        DatabaseFiles s = LaidWhole(s_before, "s", insert_writes, killed);
        Overwrite(dir.Join(db + ".fdb"), after.index);
        Overwrite(dir.Join(db + ".fti"), after.data);
        Overwrite(dir.Join("s.fdb"), s.index);
        Overwrite(dir.Join("s.fti"), s.data);
        Overwrite(dir.Join("rollback"), rollback);
        EngineState() = DatabaseEngineState();
        DbDirectory(dir.path().c_str());
        const bool opened = DbOpen("s", 1) != nullptr;
        LetGo();
        std::string problem = opened ? "" : "not opened";
        const DatabaseFiles s_now = FilesOf(dir.path(), "s"), now = FilesOf(dir.path(), db);
        if (problem.empty()) problem = OneOf(s_now, {&s_before});
        if (problem.empty() && !(now.index == after.index && now.data == after.data)) {
          problem = "the update changed";
        }
        if (!problem.empty() && wrong++ == 0) {
          first_wrong = "the done write cut after " + std::to_string(cut) +
                        ", the insert killed after " + std::to_string(killed) +
                        " writes: " + problem + "; check of s: " + CheckOf(dir.path(), "s");
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "of " << cases << "; the first: " << first_wrong;
  }
}

}  // namespace
}  // namespace krecdb
