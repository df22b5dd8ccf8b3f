// The hive files on disk: reading a hive (through the copy each process
// keeps), the write lock, and the read-modify-write that replaces a hive.
// Only registry.cpp uses it; keys, values and names are its business, the byte
// format is hive_format.h's.
//
// Failures are Win32 codes; the words for RegLastErrorDetail go to the calling
// thread's detail text (Fail), which the registry's entry points clear.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hive_format.h"
#include "kplatform/registry.h"

namespace kplatform::hivestore {

using hivefile::HiveData;
// A decoded hive that nobody changes any more: readers share it.
using Snapshot = std::shared_ptr<const HiveData>;

// Sets the calling thread's detail text; returns `code`.
int Fail(int code, std::string detail);
void ClearFailure();
const std::string& LastFailure();

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE", as its files are named.
const char* HiveName(Hive hive);

// The hive as its file is now: the hive this process keeps when the file has
// not changed since it was read or written here, else the file decoded
// afresh. A missing file (or directory) is an empty hive. Takes no lock:
// writers replace the file by a rename, so whatever file is opened is whole.
[[nodiscard]] int ReadHive(Hive which, Snapshot* hive);

// Read-modify-write of one hive under its write lock. `change` edits a copy
// of the hive and says whether anything changed; nothing is written
// otherwise. `change` may run more than once (a write that lost its lock is
// started again): it must leave everything outside the hive as it would have
// after a single run.
[[nodiscard]] int ModifyHive(Hive which, const std::function<int(HiveData&, bool*)>& change);

}  // namespace kplatform::hivestore
