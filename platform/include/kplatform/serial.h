// Serial ports over termios with the Win32 semantics the links rely on:
// open by name ("COMn" through KESTROVA_COMn, else /dev/ttyS<n-1>; a name
// starting with '/' is a device path), raw mode, line settings, reads and
// writes with time-outs, purge and break. Pseudo-terminal pairs stand in for
// a cable in tests.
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

  // Opens `name` exclusively in raw mode. nullptr on failure, with `error`.
  static std::unique_ptr<SerialPort> Open(std::string_view name, SerialError* error = nullptr);

  [[nodiscard]] SerialError Configure(const SerialSettings& settings);
  const SerialSettings& settings() const { return settings_; }

  // Reads up to `size` bytes. Returns as soon as at least one byte came and
  // then no further byte within `interval_ms` (0: return what is there), or
  // when `total_ms` passed with nothing (kTimeout, *got = 0). kInfinite-like
  // waits are not offered: every read has a deadline.
  [[nodiscard]] SerialError Read(void* buffer, size_t size, size_t* got, uint32_t total_ms,
                                 uint32_t interval_ms = 0);
  // Writes all `size` bytes within `total_ms`.
  [[nodiscard]] SerialError Write(const void* data, size_t size, uint32_t total_ms);
  // PurgeComm: drop what is queued in either direction.
  void Purge(bool input, bool output);
  // Sends a break for `ms` milliseconds. Ports that cannot (a pty) report kIo.
  SerialError SendBreak(uint32_t ms);
  // RTS and DTR lines; ports without modem lines (a pty) report kIo.
  SerialError SetRts(bool on);
  SerialError SetDtr(bool on);
  // Wakes a thread blocked in Read on this port; that Read returns kClosed.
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
// Empty for a name that is neither "COMn" nor an absolute path.
KP_API std::string SerialDevicePath(std::string_view name);

// A pseudo-terminal pair: the library side opens `device` by name like a
// real port; an emulator works on `master_fd`.
struct KP_API PtyPair {
  int master_fd = -1;
  std::string device;
  PtyPair() = default;
  PtyPair(PtyPair&& other) noexcept;
  PtyPair& operator=(PtyPair&& other) noexcept;
  ~PtyPair();  // closes the master
  // Opens a new pair in raw mode; false on failure.
  static bool Open(PtyPair* out);
};

}  // namespace kplatform
