// The scratch file of a run: the database commands write record text into
// it before the engine stores it.
#pragma once

#include <cstdio>
#include <string>

namespace kmorv {

// "xpXXXXXX" made by mkstemp in TMP, else the platform's temporary
// directory, so no other user can plant it; nullptr with `*name` set when it
// cannot be made.
std::FILE* CreateScratchFile(std::string* name);

}  // namespace kmorv
