// ENTRY, NEXT and LOAD while kdbm swaps its optimised copy into the
// database: held at each step of the swap, a script finds the record it
// found before, and reads it from one pair of files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/krecdb.h"
#include "kplatform/clock.h"
#include "kplatform/locks.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

// A clock that moves only when slept on, and gives another process its turn
// at each nap: the script's SLEEP, or a nap of the engine waiting for the
// global lock.
class TurnClock final : public kplatform::Clock {
 public:
  explicit TurnClock(std::deque<std::function<void()>> turns) : turns_(std::move(turns)) {}
  kplatform::TimePoint Now() const override { return now_; }
  void SleepFor(kplatform::Millis d) override {
    now_ += d;
    if (turns_.empty()) return;
    const std::function<void()> turn = std::move(turns_.front());
    turns_.pop_front();
    turn();
  }
  void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&,
                 kplatform::TimePoint deadline) override {
    now_ = std::max(now_, deadline);
  }
  bool AllTaken() const { return turns_.empty(); }

 private:
  kplatform::TimePoint now_{};
  std::deque<std::function<void()>> turns_;
};

// What kdbm does to swap its copy "op000000" into "units", one change a
// step, with "db000000" the old pair's name on the way out.
class Swap {
 public:
  static constexpr int kSteps = 8;

  explicit Swap(std::string dir) : dir_(std::move(dir)) {}
  ~Swap() {
    if (holder_ >= 0) ::close(holder_);
  }

  // The global lock, held as kdbm holds it through the swap.
  void Hold() {
    holder_ = ::open((dir_ + "/lockfile").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder_, 0);
    ASSERT_EQ(kplatform::LockRange(holder_, 0, 10, kplatform::LockMode::kExclusive, 0),
              kplatform::LockResult::kLocked);
  }
  void Release() { kplatform::UnlockRange(holder_, 0, 10); }

  void Step(int n) {
    SCOPED_TRACE("swap step " + std::to_string(n));
    switch (n) {
      case 1: return Header("op000000.fdb", "DATO");
      case 2: return Move("units.fdb", "db000000.fdb");
      case 3: return Move("op000000.fdb", "units.fdb");
      case 4: return Move("units.fti", "db000000.fti");
      case 5: return Move("op000000.fti", "units.fti");
      case 6: return Header("db000000.fdb", "DATO");
      case 7: return Header("units.fdb", "DATE");
      case 8:
        ASSERT_EQ(::unlink(Path("db000000.fdb").c_str()), 0);
        ASSERT_EQ(::unlink(Path("db000000.fti").c_str()), 0);
        return;
    }
  }

  // Turns that take the lock and make steps 1 to `held_at`, then (at the
  // next nap) the rest, and let the lock go.
  std::deque<std::function<void()>> HeldAt(int held_at) {
    return {[this, held_at] {
              Hold();
              for (int n = 1; n <= held_at; ++n) Step(n);
            },
            [this, held_at] {
              for (int n = held_at + 1; n <= kSteps; ++n) Step(n);
              Release();
            }};
  }
  // The lock, each step, then the release: a turn each.
  std::deque<std::function<void()>> StepByStep() {
    std::deque<std::function<void()>> turns = {[this] { Hold(); }};
    for (int n = 1; n <= kSteps; ++n) turns.push_back([this, n] { Step(n); });
    turns.push_back([this] { Release(); });
    return turns;
  }

 private:
  std::string Path(const char* file) const { return dir_ + "/" + file; }
  void Move(const char* from, const char* to) {
    ASSERT_EQ(::rename(Path(from).c_str(), Path(to).c_str()), 0) << from;
  }
  void Header(const char* file, const char* word) {
    const int fd = ::open(Path(file).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    EXPECT_EQ(::pwrite(fd, word, 4, 0), 4);
    ::close(fd);
  }

  std::string dir_;
  int holder_ = -1;
};

class DbSwap : public ::testing::Test {
 protected:
  // "units" holds T's two records after the bytes of a key removed since;
  // its optimised copy holds T alone, so every offset of T differs between
  // the two pairs, and T's offsets in the copy's index lead into the
  // removed key's record in the old data file.
  DbSwap() {
    Write("units", "gone", "(GONE 9)");
    EXPECT_EQ(krecdb::DbSetStatusLocked("units", "gone", -1), 0);
    for (const char* database : {"units", "op000000"}) {
      Write(database, "T", "(R 1)");
      Write(database, "T", "(R 2)");
    }
    krecdb::DbClose(nullptr);
  }

  void Write(const char* database, const char* key, const std::string& record) {
    ASSERT_GE(krecdb::DbWriteRecord(database, key, record.c_str(), int(record.size()), 'U', 'U'), 0);
  }

  using Turns = std::function<std::deque<std::function<void()>>(Swap&)>;

  // Runs `script` in a copy of the prepared directory while the swap's
  // `turns` are taken at its naps; the script's output.
  std::string RunDuringSwap(const std::string& script, const Turns& turns) {
    ktest::TempDir dir;
    std::filesystem::copy(prepared_.dir().path(), dir.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    krecdb::DbClose(nullptr);
    krecdb::DbDirectory(dir.path().c_str());
    Swap swap(dir.path());
    TurnClock clock(turns(swap));
    Transcript t;
    {
      kplatform::ScopedClock use(&clock);
      t = RunText(script);
    }
    krecdb::DbClose(nullptr);
    krecdb::DbDirectory(prepared_.dir().path().c_str());
    EXPECT_TRUE(clock.AllTaken()) << "the swap did not run to its end";
    EXPECT_EQ(t.err, "");
    return t.out;
  }

  ScopedDatabaseDirectory prepared_;
};

// Each script sleeps once to let the swap start and hold, and once to let
// it end. ENTRY shows the status (85), LOAD the index, $1 the record's item.
TEST_F(DbSwap, Harden8_EntryNextAndLoadFindTheRecordAtEveryStepOfASwap) {
  struct Row {
    const char* why;
    std::string script;
    std::string out;
  };
  const Row kRows[] = {
      {"LOAD of an entry found before the swap",
       R"k((PRINT (ENTRY "units" "T") (LOAD -1) $1 " ") (SLEEP 1)
           (PRINT (LOAD 0) $1 (LOADNEXT) $1 " ") (SLEEP 1) (PRINT (LOAD 0) $1))k",
       "8512 0112 01"},
      {"ENTRY with the database's slot open from before",
       R"k((PRINT (ENTRY "units" "T") (LOAD -1) $1 " ") (SLEEP 1)
           (PRINT (ENTRY "units" "T") (LOAD -1) $1 (LOAD 0) $1 " ") (SLEEP 1)
           (PRINT (LOAD -1) $1 " " (ENTRY "units" "T") (LOAD 0) $1))k",
       "8512 851201 12 8501"},
      {"ENTRY opening the database's files by name",
       R"k((SLEEP 1) (PRINT (ENTRY "units" "T") (LOAD -1) $1 (LOAD 0) $1 " ") (SLEEP 1)
           (PRINT (LOAD -1) $1))k",
       "851201 12"},
      {"NEXT from the start with the slot open from before",
       R"k((PRINT (ENTRY "units" "T") " ") (SLEEP 1)
           (PRINT (NEXT "units") $K (LOAD -1) $1 (NEXT "units") " ") (SLEEP 1)
           (PRINT (NEXT "units") $K (LOAD 0) $1))k",
       "85 85T12<NIL> 85T01"},
  };
  for (const Row& row : kRows) {
    for (int held_at = 0; held_at <= Swap::kSteps; ++held_at) {
      SCOPED_TRACE(std::string(row.why) + ", held after swap step " + std::to_string(held_at));
      EXPECT_EQ(RunDuringSwap(row.script, [held_at](Swap& swap) { return swap.HeldAt(held_at); }),
                row.out);
    }
  }
}

// A long-running script doing ENTRY and LOAD in a loop, one step of the
// swap between each two rounds.
TEST_F(DbSwap, Harden8_AnEntryAndLoadLoopFindsTheRecordInEveryRoundOfASwap) {
  const std::string out = RunDuringSwap(
      R"k((LOOP 12 (PRINT (ENTRY "units" "T") (LOAD -1) $1 " ") (SLEEP -50)))k",
      [](Swap& swap) { return swap.StepByStep(); });
  std::string want;
  for (int i = 0; i < 12; ++i) want += "8512 ";
  EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace kmorv
