// The invariants of a key index file and its data file, checked from the
// files alone (verification, and the crash tests' judge).
#pragma once

#include <string>

#include "engine/krecdb.h"

namespace krecdb {

// True when every bucket's chain and tree hold the same entries, all of
// that bucket, with heads, roots and tails all 0 exactly for an empty one,
// and every key's instances run head to tail over count (prev the other way).
// Otherwise false with the first problem in `problem`.
bool CheckDatabase(const DatabaseSlot& slot, std::string* problem);

}  // namespace krecdb
