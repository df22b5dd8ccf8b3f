// The simulation back end: answers every operation without a test set, so
// scripts and views can run without hardware.
//
// So far it carries the connection and identity operations and the
// settings. A setting is accepted whether or not the simulated link is open;
// the frame stores it. Not yet here: SimulationThread with its pending-change
// slots, the simulated protocol state and procedures, canned registration
// and attach data, random readings, the all-Tx latch and the synthesised
// traces; the procedures and measurements answer as the base class does,
// apart from what the simulation never offers. Until the procedures exist
// the simulated mobile idles on the control channel (state 3), which
// decides the band in use below.
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "backend.h"
#include "frame.h"
#include "gsm.h"
#include "level_settle.h"
#include "store.h"
#include "version.h"

namespace cdlib::sim {
namespace {

constexpr const char* kSerialNumber = "SimulatedR7XX";
constexpr const char* kSoftwareVersion = "1.0";
constexpr FirmwareVersion kMinimumFirmware{2, 0};

// ProtocolState of an idle mobile on the control channel.
constexpr int kControlChannel = 3;
// Generator settling: 10 ms per 0.1 dB of level change.
constexpr uint32_t kSettleMsPerTenthDb = 10;

class SimBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kSimulation; }

  TestSetError SetUpComms(const LineSettings&) override { return TS_OK; }

  // A second open of the simulated link succeeds too; the frame keeps the
  // one level-settling thread.
  TestSetError OpenComms(const OpenRequest&) override {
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
  TestSetError SetTchArfcn(int, int) override { return TS_OK; }
  TestSetError SetMsPower(int) override { return TS_OK; }
  TestSetError SetMsRachPower(int) override { return TS_OK; }
  TestSetError SetMsTiming(int) override { return TS_OK; }
  TestSetError WaitForMsPower(kplatform::Event*) override { return TS_OK; }
  TestSetError WaitForMsTiming(kplatform::Event*) override { return TS_OK; }
  TestSetError AddTchFreqOffset(int) override { return TS_OK; }
  TestSetError SetModulation(int) override { return TS_OK; }
  TestSetError SetTchMode(int) override { return TS_OK; }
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
    if (State() == kControlChannel) {
      UpdateStore([arfcn](Store& s) { s.offsets_in_use = s.offsets(BandOf(arfcn)); });
    }
    return TS_OK;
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
      const int offset = BandInUse(s) == RfBand::kHigh ? high_band : low_band;
      s.offsets_in_use = {offset, offset};
    });
    return TS_OK;
  }

  TestSetError SetBandRfOffset(RfBand band, CableOffsets offsets) override {
    UpdateStore([&](Store& s) {
      if (BandInUse(s) == band) s.offsets_in_use = offsets;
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

  // ---- Calls and measurements the simulation does not offer ---------------
  TestSetError MakeProcedure(const ProcedureRequest& request,
                             std::unique_ptr<ProcedureSteps>* steps) override {
    if (request.kind == ProcedureKind::kMtSmsStatus) return TS_ERR_NOT_SUPPORTED;
    return Backend::MakeProcedure(request, steps);
  }
  TestSetError StartMtSmsStatus() override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetMtSmsStatusInfo(const MtSmsStatusRecord&) override {
    return TS_ERR_NOT_SUPPORTED;
  }
  TestSetError GetMoSmsData2(MoSmsBlock*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError TracePoint(int, int, int, int*, int*) override { return TS_ERR_NOT_IMPLEMENTED; }
  // The simulated mobile always sends bursts.
  TestSetError GetCallStatus(int* no_bursts) override {
    *no_bursts = 0;
    return TS_OK;
  }

 private:
  static RfBand BandOf(int arfcn) { return IsHighBandArfcn(arfcn) ? RfBand::kHigh : RfBand::kLow; }
  // The channel in use: the BCCH on the control channel, else the TCH.
  static RfBand BandInUse(const Store& s) {
    return BandOf(State() == kControlChannel ? s.working.bcch_arfcn : s.working.tch_arfcn);
  }
  static int State() { return kControlChannel; }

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
