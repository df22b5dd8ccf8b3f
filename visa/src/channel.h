// The byte stream under a session: a serial port or a TCP connection. Reads
// and writes may run at the same time on two threads; Interrupt wakes both
// for good (the session is closing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kplatform/serial.h"
#include "kvisa/visa.h"
#include "resource_name.h"

namespace kvisa {

class Channel {
 public:
  virtual ~Channel() = default;
  // Waits up to `ms` (the clock seam's deadline) for at least one byte and
  // returns what is there: VI_SUCCESS with *got > 0, VI_ERROR_TMO, VI_ERROR_ABORT
  // after Interrupt, VI_ERROR_IO or VI_ERROR_CONN_LOST for a lost peer.
  virtual ViStatus ReadSome(uint8_t* buffer, size_t size, size_t* got, uint32_t ms) = 0;
  // Writes all bytes within `ms`; *written gets what went out.
  virtual ViStatus Write(const uint8_t* data, size_t size, uint32_t ms, size_t* written) = 0;
  virtual void DiscardInput() = 0;
  virtual void DiscardOutput() = 0;
  virtual void Interrupt() = 0;
  // The serial line, for ASRL sessions; nullptr on a socket.
  virtual kplatform::SerialPort* port() { return nullptr; }
};

// Opens the resource: VI_ERROR_RSRC_NFOUND when the port or host is not
// there, VI_ERROR_RSRC_BUSY for a port in use, VI_ERROR_TMO when a connect
// does not complete within `connect_ms`.
ViStatus OpenChannel(const ResourceName& name, uint32_t connect_ms, std::unique_ptr<Channel>* out);

}  // namespace kvisa
