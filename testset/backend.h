// The interface each back end of the test-set library implements.
//
// exports.cpp checks the arguments of an exported call, then hands it to
// ActiveBackend(): the simulation back end when the simulation switch is on,
// else the back end of the test-set type (0 head, 1 text). A back end answers
// only for its own kind of test set; storing accepted values, the error texts
// and the level-settling thread belong to the frame (frame.h,
// level_settle.h), and the shared helpers to trace.h, deadline.h and gsm.h.
//
// Each back end lives in its own folder (sim/, head/, text/) and gives its
// one instance through the factory declared at the bottom. head/ builds the
// static library cdlib_head (PIC), whose api.cpp defines HeadBackend();
// libcdlib and the cdlib_test program link it once the target and that file
// exist (until then head_pending.cpp stands in). It reaches these
// headers by include directory only: linking cdlib_core into it would copy
// the frame's objects twice.
//
// Families of operations are added here as they are built: each new virtual
// gets a default body that answers the "not offered" code, so that a back
// end that does not offer it needs no code.
//
// Threads: every operation runs on the caller's thread (one at a time).
// RestartErrorMeasurements runs on the level-settling thread, Unload on the
// thread that unloads the library.
#pragma once

#include <cstdint>
#include <string>

#include "cdlib.h"

namespace cdlib {

enum class BackendKind { kSimulation, kHead, kText };

// SetUpComms arguments, passed on unchecked.
struct LineSettings {
  int rate_index = 0;      // 0 2400, 1 4800, 2 9600, 3 14400, 4 19200, 5 38400
  int parity = 0;          // 0 none, 1 even, 2 odd, 3 mark, 4 space
  bool data_bits8 = true;  // false: 7 data bits
  int stop_bits = 0;       // 0 one, 1 one and a half, 2 two
};

// OpenComms arguments, with the "-+" prefix already taken off the name.
struct OpenRequest {
  std::string port;            // "COMn", a device path, or a VISA resource
  bool use_visa = false;
  bool check_version = true;   // false when the name carried "-+"
};

// A firmware version as major and minor, shown as "%d.%02.2d" (2.05).
struct FirmwareVersion {
  int major = 0;
  int minor = 0;
};

// Band options of the test set, each 0 or 1.
struct EnabledOptions {
  int gsm900 = 0;
  int dcs1800 = 0;
  int pcs1900 = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual BackendKind kind() const = 0;

  // ---- Connection -------------------------------------------------------
  // Serial line settings for the next and the current link.
  virtual TestSetError SetUpComms(const LineSettings& line) = 0;
  // Opens the link: 0, 7 when already open, 56 while warming up, 43 for a
  // firmware below the minimum, or the link's own error. Any failure leaves
  // the link closed. The frame starts the level-settling thread afterwards.
  virtual TestSetError OpenComms(const OpenRequest& request) = 0;
  // Closes the link: 0, 14 when nothing was open, 22 when the port could not
  // be closed. With quit_level_thread the back end calls
  // QuitLevelSettleThread() (level_settle.h) at its own step of the close;
  // the clean-up after a failed open passes false.
  virtual TestSetError CloseComms(bool quit_level_thread) = 0;
  // Whether this back end's link is open (SetTestSetType refuses then).
  virtual bool IsLinkOpen() const = 0;

  // ---- Identity ---------------------------------------------------------
  // Texts come back whole; exports.cpp cuts them to the caller's buffer.
  virtual TestSetError GetSerialNumber(std::string* serial) = 0;
  virtual TestSetError GetSoftwareVersion(std::string* version) = 0;
  // Recorded by the last open; 0.0 when none.
  virtual FirmwareVersion OpenedFirmwareVersion() const = 0;
  // The lowest version this back end accepts, open or not.
  virtual FirmwareVersion MinimumFirmwareVersion() const = 0;
  virtual TestSetError GetEnabledOptions(EnabledOptions* options) = 0;
  virtual TestSetError GetEnabledOptionsExt(int* gsm850) = 0;
  // The power-up error lines, each followed by CR LF, at most 1018
  // characters plus "...\r\n" (the caller's buffer is 1024 bytes). Empty
  // when there are none.
  virtual TestSetError GetStartupLog(std::string* log) = 0;

  // ---- Hooks of the frame -----------------------------------------------
  // A generator level change has settled while this back end is in use:
  // restart the measurements that the change disturbed (the head sends "ER"
  // 3 and "PR" through its transaction, results ignored). Runs on the
  // level-settling thread under LevelMutex, before LevelSettledEvent is set;
  // so nothing that the reader thread needs may wait for LevelMutex.
  virtual void RestartErrorMeasurements() {}
  // The library is being unloaded: end the back end's own threads, each wait
  // bounded (the deferred-action thread: at most 4000 ms). The link itself
  // is the caller's to close.
  virtual void Unload() {}
};

// The one instance of each back end, defined in its folder
// (sim/api.cpp, head/api.cpp, text/api.cpp).
Backend& SimulationBackend();
Backend& HeadBackend();
Backend& TextBackend();

// backends.cpp: the table and the dispatch rule.
// The back end that answers now: simulation when the switch is on, else the
// one of the test-set type.
Backend& ActiveBackend();
Backend& BackendOf(BackendKind kind);
// Whether a real link (head or text, serial or VISA) is open.
bool AnyTestSetLinkOpen();

// Replaces one back end of the table while it lives (tests of the frame).
class ScopedBackendOverride {
 public:
  ScopedBackendOverride(BackendKind kind, Backend* backend);
  ~ScopedBackendOverride();
  ScopedBackendOverride(const ScopedBackendOverride&) = delete;
  ScopedBackendOverride& operator=(const ScopedBackendOverride&) = delete;

 private:
  BackendKind kind_;
  Backend* previous_;
};

}  // namespace cdlib
