// The R740 test head as a back end of the test-set library: the connection
// and identity operations over the serial link, with the link's traffic in
// the comms trace, and the protocol state that the head's reports keep
// (head_state.h) with its follow-up commands and deferred action; the
// settings (settings.h), the procedures (procedures.h) and the measurements
// (measurements.h). The link is a serial port or a VISA resource.
#include "backend.h"
#include "commands.h"
#include "deferred_action.h"
#include "exchange.h"
#include "frame.h"
#include "head_backend.h"
#include "head_codes.h"
#include "head_comms.h"
#include "head_state.h"
#include "level_settle.h"
#include "levels.h"
#include "gprs_timers.h"
#include "measurements.h"
#include "procedures.h"
#include "settings.h"
#include "link_serial.h"
#include "link_visa.h"
#include "trace.h"
#include "version.h"

namespace cdlib {
namespace {

// The head link's own codes are the library's result numbers.
static_assert(head::kErrInvalidRequest == TS_ERR_INVALID_REQUEST);
// Each assertion pins a head link code to the library result of the same name. This lets AsError
// pass head results through with a plain cast. If either numbering changes, the build fails
// instead of the mapping going wrong silently.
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
static_assert(head::kErrVisaSession == TS_ERR_VISA_SESSION);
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

// There is no lookup table, only a cast. It stays correct for the codes asserted above. Any other
// int, including every success value, comes through as the TestSetError with the same number.
TestSetError AsError(int code) { return static_cast<TestSetError>(code); }

// The link's traffic as comms trace entries.
class HeadTrace final : public head::HeadLinkObserver {
 public:
  // Each callback hands its bytes straight to the matching trace function with no filtering. The
  // trace therefore shows sent frames, raw received bytes, each discarded byte and each accepted
  // frame.
  void FrameSent(std::span<const uint8_t> frame) override { TraceFrame(frame); }
  void BytesReceived(std::span<const uint8_t> held) override { TraceBytesRead(held); }
  void ByteDiscarded(uint8_t byte) override { TraceDiscardedByte(byte); }
  void FrameAccepted(std::span<const uint8_t> frame) override { TraceFrameReceived(frame); }
};

// The state machine's follow-ups go out through the one sender thread.
class SenderFollowUps final : public head::HeadFollowUps {
 public:
  // Holds references only. In R740Backend, exchange_ and deferred_ are declared before
  // follow_ups_, so both are built before it and outlive it.
  SenderFollowUps(head::HeadExchange& exchange, head::DeferredActions& deferred)
      : exchange_(exchange), deferred_(deferred) {}

  // Only queues the command on the sender thread. The caller never waits for the head's answer.
  void Send(const head::HeadMessage& message) override {
    (void)exchange_.SendHeadCommandAsync(message);  // a lost follow-up shows in the next report
  }
  // Only queues ResendLevelNow on the sender thread and returns at once, so the state machine that
  // asks never blocks on the level mutex or a round trip. A failure to queue is dropped.
  void ResendLevel() override {
    (void)exchange_.RunOnSenderAsync([this] { ResendLevelNow(); });
  }
  // Both calls go straight to the shared DeferredActions. The result of Set is ignored, so a
  // refused action is simply not run.
  void Defer(head::Deferred action) override { (void)deferred_.Set(action); }
  head::Deferred RunningDeferredAction() override { return deferred_.Running(); }

 private:
  // On the sender thread, which may wait for LevelMutex: the level and the
  // output offset are read only now, so a level set meanwhile is the one
  // the head ends at.
  void ResendLevelNow() {
    // The level mutex is held across the store read and the "FC" command. A level set on another
    // thread cannot land between reading the value and sending it.
    std::lock_guard<kplatform::Mutex> level(GetMutex(FrameMutex::kLevel));
    // The value is read from the store at send time, not when the resend was asked for.
    const int value = ReadStoreWith(head::GeneratorCommandLevel);
    const int result =
        exchange_.HeadCommand(head::HeadMessage("FC").Word(static_cast<uint16_t>(value)));
    // On a failed command the settled event is left as it was and no settle is requested.
    if (result != head::kOk) return;
    // The event is reset before the settle request, so a WaitLevelSettled caller blocks until this
    // settle ends rather than seeing an earlier signal.
    GetEvent(FrameEvent::kLevelSettled).Reset();
    RequestLevelSettle(0);  // the level itself did not change
  }

  head::HeadExchange& exchange_;
  head::DeferredActions& deferred_;
};

// The head back end: every operation either forwards to one of the head helpers below or answers
// from state the reports keep. Its members are wired to each other in the constructor and the
// member initialisers, so their declaration order matters.
class R740Backend final : public Backend {
 public:
  // link_ takes exchange_, which is declared earlier and so already built. The cancel callback
  // handed to comms_ clears any deferred action by setting kNone. The engineering-version flag
  // comes from the library's version text.
  R740Backend()
      : link_(exchange_),
        comms_(exchange_, link_,
               {IsEngineeringVersion(LibraryVersionText()),
                /*cancel_deferred_action=*/[this] { (void)deferred_.Set(head::Deferred::kNone); }},
               &visa_link_) {
    // From here on, link traffic goes to the trace, and frames the exchange hands to the
    // unsolicited handler drive the protocol state.
    exchange_.SetObserver(&trace_);
    exchange_.SetUnsolicitedHandler(
        [this](const head::HeadFrameView& frame) { state_.HandleUnsolicited(frame); });
    // HeadSettings calls back into RunGprsHandover when a GPRS setting needs a handover.
    settings_.SetGprsHandover([this] { RunGprsHandover(); });
  }

  BackendKind kind() const override { return BackendKind::kHead; }

  // Only the rate index of the line settings is used; the rest are ignored.
  TestSetError SetUpComms(const LineSettings& line) override {
    // The head always runs 8 data bits, no parity, one stop bit.
    return AsError(comms_.SetBaudRate(line.rate_index));
  }

  TestSetError OpenComms(const OpenRequest& request) override {
    return AsError(comms_.Open(request.port, request.check_version, request.use_visa));
  }

  // With quit_level_thread the close also ends the level-settle thread, through the callback
  // handed to Close.
  TestSetError CloseComms(bool quit_level_thread) override {
    if (quit_level_thread) return AsError(comms_.Close([] { QuitLevelSettleThread(); }));
    return AsError(comms_.Close());
  }

  bool IsLinkOpen() const override { return comms_.IsOpen(); }

  TestSetError GetSerialNumber(std::string* serial) override {
    return AsError(head::ReadSerialNumber(comms_.commands(), serial));
  }

  // The version text is written only when the read succeeds; on failure the caller's string is
  // left untouched.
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
  // Only the major number is checked against a minimum; the minor part is always 0.
  FirmwareVersion MinimumFirmwareVersion() const override { return {head::kMinimumHeadMajor, 0}; }

  // These answers are fixed and need no link: all three options, and GSM 850, always read as
  // enabled.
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

  // ---- Settings (settings.h) ------------------------------------------------
  TestSetError SetSystemType(int type) override { return AsError(settings_.SetSystemType(type)); }
  // Settings are forwarded to HeadSettings unchanged. Unlike most procedure and measurement calls
  // below, none of them checks here that the link is open.
  TestSetError SetBcchArfcn(int arfcn) override { return AsError(settings_.SetBcchArfcn(arfcn)); }
  TestSetError SetTchArfcn(int arfcn, int timeslot) override {
    return AsError(settings_.SetTchArfcn(arfcn, timeslot));
  }
  TestSetError SetMsPower(int level) override { return AsError(settings_.SetMsPower(level)); }
  TestSetError SetMsRachPower(int level) override {
    return AsError(settings_.SetMsRachPower(level));
  }
  TestSetError SetMsTiming(int ta) override { return AsError(settings_.SetMsTiming(ta)); }
  // The waits refuse to start without an open link and return TS_ERR_PORT_NOT_SET_UP.
  TestSetError WaitForMsPower(kplatform::Event* abort) override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    return AsError(measure_.WaitForMsPower(abort));
  }
  TestSetError WaitForMsTiming(kplatform::Event* abort) override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    return AsError(measure_.WaitForMsTiming(abort));
  }
  TestSetError SetRfgenLevel(int level) override {
    // The second argument is true on this path.
    return AsError(settings_.SetGeneratorLevel(level, true));
  }
  TestSetError SetRfOffset(int low, int high) override {
    return AsError(settings_.SetRfOffset(low, high));
  }
  TestSetError SetBandRfOffset(RfBand band, CableOffsets offsets) override {
    return AsError(settings_.SetBandRfOffset(band, offsets));
  }
  TestSetError AddTchFreqOffset(int hz) override { return AsError(settings_.AddTchFreqOffset(hz)); }
  TestSetError SetModulation(int on) override { return AsError(settings_.SetModulation(on)); }
  TestSetError SetTchMode(int mode) override { return AsError(settings_.SetTchMode(mode)); }
  TestSetError SetEnableEfrCodec(int on) override {
    return AsError(settings_.SetEnableEfrCodec(on));
  }
  TestSetError SetFftMode(int mode) override { return AsError(settings_.SetFftMode(mode)); }
  TestSetError SetLac(int lac) override { return AsError(settings_.SetLac(lac)); }
  TestSetError SetBcc(int bcc) override { return AsError(settings_.SetBcc(bcc)); }
  TestSetError SetNcc(int ncc) override { return AsError(settings_.SetNcc(ncc)); }
  TestSetError SetMnc(int mnc) override { return AsError(settings_.SetMnc(mnc)); }
  TestSetError SetMcc(int mcc) override { return AsError(settings_.SetMcc(mcc)); }
  TestSetError SetTchTsc(int tsc) override { return AsError(settings_.SetTchTsc(tsc)); }
  TestSetError SetCellBarAccess(int barred) override {
    return AsError(settings_.SetCellBarAccess(barred));
  }
  // Only the RxLev form of the minimum level is used; the dBm value is ignored.
  TestSetError SetMinLevelForAccess(int rx_lev, int /*tenths_dbm*/) override {
    return AsError(settings_.SetMinLevelForAccess(rx_lev));
  }
  TestSetError SetImsiAttach(int allowed) override {
    return AsError(settings_.SetImsiAttach(allowed));
  }
  TestSetError SetImsi(std::string_view imsi) override { return AsError(settings_.SetImsi(imsi)); }
  TestSetError SetAuthentChallenge(const std::array<uint32_t, 4>& words) override {
    return AsError(settings_.SetAuthentChallenge(words));
  }
  TestSetError SetEnquiryMode(int mode) override { return AsError(settings_.SetEnquiryMode(mode)); }
  TestSetError ResumeProtocol(int event, int a, int b) override {
    return AsError(settings_.ResumeProtocol(event, a, b));
  }
  TestSetError SetRxSamples(RxQuantity quantity, uint32_t count) override {
    return AsError(settings_.SetRxSamples(quantity, count));
  }
  TestSetError SetTxBursts(TxBurstQuantity quantity, int bursts) override {
    return AsError(settings_.SetTxBursts(quantity, bursts));
  }
  TestSetError SetTxMeasMode(int mode) override { return AsError(settings_.SetTxMeasMode(mode)); }
  TestSetError SetEnableExtensions(int on) override {
    return AsError(settings_.SetEnableExtensions(on));
  }
  TestSetError SetExtendedSetting(ExtendedSetting which, int value) override {
    return AsError(settings_.SetExtendedSetting(which, value));
  }
  TestSetError SetMtSmsAddress(SmsAddress which, std::string_view address) override {
    // The enum is narrowed to a bool: true for the originating address, false for any other value.
    return AsError(settings_.SetMtSmsAddress(which == SmsAddress::kOriginating, address));
  }
  TestSetError SetMtSmsServiceCentreTimestamp(const SmsTimestamp& stamp) override {
    return AsError(settings_.SetMtSmsServiceCentreTimestamp(stamp));
  }
  TestSetError SetNeighbourCellData(const NeighbourCellData& cells) override {
    return AsError(settings_.SetNeighbourCellData(cells));
  }
  TestSetError SetClearFromLandCauseData(int cause) override {
    return AsError(settings_.SetClearFromLandCauseData(cause));
  }
  TestSetError SetCliData(std::span<const uint8_t, kCliDataBytes> cli) override {
    return AsError(settings_.SetCliData(cli));
  }
  TestSetError StartMtSms(std::string_view text) override {
    return AsError(settings_.StartMtSms(text));
  }
  TestSetError StartMtSmsStatus() override { return AsError(settings_.StartMtSmsStatus()); }
  TestSetError SetMtSmsStatusInfo(const MtSmsStatusRecord& info) override {
    return AsError(settings_.SetMtSmsStatusInfo(info));
  }
  // ---- Procedures (procedures.h) -------------------------------------------
  // Without a link nothing is started or waited for: 14 at once.
  TestSetError MakeProcedure(const ProcedureRequest& request,
                             std::unique_ptr<ProcedureSteps>* steps) override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    // The procedure object only holds the request and the shared parts. Nothing is sent until the
    // frame calls its Start.
    return AsError(head::MakeHeadProcedure(parts_, request, steps));
  }
  TestSetError SpeechQual() override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    return AsError(head::HeadSpeechQual(parts_));
  }

  // ---- Measurements (measurements.h) ----------------------------------------
  TestSetError PrepareTest(const TestRequest& request, kplatform::Event* abort,
                           uint32_t* deadline_ms) override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    return AsError(measure_.PrepareTest(request, abort, deadline_ms));
  }
  // The GPRS flag and the abort event are ignored, and no link check is made here.
  TestSetError MeasureTx(TxQuantity quantity, bool /*gprs*/, kplatform::Event* /*abort*/,
                         TxReading* reading) override {
    return AsError(measure_.MeasureTx(quantity, reading));
  }
  TestSetError MeasureAllTx(bool /*gprs*/, kplatform::Event* /*abort*/,
                            AllTxReading* reading) override {
    // Passes true to ReadTx.
    return AsError(measure_.ReadTx(true, reading));
  }
  TestSetError MeasureErrorRate(ErrorRate rate, kplatform::Event* /*abort*/,
                                ErrorRateReading* reading) override {
    // A single rate is passed as one-element spans, so one code path serves both the single and
    // the multiple error-rate calls.
    return AsError(measure_.MeasureErrorRates({&rate, 1}, {reading, 1}));
  }
  TestSetError MeasureErrorRates(std::span<const ErrorRate> rates, kplatform::Event* /*abort*/,
                                 std::span<ErrorRateReading> readings) override {
    return AsError(measure_.MeasureErrorRates(rates, readings));
  }
  TestSetError MeasureReport(ReportValue value, bool gprs, kplatform::Event* abort,
                             ReportReading* reading) override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    return AsError(measure_.MeasureReport(value, gprs, abort, reading));
  }
  // TraceProfile checks the link first, but TracePoint below does not.
  TestSetError TraceProfile(int kind, TraceBlockBytes* block) override {
    if (!comms_.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    return AsError(measure_.TraceProfile(kind, block));
  }
  TestSetError TracePoint(int kind, int position1, int position2, int* level1,
                          int* level2) override {
    return AsError(measure_.TracePoint(kind, position1, position2, level1, level2));
  }

  TestSetError SetProtocolMode(int mode) override {
    return AsError(settings_.SetProtocolMode(mode));
  }
  TestSetError GprsSetEnableNetwork(int on) override {
    return AsError(settings_.GprsSetEnableNetwork(on));
  }
  TestSetError GprsSetCodingScheme(int scheme) override {
    return AsError(settings_.GprsSetCodingScheme(scheme));
  }
  TestSetError GprsSetRoutingAreaCode(int code) override {
    return AsError(settings_.GprsSetRoutingAreaCode(code));
  }
  TestSetError GprsSetRoutingAreaColour(int colour) override {
    return AsError(settings_.GprsSetRoutingAreaColour(colour));
  }
  TestSetError GprsSetTestMode(int mode) override {
    return AsError(settings_.GprsSetTestMode(mode));
  }
  TestSetError GprsSetRxberSamples(int count) override {
    return AsError(settings_.GprsSetRxberSamples(count));
  }
  TestSetError GprsSetRxblerSamples(int count) override {
    return AsError(settings_.GprsSetRxblerSamples(count));
  }

  // "ER" 3 and "PR" after a level change settled; results are not looked
  // at (a lost restart shows in the next reading).
  void RestartErrorMeasurements() override {
    // The GPRS sample counts are copied from the store once, then sent with "PR".
    const GprsSettings g = ReadStoreWith([](const Store& s) { return s.gprs; });
    (void)settings_.commands().ErrMeasMode(3);
    (void)settings_.commands().GprsSampleCounts(static_cast<uint32_t>(g.ber_samples),
                                                static_cast<uint32_t>(g.bler_samples));
  }

  // ---- What the head's reports keep ---------------------------------------
  TestSetError GetProtocolState(ProtocolStateRecord* report) override {
    // Every state getter returns TS_OK. Each reads what the state machine kept from earlier
    // reports and sends nothing on the link.
    state_.TakeReport(report);
    return TS_OK;
  }
  TestSetError GetCallStatus(int* no_bursts) override {
    *no_bursts = state_.CallTraffic();
    return TS_OK;
  }
  TestSetError GetRegistrationInfo(RegistrationRecord* info) override {
    state_.ReadRegistration(info);
    return TS_OK;
  }
  TestSetError GetDialledDigits(DialledRecord* dialled) override {
    state_.ReadDialled(dialled);
    return TS_OK;
  }
  TestSetError GetMoSmsData(MoSmsRecord* sms) override {
    state_.ReadMoSms(sms);
    // For example, a 7-bit text of 5 characters comes back with length 6. Other codings keep the
    // stored length.
    if (sms->coding == 0) ++sms->length;  // the callers count the NUL of a 7-bit text
    return TS_OK;
  }
  TestSetError GetMoSmsData2(MoSmsBlock* block) override {
    state_.ReadMoSmsBlock(block);
    return TS_OK;
  }
  TestSetError GetAllRxReports(RxReportRecord* report) override {
    state_.ReadRxReport(report);
    return TS_OK;
  }
  // The whole receive report is read so that both the value and its valid flag come from the same
  // copy.
  TestSetError GetReportedMsPower(Reported* level) override {
    RxReportRecord rx;
    state_.ReadRxReport(&rx);
    *level = {rx.reported_power_level, rx.valid};
    return TS_OK;
  }
  TestSetError GetReportedMsTiming(Reported* timing_advance) override {
    RxReportRecord rx;
    state_.ReadRxReport(&rx);
    *timing_advance = {rx.reported_timing_advance, rx.valid};
    return TS_OK;
  }
  TestSetError GprsGetAllRxReports(GprsRxReportRecord* report) override {
    state_.ReadGprsRxReport(report);
    return TS_OK;
  }
  TestSetError GprsGetAttachInfo(GprsAttachRecord* info) override {
    state_.ReadGprsAttach(info);
    return TS_OK;
  }

  // Any left-running procedure and its timers are dropped, and the deferred-action thread is
  // stopped, before the state is reset. That way, nothing left over from one test can change the
  // state of the next.
  void ResetForTesting() {
    ForgetLeftRunningProcedure();
    timers_.StopAny();
    (void)deferred_.Stop();  // joined: no thread keeps waiting on a test's clock
    state_.Reset();
  }

  // Timers and the deferred-action thread are stopped before the sender. The deferred action can
  // still queue commands through SendHeadCommandAsync while it runs.
  void Unload() override {
    timers_.StopAny();
    (void)deferred_.Stop();
    exchange_.StopAsyncSender();
  }

 private:
  // The GPRS handover to the current channel behind a new MS power level,
  // timing advance or coding scheme: no abort event, 5 s (the wait needs a
  // limit), cancelled on a time-out.
  void RunGprsHandover() {
    // The handover targets the working TCH and timeslot as they are in the store now.
    const CellSettings now = ReadStoreWith([](const Store& s) { return s.working; });
    ProcedureRequest request;
    request.kind = ProcedureKind::kGprsHandoff;
    request.arfcn = now.tch_arfcn;
    request.timeslot = now.tch_timeslot;
    (void)RunProcedure(*this, request, {nullptr, kGprsHandoverSeconds, true});
  }
  // Seconds, passed as the procedure's time limit.
  static constexpr int kGprsHandoverSeconds = 5;

  // Called by deferred_ when an action falls due. A repeat only queues a command on the sender
  // thread and does not wait for a reply.
  void DeferredActionDue(head::Deferred action) {
    switch (action) {
      case head::Deferred::kPageRepeat:
        (void)exchange_.SendHeadCommandAsync(head::HeadMessage("CP"));
        break;
      case head::Deferred::kSmsRepeat:
        (void)exchange_.SendHeadCommandAsync(settings_.SmsRepeat());
        break;
      case head::Deferred::kWatchdog:
        // No report followed within 7 s: as if the head reported a failure.
        state_.ApplyProtocolState(state_.CurrentState(), 0, 1);
        break;
      // kNone and any other action do nothing.
      default:
        break;
    }
  }

  // Declaration order is construction order. Each member below is built only from members above
  // it: link_ and visa_link_ from exchange_, follow_ups_ from exchange_ and deferred_, state_ from
  // follow_ups_, and parts_ from nearly all of them. comms_ comes last and is built in the
  // constructor from exchange_, link_ and visa_link_.
  HeadTrace trace_;
  head::HeadExchange exchange_;
  head::SerialHeadLink link_;
  head::VisaHeadLink visa_link_{exchange_};
  head::DeferredActions deferred_{[this](head::Deferred a) { DeferredActionDue(a); }};
  SenderFollowUps follow_ups_{exchange_, deferred_};
  head::HeadState state_{follow_ups_};
  head::HeadSettings settings_{exchange_, state_, deferred_};
  // Started by the registration and GPRS procedures; a lost value shows as
  // a procedure that times out.
  head::ProcedureTimers timers_{{[this](int lac, int bcc) {
                                   (void)settings_.SetLac(lac);
                                   (void)settings_.SetBcc(bcc);
                                 },
                                 [this](int code) {
                                   (void)settings_.GprsSetRoutingAreaCode(code);
                                 }}};
  // The measurements share the command set owned by settings_, so both send through the same
  // exchange.
  head::HeadMeasurements measure_{settings_.commands(), state_};
  head::HeadParts parts_{settings_.commands(), state_, settings_, deferred_, timers_, measure_};
  head::HeadComms comms_;
};

}  // namespace

namespace {
// Built on the first call, and that initialisation runs once even with concurrent first callers.
// The pointer is never deleted, so the back end outlives every static destructor.
R740Backend& TheHead() {
  // Never destroyed: its threads may still be ending when static objects go.
  static R740Backend* const backend = new R740Backend;
  return *backend;
}
}  // namespace

Backend& HeadBackend() { return TheHead(); }

void head::ResetHeadBackendForTesting() { TheHead().ResetForTesting(); }

}  // namespace cdlib
