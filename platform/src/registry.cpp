// The registry's keys and values and their Win32 results, on top of the hive
// files (the files, their lock and the copy each process keeps: hive_store.h;
// the byte format: hive_format.h).

#include "kplatform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "hive_format.h"
#include "hive_store.h"
#include "kplatform/paths.h"

namespace kplatform {
namespace {

using hivefile::EditKey;
using hivefile::EditSubKey;
using hivefile::FindKey;
using hivefile::FindSubKey;
using hivefile::FindValue;
using hivefile::HiveData;
using hivefile::Key;
using hivefile::kMaxDepth;

using hivestore::Fail;
using hivestore::HiveName;
using hivestore::ModifyHive;
using hivestore::Snapshot;

// ---- names ----------------------------------------------------------------

// Splits a backslash path into components. A trailing '\' is allowed, as
// RegCreateKeyEx allows it; a leading one or an empty component is not.
int SplitKeyPath(std::string_view path, std::vector<std::string>* parts) {
  // Clears `parts` first, so a failed split leaves no partial output. An empty path succeeds with
  // no components, which every caller reads as the key it starts from.
  parts->clear();
  if (path.empty()) return kErrorSuccess;
  if (path.find('\0') != std::string_view::npos) {
    return Fail(kErrorInvalidParameter, "key path contains a NUL character");
  }
  // A path that is only "\" is caught here, before the trailing separator is stripped.
  if (path.front() == '\\') {
    return Fail(kErrorBadPathname, "key path starts with '\\': " + std::string(path));
  }
  // Only one trailing separator is dropped: "A\B\" gives {A, B}, but "A\\" becomes "A\", whose
  // split ends in an empty component and is rejected below.
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    size_t sep = path.find('\\', start);
    // When no separator is left, the part runs to the end of the path; otherwise it stops just
    // before the separator.
    std::string_view part =
        path.substr(start, sep == std::string_view::npos ? path.size() - start : sep - start);
    if (part.empty()) {
      return Fail(kErrorBadPathname, "key path has an empty component: " + std::string(path));
    }
    if (part.size() > kMaxKeyNameLength) {
      return Fail(kErrorInvalidParameter, "key name longer than 255 characters");
    }
    parts->emplace_back(part);
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  // Only the depth of `path` itself is checked here; callers check again once it is joined to
  // their own components.
  if (parts->size() > kMaxDepth) {
    return Fail(kErrorInvalidParameter, "key path deeper than 512 levels");
  }
  return kErrorSuccess;
}

// An empty name passes both checks.
int CheckValueName(std::string_view name) {
  if (name.size() > kMaxValueNameLength) {
    return Fail(kErrorInvalidParameter, "value name longer than 16383 characters");
  }
  if (name.find('\0') != std::string_view::npos) {
    return Fail(kErrorInvalidParameter, "value name contains a NUL character");
  }
  return kErrorSuccess;
}

// Runs `body` with std::bad_alloc turned into a result: nothing leaves the API.
template <typename Fn>
int Guard(Fn&& body) {
  // Clears the detail that RegLastErrorDetail reports, so after this call it describes only this
  // call's failure.
  hivestore::ClearFailure();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Fail(kErrorOutOfMemory, "out of memory");
  } catch (...) {
    // Any other exception also ends here, so no exception at all leaves a guarded call.
    return Fail(kErrorRegistryIoFailed, "unexpected internal error");
  }
}

std::vector<std::string> Concat(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
  std::vector<std::string> out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

int KeyDeleted(const std::string& path) {
  return Fail(kErrorKeyDeleted, "the key " + path + " has been deleted");
}

void PutLe32(uint8_t* out, uint32_t v) {
  // Writes the least significant byte first: 0x01020304 becomes 04 03 02 01, the order QueryDword
  // decodes.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A read of a key: its hive as it is now and the key in it. `*hive` keeps
// the key alive; it is shared, so callers copy what they return.
int ReadKey(bool open, Hive which, const std::vector<std::string>& components,
            const std::string& path, Snapshot* hive, const Key** key) {
  // The open check comes first, so a closed handle reports an invalid handle, not a read failure.
  if (!open) return Fail(kErrorInvalidHandle, "the key is not open");
  if (int rc = hivestore::ReadHive(which, hive)) return rc;
  *key = FindKey(*(*hive)->root, components);
  return *key != nullptr ? kErrorSuccess : KeyDeleted(path);
}

// The key at `parts` below `key`, a key of the writer's own: the keys on the
// way are the writer's copies, the missing ones created (`*made` then set).
Key* CreatePath(Key* key, const std::vector<std::string>& parts, bool* made) {
  // `*made` is only ever set to true here, never reset, so callers start it at false themselves.
  for (const std::string& part : parts) {
    Key* next = EditSubKey(*key, part);
    if (next == nullptr) {
      auto owned = std::make_shared<Key>();
      owned->name = part;
      next = owned.get();
      // `next` stays valid after the move because it points at the heap Key, which the parent now
      // owns.
      key->subkeys.push_back(std::move(owned));
      *made = true;
    }
    key = next;
  }
  return key;
}

}  // namespace

// ---- RegKey -------------------------------------------------------------------

RegKey RegKey::Root(Hive hive) { return RegKey(hive, {}); }

// Starts from the hive root, whose component list is empty, so `path` is relative to the hive.
int RegKey::Open(Hive hive, std::string_view path, RegKey* out) {
  return Root(hive).OpenSubKey(path, out);
}

int RegKey::Create(Hive hive, std::string_view path, RegKey* out, bool* created) {
  return Root(hive).CreateSubKey(path, out, created);
}

// The root gives an empty string; {A, B} gives "A\B".
std::string RegKey::path() const {
  std::string joined;
  for (const std::string& part : components_) {
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  return joined;
}

int RegKey::OpenSubKey(std::string_view sub, RegKey* out) const {
  return Guard([&]() -> int {
    std::vector<std::string> parts;
    if (int rc = SplitKeyPath(sub, &parts)) return rc;
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    // The new handle stores its absolute components, so it keeps working even if this handle is
    // dropped.
    std::vector<std::string> full = Concat(components_, parts);
    if (full.size() > kMaxDepth)
      return Fail(kErrorInvalidParameter, "key path deeper than 512 levels");
    // The search is relative to this key, so an empty `sub` reopens this same key.
    if (FindKey(*key, parts) == nullptr) {
      return Fail(kErrorFileNotFound,
                  "no key " + std::string(sub) + " below " + HiveName(hive_) + "\\" + path());
    }
    *out = RegKey(hive_, std::move(full));
    return kErrorSuccess;
  });
}

int RegKey::CreateSubKey(std::string_view sub, RegKey* out, bool* created) const {
  return Guard([&]() -> int {
    if (!open_) return Fail(kErrorInvalidHandle, "the key is not open");
    std::vector<std::string> parts;
    if (int rc = SplitKeyPath(sub, &parts)) return rc;
    std::vector<std::string> full = Concat(components_, parts);
    if (full.size() > kMaxDepth)
      return Fail(kErrorInvalidParameter, "key path deeper than 512 levels");
    // Opening an existing key is the common case: it needs no write lock and
    // no copy of the hive.
    Snapshot current;
    const Key* existing = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &current, &existing)) return rc;
    if (FindKey(*existing, parts) != nullptr) {
      if (created) *created = false;
      *out = RegKey(hive_, std::move(full));
      return kErrorSuccess;
    }
    // Drops the read copy before writing, so the write does not run while this reader still holds
    // the hive it read.
    current.reset();
    bool made = false;
    int rc = ModifyHive(hive_, [&](HiveData& hive, bool* changed) -> int {
      made = false;  // a write that starts again finds the hive anew
      // The key may have been removed between the read above and this write, so it is looked up
      // again in the writer's hive.
      Key* key = EditKey(hive, components_);
      if (key == nullptr) return KeyDeleted(path());
      // If another writer made the path in the meantime, nothing is created, `made` stays false
      // and the hive is not rewritten.
      CreatePath(key, parts, &made);
      *changed = made;
      return kErrorSuccess;
    });
    if (rc != kErrorSuccess) return rc;
    if (created) *created = made;
    *out = RegKey(hive_, std::move(full));
    return kErrorSuccess;
  });
}

int RegKey::QueryValue(std::string_view name, uint32_t* type, std::vector<uint8_t>* data) const {
  return Guard([&]() -> int {
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    // `data` receives a copy of the bytes, because the snapshot holding them is released on
    // return.
    const RegValue* value = FindValue(key->values.Get(), name);
    if (value == nullptr) return Fail(kErrorFileNotFound, "no value " + std::string(name));
    if (type) *type = value->type;
    if (data) *data = value->data;
    return kErrorSuccess;
  });
}

int RegKey::QueryValue(std::string_view name, uint32_t* type, void* buffer, uint32_t* size) const {
  return Guard([&]() -> int {
    // Follows the Win32 contract: with no buffer but a size, only the needed size is reported; a
    // buffer without a size is refused.
    if (buffer != nullptr && size == nullptr) {
      return Fail(kErrorInvalidParameter, "a buffer without its size");
    }
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    const RegValue* value = FindValue(key->values.Get(), name);
    if (value == nullptr) return Fail(kErrorFileNotFound, "no value " + std::string(name));
    if (type) *type = value->type;
    // With no size pointer, only the type is returned, even when a buffer was given.
    if (size == nullptr) return kErrorSuccess;
    uint32_t needed = static_cast<uint32_t>(value->data.size());
    // Example: a 10-byte value with *size 4 sets *size to 10, returns more-data and leaves the
    // buffer untouched.
    if (buffer != nullptr && *size < needed) {
      *size = needed;
      return Fail(kErrorMoreData,
                  "value " + std::string(name) + " holds " + std::to_string(needed) + " bytes");
    }
    if (buffer != nullptr && needed > 0) std::memcpy(buffer, value->data.data(), needed);
    *size = needed;
    return kErrorSuccess;
  });
}

// Text ends at the first NUL: stored bytes "ab\0c" give "ab"; bytes with no NUL are all copied.
int RegKey::QueryString(std::string_view name, std::string* out) const {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (int rc = QueryValue(name, &type, &data)) return rc;
  if (type != kRegSz) {
    return Fail(kErrorUnsupportedType, "value " + std::string(name) + " is of type " +
                                           std::to_string(type) + ", not REG_SZ");
  }
  // QueryValue's guard has already returned, so the copy into `out` gets its own guard against
  // running out of memory.
  return Guard([&]() -> int {
    auto end = std::find(data.begin(), data.end(), uint8_t{0});
    out->assign(data.begin(), end);
    return kErrorSuccess;
  });
}

int RegKey::QueryDword(std::string_view name, uint32_t* out) const {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (int rc = QueryValue(name, &type, &data)) return rc;
  // A 4-byte REG_BINARY value is accepted as well; any other length is refused whatever the type.
  if ((type != kRegDword && type != kRegBinary) || data.size() != 4) {
    return Fail(kErrorUnsupportedType, "value " + std::string(name) + " is not a 4-byte REG_DWORD");
  }
  *out = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  return kErrorSuccess;
}

// All checks on the arguments happen before ModifyHive, so a bad call never takes the write path.
int RegKey::SetValue(std::string_view name, uint32_t type, const void* data, size_t size) {
  return Guard([&]() -> int {
    if (!open_) return Fail(kErrorInvalidHandle, "the key is not open");
    if (int rc = CheckValueName(name)) return rc;
    if (data == nullptr && size != 0) return Fail(kErrorInvalidParameter, "no data");
    if (size > kMaxValueDataBytes) {
      return Fail(kErrorInvalidParameter, "value data larger than 1 MiB");
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    return ModifyHive(hive_, [&](HiveData& hive, bool* changed) -> int {
      Key* key = EditKey(hive, components_);
      if (key == nullptr) return KeyDeleted(path());
      std::vector<RegValue>& values = key->values.Edit();
      RegValue* value = FindValue(values, name);
      if (value == nullptr) {
        // A new name is appended, so it comes last in the key's value order.
        values.push_back(RegValue{std::string(name), type, {}});
        value = &values.back();
      } else if (value->type == type && value->data.size() == size &&
                 (size == 0 || std::memcmp(value->data.data(), bytes, size) == 0)) {
        // The program stores some settings at every start: rewriting a large
        // hive for a value it already holds would cost that start seconds.
        return kErrorSuccess;
      }
      value->type = type;
      // The bytes are copied into the hive, so the caller's buffer is not referenced after the
      // call.
      value->data.assign(bytes, bytes + size);
      *changed = true;
      return kErrorSuccess;
    });
  });
}

int RegKey::SetString(std::string_view name, std::string_view text) {
  // The stored value includes a terminating NUL: "ab" is stored as 3 bytes, a, b and 0, which
  // QueryString strips again.
  std::string with_nul(text);
  with_nul.push_back('\0');
  return SetValue(name, kRegSz, with_nul.data(), with_nul.size());
}

int RegKey::SetDword(std::string_view name, uint32_t value) {
  uint8_t bytes[4];
  PutLe32(bytes, value);
  return SetValue(name, kRegDword, bytes, sizeof bytes);
}

int RegKey::SetBinary(std::string_view name, const std::vector<uint8_t>& data) {
  return SetValue(name, kRegBinary, data.data(), data.size());
}

// Each call reads the hive anew, so writes made between calls can shift which key an index names.
int RegKey::EnumKey(uint32_t index, std::string* name) const {
  return Guard([&]() -> int {
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    if (index >= key->subkeys.size()) return Fail(kErrorNoMoreItems, "no more sub-keys");
    *name = key->subkeys[index]->name;
    return kErrorSuccess;
  });
}

int RegKey::EnumValue(uint32_t index, RegValue* value) const {
  return Guard([&]() -> int {
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    const std::vector<RegValue>& values = key->values.Get();
    if (index >= values.size()) return Fail(kErrorNoMoreItems, "no more values");
    *value = values[index];
    return kErrorSuccess;
  });
}

int RegKey::SubKeyNames(std::vector<std::string>* names) const {
  return Guard([&]() -> int {
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    // `names` is cleared only after the key has been read, so a failed read leaves it as it was.
    names->clear();
    for (const auto& sub : key->subkeys) names->push_back(sub->name);
    return kErrorSuccess;
  });
}

int RegKey::Values(std::vector<RegValue>* values) const {
  return Guard([&]() -> int {
    Snapshot hive;
    const Key* key = nullptr;
    if (int rc = ReadKey(open_, hive_, components_, path(), &hive, &key)) return rc;
    *values = key->values.Get();
    return kErrorSuccess;
  });
}

int RegKey::DeleteValue(std::string_view name) {
  return Guard([&]() -> int {
    if (!open_) return Fail(kErrorInvalidHandle, "the key is not open");
    return ModifyHive(hive_, [&](HiveData& hive, bool* changed) -> int {
      Key* key = EditKey(hive, components_);
      if (key == nullptr) return KeyDeleted(path());
      std::vector<RegValue>& values = key->values.Edit();
      // Only the first name that matches without regard to case is erased; returning at once keeps
      // the erased iterator from being used again.
      for (auto it = values.begin(); it != values.end(); ++it) {
        if (EqualNoCase(it->name, name)) {
          values.erase(it);
          *changed = true;
          return kErrorSuccess;
        }
      }
      // A missing value returns with `*changed` untouched, so nothing is written.
      return Fail(kErrorFileNotFound, "no value " + std::string(name));
    });
  });
}

namespace {

// Removes the key at `full` from its parent; `only_if_leaf` refuses a key
// that has sub-keys (RegDeleteKey).
int RemoveKey(HiveData& hive, const std::vector<std::string>& full, bool only_if_leaf,
              bool* changed) {
  // `full` must not be empty: `full.end() - 1` would run before its start. DeleteSubKey refuses an
  // empty path and DeleteTree handles that case itself.
  std::vector<std::string> parent_path(full.begin(), full.end() - 1);
  Key* parent = EditKey(hive, parent_path);
  // A missing parent and a missing child both report not-found.
  const Key* target = parent ? FindSubKey(*parent, full.back()) : nullptr;
  if (target == nullptr) return Fail(kErrorFileNotFound, "no key " + full.back());
  if (only_if_leaf && !target->subkeys.empty()) {
    return Fail(kErrorAccessDenied, "the key " + full.back() + " still has sub-keys");
  }
  // The child is erased by identity, matching the exact key FindSubKey returned.
  for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
    if (it->get() == target) {
      parent->subkeys.erase(it);
      break;
    }
  }
  *changed = true;
  return kErrorSuccess;
}

}  // namespace

int RegKey::DeleteSubKey(std::string_view sub) {
  return Guard([&]() -> int {
    if (!open_) return Fail(kErrorInvalidHandle, "the key is not open");
    std::vector<std::string> parts;
    if (int rc = SplitKeyPath(sub, &parts)) return rc;
    std::vector<std::string> full = Concat(components_, parts);
    // An empty `full` means the hive root itself, which has no parent to remove it from.
    if (full.empty()) return Fail(kErrorAccessDenied, "the root of a hive cannot be deleted");
    return ModifyHive(hive_, [&](HiveData& hive, bool* changed) -> int {
      // Checking this key first tells a deleted handle apart from a missing sub-key.
      if (FindKey(*hive.root, components_) == nullptr) return KeyDeleted(path());
      return RemoveKey(hive, full, true, changed);
    });
  });
}

int RegKey::DeleteTree(std::string_view sub) {
  return Guard([&]() -> int {
    if (!open_) return Fail(kErrorInvalidHandle, "the key is not open");
    std::vector<std::string> parts;
    if (int rc = SplitKeyPath(sub, &parts)) return rc;
    std::vector<std::string> full = Concat(components_, parts);
    return ModifyHive(hive_, [&](HiveData& hive, bool* changed) -> int {
      Key* key = EditKey(hive, components_);
      if (key == nullptr) return KeyDeleted(path());
      // With no sub-path, the key itself stays and only its contents go; the hive is rewritten
      // only if it had something to lose.
      if (parts.empty()) {
        *changed = key->values.count() != 0 || !key->subkeys.empty();
        key->values.Edit().clear();
        key->subkeys.clear();
        return kErrorSuccess;
      }
      return RemoveKey(hive, full, false, changed);
    });
  });
}

// ---- whole trees ------------------------------------------------------------------

namespace {

// A key's contents as the caller sees them.
void ToTree(const Key& key, RegTree* tree) {
  // Values and sub-keys keep their order, so a tree written back unchanged keeps the same
  // enumeration order.
  tree->values = key.values.Get();
  // Reserving space keeps the vector from growing again and again while the sub-keys are copied
  // one by one.
  tree->keys.reserve(key.subkeys.size());
  for (const auto& sub : key.subkeys) {
    tree->keys.emplace_back(sub->name, RegTree{});
    ToTree(*sub, &tree->keys.back().second);
  }
}

// Lowers ASCII letters only: "AbC" becomes "abc"; other bytes pass through unchanged.
std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Writes trees into empty keys as SetValue and CreateSubKey would, one name
// after the other: each key's names are found through an index, so a tree
// of many values costs its size, not its size squared.
class TreeWriter {
 public:
  // `depth`: the names in the path of `key` below its hive.
  int Write(const RegTree& tree, Key* key, size_t depth) {
    // Each key gets its own index the first time it is seen. References into an unordered_map
    // outlive rehashing, so the recursion below may add entries without breaking `index`.
    Index& index = index_[key];
    std::vector<RegValue>& values = key->values.Edit();
    for (const RegValue& value : tree.values) {
      if (int rc = CheckValueName(value.name)) return rc;
      if (value.data.size() > kMaxValueDataBytes) {
        return Fail(kErrorInvalidParameter, "value data larger than 1 MiB");
      }
      // Names differing only in case share one slot: "Size" then "SIZE" leave one value, spelled
      // "Size", holding the second value's type and data.
      auto [at, added] = index.values.try_emplace(Folded(value.name), values.size());
      if (added) {
        values.push_back(value);
      } else {
        values[at->second].type = value.type;
        values[at->second].data = value.data;
      }
    }
    for (const auto& [name, sub_tree] : tree.keys) {
      // A tree's key names get the same checks as a split path: not empty, not too long, and no
      // backslash or NUL.
      if (name.empty() || name.size() > kMaxKeyNameLength ||
          name.find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
        return Fail(kErrorInvalidParameter, "bad key name in a tree: " + name);
      }
      // Recursion stops at the depth limit, so a deep tree cannot recurse without bound.
      if (depth + 1 > kMaxDepth) return Fail(kErrorInvalidParameter, "key path deeper than 512 levels");
      // Sub-keys whose names differ only in case merge into one key, and both sub-trees are
      // written into it.
      auto [at, added] = index.keys.try_emplace(Folded(name), nullptr);
      if (added) {
        auto owned = std::make_shared<Key>();
        owned->name = name;
        at->second = owned.get();
        key->subkeys.push_back(std::move(owned));
      }
      if (int rc = Write(sub_tree, at->second, depth + 1)) return rc;
    }
    return kErrorSuccess;
  }

 private:
  struct Index {
    std::unordered_map<std::string, size_t> values;  // folded name -> position
    std::unordered_map<std::string, Key*> keys;
  };
  // Keyed by the Key's address, which stays valid because the Keys are owned through shared
  // pointers.
  std::unordered_map<const Key*, Index> index_;
};

}  // namespace

int RegKey::EditTree(std::string_view sub, const std::function<int(RegTree& contents)>& edit) {
  return Guard([&]() -> int {
    if (!open_) return Fail(kErrorInvalidHandle, "the key is not open");
    std::vector<std::string> parts;
    if (int rc = SplitKeyPath(sub, &parts)) return rc;
    const std::vector<std::string> full = Concat(components_, parts);
    if (full.size() > kMaxDepth)
      return Fail(kErrorInvalidParameter, "key path deeper than 512 levels");
    return ModifyHive(hive_, [&](HiveData& hive, bool* changed) -> int {
      Key* parent = EditKey(hive, components_);
      if (parent == nullptr) return KeyDeleted(path());
      bool made = false;
      // Missing keys on the way are created first, so a new key is edited starting from an empty
      // tree.
      Key* key = CreatePath(parent, parts, &made);
      RegTree contents;
      ToTree(*key, &contents);
      // An error from `edit` returns before the key is cleared, so its contents are not replaced.
      if (int rc = edit(contents)) return rc;
      key->values.Edit().clear();
      key->subkeys.clear();
      // `full.size()` is the key's depth, so the limit applies to the absolute path of each new
      // sub-key.
      if (int rc = TreeWriter().Write(contents, key, full.size())) return rc;
      *changed = true;
      return kErrorSuccess;
    });
  });
}

// ---- locations and texts ---------------------------------------------------------

namespace {

// $HOME, else the password database's home (a service started without HOME
// must not scatter hives into its working directory).
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset.
  if (home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  struct passwd pwd;
  struct passwd* result = nullptr;
  // The buffer holds the strings of the passwd entry; the call succeeds only with a non-empty home
  // directory.
  if (::getpwuid_r(::geteuid(), &pwd, buffer.data(), buffer.size(), &result) == 0 &&
      result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] != '\0') {
    return result->pw_dir;
  }
  // As a last resort the working directory is used.
  return ".";
}

}  // namespace

std::string RegistryDirectory() {
  // A set, non-empty override wins over every other location.
  const char* explicit_dir = std::getenv("KESTROVA_REGISTRY");
  if (explicit_dir != nullptr && explicit_dir[0] != '\0') return NormalizePath(explicit_dir);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // Only an absolute XDG_CONFIG_HOME is used; a relative or empty one falls back to HOME's
  // .config.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    base = HomeDirectory() + "/.config";
  }
  return NormalizePath(base + "/kestrova/registry");
}

// The file name is the hive's name plus ".hive", inside RegistryDirectory.
std::string HiveFilePath(Hive hive) { return RegistryDirectory() + "/" + HiveName(hive) + ".hive"; }

std::string RegErrorText(int code) {
  switch (code) {
    case kErrorSuccess:
      return "The operation completed successfully.";
    case kErrorFileNotFound:
      return "The system cannot find the file specified.";
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorInvalidHandle:
      return "The handle is invalid.";
    case kErrorOutOfMemory:
      return "Not enough storage is available to complete this operation.";
    case kErrorInvalidParameter:
      return "The parameter is incorrect.";
    case kErrorDiskFull:
      return "There is not enough space on the disk.";
    case kErrorBadPathname:
      return "The specified path is invalid.";
    case kErrorMoreData:
      return "More data is available.";
    case kErrorNoMoreItems:
      return "No more data is available.";
    case kErrorRegistryCorrupt:
      return "The registry is corrupted. The structure of one of the files containing registry "
             "data is corrupted.";
    case kErrorRegistryIoFailed:
      return "An I/O operation initiated by the registry failed unrecoverably.";
    case kErrorKeyDeleted:
      return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case kErrorUnsupportedType:
      return "Data of this type is not supported.";
    default:
      // Codes with no text of their own still give their number, for example "Unknown error 42".
      return "Unknown error " + std::to_string(code);
  }
}

// Returns the detail text of the most recent failure, beyond what the code alone says.
std::string RegLastErrorDetail() { return hivestore::LastFailure(); }

}  // namespace kplatform
