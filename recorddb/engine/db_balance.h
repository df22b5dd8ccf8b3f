// The shape of a bucket's search tree. DbRebalanceBucket (krecdb.h) rebuilds
// a whole tree by midpoints on request; BalanceAfterInsert rebuilds, by the
// same rule, the one subtree that a new key made too deep for its size, so
// trees stay shallow whatever order keys come in.
//
// NOTES ON THE DESIGN
//   The file stores no subtree sizes, so this is a scapegoat tree (Galperin
//   and Rivest) that counts instead of storing:
//   1. A bucket of n keys may hold paths of up to DepthBound(n) links below
//      its root. A bound of log base 3/2 of n, plus 2, lets a small bucket
//      (up to 8 keys in ascending order) stay the chain it always was, so
//      small databases keep their bytes.
//   2. A new key deeper than that walks back up its path, counting the
//      subtree beside each ancestor, and rebuilds the lowest ancestor that
//      is "too deep for its size": the new key lies more than log base 3/2
//      of its size below it, and its rebuilt subtree fits under the bound.
//      The root always is one, so the walk ends. The count of entries read
//      is the size of the rebuilt subtree, which the keys added since its
//      last rebuild pay for: a logarithmic amortised cost per insert.
//   3. n comes from a count kept in the slot per bucket, trusted while the
//      bucket's tails word is the one this process last wrote; another
//      writer's insert moves it, and the chain is counted again. A stale
//      count only moves the moment of a rebuild, never what a search finds.
//   4. Every rebuild is gathered into the change of the write that caused
//      it (db_journal.h): the same locks, the same all-or-nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/db_reader.h"
#include "engine/krecdb.h"

namespace krecdb {

// The longest path (links below the root) a bucket of `keys` keys keeps
// before a subtree is rebuilt.
int DepthBound(uint32_t keys);

// After `added` was linked into bucket `bucket` at the link word `link`
// below the last entry of `path` (empty for a bucket that was empty), with
// `tail` the bucket's tails word before the insert. Rebuilds the subtree
// that went out of balance, if any, inside the current change. 0, or -1
// (error 2) when its writes cannot be gathered; damage met on the way
// leaves the tree as it is.
int BalanceAfterInsert(DatabaseSlot* slot, int bucket, const std::vector<PathStep>& path,
                       uint32_t link, uint32_t added, uint32_t tail);
// A key left the bucket: its count must be taken again when needed.
void ForgetBucketKeys(DatabaseSlot* slot, int bucket);

}  // namespace krecdb
