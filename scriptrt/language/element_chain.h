// The elements of one array variable: a chain of ValueNodes (element i is the
// i-th node), and beside it an index from element number to node, so that
// reaching element i costs the same for every i and a pass over an array is
// linear in its size.
//
// NOTES
//  1. A variable and every by-reference parameter that stands for it share
//     one ElementChain: growth through either is seen by both.
//  2. The index lives in value-pool storage, allocated where the chain's new
//     nodes are (value_store.h): where the variable's storage is, whichever
//     call grows it. It therefore lives as long as the nodes it points at,
//     and a release or NEW drops index and nodes together.
//  3. The index is kept in buckets of doubling size (8, 16, 32, ... slots),
//     made when the chain first reaches them. Nothing is ever copied or
//     freed on growth, and a plain variable (one element) has no index.
//  4. `linked` counts the nodes of the chain, which may exceed extent + 1:
//     RESET leaves later elements linked but out of range. Whoever relinks
//     the nodes (SORT) puts the index right with Reindex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language/node.h"

namespace kmorv {

class ValuePool;

struct ElementChain {
  int32_t extent = 0;           // the highest element index in use
  ValueNode* first = nullptr;   // element 0
  uint32_t linked = 0;          // nodes on the chain
  ValueNode*** buckets = nullptr;  // kBuckets bucket slots, made with the second node

  static constexpr int kBuckets = 30;  // 8 * (2^30 - 1) slots: every uint32 index

  // Element `i` for i < linked.
  ValueNode* At(uint32_t i) const {
    if (i == 0) return first;
    uint32_t bucket, slot;
    Locate(i, &bucket, &slot);
    return buckets[bucket][slot];
  }
  // Links `node` after the last one, taking index storage from `pool`.
  // Inline for element 0, which every new variable appends.
  void Append(ValueNode* node, ValuePool& pool) {
    if (linked == 0) {
      first = node;
      linked = 1;
      return;
    }
    AppendLinked(node, pool);
  }
  // Element `i` (i < linked) is now `node`; the caller mends the links.
  void Reindex(uint32_t i, ValueNode* node);

  // Whether `pool` can hold the nodes and index storage that appending up
  // to `count` linked nodes takes, placed as the appends would place them.
  bool CanGrowTo(uint32_t count, const ValuePool& pool) const;

 private:
  void AppendLinked(ValueNode* node, ValuePool& pool);
  // Bucket b holds the elements 8 * (2^b - 1) to 8 * (2^(b+1) - 1) - 1.
  static void Locate(uint32_t i, uint32_t* bucket, uint32_t* slot) {
    const uint32_t q = i / 8 + 1;
    const uint32_t b = 31u - static_cast<uint32_t>(__builtin_clz(q));
    *bucket = b;
    *slot = i - 8u * ((1u << b) - 1u);
  }
};

}  // namespace kmorv
