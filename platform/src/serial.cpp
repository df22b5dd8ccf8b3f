// Serial ports over termios; see serial.h for the semantics kept from Win32
// and for what termios cannot express.
//
// The descriptor stays non-blocking for its whole life: every wait is a poll
// on the port and on the port's eventfd, so that Interrupt can end it and
// every wait has a deadline. VMIN = VTIME = 0, so a read with nothing queued
// returns 0 at once. A hung-up line (a USB adapter pulled, a pty master gone)
// polls as readable and hung up for ever: its queued bytes are still handed
// out, then the call fails with kIo instead of spinning.
#include "kplatform/serial.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kplatform/clock.h"
#include "serial_rate.h"

namespace kplatform {
namespace {

struct RateConstant {
  uint32_t baud;
  speed_t constant;
};

// Rates termios has a B-constant for; every other rate goes through BOTHER.
constexpr RateConstant kRateConstants[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

constexpr uint32_t kMinRate = 50;
constexpr uint32_t kMaxRate = 4000000;

// The cflag bits Configure owns; everything else is left as the driver has it.
constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

const speed_t* FindRateConstant(uint32_t baud) {
  for (const RateConstant& r : kRateConstants) {
    if (r.baud == baud) return &r.constant;
  }
  return nullptr;
}

// Unix98 pty slaves have majors 136..143; BSD-style slaves 3.
bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned int m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

SerialError OpenErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
    case EISDIR:
      return SerialError::kNoSuchPort;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EROFS:
      return SerialError::kAccessDenied;
    default:
      return SerialError::kIo;
  }
}

tcflag_t DataBitsFlag(int bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// The termios that carries `s` on top of the driver's current state `t`.
termios BuildTermios(termios t, const SerialSettings& s) {
  cfmakeraw(&t);
  t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY | IMAXBEL);
  t.c_iflag |= IGNBRK;
  if (s.xon_xoff) t.c_iflag |= IXON | IXOFF;
  t.c_cflag &= ~kFramingBits;
  t.c_cflag |= CLOCAL | CREAD | DataBitsFlag(s.data_bits);
  switch (s.parity) {
    case Parity::kNone: break;
    case Parity::kEven: t.c_cflag |= PARENB; break;
    case Parity::kOdd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::kMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::kSpace: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (s.stop_bits != StopBits::kOne) t.c_cflag |= CSTOPB;
  if (s.rts_cts) t.c_cflag |= CRTSCTS;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  // A placeholder for rates without a constant; SetLineRate then sets it.
  const speed_t* constant = FindRateConstant(s.baud);
  cfsetispeed(&t, constant != nullptr ? *constant : B38400);
  cfsetospeed(&t, constant != nullptr ? *constant : B38400);
  return t;
}

bool ApplyTermios(int fd, const termios& t, uint32_t baud) {
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  if (FindRateConstant(baud) == nullptr && !internal::SetLineRate(fd, baud)) return false;
  return true;
}

// tcsetattr succeeds when any part was taken; a driver may drop CMSPAR or
// clamp a rate. Within 2%, as a UART's own divisor error is. A pty always
// forces CS8 and clears PARENB: it moves bytes, not frames.
bool DriverHolds(int fd, const termios& want, uint32_t baud) {
  termios got;
  uint32_t rate = 0;
  if (tcgetattr(fd, &got) != 0 || !internal::GetLineRate(fd, &rate)) return false;
  tcflag_t checked = IsPseudoTerminal(fd) ? kFramingBits & ~(CSIZE | PARENB) : kFramingBits;
  if ((got.c_cflag & checked) != (want.c_cflag & checked)) return false;
  if ((got.c_iflag & (IXON | IXOFF)) != (want.c_iflag & (IXON | IXOFF))) return false;
  uint64_t diff = rate > baud ? rate - baud : baud - rate;
  return diff * 50 <= baud;
}

bool WakeSignalled(int wake_fd) {
  pollfd p{wake_fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

int PollTimeout(uint32_t ms) { return static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)); }

// kReadyHangUp: the driver reports data or room and a hang-up together.
enum class Ready { kReady, kReadyHangUp, kTimeout, kWoken, kHangUp, kError };

// Waits for `events` on `fd` or for the wake eventfd, at most `ms` real
// milliseconds; EINTR restarts with what the clock says is left.
Ready WaitReady(int fd, int wake_fd, short events, TimePoint deadline, uint32_t cap_ms) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
    int r = poll(p, 2, PollTimeout(std::min(MillisLeft(deadline), cap_ms)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Ready::kError;
    }
    if (r == 0) return Ready::kTimeout;
    if (p[1].revents & POLLIN) return Ready::kWoken;
    bool hung_up = (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (p[0].revents & events) return hung_up ? Ready::kReadyHangUp : Ready::kReady;
    if (hung_up) return Ready::kHangUp;
  }
}

}  // namespace

// Win32 device names: "COMn" (any case) and "\\.\COMn"; a path as is.
std::string SerialDevicePath(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
  if (name.size() < 4 || name.size() > 6) return {};
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return {};
  }
  std::string_view digits = name.substr(3);
  if (digits.front() == '0') return {};
  unsigned n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 1 || n > 256) return {};
  std::string var = "KESTROVA_COM" + std::to_string(n);
  if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') {
    return v[0] == '/' ? std::string(v) : std::string();
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

// GetCommState, read back from the driver.
bool ReadSerialSettings(int fd, SerialSettings* out) {
  termios t;
  uint32_t rate = 0;
  if (tcgetattr(fd, &t) != 0 || !internal::GetLineRate(fd, &rate)) return false;
  SerialSettings s;
  s.baud = rate;
  switch (t.c_cflag & CSIZE) {
    case CS5: s.data_bits = 5; break;
    case CS6: s.data_bits = 6; break;
    case CS7: s.data_bits = 7; break;
    default: s.data_bits = 8; break;
  }
  if (!(t.c_cflag & PARENB)) {
    s.parity = Parity::kNone;
  } else if (t.c_cflag & CMSPAR) {
    s.parity = (t.c_cflag & PARODD) ? Parity::kMark : Parity::kSpace;
  } else {
    s.parity = (t.c_cflag & PARODD) ? Parity::kOdd : Parity::kEven;
  }
  if (!(t.c_cflag & CSTOPB)) {
    s.stop_bits = StopBits::kOne;
  } else {
    s.stop_bits = s.data_bits == 5 ? StopBits::kOnePointFive : StopBits::kTwo;
  }
  s.xon_xoff = (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
  s.rts_cts = (t.c_cflag & CRTSCTS) != 0;
  *out = s;
  return true;
}

// CreateFile(GENERIC_READ|GENERIC_WRITE, no sharing, OPEN_EXISTING).
std::unique_ptr<SerialPort> SerialPort::Open(std::string_view name, SerialError* error) {
  SerialError dummy;
  SerialError& err = error != nullptr ? *error : dummy;
  std::string path = SerialDevicePath(name);
  if (path.empty()) {
    err = SerialError::kNoSuchPort;
    return nullptr;
  }
  // O_NONBLOCK also keeps open() from waiting for carrier on a modem port.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    err = OpenErrorFromErrno(errno);
    return nullptr;
  }
  termios probe;
  if (tcgetattr(fd, &probe) != 0) {
    close(fd);
    err = SerialError::kNoSuchPort;
    return nullptr;
  }
  // TIOCEXCL keeps other users out, but not root; the flock also keeps out a
  // second open by a root process and by this process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(fd);
    err = e == EWOULDBLOCK ? SerialError::kAccessDenied : SerialError::kIo;
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  auto port = std::make_unique<SerialPort>(fd, std::move(path));
  if (port->wake_fd_ < 0) {
    err = SerialError::kIo;
    return nullptr;
  }
  SerialError configured = port->Configure(SerialSettings{});
  if (configured != SerialError::kOk) {
    err = configured;
    return nullptr;
  }
  err = SerialError::kOk;
  return port;
}

SerialPort::SerialPort(int fd, std::string device)
    : fd_(fd), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), device_(std::move(device)) {}

// CloseHandle: also lifts the exclusive open for the next user.
SerialPort::~SerialPort() {
  if (fd_ >= 0) {
    ioctl(fd_, TIOCNXCL);
    close(fd_);
  }
  if (wake_fd_ >= 0) close(wake_fd_);
}

// SetCommState; on failure the previous state is put back.
SerialError SerialPort::Configure(const SerialSettings& settings) {
  if (settings.data_bits < 5 || settings.data_bits > 8 || settings.baud < kMinRate ||
      settings.baud > kMaxRate) {
    return SerialError::kBadSettings;
  }
  termios old;
  uint32_t old_rate = 0;
  if (tcgetattr(fd_, &old) != 0 || !internal::GetLineRate(fd_, &old_rate)) return SerialError::kIo;
  termios want = BuildTermios(old, settings);
  bool applied = ApplyTermios(fd_, want, settings.baud);
  int apply_errno = errno;
  if (applied && DriverHolds(fd_, want, settings.baud)) {
    settings_ = settings;
    return SerialError::kOk;
  }
  tcsetattr(fd_, TCSANOW, &old);
  if (FindRateConstant(old_rate) == nullptr) internal::SetLineRate(fd_, old_rate);
  if (!applied && apply_errno != EINVAL) return SerialError::kIo;
  return SerialError::kBadSettings;
}

// ReadFile under COMMTIMEOUTS (interval and total constant).
SerialError SerialPort::Read(void* buffer, size_t size, size_t* got, uint32_t total_ms,
                             uint32_t interval_ms) {
  size_t dummy = 0;
  size_t& n = got != nullptr ? *got : dummy;
  n = 0;
  if (WakeSignalled(wake_fd_)) return SerialError::kClosed;
  if (size == 0) return SerialError::kOk;
  auto* out = static_cast<unsigned char*>(buffer);
  const TimePoint deadline = DeadlineAfter(total_ms);
  bool hung_up = false;
  for (;;) {
    ssize_t r = read(fd_, out + n, size - n);
    if (r > 0) {
      n += static_cast<size_t>(r);
      if (n == size) return SerialError::kOk;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) return SerialError::kIo;
    if (hung_up) return SerialError::kIo;  // what was queued has been read
    if (n > 0 && interval_ms == 0) return SerialError::kOk;
    uint32_t cap = n > 0 ? interval_ms : kInfinite;
    switch (WaitReady(fd_, wake_fd_, POLLIN, deadline, cap)) {
      case Ready::kReady: break;
      case Ready::kReadyHangUp: hung_up = true; break;
      case Ready::kTimeout: return n > 0 ? SerialError::kOk : SerialError::kTimeout;
      case Ready::kWoken: return SerialError::kClosed;
      case Ready::kHangUp:
      case Ready::kError: return SerialError::kIo;
    }
  }
}

// WriteFile under the total write time-out.
SerialError SerialPort::Write(const void* data, size_t size, uint32_t total_ms, size_t* written) {
  size_t dummy = 0;
  size_t& n = written != nullptr ? *written : dummy;
  n = 0;
  if (WakeSignalled(wake_fd_)) return SerialError::kClosed;
  const auto* in = static_cast<const unsigned char*>(data);
  const TimePoint deadline = DeadlineAfter(total_ms);
  while (n < size) {
    ssize_t r = write(fd_, in + n, size - n);
    if (r > 0) {
      n += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) return SerialError::kIo;
    switch (WaitReady(fd_, wake_fd_, POLLOUT, deadline, kInfinite)) {
      case Ready::kReady:
      case Ready::kReadyHangUp: break;  // the write reports the hang-up
      case Ready::kTimeout: return SerialError::kTimeout;
      case Ready::kWoken: return SerialError::kClosed;
      case Ready::kHangUp:
      case Ready::kError: return SerialError::kIo;
    }
  }
  return SerialError::kOk;
}

// PurgeComm(PURGE_RXCLEAR / PURGE_TXCLEAR).
void SerialPort::Purge(bool input, bool output) {
  if (input && output) {
    tcflush(fd_, TCIOFLUSH);
  } else if (input) {
    tcflush(fd_, TCIFLUSH);
  } else if (output) {
    tcflush(fd_, TCOFLUSH);
  }
}

// SetCommBreak, a real-time wait (the line's own timing), ClearCommBreak.
SerialError SerialPort::SendBreak(uint32_t ms) {
  if (IsPseudoTerminal(fd_)) return SerialError::kIo;
  if (ioctl(fd_, TIOCSBRK) != 0) return SerialError::kIo;
  SleepMs(ms);
  if (ioctl(fd_, TIOCCBRK) != 0) return SerialError::kIo;
  return SerialError::kOk;
}

namespace {
SerialError SetModemLine(int fd, int line, bool on) {
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0 ? SerialError::kOk : SerialError::kIo;
}
}  // namespace

// EscapeCommFunction(SETRTS / CLRRTS).
SerialError SerialPort::SetRts(bool on) { return SetModemLine(fd_, TIOCM_RTS, on); }

// EscapeCommFunction(SETDTR / CLRDTR).
SerialError SerialPort::SetDtr(bool on) { return SetModemLine(fd_, TIOCM_DTR, on); }

// CancelIo from another thread, made sticky so a Read that starts just after
// still sees it.
void SerialPort::Interrupt() {
  uint64_t one = 1;
  ssize_t r;
  do {
    r = write(wake_fd_, &one, sizeof one);
  } while (r < 0 && errno == EINTR);
}

PtyPair::PtyPair(PtyPair&& other) noexcept
    : master_fd(other.master_fd), slave_hold_fd(other.slave_hold_fd), device(std::move(other.device)) {
  other.master_fd = -1;
  other.slave_hold_fd = -1;
}

PtyPair& PtyPair::operator=(PtyPair&& other) noexcept {
  if (this != &other) {
    if (master_fd >= 0) close(master_fd);
    if (slave_hold_fd >= 0) close(slave_hold_fd);
    master_fd = other.master_fd;
    slave_hold_fd = other.slave_hold_fd;
    device = std::move(other.device);
    other.master_fd = -1;
    other.slave_hold_fd = -1;
  }
  return *this;
}

// Closing the master hangs the slave up, as pulling a cable drops carrier.
PtyPair::~PtyPair() {
  if (slave_hold_fd >= 0) close(slave_hold_fd);
  if (master_fd >= 0) close(master_fd);
}

// A null-modem cable between a named port and a descriptor.
bool PtyPair::Open(PtyPair* out) {
  PtyPair pair;
  pair.master_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pair.master_fd < 0 || grantpt(pair.master_fd) != 0 || unlockpt(pair.master_fd) != 0) {
    return false;
  }
  char name[128];
  if (ptsname_r(pair.master_fd, name, sizeof name) != 0) return false;
  pair.device = name;
  pair.slave_hold_fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (pair.slave_hold_fd < 0) return false;
  // A fresh slave echoes and translates; both would corrupt the first bytes
  // an emulator sends before the library has configured the port.
  termios t;
  if (tcgetattr(pair.slave_hold_fd, &t) != 0) return false;
  t = BuildTermios(t, SerialSettings{});
  if (tcsetattr(pair.slave_hold_fd, TCSANOW, &t) != 0) return false;
  *out = std::move(pair);
  return true;
}

}  // namespace kplatform
