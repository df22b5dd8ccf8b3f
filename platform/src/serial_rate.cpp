// termios2 rate access; see serial_rate.h for why this file stands alone.
#include "serial_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kplatform::internal {

// SetCommState's BaudRate: any number, not only the CBR_ constants.
bool SetLineRate(int fd, uint32_t baud) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &t) == 0;
}

// GetCommState's BaudRate.
bool GetLineRate(int fd, uint32_t* baud) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  *baud = t.c_ospeed;
  return true;
}

}  // namespace kplatform::internal
