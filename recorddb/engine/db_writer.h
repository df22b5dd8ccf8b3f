// Writes into a slot's files, in the byte order of its key index file.
// Inside a change (db_journal.h) a write is gathered and made at its end;
// outside one it is in the file (synced while flushAfterWrite is on) when
// the call returns. Failures set error 2 (key index file) or 1
// (data file) and return -1; nothing is written half-way on purpose, but a
// failed write may leave part of its bytes, unreachable until linked.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/db_format.h"
#include "engine/krecdb.h"

namespace krecdb {

// One word of the key index file (a heads, roots or tails word, or a field
// of a KeyEntry). A heads word also updates the slot's copy.
int WriteIndexWord(DatabaseSlot* slot, uint32_t offset, uint32_t value);
// The KeyEntry at `offset` (rewriting one already in the file).
int WriteKeyEntry(DatabaseSlot* slot, uint32_t offset, const KeyEntry& entry);
// Appends a KeyEntry at the end of the key index file; its offset in `at`.
int AppendKeyEntry(DatabaseSlot* slot, const KeyEntry& entry, uint32_t* at);
// Appends an InstanceBlock with `data` (escaped here) at the end of the
// data file; its offset in `at`. Refused when the offset or the length
// would not fit five characters.
int AppendInstance(DatabaseSlot* slot, const InstanceHeader& header, std::string_view data,
                   uint32_t* at);
// Rewrites one five-character field (kInstanceNext, kInstancePrev) of the
// InstanceBlock at `offset`.
int WriteInstanceNumber(DatabaseSlot* slot, uint32_t offset, uint32_t field, uint32_t value);

}  // namespace krecdb
