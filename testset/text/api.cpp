// The text-command back end for the R760A/R770 sets.
//
// So far it answers as a set with no link open: the link, the command set
// and the settings, calls and measurements are built next. What these sets
// do not offer at all (SMS, GPRS, traces) is answered here already. Opening answers
// 24 ("Not Implemented yet.") until the link exists. Settings that the set
// would be sent answer 14 (the base class); what these sets do not offer at
// all is answered here, link or not.
#include "backend.h"

namespace cdlib::text {
namespace {

constexpr FirmwareVersion kMinimumFirmware{8, 10};

class TextBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kText; }

  // Recorded for the next link; applied at once only to an open serial link.
  TestSetError SetUpComms(const LineSettings& line) override {
    line_ = line;
    return TS_OK;
  }

  TestSetError OpenComms(const OpenRequest&) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError CloseComms(bool) override { return TS_ERR_PORT_NOT_SET_UP; }
  bool IsLinkOpen() const override { return false; }

  TestSetError GetSerialNumber(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
  TestSetError GetSoftwareVersion(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
  FirmwareVersion OpenedFirmwareVersion() const override { return {}; }
  FirmwareVersion MinimumFirmwareVersion() const override { return kMinimumFirmware; }
  TestSetError GetEnabledOptions(EnabledOptions*) override { return TS_ERR_PORT_NOT_SET_UP; }

  // The text sets have no GSM 850 option.
  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = 0;
    return TS_OK;
  }

  // The text sets keep no power-up log.
  TestSetError GetStartupLog(std::string* log) override {
    log->clear();
    return TS_OK;
  }

  // ---- Settings these sets do not have, or only in part ------------------
  TestSetError SetMsRachPower(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  // Off needs no command; on is not there.
  TestSetError SetEnableEfrCodec(int on) override { return OnlyOff(on); }
  TestSetError SetBroadcastMnc3(int on) override { return OnlyOff(on); }
  TestSetError SetFftMode(int) override { return TS_OK; }  // no FFT: nothing to do
  // The frame stores 0 for the enquiry mode on this answer.
  TestSetError SetEnquiryMode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError ResumeProtocol(int, int, int) override { return TS_ERR_NOT_IMPLEMENTED; }
  // Sent as ":SYS:RES" (the head only stores it), hence the link's answer.
  TestSetError SetAuthentResponse(uint32_t) override { return TS_ERR_PORT_NOT_SET_UP; }
  // Values the set keeps itself are read back through the link.
  TestSetError RefreshLac() override { return TS_ERR_PORT_NOT_SET_UP; }
  TestSetError RefreshBcc() override { return TS_ERR_PORT_NOT_SET_UP; }
  TestSetError RefreshImsi() override { return TS_ERR_PORT_NOT_SET_UP; }

  // No extended signalling.
  TestSetError SetEnableExtensions(int) override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetExtendedSetting(ExtendedSetting, int) override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetUseClearFromLandCause(int) override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetMtSmsAddress(SmsAddress, std::string_view) override {
    return TS_ERR_NOT_SUPPORTED;
  }
  TestSetError SetMtSmsServiceCentreTimestamp(const SmsTimestamp&) override {
    return TS_ERR_NOT_SUPPORTED;
  }
  TestSetError SetNeighbourCellData(const NeighbourCellData&) override {
    return TS_ERR_NOT_SUPPORTED;
  }
  TestSetError SetClearFromLandCauseData(int) override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetCliData(std::span<const uint8_t, kCliDataBytes>) override {
    return TS_ERR_NOT_SUPPORTED;
  }

  // No GPRS, except that switching the network off needs no command.
  TestSetError GprsSetEnableNetwork(int on) override {
    return on != 0 ? TS_ERR_GPRS_OPTION_NOT_ENABLED : TS_OK;
  }
  TestSetError GprsSetCodingScheme(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRoutingAreaCode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRoutingAreaColour(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetTestMode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRxberSamples(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRxblerSamples(int) override { return TS_ERR_NOT_IMPLEMENTED; }

  // ---- Calls, measurements and GPRS these sets do not have ----------------
  // The rest of the procedures and measurements needs the link (14 until
  // it exists).
  TestSetError MakeProcedure(const ProcedureRequest& request,
                             std::unique_ptr<ProcedureSteps>* steps) override {
    switch (request.kind) {
      case ProcedureKind::kMtSms:
      case ProcedureKind::kMoSms:
      case ProcedureKind::kMtSmsStatus:
        return TS_ERR_NOT_SUPPORTED;
      case ProcedureKind::kRegisterGprsAttach:
      case ProcedureKind::kGprsAttach:
      case ProcedureKind::kStartGprsTestMode:
      case ProcedureKind::kStopGprsTestMode:
      case ProcedureKind::kGprsHandoff:
        return TS_ERR_NOT_IMPLEMENTED;
      default:
        return Backend::MakeProcedure(request, steps);
    }
  }
  TestSetError StartMtSms(std::string_view) override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError StartMtSmsStatus() override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError SetMtSmsStatusInfo(const MtSmsStatusRecord&) override {
    return TS_ERR_NOT_SUPPORTED;
  }
  TestSetError GetMoSmsData(MoSmsRecord*) override { return TS_ERR_NOT_SUPPORTED; }
  TestSetError GetMoSmsData2(MoSmsBlock*) override { return TS_ERR_NOT_IMPLEMENTED; }
  // The GPRS tests are refused before any wait.
  TestSetError TestOffered(const TestRequest& request) override {
    const bool gprs = request.gprs || request.what == Measurement::kGprsRxber ||
                      request.what == Measurement::kGprsRxbler;
    return gprs ? TS_ERR_NOT_IMPLEMENTED : TS_OK;
  }
  TestSetError MeasureTx(TxQuantity quantity, bool gprs, kplatform::Event* abort,
                         TxReading* reading) override {
    if (gprs) return TS_ERR_NOT_IMPLEMENTED;
    return Backend::MeasureTx(quantity, gprs, abort, reading);
  }
  TestSetError MeasureAllTx(bool gprs, kplatform::Event* abort, AllTxReading* reading) override {
    if (gprs) return TS_ERR_NOT_IMPLEMENTED;
    return Backend::MeasureAllTx(gprs, abort, reading);
  }
  TestSetError MeasureErrorRate(ErrorRate rate, kplatform::Event* abort,
                                ErrorRateReading* reading) override {
    if (rate == ErrorRate::kGprsRxber || rate == ErrorRate::kGprsRxbler) {
      return TS_ERR_NOT_IMPLEMENTED;
    }
    return Backend::MeasureErrorRate(rate, abort, reading);
  }
  TestSetError MeasureReport(ReportValue value, bool gprs, kplatform::Event* abort,
                             ReportReading* reading) override {
    if (gprs) return TS_ERR_NOT_IMPLEMENTED;
    return Backend::MeasureReport(value, gprs, abort, reading);
  }
  TestSetError TraceProfile(int, TraceBlockBytes*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError TracePoint(int, int, int, int*, int*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsGetAllRxReports(GprsRxReportRecord*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsGetAttachInfo(GprsAttachRecord*) override { return TS_ERR_NOT_IMPLEMENTED; }

 private:
  static TestSetError OnlyOff(int on) { return on != 0 ? TS_ERR_NOT_SUPPORTED : TS_OK; }

  LineSettings line_;
};

}  // namespace
}  // namespace cdlib::text

namespace cdlib {

Backend& TextBackend() {
  static Backend* const backend = new text::TextBackend;
  return *backend;
}

}  // namespace cdlib
