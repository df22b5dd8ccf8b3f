// See box_codes.h.
#include "windows/box_codes.h"

namespace kmorv {
namespace {

struct Code {
  int32_t letter;
  unsigned value;
};

constexpr Code kButtons[] = {{'O', 0x0}, {'o', 0x1}, {'A', 0x2}, {'y', 0x3}, {'Y', 0x4}, {'R', 0x5}};
constexpr Code kIcons[] = {{'!', 0x30}, {'?', 0x20}, {'I', 0x40}, {'i', 0x40}, {'S', 0x10}, {'s', 0x10}};
// IDOK 1 .. IDNO 7.
constexpr char kAnswerLetters[] = {0, 'O', 'C', 'A', 'R', 'I', 'Y', 'N'};

// Scans the first `size` entries and ORs the first match's value into *flags, so a button code and
// an icon code can share one flags word; a miss leaves *flags untouched.
bool Lookup(const Code* table, int size, int32_t code, unsigned* flags) {
  for (int i = 0; i < size; ++i) {
    if (table[i].letter == code) {
      *flags |= table[i].value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool MessageBoxButtons(int32_t code, unsigned* flags) {
  return Lookup(kButtons, sizeof kButtons / sizeof kButtons[0], code, flags);
}

bool MessageBoxIcon(int32_t code, unsigned* flags) {
  return Lookup(kIcons, sizeof kIcons / sizeof kIcons[0], code, flags);
}

// Only ids 1 to 7 index the table: ButtonLetter(2) gives 'C', while 0, negatives and 8 or more
// give 0.
int ButtonLetter(int id) {
  return id >= 1 && id < static_cast<int>(sizeof kAnswerLetters) ? kAnswerLetters[id] : 0;
}

// Lowercase d, i and s fold to their capitals; '!' and '?' come back as given.
int BeepSound(int32_t code) {
  switch (code) {
    case '!': case '?': return code;
    case 'D': case 'd': return 'D';
    case 'I': case 'i': return 'I';
    case 'S': case 's': return 'S';
    default: return 0;
  }
}

}  // namespace kmorv
