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
// gets a default body, so that a back end that does not offer it needs no
// code. The settings family defaults to the answer of a test head with no
// link open: 14 ("Comms Port Not set up") where the head sends something, 0
// where it only lets the frame store the value.
//
// Settings: exports_*.cpp check the arguments, call the back end, and store
// the value only when it returned 0, so a back end reads the store for the
// values *before* the change (the old generator level, the channel before a
// handover) and gets the new value as its argument. The exceptions: for
// SetSystemType the store already holds the new type and its working values
// (they are put back if the back end fails), and the values that the back
// ends themselves keep (offsets in use, the acknowledged codec) they write
// with UpdateStore (store.h).
//
// Threads: every operation runs on the caller's thread (one at a time).
// RestartErrorMeasurements runs on the level-settling thread, Unload on the
// thread that unloads the library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cdlib.h"
#include "kplatform/sync.h"
#include "measure.h"
#include "procedure.h"
#include "records.h"
#include "settings_rules.h"
#include "store.h"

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

// The two MT SMS addresses of the test head ("SI" 0 and 1).
enum class SmsAddress { kServiceCentre, kOriginating };

// A value the mobile reported, with its valid flag.
struct Reported {
  int value = 0;
  int valid = 0;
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

  // ---- Cell and channel -------------------------------------------------
  // The store already holds `type` as the system type and its record as the
  // working values: set the test set up for the new band with them.
  virtual TestSetError SetSystemType(int /*type*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetBcchArfcn(int /*arfcn*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetTchArfcn(int /*arfcn*/, int /*timeslot*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // A resolved, legal level (negative codes already turned into levels).
  virtual TestSetError SetMsPower(int /*level*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetMsRachPower(int /*level*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // Before GetBcchArfcn, GetTchArfcn, GetTchTn: bring the store's channels
  // up to date from the test set (a text-command set re-reads them after
  // channel changes). The getters ignore the result.
  virtual TestSetError RefreshChannels() { return TS_OK; }

  // ---- Mobile power and timing -------------------------------------------
  virtual TestSetError SetMsTiming(int /*timing_advance*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // Until the mobile reports the requested power level (45) or timing
  // advance (46); `abort` may be null; 3 when it is set.
  virtual TestSetError WaitForMsPower(kplatform::Event* /*abort*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError WaitForMsTiming(kplatform::Event* /*abort*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError GetReportedMsPower(Reported* /*level*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GetReportedMsTiming(Reported* /*timing_advance*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }

  // ---- RF generator and offsets ------------------------------------------
  // Resets LevelSettledEvent and asks for the settling time when it sends.
  virtual TestSetError SetRfgenLevel(int /*level*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // The range the generator can give; the level checks of SetRfgenLevel and
  // the offset setters use it. A text-command set reports its own.
  virtual LevelRange GeneratorLevelRange() const { return LevelRange{}; }
  // One offset per band, for input and output alike.
  virtual TestSetError SetRfOffset(int /*low_band*/, int /*high_band*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetBandRfOffset(RfBand /*band*/, CableOffsets /*offsets*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError AddTchFreqOffset(int /*offset_hz*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetModulation(int /*on*/) { return TS_ERR_PORT_NOT_SET_UP; }

  // ---- Traffic-channel modes ---------------------------------------------
  // A TchMode to apply now (modes of 100 and more never reach a back end).
  virtual TestSetError SetTchMode(int /*mode*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // The head applies the codec only during a talkback call; otherwise the
  // request waits in the store, so the default is 0.
  virtual TestSetError SetEnableEfrCodec(int /*on*/) { return TS_OK; }
  virtual TestSetError SetFftMode(int /*mode*/) { return TS_ERR_PORT_NOT_SET_UP; }

  // ---- Cell identity and access ------------------------------------------
  virtual TestSetError SetLac(int /*lac*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetBcc(int /*bcc*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetNcc(int /*ncc*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // Before GetLac, GetBcc, GetImsi: read the value from the test set into the
  // store where the set keeps it (text-command sets). The getter copies the
  // store either way and returns this result.
  virtual TestSetError RefreshLac() { return TS_OK; }
  virtual TestSetError RefreshBcc() { return TS_OK; }
  virtual TestSetError RefreshImsi() { return TS_OK; }
  // The head and the simulation only store it.
  virtual TestSetError SetBroadcastMnc3(int /*on*/) { return TS_OK; }
  virtual TestSetError SetMnc(int /*mnc*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetMcc(int /*mcc*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetTchTsc(int /*tsc*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetCellBarAccess(int /*barred*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // The level as RxLev (MinLevelToRxLev) and as given in 0.1 dBm.
  virtual TestSetError SetMinLevelForAccess(int /*rx_lev*/, int /*tenths_dbm*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetImsiAttach(int /*allowed*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // Digits only, at most 19.
  virtual TestSetError SetImsi(std::string_view /*imsi*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetAuthentChallenge(const std::array<uint32_t, 4>& /*words*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // The head and the simulation only store it.
  virtual TestSetError SetAuthentResponse(uint32_t /*response*/) { return TS_OK; }
  virtual TestSetError SetEnquiryMode(int /*mode*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError ResumeProtocol(int /*event*/, int /*a*/, int /*b*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }

  // ---- Measurement settings ----------------------------------------------
  // The new count of one quantity; the store still holds the others.
  virtual TestSetError SetRxSamples(RxQuantity /*quantity*/, uint32_t /*count*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetTxBursts(TxBurstQuantity /*quantity*/, int /*bursts*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetTxMeasMode(int /*mode*/) { return TS_ERR_PORT_NOT_SET_UP; }

  // ---- Extended signalling of the test head -------------------------------
  // A set that does not offer these answers 23 or 24; for SetEnableExtensions
  // and the settings SIO to RRC mode the frame then stores 0.
  virtual TestSetError SetEnableExtensions(int /*on*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetExtendedSetting(ExtendedSetting /*which*/, int /*value*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // The head only stores it.
  virtual TestSetError SetUseClearFromLandCause(int /*on*/) { return TS_OK; }
  virtual TestSetError SetMtSmsAddress(SmsAddress /*which*/, std::string_view /*address*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetMtSmsServiceCentreTimestamp(const SmsTimestamp& /*stamp*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetNeighbourCellData(const NeighbourCellData& /*cells*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SetClearFromLandCauseData(int /*cause*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // Byte 0 is the count (at most 22) of the bytes that follow.
  virtual TestSetError SetCliData(std::span<const uint8_t, kCliDataBytes> /*cli*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }

  // ---- GPRS settings -----------------------------------------------------
  virtual TestSetError GprsSetEnableNetwork(int /*on*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GprsSetCodingScheme(int /*scheme*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GprsSetRoutingAreaCode(int /*code*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GprsSetRoutingAreaColour(int /*colour*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GprsSetTestMode(int /*mode*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GprsSetRxberSamples(int /*count*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GprsSetRxblerSamples(int /*count*/) { return TS_ERR_PORT_NOT_SET_UP; }

  // ---- Call processing (procedure.h) --------------------------------------
  // The steps of one procedure, or an answer without any (23 or 24 where
  // the set does not offer it). Called after the frame's own checks; the
  // frame runs the wait. For a WaitFor partner with nothing left running
  // the steps are waited for without Start.
  virtual TestSetError MakeProcedure(const ProcedureRequest& /*request*/,
                                     std::unique_ptr<ProcedureSteps>* /*steps*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError StartMtSms(std::string_view /*text*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError StartMtSmsStatus() { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError SetMtSmsStatusInfo(const MtSmsStatusRecord& /*info*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError SpeechQual() { return TS_ERR_PORT_NOT_SET_UP; }
  // Any int; what a set does with a mode outside 0-14 is its own.
  virtual TestSetError SetProtocolMode(int /*mode*/) { return TS_ERR_PORT_NOT_SET_UP; }
  virtual TestSetError GetProtocolState(ProtocolStateRecord* /*report*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError GetCallStatus(int* /*no_bursts*/) { return TS_ERR_PORT_NOT_SET_UP; }
  // Copies of what the last procedures reported; a set that saw none gives
  // the empty record.
  virtual TestSetError GetRegistrationInfo(RegistrationRecord* /*info*/) { return TS_OK; }
  virtual TestSetError GetDialledDigits(DialledRecord* /*dialled*/) { return TS_OK; }
  // What PlaceCall hands back: the digits of the call just placed (the
  // simulation dials another number than GetDialledDigits reports).
  virtual TestSetError GetCallDialledDigits(DialledRecord* dialled) {
    return GetDialledDigits(dialled);
  }
  virtual TestSetError GetMoSmsData(MoSmsRecord* /*sms*/) { return TS_OK; }
  virtual TestSetError GetMoSmsData2(MoSmsBlock* /*block*/) { return TS_OK; }

  // ---- Measurements (measure.h) ------------------------------------------
  // Whether the set offers the test at all; asked before any wait.
  virtual TestSetError TestOffered(const TestRequest& /*request*/) { return TS_OK; }
  // After the settled level: the state checks and preparations of a Test
  // operation; *deadline_ms receives the deadline of its polls
  // (kplatform::kInfinite: none).
  virtual TestSetError PrepareTest(const TestRequest& /*request*/, kplatform::Event* /*abort*/,
                                   uint32_t* /*deadline_ms*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // One reading each. `gprs`: the GPRS_ form. `abort` (may be null) is the
  // caller's, for a back end that paces its reads on it; the frame tests it
  // after every read.
  virtual TestSetError MeasureTx(TxQuantity /*quantity*/, bool /*gprs*/,
                                 kplatform::Event* /*abort*/, TxReading* /*reading*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // The reading of a transmitter Test operation, which judges it as taken on
  // the traffic channel.
  virtual TestSetError TestTxRead(TxQuantity quantity, bool gprs, kplatform::Event* abort,
                                  TxReading* reading) {
    return MeasureTx(quantity, gprs, abort, reading);
  }
  virtual TestSetError MeasureAllTx(bool /*gprs*/, kplatform::Event* /*abort*/,
                                    AllTxReading* /*reading*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // The reading comes in with the caller's previous status.
  virtual TestSetError MeasureErrorRate(ErrorRate /*rate*/, kplatform::Event* /*abort*/,
                                        ErrorRateReading* /*reading*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // Several rates of one read ({Rxber1, Rxber2} or {Rxrber1b, Rxrber2,
  // Rxfer}); by default one read per rate.
  virtual TestSetError MeasureErrorRates(std::span<const ErrorRate> rates, kplatform::Event* abort,
                                         std::span<ErrorRateReading> readings) {
    for (size_t i = 0; i < rates.size() && i < readings.size(); ++i) {
      const TestSetError result = MeasureErrorRate(rates[i], abort, &readings[i]);
      if (result != TS_OK) return result;
    }
    return TS_OK;
  }
  // The next report's value (the back end's own wait; 3 on `abort`).
  virtual TestSetError MeasureReport(ReportValue /*value*/, bool /*gprs*/,
                                     kplatform::Event* /*abort*/, ReportReading* /*reading*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  // How TestAllTx judges the power of its last read: as a normal burst
  // (against the TCH level) or as the access burst it may have been. The
  // simulation judges every all-Tx test as a normal burst.
  virtual bool JudgeAllTxAsNormalBurst(const AllTxReading& last) const {
    return last.traffic_burst != 0;
  }
  virtual TestSetError GetAllRxReports(RxReportRecord* /*report*/) { return TS_OK; }
  virtual TestSetError TraceProfile(int /*kind*/, TraceBlockBytes* /*block*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }
  virtual TestSetError TracePoint(int /*kind*/, int /*position1*/, int /*position2*/,
                                  int* /*level1*/, int* /*level2*/) {
    return TS_ERR_PORT_NOT_SET_UP;
  }

  // ---- GPRS reports --------------------------------------------------------
  virtual TestSetError GprsGetAllRxReports(GprsRxReportRecord* /*report*/) { return TS_OK; }
  virtual TestSetError GprsGetAttachInfo(GprsAttachRecord* /*info*/) { return TS_OK; }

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
