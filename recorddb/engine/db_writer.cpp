/*
 * Writes words, key entries and instance blocks into a slot's two files through JournalWrite,
 * encoding words in the slot's byte order. Each writer first checks that the slot has both files
 * open. Key-index failures report error 2 and data-file failures error 1, and every failure
 * returns -1. The two append functions place the new record at JournalFileEnd's view of the file
 * end, never inside the header area. They return its offset through `at`, leaving the linking to
 * the caller.
 */
#include "engine/db_writer.h"

#include "engine/db_io.h"
#include "engine/db_journal.h"

namespace krecdb {
namespace {

// A slot counts as usable only when both descriptors are open; a null slot counts as unusable.
bool Usable(const DatabaseSlot* slot) {
  return slot != nullptr && slot->indexFd >= 0 && slot->dataFd >= 0;
}

}  // namespace

int WriteIndexWord(DatabaseSlot* slot, uint32_t offset, uint32_t value) {
  unsigned char word[4];
  // The word is encoded before the slot is checked, so a null slot only picks the order used to
  // fill the buffer; nothing is written for it.
  PutWord(value, slot != nullptr ? slot->order : ByteOrder::kBig, word);
  if (!Usable(slot) ||
      !JournalWrite(slot, true, offset, std::string_view(reinterpret_cast<char*>(word), 4))) {
    return Fail(kErrWriteFdb, -1);
  }
  // Only a word-aligned offset inside the heads table is mirrored into slot->heads, which keeps
  // the cached heads equal to the file. For example, offset kHeadsOffset + 20 sets heads[5]; roots
  // and tails words are not cached.
  if (offset >= kHeadsOffset && offset < kRootsOffset && (offset - kHeadsOffset) % 4 == 0) {
    slot->heads[(offset - kHeadsOffset) / 4] = value;
  }
  return 0;
}

int WriteKeyEntry(DatabaseSlot* slot, uint32_t offset, const KeyEntry& entry) {
  std::string bytes;
  // Offsets below kIndexHeaderBytes are refused, so an entry never overwrites the header words.
  if (!Usable(slot) || offset < kIndexHeaderBytes || !EncodeKeyEntry(entry, slot->order, &bytes) ||
      !JournalWrite(slot, true, offset, bytes)) {
    return Fail(kErrWriteFdb, -1);
  }
  return 0;
}

int AppendKeyEntry(DatabaseSlot* slot, const KeyEntry& entry, uint32_t* at) {
  const int64_t size = Usable(slot) ? JournalFileEnd(*slot, true) : -1;
  // Entries follow the headers even in a file cut short; offsets are words.
  if (size < 0 || size > int64_t(UINT32_MAX) - int64_t(kKeyEntryFixedBytes + kMaxKeyBytes)) {
    return Fail(kErrWriteFdb, -1);
  }
  const uint32_t offset = size < kIndexHeaderBytes ? kIndexHeaderBytes : uint32_t(size);
  if (WriteKeyEntry(slot, offset, entry) != 0) return -1;
  *at = offset;
  return 0;
}

int AppendInstance(DatabaseSlot* slot, const InstanceHeader& header, std::string_view data,
                   uint32_t* at) {
  const int64_t size = Usable(slot) ? JournalFileEnd(*slot, false) : -1;
  // The check applies to the current end of the file, not to the end after this block.
  if (size < 0 || size > int64_t(kMaxFiveCharValue) || data.size() > kMaxFiveCharValue) {
    return Fail(kErrWriteFti, -1);
  }
  const uint32_t offset = size < kDataHeaderBytes ? kDataHeaderBytes : uint32_t(size);
  if (!JournalWrite(slot, false, offset, EncodeInstance(header, data))) {
    return Fail(kErrWriteFti, -1);
  }
  *at = offset;
  return 0;
}

int WriteInstanceNumber(DatabaseSlot* slot, uint32_t offset, uint32_t field, uint32_t value) {
  if (!Usable(slot) || (field != kInstanceNext && field != kInstancePrev) ||
      offset < kDataHeaderBytes || value > kMaxFiveCharValue) {
    return Fail(kErrWriteFti, -1);
  }
  char chars[5];
  EncodeFiveChar(value, chars);
  // `field` is a byte distance inside the block. It is widened to 64 bits with the offset, so the
  // sum cannot wrap.
  if (!JournalWrite(slot, false, uint64_t(offset) + field, std::string_view(chars, 5))) {
    return Fail(kErrWriteFti, -1);
  }
  return 0;
}

}  // namespace krecdb
