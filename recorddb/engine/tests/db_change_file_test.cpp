// The directory's rollback file as other programs and other users meet it:
// every shape a pending record was ever stored in is put back, and the
// file is one that every process allowed to change the databases may write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/db_change_file.h"
#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"
#include "record_layout.h"

namespace krecdb {
namespace {

using ktest::ReadFile;
using ktest::WriteFile;

// The mark this engine's records open with: an empty save at offset 0.
std::string Mark() { return Entry("d", 0, ""); }

// The change's number after the mark: an empty save at the offset the
// stamp's low 30 bits give.
std::string Number(uint64_t stamp) { return Entry("d", stamp & ((1u << 30) - 1), ""); }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ChangeFileTest : public EngineTest {
 protected:
  ChangeFileTest() { DbSetFlush(0); }
};

// Key A of database "d" written twice in a fresh engine over `dir`: the
// ".fdb" before and after the second write, and the entry a record of
// that write saves (A's key entry as it was).
struct SecondWrite {
  std::string before, after, entry;
};

SecondWrite WriteATwice(const ktest::TempDir& dir) {
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.path().c_str());
  DbSetFlush(0);
  SecondWrite write;
  EXPECT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
  write.before = ReadFile(dir.Join("d.fdb"));
  EXPECT_EQ(DbWriteRecord("d", "A", "y", 1, 'U', 'U'), 1);
  write.after = ReadFile(dir.Join("d.fdb"));
  EXPECT_NE(write.after, write.before);
  DbClose(nullptr);
  const std::string old = write.before.substr(kIndexHeaderBytes, kKeyEntryFixedBytes + 1);
  write.entry = Entry("d", kIndexHeaderBytes, old);
  return write;
}

// A second write to key A, killed before it could mark its record done:
// the rollback file holds the entry of A as it was, in `shape`.
TEST_F(ChangeFileTest, Harden5_EveryShapeOfAPendingRecordIsPutBack) {
  struct Shape {
    const char* why;
    std::string (*file)(const std::string& record);
  };
  const Shape kShapes[] = {
      {"entries alone, from offset 0", [](const std::string& r) { return r; }},
      {"entries, then their trailer", [](const std::string& r) { return r + Trailer(r); }},
      {"marked entries, then their trailer",
       [](const std::string& r) { return Mark() + r + Trailer(Mark() + r); }},
      {"marked and numbered entries, then their trailer",
       [](const std::string& r) {
         return Mark() + Number(41) + r + Trailer(Mark() + Number(41) + r);
       }},
      {"marked and numbered entries, then their trailer with a stamp past 30 bits",
       [](const std::string& r) {
         const uint64_t stamp = (uint64_t(0x5eed) << 32) | 41;
         return Mark() + Number(stamp) + r + Trailer(Mark() + Number(stamp) + r, stamp);
       }},
      {"entries, their trailer, then a longer record's leftovers",
       [](const std::string& r) {
         return r + Trailer(r) + Entry("d", kIndexHeaderBytes, std::string(40, 'x'));
       }},
      {"a header with the record's length, the record after it",
       [](const std::string& r) { return HeaderThenRecord(41, r); }},
  };
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.why);
    ktest::TempDir dir;
    const SecondWrite write = WriteATwice(dir);
    ASSERT_FALSE(HasFailure());
    WriteFile(dir.Join("rollback"), shape.file(write.entry));
    DatabaseSlot* slot = DbOpen("d", 1);  // a reader
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ReadFile(dir.Join("d.fdb")), write.before);
    EXPECT_FALSE(RollbackRecordPending(dir.Join("rollback")));
    ASSERT_EQ(DbFindKey(slot, "A"), 3);
    EXPECT_EQ(slot->instanceCount, 1u);
    // The next change goes on from the settled file.
    EXPECT_EQ(DbWriteRecord("d", "A", "z", 1, 'U', 'U'), 1);
    DbClose(nullptr);
  }
}

// The same committed second write to A, with a record in the rollback file
// that its writer was stopped writing: it had overwritten nothing yet, so
// nothing of the record, nor of what follows its last whole entry (an
// older record's bytes), is put back, and the file is settled for the
// next change. This engine's records open with a mark and the change's
// number, which a trailer showing them whole must give; a record of an
// older shape is put back only when it shows itself whole.
TEST_F(ChangeFileTest, Harden8_ARecordNotShownWholeIsNeverPutBack) {
  struct Shape {
    const char* why;
    std::string (*file)(const std::string& record);
  };
  const Shape kShapes[] = {
      {"marked, its trailer cut short",
       [](const std::string& r) { return Mark() + r + Trailer(Mark() + r).substr(0, 27); }},
      {"marked, then an older record's trailer",
       [](const std::string& r) {
         return Mark() + r + Trailer(Mark() + r + "x").replace(12, 8, Big(Mark().size() + r.size(), 8));
       }},
      {"marked, then an older record's entries and trailer",
       [](const std::string& r) {
         const std::string older = Mark() + r + Entry("d", 4, "\x01\x02\x03\x04");
         return older + Trailer(older + "x").replace(12, 8, Big(older.size(), 8));
       }},
      {"marked, then bytes that begin no entry", [](const std::string& r) { return Mark() + r + "KRB"; }},
      {"marked and numbered, then the trailer of the change before",
       [](const std::string& r) {
         return Mark() + Number(41) + r + Trailer(Mark() + Number(41) + r, 40);
       }},
      {"marked and numbered, then the trailer of the change after",
       [](const std::string& r) {
         return Mark() + Number(41) + r + Trailer(Mark() + Number(41) + r, 42);
       }},
      {"marked, then an entry cut short", [](const std::string& r) { return Mark() + r + r.substr(0, 20); }},
      {"marked, its entries running to the file's end", [](const std::string& r) { return Mark() + r; }},
      {"entries, then a trailer giving another length",
       [](const std::string& r) { return r + Trailer(r).replace(12, 8, Big(r.size() + 27, 8)); }},
      {"entries, then an older record's entries and trailer",
       [](const std::string& r) {
         const std::string older = r + Entry("d", 4, "\x01\x02\x03\x04");
         return older + Trailer(older + "x").replace(12, 8, Big(older.size(), 8));
       }},
      {"entries, then bytes that read as an entry the end cuts short, then a trailer",
       [](const std::string& r) {
         const std::string body = r + "I\x01" "d" + Big(0, 8) + Big(1000, 4) + "xx";
         return body + Trailer(body + "x").replace(12, 8, Big(body.size(), 8));
       }},
      {"a header with a length its entries do not fill",
       [](const std::string& r) { return "KRBK" + Big(41, 8) + Big(r.size() + 5, 8) + r + "IIIII"; }},
      {"a header with a length past the end of the file",
       [](const std::string& r) { return "KRBK" + Big(41, 8) + Big(r.size() + 30, 8) + r; }},
  };
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.why);
    ktest::TempDir dir;
    const SecondWrite write = WriteATwice(dir);
    ASSERT_FALSE(HasFailure());
    WriteFile(dir.Join("rollback"), shape.file(write.entry));
    DatabaseSlot* slot = DbOpen("d", 1);  // a reader
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ReadFile(dir.Join("d.fdb")), write.after);
    EXPECT_FALSE(RollbackRecordPending(dir.Join("rollback")));
    ASSERT_EQ(DbFindKey(slot, "A"), 3);
    EXPECT_EQ(slot->instanceCount, 2u);
    EXPECT_EQ(DbWriteRecord("d", "A", "z", 1, 'U', 'U'), 2);
    DbClose(nullptr);
  }
}

// The saved ranges that a reader of the rollback file would put back.
size_t RangesShown() {
  size_t ranges = 0;
  for (const SavedRange& range : ParseChangeRecord(ReadChangeSnapshot().record)) {
    ranges += !range.bytes.empty();
  }
  return ranges;
}

// A database name of `length` characters, each a printable one a name may
// hold, different for each length.
std::string NameOfLength(size_t length) {
  std::string name;
  uint32_t x = uint32_t(length) * 2654435761u;
  while (name.size() < length) {
    x = x * 1103515245u + 12345u;
    const char c = char(0x21 + (x >> 16) % 94);
    if (c != '/' && c != '\\') name += c;
  }
  return name == "." || name == ".." ? std::string(length, 'd') : name;
}

// Issue harden-10: for every length a database name may have, and every
// 2-character name "a" and one more character, an update's writes to the
// rollback file (its record, and the done write over it) are each cut
// after every byte, over the file as the writes before it left it. A
// reader of the file then finds all of the change's saved ranges to put
// back, or none: never the first ones alone, which a done write cut after
// 16-19 bytes showed for "ai", whose mark ends where the done header does.
TEST_F(ChangeFileTest, Harden10_NoCutOfARollbackFileWriteShowsPartOfARecord) {
  std::vector<std::string> names = {"!U"};
  for (char c = 0x21; c < 0x7F; ++c) {
    if (c != '/' && c != '\\') names.push_back(std::string("a") + c);
  }
  for (size_t length = 1; length <= 127; ++length) names.push_back(NameOfLength(length));
  for (const std::string& db : names) {
    SCOPED_TRACE(db);
    ktest::TempDir dir;
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    DbSetFlush(0);
    ASSERT_EQ(DbWriteRecord(db.c_str(), "u0", "v", 1, 'U', 'U'), 0);
    ASSERT_EQ(DbWriteRecord(db.c_str(), "u1", "v", 1, 'U', 'U'), 0);
    ASSERT_EQ(DbWriteRecord(db.c_str(), "u1", "second", 6, 'U', 'U'), 1);
    std::string file = ReadFile(dir.Join("rollback"));
    std::vector<IoEvent> events;
    TraceIoForTesting(&events);
    const int written = DbWriteRecord(db.c_str(), "u1", "third", 5, 'U', 'U');
    TraceIoForTesting(nullptr);
    ASSERT_EQ(written, 2);
    DbClose(nullptr);
    // The record is the first write to the file; its ranges:
    size_t saved = 0;
    for (const IoEvent& e : events) {
      if (e.kind != 'w' || e.file != "rollback") continue;
      for (const SavedRange& range : ParseChangeRecord(e.bytes)) saved += !range.bytes.empty();
      break;
    }
    int writes = 0, wrong = 0;
    std::string first_wrong;
    for (const IoEvent& e : events) {
      if (e.kind != 'w' || e.file != "rollback") continue;
      ++writes;
      for (size_t cut = 1; cut <= e.bytes.size(); ++cut) {
        std::string torn = file;
        if (torn.size() < e.offset + cut) torn.resize(e.offset + cut, '\0');
        torn.replace(e.offset, cut, e.bytes, 0, cut);
        Overwrite(dir.Join("rollback"), torn);
        const size_t shown = RangesShown();
        if (writes == 1 && cut == e.bytes.size()) {
          EXPECT_EQ(shown, saved) << "the whole record";
        }
        if (shown != 0 && shown != saved && wrong++ == 0) {
          first_wrong = "write " + std::to_string(writes) + " cut after byte " +
                        std::to_string(cut) + " shows " + std::to_string(shown);
        }
      }
      file.resize(std::max<size_t>(file.size(), e.offset + e.bytes.size()), '\0');
      file.replace(e.offset, e.bytes.size(), e.bytes);
    }
    EXPECT_GE(saved, 2u) << "the record shows its ranges once whole";
    EXPECT_GE(writes, 2);
    EXPECT_EQ(wrong, 0) << "cuts; the first: " << first_wrong << " of " << saved;
  }
}

// Issue harden-12: the engine of the header-then-record shape saved only
// bytes it overwrote. A header whose entries fill its length and each
// save bytes is its whole record, put back whatever lies after it (here
// the rest of a numbered record of ours, under a 72-character name, which
// 4e8b7f5 took for a done write cut short); one with an empty save among
// them is a done write of ours cut short over our own record, whose change
// was made, and nothing of it is put back.
TEST_F(ChangeFileTest, Harden12_AHeaderThenRecordIsToldByItsOwnEntriesNotByWhatFollows) {
  const std::string n72(72, 'n');
  struct Shape {
    const char* why;
    std::string (*file)(const std::string& record, const std::string& n72);
    bool put_back;
  };
  const Shape kShapes[] = {
      {"the record, then the rest of a numbered record",
       [](const std::string& r, const std::string& n72) {
         std::string older =
             Entry(n72, 0, "") + Entry(n72, 41, "") + Entry(n72, 4, "\x01\x02\x03\x04");
         older += Trailer(older, 41);
         const std::string laid = HeaderThenRecord(41, r);
         return laid + older.substr(laid.size());
       },
       true},
      {"the record, then zeros", [](const std::string& r, const std::string&) {
         return HeaderThenRecord(41, r) + std::string(600, '\0');
       },
       true},
      {"the record, then a longer record's entries",
       [](const std::string& r, const std::string&) {
         return HeaderThenRecord(41, r) + Entry("d", 4, "\x01\x02\x03\x04");
       },
       true},
      {"an empty save, then the record", [](const std::string& r, const std::string&) {
         return HeaderThenRecord(41, Entry("d", 41, "") + r);
       },
       false},
      {"the record, then an empty save", [](const std::string& r, const std::string&) {
         return HeaderThenRecord(41, r + Entry("d", 0, ""));
       },
       false},
  };
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.why);
    ktest::TempDir dir;
    const SecondWrite write = WriteATwice(dir);
    ASSERT_FALSE(HasFailure());
    Overwrite(dir.Join("rollback"), shape.file(write.entry, n72));
    DatabaseSlot* slot = DbOpen("d", 1);  // a reader
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ReadFile(dir.Join("d.fdb")), shape.put_back ? write.before : write.after);
    EXPECT_FALSE(RollbackRecordPending(dir.Join("rollback")));
    ASSERT_EQ(DbFindKey(slot, "A"), 3);
    EXPECT_EQ(slot->instanceCount, shape.put_back ? 1u : 2u);
    DbClose(nullptr);
  }
}

// Issue harden-12: a record is written only over the whole done write of
// the change before it, which no later cut of the record can undo. Any
// other opening with no record pending is first given the done write
// whole, synced, before the record is written: a done write a power cut
// tore after its seal over the record it ended (which 4e8b7f5 read as
// done and wrote the next record over, so that a cut of that record
// showed the older one whole again), an older engine's 20-byte header
// over its records, a file whose maker was killed before or inside its
// header. A whole done write this process did not sync itself (its
// writer may have been killed before the sync, and the record it ended
// lie whole on the disk beneath) is synced first.
TEST_F(ChangeFileTest, Harden12_ARecordIsWrittenOnlyOverAWholeDoneWrite) {
  struct Opening {
    const char* why;
    std::string (*file)(const std::string& done);
    bool settled;
  };
  const Opening kOpenings[] = {
      {"a whole done write", [](const std::string& done) { return done; }, false},
      {"a done write cut after its seal over a record",
       [](const std::string& done) {
         return done.substr(0, 28) + Entry("d", 41, "") + Entry("d", 4, "\x01\x02\x03\x04") +
                done.substr(28 + 19 + 23);
       },
       true},
      {"an older engine's done header over its record",
       [](const std::string& done) {
         const std::string record = Entry("d", 4, "\x01\x02\x03\x04");
         return done.substr(0, 20) + (record + Trailer(record)).substr(20);
       },
       true},
      {"an empty file", [](const std::string&) { return std::string(); }, true},
      {"a header cut short", [](const std::string&) { return std::string("KR"); }, true},
  };
  for (const Opening& opening : kOpenings) {
    SCOPED_TRACE(opening.why);
    ktest::TempDir dir;
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    DbSetFlush(0);
    ASSERT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
    const std::string done = ReadFile(dir.Join("rollback")).substr(0, 547);
    DbClose(nullptr);
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    Overwrite(dir.Join("rollback"), opening.file(done));
    DbSetFlush(1);
    std::vector<IoEvent> events;
    TraceIoForTesting(&events);
    EXPECT_EQ(DbWriteRecord("d", "A", "y", 1, 'U', 'U'), 1);
    TraceIoForTesting(nullptr);
    std::vector<std::string> to_rollback;  // "done", "record" or "sync", in order
    for (const IoEvent& e : events) {
      if (e.file != "rollback") continue;
      if (e.kind == 's') to_rollback.push_back("sync");
      if (e.kind == 'w') {
        to_rollback.push_back(e.bytes.compare(0, 4, "KRBK") == 0 ? "done" : "record");
      }
    }
    std::vector<std::string> want = {"sync", "record", "sync", "done", "sync"};
    if (opening.settled) want.insert(want.begin(), "done");
    EXPECT_EQ(to_rollback, want);
    DbClose(nullptr);
    DbGlobalLock(0);
  }
}

// The rollback file is made by whichever writer comes first, with its own
// umask, whichever database it changes; every later writer, who may take
// the global lock and so write the lockfile, must be able to write it.
TEST_F(ChangeFileTest, Harden5_TheRollbackFileTakesThePermissionsOfTheLockfile) {
  struct Row {
    mode_t lockfile, fdb, fti, umask, want;
  };
  const Row kRows[] = {
      {0666, 0666, 0666, 022, 0666},  // a shared directory, a writer with umask 022
      {0664, 0664, 0664, 077, 0664},  // shared with the group
      {0666, 0644, 0644, 0, 0666},    // a database of one user's in a shared directory
      {0664, 0600, 0600, 077, 0664},
      {0600, 0666, 0666, 0, 0600},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::to_string(row.lockfile) + " " + std::to_string(row.fdb));
    ktest::TempDir dir;
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    DbSetFlush(0);
    ASSERT_EQ(DbCreate("d"), 0);
    WriteFile(dir.Join("lockfile"), std::string(kLockfileText));
    ASSERT_EQ(::chmod(dir.Join("lockfile").c_str(), row.lockfile), 0);
    ASSERT_EQ(::chmod(dir.Join("d.fdb").c_str(), row.fdb), 0);
    ASSERT_EQ(::chmod(dir.Join("d.fti").c_str(), row.fti), 0);
    const mode_t saved = ::umask(row.umask);
    const int written = DbWriteRecord("d", "A", "x", 1, 'U', 'U');
    ::umask(saved);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ModeOf(dir.Join("rollback")), row.want);
    DbClose(nullptr);
    DbGlobalLock(0);
  }
}

}  // namespace
}  // namespace krecdb
