// Encoding and decoding of hive files (format in hive_format.h).

#include "hive_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "kplatform/paths.h"

namespace kplatform::hivefile {
namespace {

constexpr char kMagic[8] = {'K', 'R', 'E', 'G', 'H', 'I', 'V', 'E'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 32;
// The parent index of the root record; DecodeBody requires it on the first record only.
constexpr uint32_t kNoParent = 0xFFFFFFFFu;
// Name length, type and data size.
constexpr size_t kValueRecordFixed = 2 + 4 + 4;

// Names compared without regard to ASCII case, as views into the file being
// decoded: a large hive holds a million names, and a folded copy of each
// would cost as much as the rest of the decoding.
uint64_t NoCaseHash(std::string_view s) {
  // Only ASCII A-Z are folded before hashing, so names that differ in ASCII case alone hash alike
  // and land in the same bucket or run.
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return h;
}

// A sub-key's name with its parent's record index.
struct Sibling {
  uint32_t parent;
  std::string_view name;
};
struct SiblingHash {
  size_t operator()(const Sibling& s) const {
    // Mixes the parent index into the name hash so one common name under many parents spreads over
    // buckets; equality still checks the parent itself.
    return static_cast<size_t>(NoCaseHash(s.name) * 31 + s.parent);
  }
};
struct SiblingEqual {
  bool operator()(const Sibling& a, const Sibling& b) const {
    return a.parent == b.parent && EqualNoCase(a.name, b.name);
  }
};
using SiblingSet = std::unordered_set<Sibling, SiblingHash, SiblingEqual>;

// CRC-32 eight bytes at a time ("slicing by 8"): a large hive is checked at
// every read and every write.
class Crc32Tables {
 public:
  // Table 0 is the byte-at-a-time table. Table k gives the effect of a byte followed by k zero
  // bytes, which lets Update fold eight bytes with eight lookups.
  Crc32Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t_[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
      for (uint32_t i = 0; i < 256; ++i) t_[k][i] = (t_[k - 1][i] >> 8) ^ t_[0][t_[k - 1][i] & 0xFF];
    }
  }

  uint32_t Update(uint32_t crc, const uint8_t* p, size_t size) const {
    crc = ~crc;
    // The first four bytes are folded into the running CRC, and the last four are looked up
    // directly because the 32-bit CRC has already absorbed their position.
    for (; size >= 8; p += 8, size -= 8) {
      const uint32_t lo = crc ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 |
                                 static_cast<uint32_t>(p[3]) << 24);
      crc = t_[7][lo & 0xFF] ^ t_[6][(lo >> 8) & 0xFF] ^ t_[5][(lo >> 16) & 0xFF] ^
            t_[4][lo >> 24] ^ t_[3][p[4]] ^ t_[2][p[5]] ^ t_[1][p[6]] ^ t_[0][p[7]];
    }
    // The tail of fewer than eight bytes goes byte by byte. The inversions before and after let a
    // result be passed back in as `crc` to continue a checksum.
    for (; size > 0; ++p, --size) crc = t_[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
  }

 private:
  std::array<std::array<uint32_t, 256>, 8> t_;
};

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  // The tables are built once, on the first call, by the thread-safe initialisation of a
  // function-local static.
  static const Crc32Tables kTables;
  return kTables.Update(crc, data, size);
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// ---- encoding ---------------------------------------------------------------

// Writes into a buffer sized beforehand: a hive may be tens of MB.
class Writer {
 public:
  // No bounds checks: the buffer's size comes from EncodedSize, which must count exactly the bytes
  // EncodeKey writes.
  explicit Writer(char* out) : p_(out) {}
  void U16(uint16_t v) {
    p_[0] = static_cast<char>(v & 0xFF);
    p_[1] = static_cast<char>(v >> 8);
    p_ += 2;
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) p_[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    p_ += 4;
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Bytes(const void* data, size_t size) {
    if (size > 0) std::memcpy(p_, data, size);
    p_ += size;
  }
  char* position() const { return p_; }

 private:
  char* p_;
};

size_t ValueRecordsSize(const ValueList& values) {
  // Records still in the file are copied verbatim, so their size is their byte length in the file.
  if (values.InFile()) return values.FileRecords().size();
  size_t size = 0;
  for (const RegValue& v : values.Get()) size += kValueRecordFixed + v.name.size() + v.data.size();
  return size;
}

size_t EncodedSize(const Key& key) {
  // Parent index 4, name length 2, the name, value count 4, then the value records. For example,
  // key "Run" with value "x" holding 4 bytes: 4+2+3+4 + (10+1+4) = 28.
  size_t size = 4 + 2 + key.name.size() + 4 + ValueRecordsSize(key.values);
  for (const auto& sub : key.subkeys) size += EncodedSize(*sub);
  return size;
}

void EncodeKey(const Key& key, uint32_t parent, Writer* out, uint32_t* count) {
  // Keys are numbered in pre-order, so a parent's index is always lower than its sub-keys', the
  // order DecodeBody demands.
  uint32_t index = (*count)++;
  out->U32(parent);
  out->U16(static_cast<uint16_t>(key.name.size()));
  out->Bytes(key.name.data(), key.name.size());
  out->U32(key.values.count());
  if (key.values.InFile()) {
    const std::string_view records = key.values.FileRecords();
    out->Bytes(records.data(), records.size());
  } else {
    for (const RegValue& v : key.values.Get()) {
      out->U16(static_cast<uint16_t>(v.name.size()));
      out->Bytes(v.name.data(), v.name.size());
      out->U32(v.type);
      out->U32(static_cast<uint32_t>(v.data.size()));
      out->Bytes(v.data.data(), v.data.size());
    }
  }
  for (const auto& sub : key.subkeys) EncodeKey(*sub, index, out, count);
}

}  // namespace

LargeBuffer EncodeHive(const HiveData& hive) {
  LargeBuffer file;
  // Header 32, then the key count 4, then the key records.
  file.Resize(kHeaderSize + 4 + EncodedSize(*hive.root));
  Writer out(file.data());
  out.Bytes(kMagic, sizeof kMagic);
  out.U16(kFormatVersion);
  out.U16(static_cast<uint16_t>(kHeaderSize));
  out.U32(0);
  out.U64(hive.generation);
  // The body counts the key count, the checksum does not.
  const size_t body_size = file.size() - kHeaderSize;
  out.U32(static_cast<uint32_t>(body_size));
  // Remembers where the checksum goes; it is patched once the whole body has been written.
  Writer crc_at(out.position());
  out.U32(0);  // the checksum, once the body is there
  Writer count_at(out.position());
  out.U32(0);  // the key count, likewise
  uint32_t count = 0;
  EncodeKey(*hive.root, kNoParent, &out, &count);
  count_at.U32(count);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  // The checksum covers the first 28 header bytes (all but itself) and then the body, chained by
  // passing the first CRC as the start of the second.
  crc_at.U32(Crc32(Crc32(0, bytes, 28), bytes + kHeaderSize, body_size));
  return file;
}

// ---- decoding ---------------------------------------------------------------

namespace {

class Reader {
 public:
  // Every read checks the bytes left and returns false without moving when too few remain, so a
  // short record never reads past the buffer.
  Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  bool U16(uint16_t* v) {
    if (left_ < 2) return false;
    *v = GetU16(p_);
    Skip(2);
    return true;
  }
  bool U32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = GetU32(p_);
    Skip(4);
    return true;
  }
  bool U64(uint64_t* v) {
    uint32_t lo, hi;
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = static_cast<uint64_t>(hi) << 32 | lo;
    return true;
  }
  // Hands out a pointer into the buffer, no copy.
  bool Bytes(size_t n, const uint8_t** out) {
    if (left_ < n) return false;
    *out = p_;
    Skip(n);
    return true;
  }
  size_t left() const { return left_; }
  const uint8_t* position() const { return p_; }

 private:
  void Skip(size_t n) {
    p_ += n;
    left_ -= n;
  }
  const uint8_t* p_;
  size_t left_;
};

// Finds two names that are equal ignoring case, by their hashes: a set of
// the names would cost an allocation per value.
class RepeatFinder {
 public:
  void Clear() { names_.clear(); }
  void Add(std::string_view name) { names_.push_back({NoCaseHash(name), name}); }
  // Sorts by hash and compares names pairwise only within a run of equal hashes. Two unequal names
  // that happen to share a hash are not a repeat.
  bool HasRepeat() {
    std::sort(names_.begin(), names_.end(),
              [](const Named& a, const Named& b) { return a.hash < b.hash; });
    for (size_t run = 0; run < names_.size();) {
      size_t end = run + 1;
      while (end < names_.size() && names_[end].hash == names_[run].hash) ++end;
      for (size_t i = run; i < end; ++i) {
        for (size_t j = i + 1; j < end; ++j) {
          if (EqualNoCase(names_[i].name, names_[j].name)) return true;
        }
      }
      run = end;
    }
    return false;
  }

 private:
  struct Named {
    uint64_t hash;
    std::string_view name;
  };
  std::vector<Named> names_;
};

// Checks a key's value records and leaves them in the file for later.
bool CheckValues(Reader* r, const FileBytes& file, Key* key, uint32_t index,
                 RepeatFinder* repeats, std::string* why) {
  uint32_t count;
  // The comma expression sets `why` and returns false.
  if (!r->U32(&count)) return *why = "key record " + std::to_string(index) + " is cut short", false;
  // Each value record takes at least kValueRecordFixed (10) bytes, so a count is refused before
  // any loop when the bytes left cannot hold it. With 95 bytes left, at most 9 values pass.
  if (count > r->left() / kValueRecordFixed) {
    return *why = "key record " + std::to_string(index) + " claims more values than fit", false;
  }
  auto fail = [&](uint32_t i, const char* what) {
    *why = "value " + std::to_string(i) + " of key record " + std::to_string(index) + what;
    return false;
  };
  // The checked records are handed to the ValueList as a slice of the file, decoded only when Get
  // is called.
  const uint8_t* start = r->position();
  repeats->Clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t name_len;
    uint32_t type, size;
    const uint8_t* name;
    const uint8_t* data;
    if (!r->U16(&name_len) || !r->Bytes(name_len, &name) || !r->U32(&type) || !r->U32(&size)) {
      return fail(i, " is cut short");
    }
    // Both limits are checked before the data is taken, so an oversized size is reported as bad
    // rather than as cut short.
    if (name_len > kMaxValueNameLength || size > kMaxValueDataBytes || !r->Bytes(size, &data)) {
      return fail(i, " has a bad name or data size");
    }
    std::string_view value_name(reinterpret_cast<const char*>(name), name_len);
    if (value_name.find('\0') != std::string_view::npos) return fail(i, " has a bad name");
    repeats->Add(value_name);
  }
  if (repeats->HasRepeat()) {
    *why = "key record " + std::to_string(index) + " repeats the name of a value";
    return false;
  }
  const auto* base = reinterpret_cast<const uint8_t*>(file->data());
  // The offset is counted from the start of the file, not from the body.
  key->values.SetFileRecords(file, static_cast<size_t>(start - base),
                             static_cast<size_t>(r->position() - start), count);
  return true;
}

bool DecodeBody(Reader* r, const FileBytes& file, HiveData* hive, std::string* why) {
  uint32_t count;
  if (!r->U32(&count) || count == 0) return *why = "the key count is missing or 0", false;
  // A key record takes at least 10 bytes (parent, name length, value count), so a count beyond
  // left/10 cannot be honest.
  if (count > r->left() / 10) return *why = "the key count is larger than the file", false;
  std::vector<Key*> keys(count, nullptr);
  std::vector<uint32_t> depth(count, 0);
  SiblingSet siblings;
  RepeatFinder repeats;
  for (uint32_t index = 0; index < count; ++index) {
    uint32_t parent;
    uint16_t name_len;
    const uint8_t* name;
    auto fail = [&](const char* what) {
      *why = "key record " + std::to_string(index) + what;
      return false;
    };
    if (!r->U32(&parent) || !r->U16(&name_len) || !r->Bytes(name_len, &name)) {
      return fail(" is cut short");
    }
    std::string_view key_name(reinterpret_cast<const char*>(name), name_len);
    Key* key;
    if (index == 0) {
      // The first record must be the root: no parent and an empty name.
      if (parent != kNoParent || name_len != 0) return *why = "the root record is malformed", false;
      key = hive->root.get();
    } else {
      // A parent must come earlier, so keys[parent] and depth[parent] are already set and no cycle
      // can form.
      if (parent >= index) return fail(" names a parent that does not precede it");
      if (name_len == 0 || name_len > kMaxKeyNameLength ||
          key_name.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos) {
        return fail(" has a bad name");
      }
      // The set holds views into the file bytes, which outlive it.
      if (!siblings.insert({parent, key_name}).second)
        return fail(" repeats the name of a sibling");
      // The root has depth 0, so its sub-keys have depth 1.
      depth[index] = depth[parent] + 1;
      if (depth[index] > kMaxDepth) return fail(" is nested too deep");
      auto owned = std::make_shared<Key>();
      key = owned.get();
      key->name = std::string(key_name);
      keys[parent]->subkeys.push_back(std::move(owned));
    }
    keys[index] = key;
    if (!CheckValues(r, file, key, index, &repeats, why)) return false;
  }
  // Trailing bytes make the file invalid, even after a complete set of records.
  if (r->left() != 0)
    return *why = std::to_string(r->left()) + " bytes follow the last record", false;
  return true;
}

}  // namespace

bool DecodeHive(FileBytes file, HiveData* hive, std::string* why) {
  if (file->size() < kHeaderSize) {
    *why = "it is shorter (" + std::to_string(file->size()) + " bytes) than its 32-byte header";
    return false;
  }
  if (std::memcmp(file->data(), kMagic, sizeof kMagic) != 0) {
    *why = "it is not a registry hive file";
    return false;
  }
  // The reader spans exactly the 24 bytes of these six fields (2+2+4+8+4+4), so none of the reads
  // can fail.
  Reader header(reinterpret_cast<const uint8_t*>(file->data()) + 8, kHeaderSize - 8);
  uint16_t version, header_size;
  uint32_t flags, body_size, crc;
  header.U16(&version);
  header.U16(&header_size);
  header.U32(&flags);
  // The generation is stored in the hive before any check, so it is set even when decoding fails.
  header.U64(&hive->generation);
  header.U32(&body_size);
  header.U32(&crc);
  // A wrong header size or non-zero flags is reported with the same version message.
  if (version != kFormatVersion || header_size != kHeaderSize || flags != 0) {
    *why = "it has format version " + std::to_string(version) + " (this program reads version 1)";
    return false;
  }
  if (body_size != file->size() - kHeaderSize) {
    *why = "its header gives " + std::to_string(body_size) + " bytes of data but the file holds " +
           std::to_string(file->size() - kHeaderSize) + " (truncated or extended)";
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(file->data());
  uint32_t actual = Crc32(Crc32(0, bytes, 28), bytes + kHeaderSize, body_size);
  if (actual != crc) {
    *why = "its checksum does not match its contents";
    return false;
  }
  Reader body(bytes + kHeaderSize, body_size);
  hive->root = std::make_shared<Key>();
  if (!DecodeBody(&body, file, hive, why)) {
    // On failure the root is replaced by an empty key, so a caller never sees a partly built tree.
    hive->root = std::make_shared<Key>();
    return false;
  }
  return true;
}

// ---- values -------------------------------------------------------------------


ValueList::ValueList(const ValueList& other)
    : file_(other.file_), offset_(other.offset_), size_(other.size_), count_(other.count_) {
  // A copy shares the file bytes and keeps only the record slice; its own once-flag makes it
  // decode separately on first Get.
  if (!file_) values_ = other.values_;
}

void ValueList::SetFileRecords(FileBytes file, size_t offset, size_t size, uint32_t count) {
  file_ = std::move(file);
  offset_ = offset;
  size_ = size;
  count_ = count;
  // Any decoded values are dropped: from now on the file slice is the content.
  values_.clear();
}

const std::vector<RegValue>& ValueList::Get() const {
  if (!file_) return values_;
  // Decoded at most once even under concurrent const callers, filling values_ behind a const
  // method.
  std::call_once(decoded_, [this] {
    // The records were checked when the file was read.
    const auto* p = reinterpret_cast<const uint8_t*>(file_->data()) + offset_;
    values_.reserve(count_);
    for (uint32_t i = 0; i < count_; ++i) {
      // There are no bounds checks here because CheckValues already verified every length against
      // the file.
      const uint16_t name_len = GetU16(p);
      std::string name(reinterpret_cast<const char*>(p + 2), name_len);
      p += 2 + name_len;
      const uint32_t type = GetU32(p);
      const uint32_t size = GetU32(p + 4);
      p += 8;
      values_.push_back(RegValue{std::move(name), type, std::vector<uint8_t>(p, p + size)});
      p += size;
    }
  });
  return values_;
}

std::vector<RegValue>& ValueList::Edit() {
  if (file_) {
    // Decodes before dropping the file so the values survive. Afterwards the list is owned, and
    // EncodeKey writes it field by field instead of copying the slice.
    Get();
    file_.reset();
  }
  return values_;
}

std::string_view ValueList::FileRecords() const {
  if (!file_) return {};
  return file_->view().substr(offset_, size_);
}

uint32_t ValueList::count() const {
  return file_ ? count_ : static_cast<uint32_t>(values_.size());
}

// ---- lookups ------------------------------------------------------------------

const Key* FindSubKey(const Key& key, std::string_view name) {
  // A linear search that returns the first name matching without regard to case.
  for (const auto& sub : key.subkeys) {
    if (EqualNoCase(sub->name, name)) return sub.get();
  }
  return nullptr;
}

const Key* FindKey(const Key& root, const std::vector<std::string>& components) {
  const Key* key = &root;
  for (const std::string& part : components) {
    key = FindSubKey(*key, part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

const RegValue* FindValue(const std::vector<RegValue>& values, std::string_view name) {
  for (const RegValue& value : values) {
    if (EqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

RegValue* FindValue(std::vector<RegValue>& values, std::string_view name) {
  for (RegValue& value : values) {
    if (EqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

Key* EditSubKey(Key& key, std::string_view name) {
  for (auto& sub : key.subkeys) {
    if (EqualNoCase(sub->name, name)) {
      // Copy-on-write: the sub-key is replaced by a copy before being handed out, so other trees
      // holding the old key keep it unchanged.
      sub = std::make_shared<Key>(*sub);
      return sub.get();
    }
  }
  return nullptr;
}

Key* EditKey(HiveData& hive, const std::vector<std::string>& components) {
  // Only the root and the keys along the path are copied. When a component is missing, the copies
  // made so far stay in the hive and nullptr is returned.
  hive.root = std::make_shared<Key>(*hive.root);
  Key* key = hive.root.get();
  for (const std::string& part : components) {
    key = EditSubKey(*key, part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

}  // namespace kplatform::hivefile
