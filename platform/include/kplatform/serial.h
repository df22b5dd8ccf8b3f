// Serial ports over termios with the Win32 semantics the links rely on:
// open by name ("COMn" through KESTROVA_COMn, else /dev/ttyS<n-1>; a name
// starting with '/' is a device path), raw mode, line settings, reads and
// writes with time-outs, purge and break. Pseudo-terminal pairs stand in for
// a cable in tests.
//
// Time-outs: a read or write waits in real time (poll) for as long as the
// clock seam says is left of its deadline when the wait starts; a poll that
// runs out ends the call. A FakeClock therefore never stalls a reader.
//
// What termios cannot express:
// - 1.5 stop bits: sent as CSTOPB, which a 16550-type UART turns into 1.5
//   stop bits on 5-bit frames and 2 on longer ones (a receiver set for 1.5
//   accepts 2: the extra half bit is idle line).
// - Parity is generated but not checked (no INPCK): a byte with a parity
//   error is delivered as received, as Win32 does with error-character
//   replacement off; the frame checksums and line parsers above catch it.
// - A received break is not data (IGNBRK), as Win32 reports it as a line
//   error only.
// A pseudo-terminal stores the rate and framing (the master side can read
// them back, see ReadSerialSettings) but has no modem lines and no break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kplatform/export.h"

namespace kplatform {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kOnePointFive, kTwo };

struct SerialSettings {
  uint32_t baud = 9600;
  int data_bits = 8;  // 5..8
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool xon_xoff = false;
  bool rts_cts = false;
};

enum class SerialError {
  kOk = 0,
  kNoSuchPort,     // name maps to nothing that exists
  kAccessDenied,   // exists but cannot be opened
  kBadSettings,    // rate or framing the port cannot take
  kIo,             // read/write/ioctl failed
  kClosed,         // the port was closed
  kTimeout,
};

class KP_API SerialPort {
 public:
  ~SerialPort();  // closes
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // CreateFile(name, exclusive) + SetCommState: opens `name` exclusively in
  // raw mode at 9600 8N1. nullptr on failure, with `error`: kNoSuchPort for
  // a name that maps to nothing or to something that is no terminal,
  // kAccessDenied when the port is in use (also by this process).
  static std::unique_ptr<SerialPort> Open(std::string_view name, SerialError* error = nullptr);

  // SetCommState: applies all settings at once or none (kBadSettings for a
  // rate or framing the driver refuses or silently changes).
  [[nodiscard]] SerialError Configure(const SerialSettings& settings);
  const SerialSettings& settings() const { return settings_; }

  // ReadFile with COMMTIMEOUTS: reads up to `size` bytes. Returns as soon as
  // at least one byte came and then no further byte within `interval_ms` (0:
  // return what is there), when the buffer is full, or when `total_ms` passed
  // (kOk with the bytes so far, or kTimeout with *got = 0). kInfinite-like
  // waits are not offered: every read has a deadline. A hung-up device gives
  // kIo; Interrupt gives kClosed (with *got the bytes already stored).
  [[nodiscard]] SerialError Read(void* buffer, size_t size, size_t* got, uint32_t total_ms,
                                 uint32_t interval_ms = 0);
  // WriteFile with a total write time-out: writes all `size` bytes within
  // `total_ms`, else kTimeout; `written` (optional) gets the bytes taken, so a
  // caller can tell "nothing went out" from a partial write.
  [[nodiscard]] SerialError Write(const void* data, size_t size, uint32_t total_ms,
                                  size_t* written = nullptr);
  // PurgeComm: drop what is queued in either direction.
  void Purge(bool input, bool output);
  // SetCommBreak, `ms` real milliseconds, ClearCommBreak. Ports that cannot
  // (a pty, which accepts the ioctl and does nothing) report kIo.
  SerialError SendBreak(uint32_t ms);
  // EscapeCommFunction SETRTS/CLRRTS, SETDTR/CLRDTR; ports without modem
  // lines (a pty) report kIo.
  SerialError SetRts(bool on);
  SerialError SetDtr(bool on);
  // Wakes a thread blocked in Read or Write on this port; that call returns
  // kClosed, and so does every later one (the port is on its way to close).
  // Call it, join the reader, then destroy the port: closing a descriptor
  // that another thread still polls is never safe.
  void Interrupt();

  const std::string& device() const { return device_; }
  int fd() const { return fd_; }

  SerialPort(int fd, std::string device);  // use Open

 private:
  int fd_;
  int wake_fd_;  // eventfd that Interrupt signals
  std::string device_;
  SerialSettings settings_;
};

// The device path a port name maps to ("COM3" -> $KESTROVA_COM3 or /dev/ttyS2).
// As on Windows the name ignores case, n runs 1..256 without leading zeros,
// and the device-namespace form "\\.\COM12" (needed there above COM9) is the
// same port. A non-empty KESTROVA_COMn that is not an absolute path maps to
// nothing (a typo must not open ttyS instead). Empty for a name that is
// neither "COMn" nor an absolute path.
KP_API std::string SerialDevicePath(std::string_view name);

// The line settings of any terminal descriptor as the driver holds them. On
// a pty master this reads the slave's settings, which is how an emulator sees
// the rate the library set (and answers only at one rate). Every rate comes
// back as a number, also the ones termios has no B-constant for (14400).
// CSTOPB reads as kOnePointFive on 5-bit frames, else kTwo. A pty always
// reads as 8 data bits without parity (Linux forces CS8 and clears PARENB on
// it; the odd/mark/space bits PARODD and CMSPAR do survive). False for a
// descriptor that is no terminal.
KP_API bool ReadSerialSettings(int fd, SerialSettings* out);

// A pseudo-terminal pair: the library side opens `device` by name like a
// real port; an emulator works on `master_fd` (blocking; poll it for
// deadlines).
//
// The pair keeps a descriptor of the slave open for its whole life, so the
// master never sees the hang-up (EIO on read, POLLHUP) that Linux reports
// while no slave descriptor is open: the library may close and reopen the
// port as often as it likes and the emulator goes on reading. Bytes the
// master writes while the port is closed wait in the slave's queue until
// the next open reads or purges them, as they would in a UART's buffer.
struct KP_API PtyPair {
  int master_fd = -1;
  int slave_hold_fd = -1;  // see above; not for I/O
  std::string device;
  PtyPair() = default;
  PtyPair(PtyPair&& other) noexcept;
  PtyPair& operator=(PtyPair&& other) noexcept;
  ~PtyPair();  // closes both descriptors
  // Opens a new pair, raw mode, 9600 8N1; false on failure.
  static bool Open(PtyPair* out);
};

}  // namespace kplatform
