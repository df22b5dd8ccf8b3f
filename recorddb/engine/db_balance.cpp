#include "engine/db_balance.h"

#include <bit>
#include <unordered_set>

#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine/db_journal.h"
#include "engine/db_writer.h"

namespace krecdb {
namespace {

uint32_t RootsWord(int b) { return kRootsOffset + 4 * uint32_t(b); }

// floor(log base 3/2 of n), n >= 1: the largest k with 1.5^k <= n. Powers of
// 1.5 are exact in a double this far.
int LogThreeHalves(uint64_t n) {
  int k = 0;
  for (double p = 1.5; p <= double(n); p *= 1.5) ++k;
  return k;
}

// The deepest link count of a midpoint tree of n >= 1 entries.
int MidpointHeight(uint64_t n) { return int(std::bit_width(n)) - 1; }

// The entries of the subtree at `root` in tree order, one read each; false
// at damage (an unreadable entry, or one met twice, `seen` included).
bool CollectInOrder(const DatabaseSlot& slot, uint32_t root, int64_t excluded,
                    std::unordered_set<uint32_t>* seen, std::vector<uint32_t>* sorted) {
  // Without recursion: a degenerate tree is as deep as it is big.
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // entry, its right child
  for (uint32_t at = root; at != 0 || !stack.empty();) {
    if (at != 0) {
      KeyEntry entry;
      if (!seen->insert(at).second || !ReadKeyEntry(slot, at, &entry)) return false;
      stack.push_back({at, entry.right});
      at = entry.left;
      continue;
    }
    const auto [node, right] = stack.back();
    stack.pop_back();
    if (int64_t(node) != excluded) sorted->push_back(node);
    at = right;
  }
  return true;
}

// Links `sorted` (tree order) into a tree by midpoints under the word
// `link`: the root is entry n / 2; a node i built within (lo, hi) takes
// (i + lo) / 2 on its left and (i + 1 + hi) / 2 on its right when those lie
// strictly inside and are not placed yet (division toward zero).
int WriteMidpointTree(DatabaseSlot* slot, uint32_t link, const std::vector<uint32_t>& sorted) {
  const int n = int(sorted.size());
  std::vector<uint32_t> left(n, 0), right(n, 0);
  std::vector<bool> placed(n, false);
  struct Node { int i, lo, hi; };
  std::vector<Node> todo;
  if (n > 0) {
    todo.push_back({n / 2, -1, n});
    placed[n / 2] = true;
  }
  while (!todo.empty()) {
    const Node node = todo.back();
    todo.pop_back();
    const int l = (node.i + node.lo) / 2, r = (node.i + 1 + node.hi) / 2;
    if (l > node.lo && l < n && !placed[l]) {
      placed[l] = true;
      left[node.i] = sorted[l];
      todo.push_back({l, node.lo, node.i});
    }
    if (r < node.hi && r >= 0 && !placed[r]) {
      placed[r] = true;
      right[node.i] = sorted[r];
      todo.push_back({r, node.i, node.hi});
    }
  }
  if (WriteIndexWord(slot, link, n > 0 ? sorted[n / 2] : 0) != 0) return -1;
  for (int i = 0; i < n; ++i) {
    unsigned char words[8];
    PutWord(left[i], slot->order, words);
    PutWord(right[i], slot->order, words + 4);
    if (!JournalWrite(slot, true, uint64_t(sorted[i]) + kEntryLeft,
                      std::string_view(reinterpret_cast<char*>(words), 8))) {
      return Fail(kErrWriteFdb, -1);
    }
  }
  return 0;
}

// The keys of the bucket with `added` in it; 0 when its chain is damaged.
uint32_t BucketKeys(DatabaseSlot* slot, int u, uint32_t tail, uint32_t added) {
  uint32_t n = 0;
  if (tail == 0) {
    n = 1;
  } else if (slot->bucketKeysTail[u] == tail) {
    n = slot->bucketKeys[u] + 1;
  } else {
    std::vector<ChainEntry> chain;  // the file's chain: without `added` yet
    if (ReadBucketChain(*slot, u, &chain) != WalkEnd::kComplete) return 0;
    n = uint32_t(chain.size()) + 1;
  }
  slot->bucketKeys[u] = n;
  slot->bucketKeysTail[u] = added;
  return n;
}

}  // namespace

int DepthBound(uint32_t keys) { return LogThreeHalves(keys < 1 ? 1 : keys) + 2; }

void ForgetBucketKeys(DatabaseSlot* slot, int bucket) {
  if (bucket >= 0 && bucket < kBuckets) slot->bucketKeysTail[bucket] = 0;
}

int BalanceAfterInsert(DatabaseSlot* slot, int u, const std::vector<PathStep>& path,
                       uint32_t link, uint32_t added, uint32_t tail) {
  if (u < 0 || u >= kBuckets) return 0;
  const size_t depth = path.size();
  // A bucket holds at least the path and the new key: a path this short is
  // within the bound whatever the count, which then need not be known.
  if (int(depth) <= DepthBound(uint32_t(depth) + 1)) {
    if (tail == 0 || slot->bucketKeysTail[u] == tail) BucketKeys(slot, u, tail, added);
    return 0;
  }
  const uint32_t n = BucketKeys(slot, u, tail, added);
  const int bound = DepthBound(n);
  if (n == 0 || int(depth) <= bound) return 0;
  std::unordered_set<uint32_t> seen{added};
  for (const PathStep& step : path) seen.insert(step.offset);
  std::vector<uint32_t> sorted{added}, beside;
  for (size_t k = depth; k-- > 0;) {
    const PathStep& a = path[k];
    const uint32_t child_link = k + 1 < depth ? path[k + 1].link : link;
    const bool went_left = child_link == a.offset + kEntryLeft;
    beside.clear();
    if (!CollectInOrder(*slot, went_left ? a.right : a.left, -1, &seen, &beside)) return 0;
    if (went_left) {
      sorted.push_back(a.offset);
      sorted.insert(sorted.end(), beside.begin(), beside.end());
    } else {
      beside.push_back(a.offset);
      beside.insert(beside.end(), sorted.begin(), sorted.end());
      sorted.swap(beside);
    }
    const size_t below = depth - k;  // links from a down to the new key
    if (int(below) > LogThreeHalves(sorted.size()) &&
        int(k) + MidpointHeight(sorted.size()) <= bound) {
      return WriteMidpointTree(slot, a.link, sorted);
    }
  }
  return 0;
}

int DbRebalanceBucket(DatabaseSlot* slot, int u, int64_t excluded) {
  if (slot == nullptr || slot->indexFd < 0 || u < 0 || u >= kBuckets) {
    return Fail(kErrWriteFdb, -1);
  }
  uint32_t root = 0;
  if (!ReadWordAt(slot->indexFd, RootsWord(u), slot->order, &root)) return Fail(kErrWriteFdb, -1);
  std::vector<uint32_t> sorted;
  std::unordered_set<uint32_t> seen;
  if (!CollectInOrder(*slot, root, excluded, &seen, &sorted)) return Fail(kErrWriteFdb, -1);
  // One change: a bucket of many keys costs one record write, not one per word.
  JournalScope change(slot);
  return change.Commit(WriteMidpointTree(slot, RootsWord(u), sorted));
}

}  // namespace krecdb
