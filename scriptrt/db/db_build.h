// The common save of INSERT and BUILD: the record text in the scratch file
// goes to the engine as one instance of type "U".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kmorv {

class Runtime;

// The engine's write mode for a script's status argument: the status byte
// in the low 7 bits; bit 8 appends to the anonymous entry, else bit 9 starts
// a new one.
int SaveModeFor(int32_t status);

// Writes the scratch file's text up to its position less one (the closing
// zero byte) as `key` of `database`; `result` is the integer on success.
int SaveScratchRecord(Runtime& rt, std::FILE* scratch, const std::string& database, const std::string& key,
                      int mode, int32_t result);

}  // namespace kmorv
