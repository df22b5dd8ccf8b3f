// The element index of an array variable; see element_chain.h.
#include "element_chain.h"

#include "value_store.h"

namespace kmorv {

void ElementChain::AppendLinked(ValueNode* node, ValuePool& pool) {
  if (buckets == nullptr) {
    buckets = static_cast<ValueNode***>(pool.Allocate(kBuckets * sizeof(ValueNode**)));
    for (int b = 0; b < kBuckets; ++b) buckets[b] = nullptr;
  }
  uint32_t bucket, slot;
  Locate(linked, &bucket, &slot);
  if (buckets[bucket] == nullptr) {
    buckets[bucket] = static_cast<ValueNode**>(pool.Allocate((size_t{8} << bucket) * sizeof(ValueNode*)));
  }
  At(linked - 1)->next = node;
  buckets[bucket][slot] = node;
  ++linked;
}

void ElementChain::Reindex(uint32_t i, ValueNode* node) {
  if (i == 0) return;  // element 0 is `first`, which the relinking sets
  uint32_t bucket, slot;
  Locate(i, &bucket, &slot);
  buckets[bucket][slot] = node;
}

}  // namespace kmorv
