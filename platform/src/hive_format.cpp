// Encoding and decoding of hive files (format in hive_format.h).

#include "hive_format.h"

#include <cstring>
#include <unordered_set>

#include "kplatform/paths.h"

namespace kplatform::hivefile {
namespace {

constexpr char kMagic[8] = {'K', 'R', 'E', 'G', 'H', 'I', 'V', 'E'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr uint32_t kNoParent = 0xFFFFFFFFu;

// Names compared without regard to ASCII case, as views into the file being
// decoded: a large hive holds a million names, and a folded copy of each
// would cost as much as the rest of the decoding.
struct NoCaseHash {
  size_t operator()(std::string_view s) const {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return static_cast<size_t>(h);
  }
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return EqualNoCase(a, b); }
};
using NameSet = std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual>;

// A sub-key's name with its parent's record index.
struct Sibling {
  uint32_t parent;
  std::string_view name;
};
struct SiblingHash {
  size_t operator()(const Sibling& s) const { return NoCaseHash()(s.name) * 31 + s.parent; }
};
struct SiblingEqual {
  bool operator()(const Sibling& a, const Sibling& b) const {
    return a.parent == b.parent && EqualNoCase(a.name, b.name);
  }
};
using SiblingSet = std::unordered_set<Sibling, SiblingHash, SiblingEqual>;

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto kTable = [] {
    std::vector<uint32_t> table(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// ---- encoding ---------------------------------------------------------------

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void SetU32(std::string* out, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*out)[offset + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

size_t EncodedSize(const Key& key) {
  size_t size = 4 + 2 + key.name.size() + 4;
  for (const RegValue& v : key.values) size += 2 + v.name.size() + 4 + 4 + v.data.size();
  for (const auto& sub : key.subkeys) size += EncodedSize(*sub);
  return size;
}

void EncodeKey(const Key& key, uint32_t parent, std::string* body, uint32_t* count) {
  uint32_t index = (*count)++;
  PutU32(body, parent);
  PutU16(body, static_cast<uint16_t>(key.name.size()));
  body->append(key.name);
  PutU32(body, static_cast<uint32_t>(key.values.size()));
  for (const RegValue& v : key.values) {
    PutU16(body, static_cast<uint16_t>(v.name.size()));
    body->append(v.name);
    PutU32(body, v.type);
    PutU32(body, static_cast<uint32_t>(v.data.size()));
    body->append(reinterpret_cast<const char*>(v.data.data()), v.data.size());
  }
  for (const auto& sub : key.subkeys) EncodeKey(*sub, index, body, count);
}

}  // namespace

std::string EncodeHive(const HiveData& hive) {
  std::string file;
  // Sized once: a hive may be tens of MB, and every regrowth would copy it.
  file.reserve(kHeaderSize + 4 + EncodedSize(hive.root));
  file.append(kMagic, sizeof kMagic);
  PutU16(&file, kFormatVersion);
  PutU16(&file, static_cast<uint16_t>(kHeaderSize));
  PutU32(&file, 0);
  PutU64(&file, hive.generation);
  PutU32(&file, 0);  // body size and checksum, once the body is there
  PutU32(&file, 0);
  PutU32(&file, 0);  // key count, likewise
  uint32_t count = 0;
  EncodeKey(hive.root, kNoParent, &file, &count);
  SetU32(&file, kHeaderSize, count);
  const size_t body_size = file.size() - kHeaderSize;
  SetU32(&file, 24, static_cast<uint32_t>(body_size));
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  SetU32(&file, 28, Crc32(Crc32(0, bytes, 28), bytes + kHeaderSize, body_size));
  return file;
}

// ---- decoding ---------------------------------------------------------------

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  bool U16(uint16_t* v) {
    if (left_ < 2) return false;
    *v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
    Skip(2);
    return true;
  }
  bool U32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
         static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
    Skip(4);
    return true;
  }
  bool U64(uint64_t* v) {
    uint32_t lo, hi;
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = static_cast<uint64_t>(hi) << 32 | lo;
    return true;
  }
  bool Bytes(size_t n, const uint8_t** out) {
    if (left_ < n) return false;
    *out = p_;
    Skip(n);
    return true;
  }
  size_t left() const { return left_; }

 private:
  void Skip(size_t n) {
    p_ += n;
    left_ -= n;
  }
  const uint8_t* p_;
  size_t left_;
};

bool DecodeValues(Reader* r, Key* key, uint32_t index, std::string* why) {
  uint32_t count;
  if (!r->U32(&count)) return *why = "key record " + std::to_string(index) + " is cut short", false;
  if (count > r->left() / 10) {
    return *why = "key record " + std::to_string(index) + " claims more values than fit", false;
  }
  auto fail = [&](uint32_t i, const char* what) {
    *why = "value " + std::to_string(i) + " of key record " + std::to_string(index) + what;
    return false;
  };
  NameSet seen;
  seen.reserve(count);
  key->values.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t name_len;
    uint32_t type, size;
    const uint8_t* name;
    const uint8_t* data;
    if (!r->U16(&name_len) || !r->Bytes(name_len, &name) || !r->U32(&type) || !r->U32(&size)) {
      return fail(i, " is cut short");
    }
    if (name_len > kMaxValueNameLength || size > kMaxValueDataBytes || !r->Bytes(size, &data)) {
      return fail(i, " has a bad name or data size");
    }
    std::string_view value_name(reinterpret_cast<const char*>(name), name_len);
    if (value_name.find('\0') != std::string_view::npos || !seen.insert(value_name).second) {
      return fail(i, " has a bad or repeated name");
    }
    key->values.push_back(
        RegValue{std::string(value_name), type, std::vector<uint8_t>(data, data + size)});
  }
  return true;
}

bool DecodeBody(Reader* r, HiveData* hive, std::string* why) {
  uint32_t count;
  if (!r->U32(&count) || count == 0) return *why = "the key count is missing or 0", false;
  if (count > r->left() / 10) return *why = "the key count is larger than the file", false;
  std::vector<Key*> keys(count, nullptr);
  std::vector<uint32_t> depth(count, 0);
  SiblingSet siblings;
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
      if (parent != kNoParent || name_len != 0) return *why = "the root record is malformed", false;
      key = &hive->root;
    } else {
      if (parent >= index) return fail(" names a parent that does not precede it");
      if (name_len == 0 || name_len > kMaxKeyNameLength ||
          key_name.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos) {
        return fail(" has a bad name");
      }
      if (!siblings.insert({parent, key_name}).second)
        return fail(" repeats the name of a sibling");
      depth[index] = depth[parent] + 1;
      if (depth[index] > kMaxDepth) return fail(" is nested too deep");
      auto owned = std::make_unique<Key>();
      key = owned.get();
      key->name = std::string(key_name);
      keys[parent]->subkeys.push_back(std::move(owned));
    }
    keys[index] = key;
    if (!DecodeValues(r, key, index, why)) return false;
  }
  if (r->left() != 0)
    return *why = std::to_string(r->left()) + " bytes follow the last record", false;
  return true;
}

}  // namespace

bool DecodeHive(const std::string& file, HiveData* hive, std::string* why) {
  if (file.size() < kHeaderSize) {
    *why = "it is shorter (" + std::to_string(file.size()) + " bytes) than its 32-byte header";
    return false;
  }
  if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
    *why = "it is not a registry hive file";
    return false;
  }
  Reader header(reinterpret_cast<const uint8_t*>(file.data()) + 8, kHeaderSize - 8);
  uint16_t version, header_size;
  uint32_t flags, body_size, crc;
  header.U16(&version);
  header.U16(&header_size);
  header.U32(&flags);
  header.U64(&hive->generation);
  header.U32(&body_size);
  header.U32(&crc);
  if (version != kFormatVersion || header_size != kHeaderSize || flags != 0) {
    *why = "it has format version " + std::to_string(version) + " (this program reads version 1)";
    return false;
  }
  if (body_size != file.size() - kHeaderSize) {
    *why = "its header gives " + std::to_string(body_size) + " bytes of data but the file holds " +
           std::to_string(file.size() - kHeaderSize) + " (truncated or extended)";
    return false;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t actual = Crc32(Crc32(0, bytes, 28), bytes + kHeaderSize, body_size);
  if (actual != crc) {
    *why = "its checksum does not match its contents";
    return false;
  }
  Reader body(bytes + kHeaderSize, body_size);
  hive->root = Key();
  if (!DecodeBody(&body, hive, why)) {
    hive->root = Key();
    return false;
  }
  return true;
}

Key* FindSubKey(const Key& key, std::string_view name) {
  for (const auto& sub : key.subkeys) {
    if (EqualNoCase(sub->name, name)) return sub.get();
  }
  return nullptr;
}

Key* FindKey(Key& root, const std::vector<std::string>& components) {
  Key* key = &root;
  for (const std::string& part : components) {
    key = FindSubKey(*key, part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

const Key* FindKey(const Key& root, const std::vector<std::string>& components) {
  const Key* key = &root;
  for (const std::string& part : components) {
    key = FindSubKey(*key, part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

RegValue* FindValue(Key& key, std::string_view name) {
  for (RegValue& value : key.values) {
    if (EqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

const RegValue* FindValue(const Key& key, std::string_view name) {
  for (const RegValue& value : key.values) {
    if (EqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

namespace {

void CopyKey(const Key& from, Key* to) {
  to->name = from.name;
  to->values = from.values;
  to->subkeys.reserve(from.subkeys.size());
  for (const auto& sub : from.subkeys) {
    auto copy = std::make_unique<Key>();
    CopyKey(*sub, copy.get());
    to->subkeys.push_back(std::move(copy));
  }
}

}  // namespace

HiveData CopyHive(const HiveData& hive) {
  HiveData copy;
  copy.generation = hive.generation;
  CopyKey(hive.root, &copy.root);
  return copy;
}

}  // namespace kplatform::hivefile
