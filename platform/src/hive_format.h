// The registry's hive file: its in-memory tree and its byte format. Only the
// registry uses it; the files, their lock and the kept copy are in
// hive_store.h, the keys and values in registry.cpp.
//
// HIVE FILE FORMAT (version 1). One file per hive, all integers little-endian.
//
// Header, 32 bytes:
//   offset  size  meaning
//        0     8  magic "KREGHIVE"
//        8     2  format version, 1
//       10     2  header size, 32
//       12     4  flags, 0 (a reader refuses any other value)
//       16     8  generation: number of writes since the hive was created
//       24     4  body size B in bytes; the file is exactly 32 + B bytes
//       28     4  CRC-32 (IEEE 802.3, the zlib polynomial) of bytes 0..27
//                 followed by the B body bytes
//
// Body: a key count K (4 bytes), then K key records in depth-first order,
// so that a parent always precedes its sub-keys and the sub-keys of a parent
// appear in their enumeration (insertion) order. Record 0 is the hive root.
//
// Key record:
//   offset  size  meaning
//        0     4  parent record index; 0xFFFFFFFF for the root, else less
//                 than this record's own index
//        4     2  name length n in bytes: 0 for the root, 1..255 otherwise
//        6     n  name (no '\0', no '\'); unique among its siblings ignoring
//                 ASCII case
//      6+n     4  value count V
//     10+n        V value records, in enumeration order
//
// Value record:
//   offset  size  meaning
//        0     2  name length m in bytes, 0..16383 (0 is the default value)
//        2     m  name (no '\0'); unique within its key ignoring ASCII case
//      2+m     4  type code (1 REG_SZ, 3 REG_BINARY, 4 REG_DWORD, any other
//                 code kept as written)
//      6+m     4  data size d, at most 1 MiB
//     10+m     d  data bytes as the writer gave them
//
// Keys nest at most 512 deep. A file that breaks any rule above (too short,
// other magic or version, wrong size or checksum, a broken record, bytes
// after the last record) is damaged: every call on the hive fails with
// kErrorRegistryCorrupt and writes leave the file as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/registry.h"
#include "large_buffer.h"

namespace kplatform::hivefile {

inline constexpr size_t kMaxDepth = kMaxKeyPathDepth;
inline constexpr size_t kMaxFileBytes = 64u << 20;

// The bytes of a file that was read, shared by the keys it was decoded into.
using FileBytes = std::shared_ptr<const LargeBuffer>;

// A key's values. The values of a key read from a file stay that file's
// (checked) bytes until first used: a hive of a million values is read in a
// fraction of the time, and a writer copies the records of every key it did
// not touch as they are.
class ValueList {
 public:
  ValueList() = default;
  // A copy of a key that is still in its file shares the file's bytes.
  ValueList(const ValueList& other);
  ValueList& operator=(const ValueList&) = delete;

  // `count` value records, `size` bytes at `offset` of `file`; only while
  // the key is being decoded, before anyone reads it.
  void SetFileRecords(FileBytes file, size_t offset, size_t size, uint32_t count);

  // Decoded on first use; safe from several threads on a shared key.
  const std::vector<RegValue>& Get() const;
  // Only for a key no reader can see (see EditKey).
  std::vector<RegValue>& Edit();
  // The records' bytes while they are still those of the file, else empty.
  bool InFile() const { return file_ != nullptr; }
  std::string_view FileRecords() const;
  uint32_t count() const;

 private:
  FileBytes file_;
  size_t offset_ = 0;
  size_t size_ = 0;
  uint32_t count_ = 0;
  mutable std::once_flag decoded_;
  mutable std::vector<RegValue> values_;  // enumeration order
};

// Keys are shared between the hive a writer builds and the hives readers
// still hold; a key a writer changes is copied first (EditKey), so a hive
// that was handed out never changes.
struct Key {
  std::string name;
  ValueList values;
  std::vector<std::shared_ptr<Key>> subkeys;  // enumeration order
};

struct HiveData {
  uint64_t generation = 0;
  std::shared_ptr<Key> root = std::make_shared<Key>();
};

// Name lookups without regard to ASCII case; nullptr when absent.
const Key* FindSubKey(const Key& key, std::string_view name);
const Key* FindKey(const Key& root, const std::vector<std::string>& components);
const RegValue* FindValue(const std::vector<RegValue>& values, std::string_view name);
RegValue* FindValue(std::vector<RegValue>& values, std::string_view name);

// The key at `components` of `hive` for a writer to change: it and the keys
// above it are replaced by copies of their own first. A writer's HiveData is
// a copy of the one it read (sharing every key); nullptr when absent.
Key* EditKey(HiveData& hive, const std::vector<std::string>& components);
// Likewise one sub-key of a key that is already the writer's own.
Key* EditSubKey(Key& key, std::string_view name);

// The file bytes of `hive`.
LargeBuffer EncodeHive(const HiveData& hive);
// Parses a whole file; false with the reason in `why` for anything that is
// not a well-formed version-1 hive. The keys keep `file` for their values.
bool DecodeHive(FileBytes file, HiveData* hive, std::string* why);

}  // namespace kplatform::hivefile
