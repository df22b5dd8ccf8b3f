// Typed reads and writes of the configuration's registry values, shared by
// the loaders and savers. A read distinguishes three outcomes: taken, absent
// (the variable keeps its value, silently) and damaged (a value of the wrong
// type or size, or a store that cannot be read: the variable keeps its value
// and the load reports it once).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/registry.h"

namespace kestrova {

// What a load found wrong, shown once at its end.
struct LoadReport {
  std::vector<std::string> damaged;  // value names
  std::string unreadable;            // why the store could not be read
};
// One box per kind of trouble; nothing when the report is clean.
void ShowLoadReport(const LoadReport& report);

// Opens the key for reading; false when it is absent (silently) or cannot be
// read (noted in `report`).
bool OpenForReading(kplatform::Hive hive, const std::string& path, kplatform::RegKey* key,
                    LoadReport* report);

// The longest text a text value may hold; longer ones are not taken.
inline constexpr size_t kMaxStoredText = 511;

// Each returns true when the value was taken into `*out`.
bool ReadText(const kplatform::RegKey& key, std::string_view name, std::string* out,
              LoadReport* report);
bool ReadNumber(const kplatform::RegKey& key, std::string_view name, int32_t* out,
                LoadReport* report);
bool ReadReal(const kplatform::RegKey& key, std::string_view name, double* out,
              LoadReport* report);
// A binary value of exactly `size` bytes.
bool ReadBinary(const kplatform::RegKey& key, std::string_view name, size_t size,
                std::vector<uint8_t>* out, LoadReport* report);
// A binary value of any non-zero size.
bool ReadBlob(const kplatform::RegKey& key, std::string_view name, std::vector<uint8_t>* out,
              LoadReport* report);

// Writes return true on success. Texts are stored as their characters
// without a terminating NUL, as the program always stored them.
bool WriteText(kplatform::RegKey& key, std::string_view name, std::string_view text);
bool WriteNumber(kplatform::RegKey& key, std::string_view name, int32_t value);
bool WriteReal(kplatform::RegKey& key, std::string_view name, double value);
bool WriteBinary(kplatform::RegKey& key, std::string_view name, const std::vector<uint8_t>& data);

// Every value the configuration writes, raw (the copy from the old key
// writes through this too).
bool WriteRaw(kplatform::RegKey& key, std::string_view name, uint32_t type, const void* data,
              size_t size);

// "Error Saving to registry" under the program's caption.
void ReportSaveError();

// Fault injection for tests: the n-th value write from now on fails (1 the
// next one); 0 turns it off.
void FailNthRegistryWrite(int n);

}  // namespace kestrova
