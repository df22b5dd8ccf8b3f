// The simulation back end: answers every operation without a test set, so
// scripts, the manual mode and the result views run without hardware.
//
// The settings are stored by the frame as with a real test set; the few that
// act here follow the simulated protocol state (sim/state.h). Procedures and
// protocol modes are in procedures.cpp, readings and traces in readings.cpp
// and traces.cpp. Every operation answers whether or not the simulated link
// is open; opening only starts SimulationThread.
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "backend.h"
#include "frame.h"
#include "gsm.h"
#include "kplatform/clock.h"
#include "level_settle.h"
#include "sim/mobile.h"
#include "sim/readings.h"
#include "sim/state.h"
#include "store.h"
#include "version.h"

namespace cdlib::sim {
namespace {

constexpr const char* kSerialNumber = "SimulatedR7XX";
constexpr const char* kSoftwareVersion = "1.0";
constexpr FirmwareVersion kMinimumFirmware{2, 0};

// Generator settling: 10 ms per 0.1 dB of level change.
constexpr uint32_t kSettleMsPerTenthDb = 10;
// Channel and power changes in GPRS test mode, a change of the loop.
constexpr uint32_t kGprsChangePauseMs = 1000;
constexpr uint32_t kLoopChangePauseMs = 300;
// MeasureAllBer and MeasureAllRber pace their reads on the abort event.
constexpr uint32_t kAllRatesPaceMs = 200;

class SimBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kSimulation; }

  TestSetError SetUpComms(const LineSettings&) override { return TS_OK; }

  // A second open of the simulated link succeeds too; the frame keeps the
  // one level-settling thread. SimulationThread lives on after the close
  // (procedures still complete) and ends when the library is unloaded.
  TestSetError OpenComms(const OpenRequest&) override {
    if (!StartSimulationThread()) return TS_ERR_LEVEL_THREAD;
    open_.store(true);
    return TS_OK;
  }

  TestSetError CloseComms(bool quit_level_thread) override {
    if (!open_.load()) return TS_ERR_PORT_NOT_SET_UP;
    if (quit_level_thread) QuitLevelSettleThread();
    open_.store(false);
    return TS_OK;
  }

  bool IsLinkOpen() const override { return open_.load(); }

  TestSetError GetSerialNumber(std::string* serial) override {
    *serial = kSerialNumber;
    return TS_OK;
  }

  TestSetError GetSoftwareVersion(std::string* version) override {
    *version = kSoftwareVersion;
    return TS_OK;
  }

  // An engineering library accepts only engineering firmware, so the
  // simulated set claims 0.00 to it.
  FirmwareVersion OpenedFirmwareVersion() const override {
    return IsEngineeringVersion(LibraryVersionText()) ? FirmwareVersion{0, 0} : kMinimumFirmware;
  }

  FirmwareVersion MinimumFirmwareVersion() const override { return kMinimumFirmware; }

  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    *options = {1, 1, 1};
    return TS_OK;
  }

  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = CurrentTestSetType() == kTestSetHead ? 1 : 0;
    return TS_OK;
  }

  TestSetError GetStartupLog(std::string* log) override {
    log->clear();
    return TS_OK;
  }

  // ---- Settings ---------------------------------------------------------
  // Settings without an effect here are accepted and stored by the frame.
  TestSetError SetSystemType(int) override { return TS_OK; }
  TestSetError SetMsRachPower(int) override { return TS_OK; }
  TestSetError WaitForMsPower(kplatform::Event*) override { return TS_OK; }
  TestSetError WaitForMsTiming(kplatform::Event*) override { return TS_OK; }
  TestSetError AddTchFreqOffset(int) override { return TS_OK; }
  TestSetError SetModulation(int) override { return TS_OK; }
  TestSetError SetFftMode(int) override { return TS_OK; }
  TestSetError SetLac(int) override { return TS_OK; }
  TestSetError SetBcc(int) override { return TS_OK; }
  TestSetError SetNcc(int) override { return TS_OK; }
  TestSetError SetMnc(int) override { return TS_OK; }
  TestSetError SetMcc(int) override { return TS_OK; }
  TestSetError SetTchTsc(int) override { return TS_OK; }
  TestSetError SetCellBarAccess(int) override { return TS_OK; }
  TestSetError SetMinLevelForAccess(int, int) override { return TS_OK; }
  TestSetError SetImsiAttach(int) override { return TS_OK; }
  TestSetError SetImsi(std::string_view) override { return TS_OK; }
  TestSetError SetAuthentChallenge(const std::array<uint32_t, 4>&) override { return TS_OK; }
  TestSetError SetRxSamples(RxQuantity, uint32_t) override { return TS_OK; }
  TestSetError SetTxBursts(TxBurstQuantity, int) override { return TS_OK; }
  TestSetError SetTxMeasMode(int) override { return TS_OK; }
  TestSetError SetCliData(std::span<const uint8_t, kCliDataBytes>) override { return TS_OK; }
  TestSetError GprsSetEnableNetwork(int) override { return TS_OK; }
  TestSetError GprsSetCodingScheme(int) override { return TS_OK; }
  TestSetError GprsSetRoutingAreaCode(int) override { return TS_OK; }
  TestSetError GprsSetRoutingAreaColour(int) override { return TS_OK; }
  TestSetError GprsSetTestMode(int) override { return TS_OK; }
  TestSetError GprsSetRxberSamples(int) override { return TS_OK; }
  TestSetError GprsSetRxblerSamples(int) override { return TS_OK; }

  // On the control channel the offsets in use follow the new BCCH's band.
  TestSetError SetBcchArfcn(int arfcn) override {
    if (CurrentProtocolState() == kStateControlChannel) TakeOffsetsOf(arfcn);
    return TS_OK;
  }

  // In TCH test mode the offsets follow the new TCH; in GPRS test mode the
  // simulated mobile takes a second to follow.
  TestSetError SetTchArfcn(int arfcn, int) override {
    const int state = CurrentProtocolState();
    if (state == kStateTchTest) TakeOffsetsOf(arfcn);
    if (state == kStateGprsTest) kplatform::SleepMs(kGprsChangePauseMs);
    return TS_OK;
  }
  TestSetError SetMsPower(int) override {
    if (CurrentProtocolState() == kStateGprsTest) kplatform::SleepMs(kGprsChangePauseMs);
    return TS_OK;
  }
  TestSetError SetMsTiming(int) override {
    if (CurrentProtocolState() == kStateGprsTest) kplatform::SleepMs(kGprsChangePauseMs);
    return TS_OK;
  }

  // A new traffic-channel mode restarts the GSM error counters; during a
  // call the loop follows the mode after a short pause.
  TestSetError SetTchMode(int mode) override {
    ResetGsmProgress();
    const int state = CurrentProtocolState();
    if (state >= kStateTrafficSpeech && state <= kStateRberLoopback) {
      kplatform::SleepMs(kLoopChangePauseMs);
      SetProtocolStateNow(mode == 1   ? kStateBerLoopback
                          : mode == 2 ? kStateRberLoopback
                                      : kStateTrafficSpeech);
    }
    return TS_OK;
  }
  TestSetError SpeechQual() override {
    const TestSetError result = SetTchMode(0);
    UpdateStore([](Store& s) { s.tch_mode = 0; });
    return result;
  }

  // The mobile reports at once what it was asked for.
  TestSetError GetReportedMsPower(Reported* level) override {
    *level = {ReadStoreWith([](const Store& s) { return s.working.ms_power_level; }), 1};
    return TS_OK;
  }
  TestSetError GetReportedMsTiming(Reported* timing_advance) override {
    *timing_advance = {ReadStoreWith([](const Store& s) { return s.timing_advance; }), 1};
    return TS_OK;
  }

  // Measurements wait for the level to settle as on the test head.
  TestSetError SetRfgenLevel(int level) override {
    std::lock_guard<kplatform::Mutex> hold(GetMutex(FrameMutex::kLevel));
    const int old_level = ReadStoreWith([](const Store& s) { return s.rf_gen_level; });
    GetEvent(FrameEvent::kLevelSettled).Reset();
    RequestLevelSettle(static_cast<uint32_t>(std::abs(old_level - level)) * kSettleMsPerTenthDb);
    return TS_OK;
  }

  TestSetError SetRfOffset(int low_band, int high_band) override {
    UpdateStore([&](Store& s) {
      const int offset = BandInUse(s, CurrentProtocolState()) == RfBand::kHigh ? high_band
                                                                            : low_band;
      s.offsets_in_use = {offset, offset};
    });
    return TS_OK;
  }

  TestSetError SetBandRfOffset(RfBand band, CableOffsets offsets) override {
    UpdateStore([&](Store& s) {
      if (BandInUse(s, CurrentProtocolState()) == band) s.offsets_in_use = offsets;
    });
    return TS_OK;
  }

  // The simulated mobile has the codec a head would acknowledge; a
  // text-command set has none to simulate.
  TestSetError SetEnableEfrCodec(int on) override {
    if (on != 0 && CurrentTestSetType() == kTestSetText) return TS_ERR_NOT_SUPPORTED;
    UpdateStore([on](Store& s) { s.efr_codec_active = on; });
    return TS_OK;
  }

  // ---- What the simulation does not offer --------------------------------
  TestSetError SetEnquiryMode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError ResumeProtocol(int, int, int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError SetEnableExtensions(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError SetExtendedSetting(ExtendedSetting which, int) override {
    switch (which) {
      case ExtendedSetting::kCellId:
      case ExtendedSetting::kRejectRachMode:
      case ExtendedSetting::kRejectRachWait:
        return TS_ERR_NOT_SUPPORTED;
      default:
        return TS_ERR_NOT_IMPLEMENTED;
    }
  }
  TestSetError SetUseClearFromLandCause(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError SetMtSmsAddress(SmsAddress, std::string_view) override {
    return TS_ERR_NOT_IMPLEMENTED;
  }
  TestSetError SetMtSmsServiceCentreTimestamp(const SmsTimestamp&) override {
    return TS_ERR_NOT_IMPLEMENTED;
  }
  TestSetError SetNeighbourCellData(const NeighbourCellData&) override {
    return TS_ERR_NOT_IMPLEMENTED;
  }
  TestSetError SetClearFromLandCauseData(int) override { return TS_ERR_NOT_IMPLEMENTED; }

  // ---- Calls ---------------------------------------------------------------
  TestSetError MakeProcedure(const ProcedureRequest& request,
                             std::unique_ptr<ProcedureSteps>* steps) override {
    return MakeSimulatedProcedure(request, steps);
  }
  TestSetError StartMtSms(std::string_view text) override { return StartSimulatedMtSms(text); }
  TestSetError StartMtSmsStatus() override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetMtSmsStatusInfo(const MtSmsStatusRecord&) override {
    return TS_ERR_NOT_SUPPORTED;
  }
  TestSetError SetProtocolMode(int mode) override { return SimulatedProtocolMode(mode); }

  TestSetError GetProtocolState(ProtocolStateRecord* report) override {
    const StateView now = CurrentState();
    report->state = now.state;
    report->event = now.event;
    report->detail = 0;
    report->no_bursts = 0;
    report->registered = now.registered;
    report->attached = now.attached;
    return TS_OK;
  }
  // The simulated mobile always sends bursts.
  TestSetError GetCallStatus(int* no_bursts) override {
    *no_bursts = 0;
    return TS_OK;
  }
  TestSetError GetRegistrationInfo(RegistrationRecord* info) override {
    *info = LastRegistration();
    return TS_OK;
  }
  TestSetError GetDialledDigits(DialledRecord* dialled) override {
    *dialled = {kReportedDialled, 0};
    return TS_OK;
  }
  TestSetError GetCallDialledDigits(DialledRecord* dialled) override {
    *dialled = {kMobileDialled, 0};
    return TS_OK;
  }
  TestSetError GetMoSmsData(MoSmsRecord* sms) override {
    *sms = CannedMoSms();
    return TS_OK;
  }
  TestSetError GetMoSmsData2(MoSmsBlock*) override { return TS_ERR_NOT_IMPLEMENTED; }

  // ---- Measurements ------------------------------------------------------
  // No simulated test looks at the protocol state; only the error-rate reads
  // look at the traffic-channel mode.
  TestSetError PrepareTest(const TestRequest& request, kplatform::Event*,
                           uint32_t* deadline_ms) override {
    *deadline_ms = TestDeadlineMs(request);
    return TS_OK;
  }
  TestSetError MeasureTx(TxQuantity quantity, bool, kplatform::Event* abort,
                         TxReading* reading) override {
    return ReadTx(quantity, abort, reading);
  }
  // A Test operation judges the power at the TCH level, so it is drawn
  // there too: straight after a page the call is still being set up here
  // for a few seconds, where a real set has the mobile on the TCH already.
  TestSetError TestTxRead(TxQuantity quantity, bool, kplatform::Event* abort,
                          TxReading* reading) override {
    return ReadTx(quantity, abort, reading, /*on_traffic=*/true);
  }
  TestSetError MeasureAllTx(bool, kplatform::Event* abort, AllTxReading* reading) override {
    return ReadAllTx(abort, reading);
  }
  bool JudgeAllTxAsNormalBurst(const AllTxReading&) const override { return true; }
  TestSetError MeasureErrorRate(ErrorRate rate, kplatform::Event* abort,
                                ErrorRateReading* reading) override {
    return ReadErrorRate(rate, abort, reading);
  }
  // The loop is checked once, then the rates are read in slot order.
  TestSetError MeasureErrorRates(std::span<const ErrorRate> rates, kplatform::Event* abort,
                                 std::span<ErrorRateReading> readings) override {
    if (rates.empty()) return TS_OK;
    const int tch_mode = ReadStoreWith([](const Store& s) { return s.tch_mode; });
    const bool ber = rates[0] == ErrorRate::kRxber1 || rates[0] == ErrorRate::kRxber2;
    if (ber && tch_mode != 1) return TS_ERR_NOT_BER_MODE;
    if (!ber && tch_mode != 2) return TS_ERR_NOT_RBER_MODE;
    if (abort != nullptr) (void)kplatform::WaitForSingle(*abort, kAllRatesPaceMs);
    return Backend::MeasureErrorRates(rates, abort, readings);
  }
  TestSetError MeasureReport(ReportValue value, bool, kplatform::Event* abort,
                             ReportReading* reading) override {
    *reading = ReadReport(value, abort);
    return TS_OK;
  }
  // The mobile reports the power level and timing advance it was asked for.
  TestSetError GetAllRxReports(RxReportRecord* report) override {
    report->rx_qual = ReadReport(ReportValue::kRxQual, nullptr).value;
    report->rx_lev = ReadReport(ReportValue::kRxLev, nullptr).value;
    const Store s = ReadStore();
    report->reported_power_level = s.working.ms_power_level;
    report->reported_timing_advance = s.timing_advance;
    report->valid = 1;
    return TS_OK;
  }
  TestSetError GprsGetAllRxReports(GprsRxReportRecord* report) override {
    report->rx_qual = ReadReport(ReportValue::kRxQual, nullptr).value;
    const ReportReading rx_lev = ReadReport(ReportValue::kRxLev, nullptr);
    report->rx_lev = rx_lev.value;
    report->received = rx_lev.valid;
    return TS_OK;
  }
  TestSetError GprsGetAttachInfo(GprsAttachRecord* info) override {
    *info = LastAttach();
    return TS_OK;
  }
  TestSetError TraceProfile(int kind, TraceBlockBytes* block) override {
    SynthesiseTrace(kind, block);
    return TS_OK;
  }
  TestSetError TracePoint(int, int, int, int*, int*) override { return TS_ERR_NOT_IMPLEMENTED; }

  void Unload() override { StopSimulationThread(); }

 private:
  std::atomic<bool> open_{false};
};

}  // namespace
}  // namespace cdlib::sim

namespace cdlib {

Backend& SimulationBackend() {
  static Backend* const backend = new sim::SimBackend;
  return *backend;
}

}  // namespace cdlib
