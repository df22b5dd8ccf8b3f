// Array elements by index: the index beside each element chain, checked
// against the chain itself, and arrays that grow, shrink, are sorted, are
// shared with functions and are released while their index is in use.
#include "language/element_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/errors.h"

#include "tests/run_text.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

// Every element reached through the index is the node the chain links at
// that place, across the bucket boundaries (8, 24, 56, ...).
TEST(ElementChain, IndexAgreesWithTheChain) {
  ValueStore store;
  ValuePool& pool = store.main_pool();
  auto* chain = pool.New<ElementChain>();
  std::vector<ValueNode*> nodes;
  for (int i = 0; i < 5000; ++i) {
    nodes.push_back(pool.New<ValueNode>());
    nodes.back()->integer = i;
    chain->Append(nodes.back(), pool);
  }
  ASSERT_EQ(chain->linked, 5000u);
  const ValueNode* walked = chain->first;
  for (uint32_t i = 0; i < 5000; ++i, walked = walked->next) {
    ASSERT_EQ(chain->At(i), nodes[i]) << i;
    ASSERT_EQ(walked, nodes[i]) << i;
  }
  EXPECT_EQ(walked, nullptr);
}

TEST(ElementChain, ReindexFollowsARelink) {
  ValueStore store;
  ValuePool& pool = store.main_pool();
  auto* chain = pool.New<ElementChain>();
  std::vector<ValueNode*> nodes;
  for (int i = 0; i < 30; ++i) {
    nodes.push_back(pool.New<ValueNode>());
    chain->Append(nodes.back(), pool);
  }
  // Reverse the chain, as SORT relinks it, and mend the index.
  ValueNode** link = &chain->first;
  for (uint32_t i = 0; i < 30; ++i) {
    *link = nodes[29 - i];
    chain->Reindex(i, *link);
    link = &(*link)->next;
  }
  *link = nullptr;
  for (uint32_t i = 0; i < 30; ++i) EXPECT_EQ(chain->At(i), nodes[29 - i]) << i;
  // Appending after a relink links after the new last node.
  ValueNode* extra = pool.New<ValueNode>();
  chain->Append(extra, pool);
  EXPECT_EQ(nodes[0]->next, extra);
  EXPECT_EQ(chain->At(30), extra);
}

// Appends to `chain` one node at a time until the store has no block left
// for the next step; the count linked then.
uint32_t FillUntilFull(ElementChain* chain, ValuePool& pool) {
  try {
    for (;;) chain->Append(pool.New<ValueNode>(), pool);
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.message, "No more memory left");
  }
  return chain->linked;
}

// The forecast of a growth agrees with what growing one element at a time
// reaches, from states that place requests differently: a fresh pool, a
// nearly full block, blocks left ahead by a release (an oversized one
// among them), and a chain that stands inside a bucket.
TEST(ElementChain, ForecastReachesWhatAppendingReaches) {
  struct Row {
    const char* why;
    std::function<ValuePool&(ValueStore&)> prepare;  // the pool the chain grows in
    uint32_t start;  // nodes linked before the forecast
  };
  const Row kRows[] = {
      {"a fresh pool, a new variable", [](ValueStore& s) -> ValuePool& { return s.main_pool(); }, 1},
      {"a nearly full block", [](ValueStore& s) -> ValuePool& {
         s.main_pool().Allocate(7930);
         return s.main_pool();
       }, 1},
      {"inside a bucket", [](ValueStore& s) -> ValuePool& { return s.main_pool(); }, 30},
      {"blocks left ahead by a release", [](ValueStore& s) -> ValuePool& {
         FrameMark* call = s.MarkFramePool();
         for (int i = 0; i < 6; ++i) s.frame_pool().Allocate(5000);
         s.frame_pool().Allocate(30000);  // an oversized block among them
         s.frame_pool().Allocate(100);
         s.ReleaseFramePool(call);
         return s.frame_pool();
       }, 1},
      {"a side pool: blocks sized to each request, then whole ones", [](ValueStore& s) -> ValuePool& {
         FrameMark* below = s.MarkFramePool();
         s.MarkFramePool();
         return s.FramePoolFor(below);
       }, 1},
      {"a side pool taken again, with the blocks its last call had", [](ValueStore& s) -> ValuePool& {
         FrameMark* below = s.MarkFramePool();
         FrameMark* above = s.MarkFramePool();
         ValuePool& side = s.FramePoolFor(below);
         for (size_t size : {240u, 64u, 48u, 3000u, 48u}) side.Allocate(size);
         s.ReleaseFramePool(above);
         s.ReleaseFramePool(below);
         below = s.MarkFramePool();
         s.MarkFramePool();
         return s.FramePoolFor(below);
       }, 1},
      {"a side pool under a later call's side storage", [](ValueStore& s) -> ValuePool& {
         FrameMark* below = s.MarkFramePool();
         FrameMark* middle = s.MarkFramePool();
         s.MarkFramePool();
         s.FramePoolFor(middle).Allocate(100);
         return s.FramePoolFor(below);
       }, 1},
      {"a side pool whose growth meets the end of the side stack's chunk", [](ValueStore& s) -> ValuePool& {
         std::vector<FrameMark*> marks;
         for (int i = 0; i < 10; ++i) marks.push_back(s.MarkFramePool());
         s.MarkFramePool();
         // Nine calls' side storage leaves about 2,000 bytes of the side stack's first chunk.
         for (int i = 0; i < 9; ++i) s.FramePoolFor(marks[static_cast<size_t>(i)]).Allocate(7000);
         return s.FramePoolFor(marks[9]);
       }, 1},
      {"the main pool, with a returned call's blocks in the frame pool", [](ValueStore& s) -> ValuePool& {
         FrameMark* call = s.MarkFramePool();
         for (int i = 0; i < 6; ++i) s.frame_pool().Allocate(5000);
         s.frame_pool().Allocate(30000);
         s.ReleaseFramePool(call);
         return s.main_pool();
       }, 1},
      {"a side pool, with a returned call's blocks in the frame pool", [](ValueStore& s) -> ValuePool& {
         FrameMark* call = s.MarkFramePool();
         for (int i = 0; i < 20; ++i) s.frame_pool().Allocate(7000);
         s.ReleaseFramePool(call);
         FrameMark* below = s.MarkFramePool();
         s.MarkFramePool();
         return s.FramePoolFor(below);
       }, 1},
      {"the frame pool, a returned call's blocks all but a few of the store's", [](ValueStore& s) -> ValuePool& {
         FrameMark* call = s.MarkFramePool();
         for (int i = 0; i < 57; ++i) s.frame_pool().Allocate(7000);
         s.ReleaseFramePool(call);
         return s.frame_pool();
       }, 1},
      {"oversized blocks ahead after a reset", [](ValueStore& s) -> ValuePool& {
         s.main_pool().Allocate(100);
         s.main_pool().Allocate(20000);
         s.main_pool().Allocate(70000);
         s.main_pool().Reset();
         return s.main_pool();
       }, 200},
  };
  constexpr size_t kBlocks = 60;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    auto start = [&](ValueStore& store, ValuePool** pool) {
      *pool = &row.prepare(store);
      auto* chain = (*pool)->New<ElementChain>();
      while (chain->linked < row.start) chain->Append((*pool)->New<ValueNode>(), **pool);
      return chain;
    };
    ValueStore filled(kBlocks);
    ValuePool* pool = nullptr;
    ElementChain* full = start(filled, &pool);
    const uint32_t reach = FillUntilFull(full, *pool);
    ASSERT_GT(reach, 1000u);

    ValueStore forecast(kBlocks);
    ElementChain* chain = start(forecast, &pool);
    EXPECT_TRUE(chain->CanGrowTo(reach, *pool));
    EXPECT_FALSE(chain->CanGrowTo(reach + 1, *pool));
    EXPECT_TRUE(chain->CanGrowTo(row.start + 1, *pool));
    // What the forecast allowed is made without running out.
    while (chain->linked < reach) chain->Append(pool->New<ValueNode>(), *pool);
    EXPECT_TRUE(chain->CanGrowTo(reach, *pool));
    EXPECT_FALSE(chain->CanGrowTo(reach + 1, *pool));
  }
}

// Sums a[0..n-1] by index in a script and prints the sum with the extent.
std::string FillAndSum(int n) {
  return "(SET i 0) (WHILE (LESS i " + std::to_string(n) + ") (SET a[i] (MUL i 2)) (INC i))" +
         " (SET s 0) (SET i 0) (WHILE (LESS i " + std::to_string(n) + ") (INC s a[i]) (INC i))" +
         " (PRINT s \"|\" (EXTENT a))";
}

TEST(Arrays, GrowAndShrink) {
  RunCases({
      {"filled in order across many buckets", FillAndSum(3000), "8997000|2999"},
      {"filled from the top down",
       R"k((SET i 40) (WHILE (NEQUAL i -1) (SET a[i] i) (DEC i)) (PRINT a[0] a[17] a[40] (EXTENT a)))k", "0174040"},
      {"a jump ahead fills the gap with 0, a later element is set in place",
       R"k((SET a[1] 1) (SET a[100] 100) (SET a[50] 50) (PRINT a[49] a[50] a[99] a[100] (EXTENT a)))k", "0500100100"},
      {"RESET shrinks; regrowing finds the old elements still linked",
       R"k((SET a[9] 9) (SET a[4] 4) (RESET a 7) (PRINT (EXTENT a) a[4] (TRACE)) (SET a[5] 5) (PRINT "|" (EXTENT a) a[0] a[4] a[5]))k",
       "0<NIL>Out of range |5745"},
      {"SDIM then growth by SET", R"k((SDIM t 1 2 3) (SET t[20] 20) (PRINT t[2] t[3] t[20] (EXTENT t)))k", "302020"},
      {"SORT relinks and the index follows",
       R"k((SDIM s 30 10 20 50 40) (SORT s) (SET s[5] 60) (PRINT s[0] s[1] s[2] s[3] s[4] s[5]))k", "102030405060"},
      {"a sorted array beyond the first bucket",
       R"k((SET i 0) (WHILE (LESS i 40) (SET a[i] (SUB 40 i)) (INC i)) (SORT a) (PRINT a[0] "," a[8] "," a[39]))k",
       "1,9,40"},
      {"SUBSTR writes back into an element by index",
       R"k((SET a[30] "abc") (SUBSTR a[30] 85) (PRINT a[30]))k", "ABC"},
  });
}

TEST(Arrays, SharedWithFunctions) {
  ScopedDatabaseDirectory no_libraries;
  RunCases({
      {"grown by the callee, read by the caller",
       R"k((FUNCTION (fill &a n) (SET i 0) (WHILE (LESS i n) (SET a[i] i) (INC i)))
           (SET arr 0) (fill arr 100) (PRINT arr[99] "|" (EXTENT arr)))k",
       "99|99"},
      {"grown through two references, then again by the owner",
       R"k((FUNCTION (inner &b) (SET b[60] "deep"))
           (FUNCTION (outer &a) (SET a[20] "mid") (inner a) (EXTENT a))
           (SET arr 0) (PRINT (outer arr) arr[20] arr[60]) (SET arr[70] "top") (PRINT arr[60] arr[70]))k",
       "60middeepdeeptop"},
      {"a recursive function grows the caller's array at each depth",
       R"k((FUNCTION (down &a n) (SET a[(MUL n 10)] n) (IF (LESS 0 n) (down a (SUB n 1))))
           (SET arr 0) (down arr 8) (PRINT arr[80] arr[10] arr[0] arr[5] (EXTENT arr)))k",
       "810080"},
      {"a local array of the caller, grown by the callee, lives until the caller returns",
       R"k((FUNCTION (grow &a) (SET a[40] "g"))
           (FUNCTION (owner) (SET loc 0) (grow loc) (grow loc) (RETURN (ADD loc[40] (EXTENT loc))))
           (PRINT (owner) (owner)))k",
       "g40g40"},
      {"a local array released at return is not seen by the next call",
       R"k((FUNCTION (f n) (SET loc[n] n) (RETURN (ADD "" (EXTENT loc) ":" loc[n])))
           (PRINT (f 300) "|" (f 5) "|" (f 40)))k",
       "300:300|5:5|40:40"},
      {"a released local's index storage is reused without harm",
       R"k((FUNCTION (f n) (SET loc[n] "x") (SET other[n] "y") (RETURN (ADD loc[n] other[n] (EXTENT other))))
           (PRINT (f 100) (f 3) (f 100)))k",
       "xy100xy3xy100"},
      {"by name: the callee grows the array the string names",
       R"k((FUNCTION (f !a) (SET a[12] 12)) (SET arr 0) (f "arr") (PRINT arr[12] (EXTENT arr)))k", "1212"},
  });
}

}  // namespace
}  // namespace kmorv
