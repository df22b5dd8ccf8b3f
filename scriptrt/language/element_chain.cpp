// The element index of an array variable; see element_chain.h.
#include "language/element_chain.h"

#include <algorithm>

#include "language/value_store.h"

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

bool ElementChain::CanGrowTo(uint32_t count, const ValuePool& pool) const {
  PoolForecast forecast(pool);
  bool have_buckets = buckets != nullptr;
  for (uint32_t i = linked; i < count;) {
    // Element i and the rest of its bucket: each append takes a node; the
    // first one also the bucket slots and the index when they are missing.
    uint32_t bucket, slot;
    Locate(i, &bucket, &slot);
    const uint64_t bucket_end = uint64_t{8} * ((uint64_t{1} << (bucket + 1)) - 1);
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(count, bucket_end));
    if (!forecast.Take(sizeof(ValueNode))) return false;
    if (!have_buckets && !forecast.Take(kBuckets * sizeof(ValueNode**))) return false;
    if ((buckets == nullptr || buckets[bucket] == nullptr) &&
        !forecast.Take((size_t{8} << bucket) * sizeof(ValueNode*))) {
      return false;
    }
    have_buckets = true;
    if (!forecast.TakeMany(end - i - 1, sizeof(ValueNode))) return false;
    i = end;
  }
  return true;
}

void ElementChain::Reindex(uint32_t i, ValueNode* node) {
  if (i == 0) return;  // element 0 is `first`, which the relinking sets
  uint32_t bucket, slot;
  Locate(i, &bucket, &slot);
  buckets[bucket][slot] = node;
}

}  // namespace kmorv
