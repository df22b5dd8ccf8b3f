// The value store: 8000-byte blocks counted in %B, string cells by size
// class, frame marks that release a call's storage, side storage for a call
// below the top, and the forecast of what a pool can still hold.
#include "language/value_store.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator: the bytes asked of it and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "language/errors.h"

namespace kmorv {
namespace {

TEST(ValueStore, GrowsByWholeBlocks) {
  ValueStore store;
  ValuePool& pool = store.main_pool();
  EXPECT_EQ(store.BytesInBlocks(), 0);
  pool.Allocate(7000);
  EXPECT_EQ(store.BytesInBlocks(), 8000);
  pool.Allocate(900);  // 7000 + marker + 900 still fits
  EXPECT_EQ(store.BytesInBlocks(), 8000);
  pool.Allocate(200);  // does not: continues in a new block
  EXPECT_EQ(store.BytesInBlocks(), 16000);
  // Another pool takes blocks of its own; all count.
  store.frame_pool().Allocate(10);
  EXPECT_EQ(store.BytesInBlocks(), 24000);
}

TEST(ValueStore, EveryAllocationFollowsAMarkerByte) {
  ValueStore store;
  for (size_t size : {1u, 7u, 8u, 100u}) {
    auto* p = static_cast<unsigned char*>(store.main_pool().Allocate(size));
    EXPECT_EQ(p[-1], 0xFF) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
  }
}

TEST(ValueStore, ResetReusesTheBlocks) {
  ValueStore store;
  ValuePool& pool = store.main_pool();
  void* first = pool.Allocate(5000);
  pool.Allocate(5000);
  EXPECT_EQ(store.BytesInBlocks(), 16000);
  pool.Reset();
  EXPECT_EQ(pool.Allocate(5000), first);
  pool.Allocate(5000);
  EXPECT_EQ(store.BytesInBlocks(), 16000);  // blocks are kept, never returned
}

TEST(ValueStore, OversizedRequestsTakeABlockOfTheirOwn) {
  ValueStore store;
  char* big = static_cast<char*>(store.main_pool().Allocate(20000));
  std::memset(big, 'x', 20000);
  EXPECT_EQ(store.BytesInBlocks(), 24000);
}

TEST(ValueStore, RunningOutOfBlocksIsFatal) {
  ValueStore store(/*max_blocks=*/2);
  store.main_pool().Allocate(7000);
  store.main_pool().Allocate(7000);
  try {
    store.main_pool().Allocate(7000);
    ADD_FAILURE() << "a third block was made";
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.message, "No more memory left");
  }
}

TEST(StringCells, SizeClassesAndFreeLists) {
  ValueStore store;
  ValuePool& pool = store.main_pool();
  auto* node = pool.New<ValueNode>();
  char* chars = store.AllocateCell(10, node, pool.cell_list());  // 11 bytes: class 2
  ASSERT_NE(node->cell, nullptr);
  EXPECT_EQ(node->cell->size_class, 2);
  EXPECT_EQ(node->cell->capacity, 15u);
  std::strcpy(chars, "0123456789");

  store.FreeCell(node->cell);
  EXPECT_EQ(store.FreeCellsInClass(2), 1u);
  auto* other = pool.New<ValueNode>();
  EXPECT_EQ(store.AllocateCell(12, other, pool.cell_list()), chars);  // reused
  EXPECT_EQ(store.FreeCellsInClass(2), 0u);

  auto* long_owner = pool.New<ValueNode>();
  store.AllocateCell(500, long_owner, pool.cell_list());
  EXPECT_EQ(long_owner->cell->size_class, 0);  // from the heap
  EXPECT_EQ(long_owner->cell->capacity, 500u);
}

// Puts a variable-like node of the call of `mark` with a string cell where
// that call takes storage now.
ValueNode* FrameString(ValueStore& store, FrameMark* mark, size_t length) {
  auto* node = store.FramePoolFor(mark).New<ValueNode>();
  store.AllocateCell(length, node, &mark->cells);
  return node;
}

TEST(FrameMarks, ReleaseRewindsAndFreesTheFramesCells) {
  ValueStore store;
  FrameMark* caller = store.MarkFramePool();
  FrameString(store, caller, 10);
  FrameMark* mark = store.MarkFramePool();
  const PoolPosition at_mark = mark->position;
  FrameString(store, mark, 10);
  FrameString(store, mark, 30);
  FrameString(store, mark, 300);  // a heap cell: ASan sees it leak if not freed
  store.ReleaseFramePool(mark);
  EXPECT_EQ(store.FreeCellsInClass(2), 1u);  // the caller's cell stays in use
  EXPECT_EQ(store.FreeCellsInClass(4), 1u);
  EXPECT_EQ(store.frame_pool().position().block, at_mark.block);
  EXPECT_EQ(store.frame_pool().position().offset, at_mark.offset);
  EXPECT_EQ(store.top_frame(), caller);
  store.ReleaseFramePool(caller);
  EXPECT_EQ(store.FreeCellsInClass(2), 2u);
  EXPECT_EQ(store.top_frame(), nullptr);
}

// What a call takes while a later call stands above it (an array of its
// grown in that call's argument list, or through a by-reference
// parameter) comes from side storage, which the later call's release
// leaves alone and the call's own release gives back for reuse.
TEST(FrameMarks, StorageTakenBelowTheTopLastsUntilItsCallsRelease) {
  ValueStore store;
  FrameMark* outer = store.MarkFramePool();
  EXPECT_EQ(&store.FramePoolFor(outer), &store.frame_pool());
  FrameMark* inner = store.MarkFramePool();
  ValuePool& side = store.FramePoolFor(outer);
  EXPECT_NE(&side, &store.frame_pool());
  EXPECT_EQ(&store.FramePoolFor(outer), &side);  // the same side pool again
  EXPECT_EQ(&store.FramePoolFor(inner), &store.frame_pool());
  ValueNode* grown = FrameString(store, outer, 10);
  std::strcpy(grown->cell->chars(), "grown");
  grown->integer = 77;
  FrameString(store, inner, 10);

  store.ReleaseFramePool(inner);
  EXPECT_EQ(store.FreeCellsInClass(2), 1u);  // the inner call's cell only
  // A next call writes over what the inner one had, not over the side.
  FrameMark* next = store.MarkFramePool();
  for (int i = 0; i < 50; ++i) std::memset(store.frame_pool().Allocate(100), 0xAB, 100);
  store.ReleaseFramePool(next);
  EXPECT_STREQ(grown->cell->chars(), "grown");
  EXPECT_EQ(grown->integer, 77);

  store.ReleaseFramePool(outer);
  EXPECT_EQ(store.FreeCellsInClass(2), 2u);
  // The side pool's storage went back with the release, leaving the frame
  // pool's block and the cell pool's; the pool serves the next call that
  // needs one.
  EXPECT_EQ(store.BytesInBlocks(), 16000);
  FrameMark* again = store.MarkFramePool();
  store.MarkFramePool();
  EXPECT_EQ(&store.FramePoolFor(again), &side);
  store.ReleaseAllFrames();
  EXPECT_EQ(store.top_frame(), nullptr);
}

// harden-8: each call that took side storage took a whole block for it,
// kept after the call's release, so a recursion whose levels each grew
// while the next level stood above ran out at a block a level. Side
// storage costs what it holds, and a release gives it back.
TEST(FrameMarks, Harden8_SideStorageCostsWhatItHolds) {
  ValueStore store(/*max_blocks=*/64);
  ValueStore plain(/*max_blocks=*/64);  // the same calls, growing nothing
  std::vector<FrameMark*> marks;
  std::vector<ValueNode*> grown;
  for (int i = 0; i < 1000; ++i) {
    marks.push_back(store.MarkFramePool());
    plain.MarkFramePool();
    if (i > 0) {
      grown.push_back(store.FramePoolFor(marks[i - 1]).New<ValueNode>());
      grown.back()->integer = i;
    }
  }
  // 999 nodes of 48 bytes, each after its marker: seven blocks' worth.
  EXPECT_LE(store.BytesInBlocks(), plain.BytesInBlocks() + 7 * 8000);
  for (size_t i = 0; i < grown.size(); ++i) ASSERT_EQ(grown[i]->integer, static_cast<int>(i) + 1);
  while (!marks.empty()) {
    store.ReleaseFramePool(marks.back());
    marks.pop_back();
  }
  plain.ReleaseAllFrames();
  EXPECT_EQ(store.BytesInBlocks(), plain.BytesInBlocks());
}

// A call that grows its caller's array on every pass of a loop takes the
// same storage each time: the side pool keeps what it took, uncounted
// between the passes, and takes nothing more.
TEST(FrameMarks, Harden8_ASidePoolTakenOnEveryPassTakesNothingMore) {
  ValueStore store(/*max_blocks=*/4);
  int64_t after_first = 0;
  for (int pass = 0; pass < 1000; ++pass) {
    FrameMark* caller = store.MarkFramePool();
    FrameMark* callee = store.MarkFramePool();
    ValuePool& side = store.FramePoolFor(caller);
    std::vector<ValueNode*> grown;
    for (int i = 0; i < 3; ++i) {
      grown.push_back(side.New<ValueNode>());
      grown.back()->integer = pass * 10 + i;
    }
    std::memset(side.Allocate(240), pass & 0xFF, 240);
    store.ReleaseFramePool(callee);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(grown[i]->integer, pass * 10 + i);
    store.ReleaseFramePool(caller);
    if (pass == 0) after_first = store.BytesInBlocks();
    ASSERT_EQ(store.BytesInBlocks(), after_first) << "pass " << pass;
  }
  EXPECT_EQ(after_first, 8000);  // the frame pool's block: the side's is not counted
}

// harden-9: a side pool took a heap block for each request until it held
// one pool block, and gave them back at its call's release, so a loop of
// calls growing their callers' arrays paid the heap on every element. The
// requests of a side pool follow each other in one run of storage, and the
// next pass of the loop takes that same storage again.
TEST(FrameMarks, Harden9_ALoopOfCallsGrowingTheirCallersArraysTakesTheSameStorageEveryPass) {
  ValueStore store;
  constexpr int kLevels = 6, kGrown = 40;
  const size_t stride = ValuePool::Cost(sizeof(ValueNode));
  std::vector<std::vector<ValueNode*>> first_pass;
  int64_t after_first = 0;
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    std::vector<FrameMark*> marks = {store.MarkFramePool()};
    std::vector<std::vector<ValueNode*>> grown(kLevels);
    for (int level = 0; level < kLevels; ++level) {
      // The call above grows the array of the call under it.
      marks.push_back(store.MarkFramePool());
      ValuePool& side = store.FramePoolFor(marks[static_cast<size_t>(level)]);
      for (int i = 0; i < kGrown; ++i) {
        grown[static_cast<size_t>(level)].push_back(side.New<ValueNode>());
        grown[static_cast<size_t>(level)].back()->integer = pass * 1000 + level * 100 + i;
      }
    }
    for (int level = 0; level < kLevels; ++level) {
      const auto& nodes = grown[static_cast<size_t>(level)];
      for (int i = 1; i < kGrown; ++i) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(nodes[static_cast<size_t>(i)]) -
                      reinterpret_cast<uintptr_t>(nodes[static_cast<size_t>(i) - 1]),
                  stride)
            << "level " << level << ", element " << i;
      }
      for (int i = 0; i < kGrown; ++i) ASSERT_EQ(nodes[static_cast<size_t>(i)]->integer, pass * 1000 + level * 100 + i);
    }
    if (pass == 0) {
      first_pass = grown;
    } else {
      EXPECT_EQ(grown, first_pass);
    }
    while (!marks.empty()) {
      store.ReleaseFramePool(marks.back());
      marks.pop_back();
    }
    if (pass == 0) after_first = store.BytesInBlocks();
    EXPECT_EQ(store.BytesInBlocks(), after_first);
  }
}

// The bytes the heap holds for this process (the sanitizer's allocator
// counts what was asked of it).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// harden-9: each request of a side pool was a heap block with its own
// header, so a recursion whose levels grew their callers' arrays took far
// more heap than %B said. What side storage takes from the heap is what
// %B counts, give or take its chunks' headers and ends.
TEST(FrameMarks, Harden9_SideStorageTakesTheHeapThatItCounts) {
  ValueStore store;
  constexpr int kLevels = 5000, kGrown = 10;
  auto recursion = [&](size_t* heap_grown, int64_t* counted_grown) {
    const size_t heap_before = HeapInUse();
    const int64_t counted_before = store.BytesInBlocks();
    std::vector<FrameMark*> marks = {store.MarkFramePool()};
    for (int level = 1; level <= kLevels; ++level) {
      marks.push_back(store.MarkFramePool());
      ValuePool& side = store.FramePoolFor(marks[static_cast<size_t>(level) - 1]);
      for (int i = 0; i < kGrown; ++i) side.New<ValueNode>()->integer = level;
    }
    *heap_grown = HeapInUse() - heap_before;
    *counted_grown = store.BytesInBlocks() - counted_before;
    store.ReleaseAllFrames();
  };
  size_t heap = 0;
  int64_t counted = 0;
  // The first time also makes the frame pool's blocks and the side pools
  // themselves, which the second finds in place.
  recursion(&heap, &counted);
  recursion(&heap, &counted);
  EXPECT_EQ(counted, int64_t{kLevels} * kGrown * static_cast<int64_t>(ValuePool::Cost(sizeof(ValueNode))));
  EXPECT_LE(heap, static_cast<size_t>(counted) * 11 / 10 + 2 * SideStack::kChunkBytes) << "counted " << counted;
}

// Side storage taken in any order by the calls standing, of any size, with
// calls returning in between: every value stays as written until its
// call's release, and the forecast of each request agrees with whether
// the store could make it.
TEST(ValueStore, Harden9_SideStorageTakenInAnyOrderKeepsItsValues) {
  struct Taken {
    unsigned char* at;
    size_t size;
    unsigned char fill;
  };
  const size_t kSizes[] = {8, 13, 48, 48, 48, 64, 240, 1000, 3001, 7000, 9000, 30000};
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    ValueStore store(/*max_blocks=*/40 + seed % 160);  // about two seeds in three run out
    std::vector<FrameMark*> marks = {store.MarkFramePool()};
    std::vector<std::vector<Taken>> taken(1);
    auto all_kept = [&] {
      for (const auto& level : taken) {
        for (const Taken& t : level) {
          for (size_t i = 0; i < t.size; i += 97) {
            if (t.at[i] != t.fill) return false;
          }
          if (t.at[t.size - 1] != t.fill) return false;
        }
      }
      return true;
    };
    int fill = 0;
    bool ran_out = false;
    for (int step = 0; step < 400 && !ran_out; ++step) {
      const size_t what = pick(10);
      if (marks.size() < 2 || (what < 3 && marks.size() < 30)) {
        marks.push_back(store.MarkFramePool());
        taken.emplace_back();
        std::memset(store.frame_pool().Allocate(200), 0, 200);  // the call's own frame
      } else if (what < 5) {
        ASSERT_TRUE(all_kept()) << "step " << step;
        store.ReleaseFramePool(marks.back());
        marks.pop_back();
        taken.pop_back();
      } else {
        // The side storage of a call under the top one.
        const size_t level = pick(marks.size() - 1);
        ValuePool& pool = store.FramePoolFor(marks[level]);
        const size_t size = kSizes[pick(std::size(kSizes))];
        PoolForecast forecast(pool);
        const bool fits = forecast.Take(size);
        try {
          auto* at = static_cast<unsigned char*>(pool.Allocate(size));
          ASSERT_TRUE(fits) << "step " << step << ": the forecast refused " << size << " bytes";
          const auto value = static_cast<unsigned char>(++fill % 251 + 1);
          std::memset(at, value, size);
          taken[level].push_back({at, size, value});
        } catch (const FatalExit&) {
          ASSERT_FALSE(fits) << "step " << step << ": the forecast allowed " << size << " bytes";
          ran_out = true;
        }
      }
    }
    ASSERT_TRUE(all_kept());
    store.ReleaseAllFrames();
    // Everything standing went: a fresh call takes side storage again.
    FrameMark* below = store.MarkFramePool();
    store.MarkFramePool();
    std::memset(store.FramePoolFor(below).Allocate(100), 1, 100);
    store.ReleaseAllFrames();
  }
}

// harden-8: the blocks returned calls had taken stayed the frame pool's for
// the rest of the run, and counted against the limit: another pool that
// needed a block failed "No more memory left". They serve any pool once
// the limit is reached; a standing call's storage is never taken.
TEST(ValueStore, Harden8_ReturnedCallsBlocksServeAnyPool) {
  struct Row {
    const char* why;
    ValuePool& (*pool)(ValueStore&);
    int fit;  // requests of 7000 bytes that the store then holds
  };
  const Row kRows[] = {
      {"the main pool", [](ValueStore& s) -> ValuePool& { return s.main_pool(); }, 10},
      {"a database buffer's pool", [](ValueStore& s) -> ValuePool& { return s.buffer_pool(2); }, 10},
      // The frame pool keeps the block its two marks stand in.
      {"a side pool", [](ValueStore& s) -> ValuePool& {
         FrameMark* below = s.MarkFramePool();
         s.MarkFramePool();
         return s.FramePoolFor(below);
       }, 9},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    ValueStore store(/*max_blocks=*/10);
    FrameMark* returned = store.MarkFramePool();
    for (int i = 0; i < 9; ++i) store.frame_pool().Allocate(7000);
    store.ReleaseFramePool(returned);
    EXPECT_EQ(store.BytesInBlocks(), 9 * 8000);  // kept while nothing needs them

    ValuePool& pool = row.pool(store);
    std::vector<unsigned char*> taken;
    for (int i = 0; i < row.fit; ++i) {
      taken.push_back(static_cast<unsigned char*>(pool.Allocate(7000)));
      std::memset(taken.back(), i, 7000);
    }
    for (int i = 0; i < row.fit; ++i) EXPECT_EQ(taken[i][6999], i);
    EXPECT_THROW(pool.Allocate(7000), FatalExit);
  }
}

// Storage of a call that still stands is not free: only what is past the
// frame pool's position goes.
TEST(ValueStore, Harden8_AStandingCallsBlocksAreNotTaken) {
  ValueStore store(/*max_blocks=*/10);
  FrameMark* standing = store.MarkFramePool();
  std::vector<unsigned char*> frame;
  for (int i = 0; i < 5; ++i) {
    frame.push_back(static_cast<unsigned char*>(store.frame_pool().Allocate(7000)));
    std::memset(frame.back(), 0x5A, 7000);
  }
  FrameMark* returned = store.MarkFramePool();
  for (int i = 0; i < 4; ++i) store.frame_pool().Allocate(7000);
  store.ReleaseFramePool(returned);
  for (int i = 0; i < 5; ++i) store.main_pool().Allocate(7000);  // the 4 returned and the 1 still free
  try {
    store.main_pool().Allocate(7000);
    ADD_FAILURE() << "a standing call's block was taken";
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.message, "No more memory left");
  }
  for (unsigned char* p : frame) EXPECT_EQ(p[6999], 0x5A);
  store.ReleaseFramePool(standing);
}

// A jump or a restart abandons calls: their cells are freed once the
// top-level point releases every mark still standing.
TEST(FrameMarks, ReleasingAllFramesFreesTheAbandonedCalls) {
  ValueStore store;
  FrameMark* first = store.MarkFramePool();
  FrameString(store, first, 10);
  FrameMark* second = store.MarkFramePool();
  FrameString(store, second, 10);
  FrameString(store, first, 500);  // side storage, a heap cell
  store.ReleaseAllFrames();
  EXPECT_EQ(store.FreeCellsInClass(2), 2u);
  EXPECT_EQ(store.top_frame(), nullptr);
  EXPECT_EQ(store.frame_pool().position().block, nullptr);
}

TEST(FrameMarks, ReleaseSpansBlocks) {
  ValueStore store;
  FrameMark* mark = store.MarkFramePool();
  for (int i = 0; i < 400; ++i) FrameString(store, mark, 10);  // several blocks of nodes
  EXPECT_GT(store.BytesInBlocks(), 8000 * 2);
  const int64_t grown = store.BytesInBlocks();
  store.ReleaseFramePool(mark);
  EXPECT_EQ(store.FreeCellsInClass(2), 400u);
  // The blocks are reused by the next call, not added to.
  mark = store.MarkFramePool();
  for (int i = 0; i < 400; ++i) FrameString(store, mark, 10);
  EXPECT_EQ(store.BytesInBlocks(), grown);
  EXPECT_EQ(store.FreeCellsInClass(2), 0u);
  store.ReleaseFramePool(mark);
}

// A return goes back to its mark and frees only the frame's own cells,
// whether or not the frame left its mark's block, and whatever blocks an
// earlier, deeper call left ahead.
TEST(FrameMarks, ReleaseGoesBackToTheMarkWhateverTheFrameHeld) {
  struct Row {
    const char* why;
    bool blocks_ahead;    // an earlier call took three blocks
    int caller_strings;   // cells of the caller, before the mark
    size_t frame_bytes;   // plain allocations of the frame
    size_t frame_strings;
  };
  const Row kRows[] = {
      {"plain values in the mark's block", false, 0, 200, 0},
      {"a caller's string before the mark", false, 1, 200, 0},
      {"the frame's own string", false, 1, 200, 1},
      {"plain values spilling into the next block", false, 0, 12000, 0},
      {"plain values, blocks left ahead", true, 0, 200, 0},
      {"a string, blocks left ahead", true, 1, 200, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    ValueStore store;
    ValuePool& frame = store.frame_pool();
    FrameMark* caller = store.MarkFramePool();
    if (row.blocks_ahead) {
      FrameMark* deep = store.MarkFramePool();
      for (int i = 0; i < 3; ++i) frame.Allocate(7000);
      store.ReleaseFramePool(deep);
    }
    for (int i = 0; i < row.caller_strings; ++i) FrameString(store, caller, 10);
    FrameMark* mark = store.MarkFramePool();
    const PoolPosition at_mark = mark->position;
    for (size_t done = 0; done < row.frame_bytes; done += 100) frame.Allocate(100);
    for (size_t i = 0; i < row.frame_strings; ++i) FrameString(store, mark, 10);

    store.ReleaseFramePool(mark);
    EXPECT_EQ(frame.position().block, at_mark.block);
    EXPECT_EQ(frame.position().offset, at_mark.offset);
    EXPECT_EQ(store.FreeCellsInClass(2), row.frame_strings);
    // The next call starts where this one did.
    EXPECT_EQ(store.MarkFramePool()->position.offset, at_mark.offset);
  }
}

}  // namespace
}  // namespace kmorv
