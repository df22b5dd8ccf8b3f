// The serial link to the test head: one port, written and polled byte by
// byte without a reader thread. The port is opened only by assigning the
// BaudRate of Settings (the OpenLink action).
//
// Result codes of the steps (0 success), kept from Windows since callers and
// logs know them: OpenSerialPort 6 cannot open, 8 queue sizes refused, 9
// purge failed, 11 rate refused; SetPortRate 10 time-outs refused, 41 line
// settings refused; CloseSerialPort 14 not open, 22 close failed;
// WritePortByte 14 not open, 2 write failed, 42 nothing written within the
// 100 ms write time-out (the head holding CTS off).
//
// NOTES: used from the script worker thread only (its own operations and the
// background tasks run between them); nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "kplatform/serial.h"

namespace headdiag {

// The byte source and sink the frame layer works over.
class BytePort {
 public:
  virtual ~BytePort() = default;
  // True when a received byte is held or could be read now; never waits.
  virtual bool ByteAvailable() = 0;
  // The next byte; callers ask only after ByteAvailable said true.
  virtual uint8_t ReadByte() = 0;
  virtual void SendByte(uint8_t byte) = 0;
};

// The device under the link: a kplatform::SerialPort, or a test double.
class LinkDevice {
 public:
  virtual ~LinkDevice() = default;
  virtual kplatform::SerialError Configure(const kplatform::SerialSettings& settings) = 0;
  virtual kplatform::SerialError Read(uint8_t* byte, size_t* got) = 0;  // returns at once
  virtual kplatform::SerialError Write(uint8_t byte, uint32_t total_ms, size_t* written) = 0;
  virtual void Purge() = 0;
};

using LinkDeviceOpener = std::function<std::unique_ptr<LinkDevice>(std::string_view name)>;
// Opens "COMn" exclusively through the platform's serial ports.
std::unique_ptr<LinkDevice> OpenPlatformDevice(std::string_view name);

// Rate index of a baud number: 4800 1, 9600 2, 14400 3, 19200 4, 38400 5,
// anything else 0 (2400). Index 6 keeps the current rate.
int RateIndexOf(int32_t baud);
uint32_t BaudOfIndex(int index);
inline constexpr int kKeepRate = 6;

class SerialLink : public BytePort {
 public:
  explicit SerialLink(LinkDeviceOpener opener = OpenPlatformDevice);
  ~SerialLink() override;

  // Opens "COM<port>" at `baud` and probes it with 0x00 bytes. Failures are
  // written to the Output sink; nothing is returned.
  void OpenHeadLink(int32_t baud, int port);
  int CloseHeadLink();

  int OpenSerialPort(std::string_view name);
  int SetPortRate(int index);
  int CloseSerialPort();
  int WritePortByte(uint8_t byte);

  bool ByteAvailable() override;
  uint8_t ReadByte() override;
  void SendByte(uint8_t byte) override;

  // The modem status and output lines are not connected: the status reads 1
  // (DTR only) and setting the lines does nothing.
  int ModemStatus() const { return 1; }
  void SetModemLines(int /*bits*/) {}

  bool is_open() const { return device_ != nullptr; }
  int rate_index() const { return rate_index_; }

 private:
  LinkDeviceOpener opener_;
  std::unique_ptr<LinkDevice> device_;
  int rate_index_ = 0;
  bool held_ = false;
  uint8_t held_byte_ = 0;
};

}  // namespace headdiag
