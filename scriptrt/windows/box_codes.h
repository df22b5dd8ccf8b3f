// MESSAGEBOX's and MESSAGEBEEP's letters and the Win32 numbers of message
// boxes (MB_ flags, ID answers) that kui's box takes and gives. Plain: the
// run-time checks the letters without a window.
#pragma once

#include <cstdint>

namespace kmorv {

// Buttons: 'O' OK, 'o' OK/Cancel, 'A' Abort/Retry/Ignore, 'y' Yes/No/Cancel,
// 'Y' Yes/No, 'R' Retry/Cancel. False for any other code.
bool MessageBoxButtons(int32_t code, unsigned* flags);
// Icon: '!' warning, '?' question, 'I'/'i' information, 'S'/'s' stop.
bool MessageBoxIcon(int32_t code, unsigned* flags);
// The letter of an answer id (IDOK 'O', IDCANCEL 'C', ...); 0 for none.
int ButtonLetter(int id);
// MESSAGEBEEP's sound: '!', '?', 'D', 'I', 'S', or 0 for the simple beep.
int BeepSound(int32_t code);

}  // namespace kmorv
