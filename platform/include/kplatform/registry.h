// The registry: a file-backed store with the Win32 registry's model, shared
// by every program of the suite (kestrova, KestrovaAdmin, the libraries).
//
// Two hives, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, each one file in
// RegistryDirectory(). Keys are named by backslash paths; key and value
// names keep the spelling they were created with and compare without regard
// to (ASCII) case. Values keep their type code and raw bytes (REG_SZ data
// normally ends with its '\0', as RegSetValueEx callers store it). Sub-keys
// and values enumerate in insertion order; overwriting a value keeps its
// place.
//
// Every call works on the file as it is now: a read sees the latest file (a
// process keeps the hive it last read or wrote and reads the file again only
// when it has changed), a write re-reads it under an exclusive lock, changes
// it and replaces it atomically, so programs that write at the same time lose
// nothing. A damaged
// file is reported (kErrorRegistryCorrupt, RegLastErrorDetail says which file
// and why) and never rewritten; moving it away starts an empty hive.
//
// A RegKey is a hive and a path, not a kernel object: it stays valid while
// other programs change the store, and fails with kErrorKeyDeleted once its
// key is gone. Results are Win32 error codes; nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

// Win32 error codes the registry returns (winerror.h numbers).
inline constexpr int kErrorSuccess = 0;
inline constexpr int kErrorFileNotFound = 2;   // no such key or value
inline constexpr int kErrorAccessDenied = 5;   // key has sub-keys; hive root; file mode
inline constexpr int kErrorInvalidHandle = 6;  // a RegKey that is not open
inline constexpr int kErrorOutOfMemory = 14;
inline constexpr int kErrorInvalidParameter = 87;  // name too long or with '\0'; bad type
inline constexpr int kErrorDiskFull = 112;
inline constexpr int kErrorBadPathname = 161;        // empty path component, leading '\'
inline constexpr int kErrorMoreData = 234;           // caller's buffer too small
inline constexpr int kErrorNoMoreItems = 259;        // enumeration index past the end
inline constexpr int kErrorRegistryCorrupt = 1015;   // damaged hive file
inline constexpr int kErrorRegistryIoFailed = 1016;  // the file could not be read or written
inline constexpr int kErrorKeyDeleted = 1018;        // the key of this handle was deleted
inline constexpr int kErrorUnsupportedType = 1630;   // typed helper on a value of another type

// Value types, numbered as Win32 numbers them. Other codes are kept as given.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

// Win32 limits: a key name component of 255 characters, a value name of
// 16383; ours: at most 1 MiB of data per value (a printer set-up is a few KB).
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxValueDataBytes = 1u << 20;
// A key's whole path, from below its hive, holds at most this many names.
inline constexpr size_t kMaxKeyPathDepth = 512;

enum class Hive { kCurrentUser, kLocalMachine };

struct RegValue {
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;

  bool operator==(const RegValue&) const = default;
};

// A key's contents: its values in enumeration order, then its sub-keys in
// enumeration order, each with its own contents.
struct RegTree {
  std::vector<RegValue> values;
  std::vector<std::pair<std::string, RegTree>> keys;

  bool empty() const { return values.empty() && keys.empty(); }
  bool operator==(const RegTree&) const = default;
};

class KP_API RegKey {
 public:
  RegKey() = default;  // not open

  // The open root of a hive (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE).
  static RegKey Root(Hive hive);
  // RegOpenKeyEx(hive, path): kErrorFileNotFound when the key does not exist.
  [[nodiscard]] static int Open(Hive hive, std::string_view path, RegKey* out);
  // RegCreateKeyEx(hive, path): opens the key, creating it and missing parents;
  // `created` (optional) tells whether it was new.
  [[nodiscard]] static int Create(Hive hive, std::string_view path, RegKey* out,
                                  bool* created = nullptr);

  bool is_open() const { return open_; }
  Hive hive() const { return hive_; }
  // The path as the caller spelled it, components joined with '\'.
  std::string path() const;

  // RegOpenKeyEx(this, sub): "" opens this key again.
  [[nodiscard]] int OpenSubKey(std::string_view sub, RegKey* out) const;
  // RegCreateKeyEx(this, sub).
  [[nodiscard]] int CreateSubKey(std::string_view sub, RegKey* out, bool* created = nullptr) const;

  // RegQueryValueEx with the data's whole size: type and bytes.
  [[nodiscard]] int QueryValue(std::string_view name, uint32_t* type,
                               std::vector<uint8_t>* data) const;
  // RegQueryValueEx into a caller's buffer: `*size` is the buffer size in and
  // the data size out; kErrorMoreData (buffer untouched) when it does not fit;
  // a null buffer only asks for the size. `type` may be null.
  [[nodiscard]] int QueryValue(std::string_view name, uint32_t* type, void* buffer,
                               uint32_t* size) const;
  // RegGetValue(RRF_RT_REG_SZ): the text up to its first '\0' (data without
  // one is taken whole); kErrorUnsupportedType for other types.
  [[nodiscard]] int QueryString(std::string_view name, std::string* out) const;
  // RegGetValue(RRF_RT_DWORD): a REG_DWORD, or REG_BINARY of exactly 4 bytes,
  // little-endian; kErrorUnsupportedType otherwise.
  [[nodiscard]] int QueryDword(std::string_view name, uint32_t* out) const;

  // RegSetValueEx: any type code, raw bytes kept. An existing value of that
  // name (without case) keeps its spelling and its place.
  [[nodiscard]] int SetValue(std::string_view name, uint32_t type, const void* data, size_t size);
  // REG_SZ of the text and its terminating '\0'.
  [[nodiscard]] int SetString(std::string_view name, std::string_view text);
  // REG_DWORD, 4 bytes little-endian.
  [[nodiscard]] int SetDword(std::string_view name, uint32_t value);
  // REG_BINARY.
  [[nodiscard]] int SetBinary(std::string_view name, const std::vector<uint8_t>& data);

  // RegEnumKeyEx: the name of sub-key `index`; kErrorNoMoreItems past the end.
  [[nodiscard]] int EnumKey(uint32_t index, std::string* name) const;
  // RegEnumValue: value `index` (name, type, data); kErrorNoMoreItems past the end.
  [[nodiscard]] int EnumValue(uint32_t index, RegValue* value) const;
  // All sub-key names / all values from one reading of the file.
  [[nodiscard]] int SubKeyNames(std::vector<std::string>* names) const;
  [[nodiscard]] int Values(std::vector<RegValue>* values) const;

  // RegDeleteValue: kErrorFileNotFound when there is no such value.
  [[nodiscard]] int DeleteValue(std::string_view name);
  // RegDeleteKey as Windows NT does it: only a key without sub-keys can be
  // deleted (kErrorAccessDenied otherwise); "" deletes this key itself.
  [[nodiscard]] int DeleteSubKey(std::string_view sub);
  // RegDeleteTree: the key `sub` with all its sub-keys and values; "" deletes
  // everything below this key and its values but keeps the key.
  [[nodiscard]] int DeleteTree(std::string_view sub);

  // Rewrites everything below the key `sub` ("" this key) in one write of
  // the hive: a crash or a kill leaves the old contents or the new, never a
  // mix, and the cost grows with the hive, not with the number of values.
  // The key is created with its missing parents, as CreateSubKey does, in
  // the same write. `edit` gets the key's contents as they are under the
  // hive's write lock and changes them; the result replaces them, as if the
  // key had been emptied and every value and sub-key then written in order
  // with SetValue and CreateSubKey: names that differ only in case are one
  // value (the first spelling and place, the last data) or one key.
  // A non-zero result of `edit` is returned and nothing is written. Names
  // and data past the limits above give kErrorInvalidParameter, and nothing
  // is written. `edit` may run more than once (a write that lost its lock
  // starts again) and must not call the registry: it runs under the lock.
  [[nodiscard]] int EditTree(std::string_view sub,
                             const std::function<int(RegTree& contents)>& edit);

 private:
  RegKey(Hive hive, std::vector<std::string> components)
      : hive_(hive), components_(std::move(components)), open_(true) {}

  Hive hive_ = Hive::kCurrentUser;
  std::vector<std::string> components_;
  bool open_ = false;
};

// The directory of the hive files: $KESTROVA_REGISTRY, else
// ${XDG_CONFIG_HOME:-~/.config}/kestrova/registry. Read at every call.
KP_API std::string RegistryDirectory();
// The file of a hive ("HKEY_CURRENT_USER.hive" in RegistryDirectory()).
KP_API std::string HiveFilePath(Hive hive);

// FormatMessage for the codes above ("The system cannot find the file
// specified."); "Unknown error <n>" for others.
KP_API std::string RegErrorText(int code);
// What the last failing registry call of this thread found, in words, with
// the file it concerns ("registry file /x/HKEY_CURRENT_USER.hive is damaged:
// ..."); "" after a success.
KP_API std::string RegLastErrorDetail();

}  // namespace kplatform
