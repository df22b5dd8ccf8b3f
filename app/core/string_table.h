// The main program's string table: every English text by its id, exactly as
// the program shows it. Subsystems contribute their own block of entries; a
// language module, when one is active, overrides an id it carries.
#pragma once

#include <span>
#include <string>

namespace kestrova {

struct StringEntry {
  int id;
  const char* text;
};

// Adds a block of English entries (static storage). Ids must not repeat
// across blocks; a repeated id is refused (false).
bool RegisterStrings(std::span<const StringEntry> entries);

// LoadString: the text of `id` in the interface language, falling back to
// English; an empty text for an unknown id.
std::string LoadStr(int id);

// Registers a static block at start-up from the file that defines it.
#define KESTROVA_REGISTER_STRINGS(block) \
  [[maybe_unused]] static const bool kestrova_strings_registered_##block = \
      ::kestrova::RegisterStrings(block)

}  // namespace kestrova
