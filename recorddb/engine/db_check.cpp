/*
 * Checks a key index against itself and its data file, one bucket at a time. For each of the 512
 * buckets, CheckDatabase reads the root and tail words and checks that they agree with slot.heads
 * on whether the bucket is empty. It then walks the bucket chain, hashing each key and handing
 * each entry to CheckInstances. Next it walks the bucket's tree in order and compares the tree's
 * offsets with the chain's. Bad turns the first failure into the problem text, and the whole check
 * stops there.
 */
#include "engine/db_check.h"

#include <set>
#include <unordered_set>
#include <vector>

#include "engine/db_io.h"
#include "engine/db_reader.h"

namespace krecdb {
namespace {

// Builds "bucket N: what" and returns false so a caller can return its result directly; bucket 7
// with "tail" gives "bucket 7: tail".
bool Bad(std::string* problem, int bucket, const std::string& what) {
  *problem = "bucket " + std::to_string(bucket) + ": " + what;
  return false;
}

// Passes when the walk from the entry's head over its count instances ends complete, the last
// instance sits at the entry's tail, and the prev links run back to 0.
bool CheckInstances(const DatabaseSlot& slot, const KeyEntry& e, int b, std::string* problem) {
  std::vector<Instance> chain;
  if (ReadInstanceChain(slot, e.head, e.count, &chain) != WalkEnd::kComplete) {
    return Bad(problem, b, "instances of " + e.key + " cut short");
  }
  // A tail's next is not checked: a name linked to another key's chain
  // keeps its old tail while appends to the other key go on past it.
  if (chain.empty() || chain.back().offset != e.tail) {
    return Bad(problem, b, "instances of " + e.key + " do not end at the tail");
  }
  // For instances at offsets 100, 200 and 300, the prevs must read 0, 100 and 200.
  for (size_t i = 0; i < chain.size(); ++i) {
    const uint32_t want_prev = i == 0 ? 0 : chain[i - 1].offset;
    if (chain[i].header.prev != want_prev) return Bad(problem, b, "prev of " + e.key);
  }
  return true;
}

}  // namespace

bool CheckDatabase(const DatabaseSlot& slot, std::string* problem) {
  for (int b = 0; b < kBuckets; ++b) {
    uint32_t root = 0, tail = 0;
    // Each word sits 4*b bytes into its table and is read in the slot's byte order; bucket 3's
    // root, for example, is at 2052+12=2064.
    if (!ReadWordAt(slot.indexFd, kRootsOffset + 4 * uint32_t(b), slot.order, &root) ||
        !ReadWordAt(slot.indexFd, kTailsOffset + 4 * uint32_t(b), slot.order, &tail)) {
      return Bad(problem, b, "headers cut");
    }
    const uint32_t head = slot.heads[b];
    // Head, root and tail must be all 0 or all nonzero; a head of 0 with a root of 6148 fails.
    if ((head == 0) != (root == 0) || (head == 0) != (tail == 0)) {
      return Bad(problem, b, "heads, roots and tails disagree on emptiness");
    }
    std::vector<ChainEntry> chain;
    if (ReadBucketChain(slot, b, &chain) != WalkEnd::kComplete) return Bad(problem, b, "chain");
    // An empty chain skips this test, since only the emptiness rule above applies to it.
    if (!chain.empty() && chain.back().offset != tail) return Bad(problem, b, "tail");
    // Entry offsets from the chain, compared with the tree's offsets once the tree walk is done.
    std::set<uint32_t> on_chain;
    for (const ChainEntry& c : chain) {
      on_chain.insert(c.offset);
      // Each key must hash to the bucket whose chain holds it.
      if (DbKeyHash(c.entry.key) != b) return Bad(problem, b, c.entry.key + " hashes elsewhere");
      if (!CheckInstances(slot, c.entry, b, problem)) return false;
    }
    // The tree, in order: sorted, and the same entries as the chain.
    std::set<uint32_t> in_tree;
    // The stack holds ancestors whose left subtrees are still being walked.
    std::vector<uint32_t> stack;
    std::string previous;
    bool first = true;
    for (uint32_t at = root; at != 0 || !stack.empty();) {
      KeyEntry e;
      if (at != 0) {
        // in_tree doubles as the visited set, so a second arrival at an offset (a cycle or a
        // shared child) fails instead of looping.
        if (!in_tree.insert(at).second || !ReadKeyEntry(slot, at, &e)) {
          return Bad(problem, b, "tree loop or bad offset");
        }
        stack.push_back(at);
        at = e.left;
        continue;
      }
      // The left side is exhausted, so the nearest ancestor is visited next and the walk turns to
      // its right child.
      at = stack.back();
      stack.pop_back();
      if (!ReadKeyEntry(slot, at, &e)) return Bad(problem, b, "tree entry");
      // The test is strict, so equal keys fail as well as descending ones.
      if (!first && DbCompareKeys(previous, e.key) >= 0) return Bad(problem, b, "tree order");
      previous = e.key;
      first = false;
      at = e.right;
    }
    if (in_tree != on_chain) return Bad(problem, b, "tree and chain hold different entries");
  }
  return true;
}

}  // namespace krecdb
