// Writes script functions into a library database: each FUNCTION form of a
// script text becomes a new type-2 instance of the key named after the
// function (library_entry.h), through the engine's logged write in the
// database directory (KDBASE). kmorv-mklib is its program; the run-time
// itself never writes libraries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kmorv {

struct LibraryWrite {
  std::vector<std::string> functions;  // written, in the order of the text
  std::string error;                   // why it stopped; empty on success
};

// Compiles `text` and writes its FUNCTION forms into `database`; other
// top-level forms are left out. `source` names the text in errors.
LibraryWrite WriteLibraryFunctions(const std::string& database, std::string_view text,
                                   const std::string& source);

}  // namespace kmorv
