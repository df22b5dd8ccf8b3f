/*
 * Drives the serial link over a LinkDevice that the opener supplies. OpenHeadLink sets the rate,
 * opens COMn and probes with 0x00 bytes until one is written. ByteAvailable reads at most one byte
 * without waiting and holds it, so a byte seen by polling is kept for ReadByte. Steps return
 * numeric codes, and failures are written to the Output sink or reported as errors.
 */
#include "link_serial.h"

#include <cstdio>
#include <string>

#include "dictionary.h"
#include "kplatform/clock.h"
#include "text_sinks.h"
#include "timers.h"

namespace headdiag {
namespace {

using kplatform::SerialError;

constexpr uint32_t kWriteTimeoutMs = 100;
// 30 tries with 1000 ms pauses give a probe of up to about 30 seconds.
constexpr int kProbeTries = 30;
constexpr uint32_t kProbePauseMs = 1000;
constexpr uint32_t kClosePauseMs = 1000;

class PlatformDevice : public LinkDevice {
 public:
  explicit PlatformDevice(std::unique_ptr<kplatform::SerialPort> port) : port_(std::move(port)) {}
  SerialError Configure(const kplatform::SerialSettings& settings) override {
    return port_->Configure(settings);
  }
  // A time-out of 0 makes the read return at once, with or without a byte.
  SerialError Read(uint8_t* byte, size_t* got) override { return port_->Read(byte, 1, got, 0); }
  SerialError Write(uint8_t byte, uint32_t total_ms, size_t* written) override {
    return port_->Write(&byte, 1, total_ms, written);
  }
  void Purge() override { port_->Purge(true, true); }

 private:
  std::unique_ptr<kplatform::SerialPort> port_;
};

// A pause the run's Abort cuts short.
void AbortablePause(uint32_t ms) {
  // Sleeps at most 10 ms per step and checks for an abort between steps. For example, 25 ms runs
  // as 10, 10 and 5.
  for (uint32_t left = ms; left > 0 && !RunAborted();) {
    const uint32_t step = left < 10 ? left : 10;
    kplatform::SleepMs(step);
    left -= step;
  }
}

}  // namespace

std::unique_ptr<LinkDevice> OpenPlatformDevice(std::string_view name) {
  auto port = kplatform::SerialPort::Open(name);
  if (port == nullptr) return nullptr;
  return std::make_unique<PlatformDevice>(std::move(port));
}

int RateIndexOf(int32_t baud) {
  switch (baud) {
    case 4800: return 1;
    case 9600: return 2;
    case 14400: return 3;
    case 19200: return 4;
    case 38400: return 5;
    default: return 0;
  }
}

uint32_t BaudOfIndex(int index) {
  static constexpr uint32_t kRates[] = {2400, 4800, 9600, 14400, 19200, 38400};
  // Any index outside 0 to 5 gives 2400; SetPortRate returns early for kKeepRate.
  return index >= 0 && index < 6 ? kRates[index] : 2400;
}

SerialLink::SerialLink(LinkDeviceOpener opener) : opener_(std::move(opener)) {}

SerialLink::~SerialLink() = default;

void SerialLink::OpenHeadLink(int32_t baud, int port) {
  // No device is open yet, so this only stores the index that OpenSerialPort applies.
  SetPortRate(RateIndexOf(baud));
  const int code = OpenSerialPort("COM" + std::to_string(port));
  if (code == 8) return;
  if (code != 0) {
    WriteOutputPane("Cannot Open Comms.\n");
    return;
  }
  for (int i = 0; i < kProbeTries; ++i) {
    // The first byte written ends the probe; a write held back by CTS fails with 42, and the loop
    // pauses and retries.
    if (WritePortByte(0x00) == 0) return;
    if (RunAborted()) break;
    AbortablePause(kProbePauseMs);
  }
  WriteOutputPane("Cannot send to R740\n");
}

int SerialLink::CloseHeadLink() { return CloseSerialPort(); }

int SerialLink::OpenSerialPort(std::string_view name) {
  device_ = opener_(name);
  if (device_ == nullptr) return 6;
  held_ = false;
  device_->Purge();
  const int stored = rate_index_;
  rate_index_ = 0;
  // The device is configured at 2400 and then at the stored rate, for example 2400 and then 9600
  // for index 2. On failure, the stored index is restored, because SetPortRate overwrote it.
  if (SetPortRate(0) != 0 || SetPortRate(stored) != 0) {
    CloseSerialPort();
    rate_index_ = stored;
    return 11;
  }
  return 0;
}

int SerialLink::SetPortRate(int index) {
  // The index is stored even with no device, and RTS/CTS flow control is always requested.
  if (index == kKeepRate) return 0;
  rate_index_ = index;
  if (device_ == nullptr) return 0;
  kplatform::SerialSettings settings;
  settings.baud = BaudOfIndex(index);
  settings.rts_cts = true;
  return device_->Configure(settings) == SerialError::kOk ? 0 : 41;
}

int SerialLink::CloseSerialPort() {
  if (device_ == nullptr) return 14;
  device_->Purge();
  device_.reset();
  held_ = false;
  // This pause runs in full, even after an abort.
  kplatform::SleepMs(kClosePauseMs);
  return 0;
}

int SerialLink::WritePortByte(uint8_t byte) {
  if (device_ == nullptr) return 14;
  size_t written = 0;
  const SerialError error = device_->Write(byte, kWriteTimeoutMs, &written);
  // Success counts written bytes, whatever the error says; a time-out with nothing written returns
  // 42.
  if (written == 1) return 0;
  return error == SerialError::kTimeout ? 42 : 2;
}

bool SerialLink::ByteAvailable() {
  if (held_) return true;
  if (device_ == nullptr) return false;
  size_t got = 0;
  const SerialError error = device_->Read(&held_byte_, &got);
  if (error != SerialError::kOk && error != SerialError::kTimeout) {
    ReportError("Error occurred reading from RS232 port");
    return false;
  }
  // Only exactly one byte read sets the held flag; a plain time-out returns false without a
  // report.
  held_ = got == 1;
  return held_;
}

uint8_t SerialLink::ReadByte() {
  while (!ByteAvailable()) PollPause();
  held_ = false;
  return held_byte_;
}

void SerialLink::SendByte(uint8_t byte) {
  if (WritePortByte(byte) != 0) ReportError("Write Error on RS232 output");
}

}  // namespace headdiag
