// Line rates as numbers, through the termios2 ioctls. Kept apart from
// serial.cpp because <asm/termbits.h> and glibc's <termios.h> define the same
// names and cannot meet in one file.
#pragma once

#include <cstdint>

namespace kplatform::internal {

// Sets both directions to `baud` (BOTHER: any rate, 14400 included) and
// leaves every other setting as it is. False with errno set on failure.
bool SetLineRate(int fd, uint32_t baud);
// The output rate the driver holds, as a number, whatever way it was set.
bool GetLineRate(int fd, uint32_t* baud);

}  // namespace kplatform::internal
