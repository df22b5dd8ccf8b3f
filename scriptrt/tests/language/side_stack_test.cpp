// The side pools' stack: pushes in chunks, growth of the last push in
// place, and pops that give back all but two chunks.
#include "language/side_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kmorv {
namespace {

constexpr size_t kChunk = SideStack::kChunkBytes;

TEST(SideStack, PushesFollowEachOtherUntilAChunkIsFull) {
  SideStack stack;
  unsigned char* first = stack.Push(64);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(stack.Push(8), first + 64);
  EXPECT_EQ(stack.Room(), kChunk - 72);
  stack.Extend(16);  // the last push grows in place
  EXPECT_EQ(stack.Push(8), first + 88);
  // A push the chunk has no room for starts the next chunk.
  unsigned char* next = stack.Push(stack.Room() + 8);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(stack.top().chunk, 1u);
  EXPECT_EQ(stack.chunks(), 2u);
  EXPECT_EQ(stack.Push(kChunk + 8), nullptr);  // larger than any chunk
}

// What is popped is pushed again at the same place; chunks past the one
// after the top go back to the heap.
TEST(SideStack, APopReusesItsPlaceAndKeepsTwoChunks) {
  struct Row {
    const char* why;
    size_t pushes;    // of 40,000 bytes each, one a chunk
    size_t kept_at;   // pushes left standing by the pop
    size_t chunks;    // held after the pop
  };
  const Row kRows[] = {
      {"back to the start", 10, 0, 2},
      {"back into the fourth chunk", 10, 4, 5},
      {"back into the last chunk but one", 10, 9, 10},
      {"one chunk only", 1, 0, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    SideStack stack;
    std::vector<SideStack::Position> before;
    std::vector<unsigned char*> at;
    for (size_t i = 0; i < row.pushes; ++i) {
      before.push_back(stack.top());
      at.push_back(stack.Push(40000));
      ASSERT_NE(at.back(), nullptr);
      std::memset(at.back(), static_cast<int>(i), 40000);
    }
    EXPECT_EQ(stack.chunks(), row.pushes);
    stack.PopTo(before[row.kept_at]);
    EXPECT_EQ(stack.chunks(), row.chunks);
    for (size_t i = 0; i < row.kept_at; ++i) EXPECT_EQ(at[i][39999], static_cast<unsigned char>(i)) << i;
    EXPECT_EQ(stack.Push(40000), at[row.kept_at]);
  }
}

}  // namespace
}  // namespace kmorv
