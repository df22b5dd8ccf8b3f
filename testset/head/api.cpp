// The R740 test head as a back end of the test-set library: the connection
// and identity operations over the serial link, with the link's traffic in
// the comms trace. Settings, calls, measurements, GPRS, the unsolicited
// reports and the VISA link are added by their own files as they are built.
#include "backend.h"
#include "commands.h"
#include "exchange.h"
#include "head_codes.h"
#include "head_comms.h"
#include "level_settle.h"
#include "link_serial.h"
#include "trace.h"
#include "version.h"

namespace cdlib {
namespace {

// The head link's own codes are the library's result numbers.
static_assert(head::kErrInvalidRequest == TS_ERR_INVALID_REQUEST);
static_assert(head::kErrTransmission == TS_ERR_TRANSMISSION);
static_assert(head::kErrUserAbort == TS_ERR_USER_ABORT);
static_assert(head::kErrResponseTimeout == TS_ERR_RESPONSE_TIMEOUT);
static_assert(head::kErrIncorrectResponse == TS_ERR_INCORRECT_RESPONSE);
static_assert(head::kErrPortOpen == TS_ERR_PORT_OPEN);
static_assert(head::kErrPortAlreadyOpen == TS_ERR_PORT_ALREADY_OPEN);
static_assert(head::kErrSetupComms == TS_ERR_SETUP_COMMS);
static_assert(head::kErrPurge == TS_ERR_PURGE);
static_assert(head::kErrCommsTimeouts == TS_ERR_COMMS_TIMEOUTS);
static_assert(head::kErrCommsSetup == TS_ERR_COMMS_SETUP);
static_assert(head::kErrBaudDetect == TS_ERR_BAUD_DETECT);
static_assert(head::kErrReceiverSetup == TS_ERR_RECEIVER_SETUP);
static_assert(head::kErrPortNotSetUp == TS_ERR_PORT_NOT_SET_UP);
static_assert(head::kErrPortNotClosed == TS_ERR_PORT_NOT_CLOSED);
static_assert(head::kErrOutOfRange == TS_ERR_OUT_OF_RANGE);
static_assert(head::kErrCommState == TS_ERR_COMM_STATE);
static_assert(head::kErrWrite == TS_ERR_WRITE);
static_assert(head::kErrIncompatibleVersion == TS_ERR_INCOMPATIBLE_VERSION);
static_assert(head::kErrCommand == TS_ERR_COMMAND);
static_assert(head::kErrInvalidCommand == TS_ERR_INVALID_COMMAND);
static_assert(head::kErrCommandLength == TS_ERR_COMMAND_LENGTH);
static_assert(head::kErrParameterRange == TS_ERR_PARAMETER_RANGE);
static_assert(head::kErrUnrecognisedCommand == TS_ERR_UNRECOGNISED_COMMAND);
static_assert(head::kErrLevelCalibration == TS_ERR_LEVEL_CALIBRATION);
static_assert(head::kErrFrequencyCalibration == TS_ERR_FREQUENCY_CALIBRATION);
static_assert(head::kErrOutputLevel == TS_ERR_OUTPUT_LEVEL);
static_assert(head::kErrInsufficientHardware == TS_ERR_INSUFFICIENT_HARDWARE);
static_assert(head::kErrNotWarmedUp == TS_ERR_NOT_WARMED_UP);

TestSetError AsError(int code) { return static_cast<TestSetError>(code); }

// The link's traffic as comms trace entries.
class HeadTrace final : public head::HeadLinkObserver {
 public:
  void FrameSent(std::span<const uint8_t> frame) override { TraceFrame(frame); }
  void BytesReceived(std::span<const uint8_t> held) override { TraceBytesRead(held); }
  void ByteDiscarded(uint8_t byte) override { TraceDiscardedByte(byte); }
  void FrameAccepted(std::span<const uint8_t> frame) override { TraceFrameReceived(frame); }
};

class R740Backend final : public Backend {
 public:
  R740Backend()
      : link_(exchange_),
        comms_(exchange_, link_,
               {IsEngineeringVersion(LibraryVersionText()), /*cancel_deferred_action=*/{}}) {
    exchange_.SetObserver(&trace_);
  }

  BackendKind kind() const override { return BackendKind::kHead; }

  TestSetError SetUpComms(const LineSettings& line) override {
    // The head always runs 8 data bits, no parity, one stop bit.
    return AsError(comms_.SetBaudRate(line.rate_index));
  }

  TestSetError OpenComms(const OpenRequest& request) override {
    if (request.use_visa) {
      if (comms_.IsOpen()) return TS_ERR_PORT_ALREADY_OPEN;
      return TS_ERR_NOT_IMPLEMENTED;  // the VISA link of the head is not built yet
    }
    return AsError(comms_.Open(request.port, request.check_version));
  }

  TestSetError CloseComms(bool quit_level_thread) override {
    if (quit_level_thread) return AsError(comms_.Close([] { QuitLevelSettleThread(); }));
    return AsError(comms_.Close());
  }

  bool IsLinkOpen() const override { return comms_.IsOpen(); }

  TestSetError GetSerialNumber(std::string* serial) override {
    return AsError(head::ReadSerialNumber(comms_.commands(), serial));
  }

  TestSetError GetSoftwareVersion(std::string* version) override {
    uint8_t major = 0;
    uint8_t minor = 0;
    const int result = head::ReadHeadVersion(exchange_, &major, &minor);
    if (result == head::kOk) *version = head::FormatHeadVersion(major, minor);
    return AsError(result);
  }

  FirmwareVersion OpenedFirmwareVersion() const override {
    const head::HeadFirmware f = comms_.firmware();
    return {f.major, f.minor};
  }
  FirmwareVersion MinimumFirmwareVersion() const override { return {head::kMinimumHeadMajor, 0}; }

  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    *options = {1, 1, 1};
    return TS_OK;
  }
  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = 1;
    return TS_OK;
  }

  TestSetError GetStartupLog(std::string* log) override {
    return AsError(head::ReadStartupLog(comms_.commands(), log));
  }

  void Unload() override { exchange_.StopAsyncSender(); }

 private:
  HeadTrace trace_;
  head::HeadExchange exchange_;
  head::SerialHeadLink link_;
  head::HeadComms comms_;
};

}  // namespace

Backend& HeadBackend() {
  // Never destroyed: its threads may still be ending when static objects go.
  static Backend* const backend = new R740Backend;
  return *backend;
}

}  // namespace cdlib
