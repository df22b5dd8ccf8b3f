// Typed registry values of the configuration.
#include "registry_values.h"

#include <bit>
#include <cstring>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/bridge/test_seams.h"

namespace kestrova {
namespace {

using kplatform::RegKey;

// The registry type number of expandable text, which ReadText accepts as text alongside REG_SZ.
// Its characters are taken as they are, without expansion.
constexpr uint32_t kRegExpandSz = 2;


// Only a corrupt store or an input/output failure counts as unreadable. Any other error, such as
// an absent key or value, is treated as absent and not reported.
bool IsStoreFailure(int error) {
  return error == kplatform::kErrorRegistryCorrupt || error == kplatform::kErrorRegistryIoFailed;
}

// Keeps only the first reason, so a load that fails on many values still shows one message.
// "registry" is used when the platform gives no detail.
void NoteUnreadable(LoadReport* report) {
  if (report->unreadable.empty()) {
    report->unreadable = kplatform::RegLastErrorDetail();
    if (report->unreadable.empty()) report->unreadable = "registry";
  }
}

// Appends on every call, so a name that is read twice and found damaged both times appears twice
// in the list.
void NoteDamaged(std::string_view name, LoadReport* report) {
  report->damaged.emplace_back(name);
}

// The raw value; false when it is absent or unreadable (noted).
bool Query(const RegKey& key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data,
           LoadReport* report) {
  int error = key.QueryValue(name, type, data);
  if (error == kplatform::kErrorSuccess) return true;
  if (IsStoreFailure(error)) NoteUnreadable(report);
  return false;
}

// Joins with ", ": {"A", "B"} gives "A, B", and an empty list gives "".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

}  // namespace

// Shows at most two boxes: the unreadable store first, then the damaged value names.
void ShowLoadReport(const LoadReport& report) {
  if (!report.unreadable.empty()) {
    ShowMessageDetail(kStrKestrova, kStrRegistryUnreadable, report.unreadable.c_str());
  }
  if (!report.damaged.empty()) {
    ShowMessageDetail(kStrKestrova, kStrDamagedValue, JoinNames(report.damaged).c_str());
  }
}

bool OpenForReading(kplatform::Hive hive, const std::string& path, RegKey* key,
                    LoadReport* report) {
  int error = RegKey::Open(hive, path, key);
  if (error == kplatform::kErrorSuccess) return true;
  if (IsStoreFailure(error)) NoteUnreadable(report);
  return false;
}

bool ReadText(const RegKey& key, std::string_view name, std::string* out, LoadReport* report) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!Query(key, name, &type, &data, report)) return false;
  // Writers of other programs (and imported configurations) may have
  // stored the terminating NUL; the text ends there.
  std::string text(data.begin(), data.end());
  // Cuts at the first NUL, so a stored "abc\0" reads as "abc". The length limit is checked on the
  // cut text, so 511 characters pass and 512 are noted as damaged.
  text.resize(std::strlen(text.c_str()));
  if ((type != kplatform::kRegSz && type != kRegExpandSz) || text.size() > kMaxStoredText) {
    NoteDamaged(name, report);
    return false;
  }
  *out = std::move(text);
  return true;
}

bool ReadNumber(const RegKey& key, std::string_view name, int32_t* out, LoadReport* report) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!Query(key, name, &type, &data, report)) return false;
  // A number is taken from a DWORD or from a 4-byte binary value, little-endian in both cases. Any
  // other size is damaged even when the type is right.
  if ((type != kplatform::kRegDword && type != kplatform::kRegBinary) || data.size() != 4) {
    NoteDamaged(name, report);
    return false;
  }
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
  *out = static_cast<int32_t>(v);
  return true;
}

bool ReadReal(const RegKey& key, std::string_view name, double* out, LoadReport* report) {
  std::vector<uint8_t> data;
  // A real is an 8-byte binary value holding the double's bits little-endian, exactly as WriteReal
  // stores it, so the value round-trips bit for bit.
  if (!ReadBinary(key, name, 8, &data, report)) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(data[i]) << (8 * i);
  *out = std::bit_cast<double>(bits);
  return true;
}

bool ReadBinary(const RegKey& key, std::string_view name, size_t size, std::vector<uint8_t>* out,
                LoadReport* report) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!Query(key, name, &type, &data, report)) return false;
  if (type != kplatform::kRegBinary || data.size() != size) {
    NoteDamaged(name, report);
    return false;
  }
  *out = std::move(data);
  return true;
}

bool ReadBlob(const RegKey& key, std::string_view name, std::vector<uint8_t>* out,
              LoadReport* report) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!Query(key, name, &type, &data, report)) return false;
  // An empty binary value counts as damaged, not absent.
  if (type != kplatform::kRegBinary || data.empty()) {
    NoteDamaged(name, report);
    return false;
  }
  *out = std::move(data);
  return true;
}

bool WriteRaw(RegKey& key, std::string_view name, uint32_t type, const void* data, size_t size) {
  // With a countdown of 3, two writes pass and the third returns false without reaching the
  // registry. The countdown then stays at 0, so later writes go through. A countdown of 0 or below
  // never fails a write.
  int& countdown = TestSeams().registry_write_countdown;
  if (countdown > 0 && --countdown == 0) return false;
  return key.SetValue(name, type, data, size) == kplatform::kErrorSuccess;
}

void FailNthRegistryWrite(int n) { TestSeams().registry_write_countdown = n; }

bool WriteText(RegKey& key, std::string_view name, std::string_view text) {
  // Only the characters are passed, with no terminating NUL; ReadText accepts either form.
  return WriteRaw(key, name, kplatform::kRegSz, text.data(), text.size());
}

bool WriteNumber(RegKey& key, std::string_view name, int32_t value) {
  uint8_t data[4];
  uint32_t v = static_cast<uint32_t>(value);
  // Writes the bit pattern's bytes little-endian, matching ReadNumber: -1 is stored as FF FF FF
  // FF.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(v >> (8 * i));
  return WriteRaw(key, name, kplatform::kRegDword, data, sizeof data);
}

bool WriteReal(RegKey& key, std::string_view name, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> data(8);
  for (int i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(bits >> (8 * i));
  return WriteBinary(key, name, data);
}

bool WriteBinary(RegKey& key, std::string_view name, const std::vector<uint8_t>& data) {
  return WriteRaw(key, name, kplatform::kRegBinary, data.data(), data.size());
}

void ReportSaveError() { ShowMessage(kStrErrorSavingRegistry, kStrKestrova, kMbOk, 0); }

}  // namespace kestrova
