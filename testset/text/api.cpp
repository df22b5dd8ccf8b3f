// The text-command back end for the R760A/R770 sets (test-set type 1):
// the link (link.h), the settings and reads as text commands
// (operations.h), the call procedures (calls.h) and the measurements
// (readings.h). What these sets do not offer at all (SMS, GPRS, traces,
// extended signalling) is answered here, link or not.
#include <algorithm>

#include "backend.h"
#include "calls.h"
#include "gsm.h"
#include "level_settle.h"
#include "operations.h"
#include "readings.h"

namespace cdlib::text {
namespace {

// Reported by MinimumFirmwareVersion as major 8, minor 10.
constexpr FirmwareVersion kMinimumFirmware{8, 10};

// Every command goes through the one link held in State(), whichever method sends it.
TestSetError Send(const std::string& line) { return State().link.Send(line); }

// A query with the header alternatives of its reply.
TestSetError Ask(const char* line, const char* headers, std::string* reply) {
  // headers lists the reply headers that are accepted for this query.
  return State().link.Query(line, reply, headers);
}

// Truncates to at most chars characters. With a limit of 8, "ABCDEFGHIJ" becomes "ABCDEFGH", and
// shorter text is unchanged.
std::string Cut(std::string text, size_t chars) {
  if (text.size() > chars) text.resize(chars);
  return text;
}

// Each setting becomes a text line built by a *Line helper and sent with Send. Reads pair a query
// with a Parse* function and return the first error. Features these sets lack return fixed codes
// without using the link.
class TextBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kText; }

  // ---- Connection ---------------------------------------------------------
  TestSetError SetUpComms(const LineSettings& line) override {
    return State().link.Configure(line);
  }

  TestSetError OpenComms(const OpenRequest& request) override {
    TextState& state = State();
    // The link keeps a callback that resends the system type currently in the store. The value is
    // read when the callback runs, not when it is set.
    state.link.SetSystemTypeRestorer(
        [] { return SendSystemType(ReadStoreWith([](const Store& s) { return s.system_type; })); });
    // This is set before either open is tried, whatever the open then returns.
    state.reread_stopped = true;
    // Both open paths fill state.firmware, which OpenedFirmwareVersion reports later.
    if (request.use_visa) {
      return state.link.OpenVisa(request.port, request.check_version, &state.firmware);
    }
    return state.link.Open(request.port, request.check_version, &state.firmware);
  }

  TestSetError CloseComms(bool quit_level_thread) override {
    TextLink& link = State().link;
    // A close with no open link returns at once and stops neither the timer nor the level thread.
    if (!link.IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
    StopRegistrationTimer();
    // The order is: registration timer stopped, level thread quit if asked, and the link closed
    // last.
    if (quit_level_thread) QuitLevelSettleThread();
    return link.Close();
  }
  bool IsLinkOpen() const override { return State().link.IsOpen(); }

  // ---- Identity -----------------------------------------------------------
  TestSetError GetSerialNumber(std::string* serial) override {
    std::string reply;
    if (const TestSetError e = Ask(kIdnQuery, kIdnHeaders, &reply); e != TS_OK) return e;
    if (const TestSetError e = ParseSerialNumber(reply, serial); e != TS_OK) return e;
    *serial = Cut(*serial, kIdentityTextChars);
    return TS_OK;
  }
  TestSetError GetSoftwareVersion(std::string* version) override {
    std::string reply;
    FirmwareText firmware;
    if (const TestSetError e = Ask(kIdnQuery, kIdnHeaders, &reply); e != TS_OK) return e;
    if (const TestSetError e = ParseFirmware(reply, &firmware); e != TS_OK) return e;
    *version = Cut(firmware.text, kIdentityTextChars);
    return TS_OK;
  }
  FirmwareVersion OpenedFirmwareVersion() const override {
    return {State().firmware.major, State().firmware.minor};
  }
  FirmwareVersion MinimumFirmwareVersion() const override { return kMinimumFirmware; }
  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    std::string reply;
    // An empty header list is passed for this query.
    if (const TestSetError e = Ask(kOptQuery, "", &reply); e != TS_OK) return e;
    BandOptions bands;
    if (const TestSetError e = ParseOptions(reply, &bands); e != TS_OK) return e;
    *options = {bands.gsm900, bands.dcs1800, bands.pcs1900};
    return TS_OK;
  }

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

  // ---- Cell and channel -----------------------------------------------------
  TestSetError SetSystemType(int type) override { return SendSystemType(type); }
  TestSetError SetBcchArfcn(int arfcn) override { return SendBcch(arfcn); }
  TestSetError SetTchArfcn(int arfcn, int timeslot) override { return SendTch(arfcn, timeslot); }
  TestSetError SetMsPower(int level) override { return Send(MsPowerLine(level)); }
  TestSetError RefreshChannels() override { return RereadChannels(); }
  TestSetError SetMsTiming(int timing_advance) override {
    return Send(TimingAdvanceLine(timing_advance));
  }
  TestSetError WaitForMsPower(kplatform::Event* abort) override {
    return WaitForReportedPower(abort);
  }
  TestSetError WaitForMsTiming(kplatform::Event* abort) override {
    return WaitForReportedTiming(abort);
  }
  TestSetError GetReportedMsPower(Reported* level) override {
    Reports r;
    if (const TestSetError e = ReadReports(&r); e != TS_OK) return e;
    *level = {r.power_level, r.valid};
    return TS_OK;
  }
  TestSetError GetReportedMsTiming(Reported* timing_advance) override {
    Reports r;
    if (const TestSetError e = ReadReports(&r); e != TS_OK) return e;
    *timing_advance = {r.timing_advance, r.valid};
    return TS_OK;
  }

  // ---- RF generator and offsets ---------------------------------------------
  TestSetError SetRfgenLevel(int level) override { return SendGeneratorLevel(level); }
  LevelRange GeneratorLevelRange() const override { return State().link.generator_range(); }
  TestSetError SetRfOffset(int low_band, int high_band) override {
    return SendRfOffset(low_band, high_band);
  }
  TestSetError SetBandRfOffset(RfBand band, CableOffsets offsets) override {
    return SendBandOffsets(band, offsets);
  }
  TestSetError AddTchFreqOffset(int offset_hz) override {
    const auto [type, tch] = ReadStoreWith(
        [](const Store& s) { return std::pair{s.system_type, s.working.tch_arfcn}; });
    // The downlink frequency is widened to 64 bits before the offset is added, so the sum is
    // formed in 64 bits.
    return Send(GeneratorFrequencyLine(int64_t{ArfcnToDownlinkHz(type, tch)} + offset_hz));
  }
  TestSetError SetModulation(int on) override { return Send(ModulationLine(on != 0)); }
  TestSetError SetTchMode(int mode) override { return SendTchMode(mode); }

  // ---- Cell identity and access ---------------------------------------------
  TestSetError SetLac(int lac) override { return Send(LacLine(lac)); }
  TestSetError SetBcc(int bcc) override { return Send(BccLine(bcc)); }
  TestSetError SetNcc(int ncc) override { return Send(NccLine(ncc)); }
  TestSetError SetMnc(int mnc) override { return Send(MncLine(mnc)); }
  TestSetError SetMcc(int mcc) override { return Send(MccLine(mcc)); }
  TestSetError SetTchTsc(int tsc) override { return Send(TchTscLine(tsc)); }
  TestSetError SetCellBarAccess(int barred) override { return Send(CellBarredLine(barred != 0)); }
  // The second argument is ignored; only rx_lev is sent.
  TestSetError SetMinLevelForAccess(int rx_lev, int) override { return Send(MinLevelLine(rx_lev)); }
  TestSetError SetImsiAttach(int allowed) override { return Send(ImsiAttachLine(allowed != 0)); }
  TestSetError SetImsi(std::string_view imsi) override { return Send(ImsiLine(imsi)); }
  TestSetError SetAuthentChallenge(const std::array<uint32_t, 4>& words) override {
    // The four words go out as challenges 1 to 4, one line each. The first failure stops the loop,
    // so the earlier words have already been sent.
    for (int i = 0; i < 4; ++i) {
      if (const TestSetError e = Send(ChallengeLine(i + 1, words[i])); e != TS_OK) return e;
    }
    return TS_OK;
  }
  TestSetError SetAuthentResponse(uint32_t response) override {
    return Send(ResponseLine(response));
  }
  // Values the set keeps itself are read back; the value read is stored.
  TestSetError RefreshLac() override {
    // RefreshNumber stores the first number of the reply as the LAC, or as the BCC below.
    return RefreshNumber(":SYS:LA?\n", "SYS:LA", [](Store& s, int v) { s.lac = v; });
  }
  TestSetError RefreshBcc() override {
    return RefreshNumber(":SYS:BCC?\n", "SYS:BCC", [](Store& s, int v) { s.bcc = v; });
  }
  TestSetError RefreshImsi() override {
    std::string reply;
    std::string imsi;
    if (const TestSetError e = State().link.QueryHeader(":SYS:IMSI?\n", &reply, "SYS:IM");
        e != TS_OK) {
      return e;
    }
    if (const TestSetError e = ParseQuotedImsi(reply, &imsi); e != TS_OK) return e;
    // An IMSI longer than kImsiChars is refused before the store changes.
    if (imsi.size() > kImsiChars) return TS_ERR_INCORRECT_RESPONSE;
    UpdateStore([&imsi](Store& s) {
      // The buffer is zeroed first, so a shorter IMSI leaves zeros after it. copy itself adds no
      // terminator.
      s.imsi.fill('\0');
      imsi.copy(s.imsi.data(), kImsiChars);
    });
    return TS_OK;
  }

  // ---- Measurement settings ---------------------------------------------------
  TestSetError SetRxSamples(RxQuantity quantity, uint32_t count) override {
    return Send(SamplesLine(quantity, count));
  }
  TestSetError SetTxBursts(TxBurstQuantity quantity, int bursts) override {
    return Send(BurstsLine(quantity, bursts));
  }
  TestSetError SetTxMeasMode(int mode) override { return Send(TxMeasModeLine(mode)); }

  // ---- Calls ----------------------------------------------------------------
  TestSetError SpeechQual() override { return TextSpeechQual(); }
  TestSetError SetProtocolMode(int mode) override { return SendProtocolMode(mode); }
  TestSetError GetProtocolState(ProtocolStateRecord* report) override {
    ProtocolStatus status;
    // Two queries are made, protocol status and then identity. Either failure returns before any
    // report field is written.
    if (const TestSetError e = ReadProtocolStatus(&status); e != TS_OK) return e;
    std::string reply;
    bool registered = false;
    std::string imsi;
    if (const TestSetError e = Ask(":SYM:IMS?\n", "SYM:IMS", &reply); e != TS_OK) return e;
    if (const TestSetError e = ParseIdentity(reply, kImsiChars, true, &registered, &imsi);
        e != TS_OK) {
      return e;
    }
    // The status fields are renamed into the record: sub_state becomes event, failed becomes
    // detail, and the fifth field becomes no_bursts.
    report->state = status.state;
    report->event = status.sub_state;
    report->detail = status.failed;
    report->no_bursts = status.fifth;
    report->registered = registered ? 1 : 0;
    return TS_OK;
  }
  TestSetError GetCallStatus(int* no_bursts) override {
    std::string reply;
    if (const TestSetError e = State().link.QueryHeader(":SYM:CA?\n", &reply, "SYM:CA");
        e != TS_OK) {
      return e;
    }
    return ParseCallStatus(reply, no_bursts);
  }
  TestSetError GetRegistrationInfo(RegistrationRecord* info) override {
    // The record is copied while records_mu is held.
    std::lock_guard<std::mutex> hold(State().records_mu);
    *info = State().registration;
    return TS_OK;
  }
  TestSetError GetDialledDigits(DialledRecord* dialled) override {
    // With a link open the digits are read again first. Without one, the stored record is returned
    // as it is.
    if (IsLinkOpen()) {
      if (const TestSetError e = ReadDialledDigits(); e != TS_OK) return e;
    }
    return GetCallDialledDigits(dialled);
  }
  // PlaceCall has read the digits already.
  TestSetError GetCallDialledDigits(DialledRecord* dialled) override {
    std::lock_guard<std::mutex> hold(State().records_mu);
    *dialled = State().dialled;
    return TS_OK;
  }

  // ---- Measurements -----------------------------------------------------------
  TestSetError PrepareTest(const TestRequest& request, kplatform::Event* abort,
                           uint32_t* deadline_ms) override {
    return PrepareTextTest(request, abort, deadline_ms);
  }
  TestSetError GetAllRxReports(RxReportRecord* report) override { return ReadAllReports(report); }

  // Unloading only stops the registration timer; the link is left as it is.
  void Unload() override { StopRegistrationTimer(); }

  // ---- Settings these sets do not have, or only in part ------------------
  TestSetError SetMsRachPower(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  // Off needs no command; on is not there.
  TestSetError SetEnableEfrCodec(int on) override { return OnlyOff(on); }
  TestSetError SetBroadcastMnc3(int on) override { return OnlyOff(on); }
  TestSetError SetFftMode(int) override { return TS_OK; }  // no FFT: nothing to do
  // The frame stores 0 for the enquiry mode on this answer.
  TestSetError SetEnquiryMode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError ResumeProtocol(int, int, int) override { return TS_ERR_NOT_IMPLEMENTED; }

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
    // Only switching the network off is accepted. Switching it on is refused with
    // TS_ERR_GPRS_OPTION_NOT_ENABLED.
    return on != 0 ? TS_ERR_GPRS_OPTION_NOT_ENABLED : TS_OK;
  }
  TestSetError GprsSetCodingScheme(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRoutingAreaCode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRoutingAreaColour(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetTestMode(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRxberSamples(int) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsSetRxblerSamples(int) override { return TS_ERR_NOT_IMPLEMENTED; }

  // ---- Calls, measurements and GPRS -----------------------------------------
  TestSetError MakeProcedure(const ProcedureRequest& request,
                             std::unique_ptr<ProcedureSteps>* steps) override {
    return MakeTextProcedure(request, steps);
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
    // A request counts as GPRS by its flag, or by asking for either GPRS error rate. Either way it
    // is refused.
    const bool gprs = request.gprs || request.what == Measurement::kGprsRxber ||
                      request.what == Measurement::kGprsRxbler;
    return gprs ? TS_ERR_NOT_IMPLEMENTED : TS_OK;
  }
  TestSetError MeasureTx(TxQuantity quantity, bool gprs, kplatform::Event*,
                         TxReading* reading) override {
    if (gprs) return TS_ERR_NOT_IMPLEMENTED;
    return ReadTx(quantity, reading);
  }
  TestSetError MeasureAllTx(bool gprs, kplatform::Event*, AllTxReading* reading) override {
    if (gprs) return TS_ERR_NOT_IMPLEMENTED;
    return ReadAllTx(reading);
  }
  TestSetError MeasureErrorRate(ErrorRate rate, kplatform::Event*,
                                ErrorRateReading* reading) override {
    if (rate == ErrorRate::kGprsRxber || rate == ErrorRate::kGprsRxbler) {
      return TS_ERR_NOT_IMPLEMENTED;
    }
    // A single rate is passed as spans of length one, to reuse the many-rate read.
    return ReadErrorRates({&rate, 1}, {reading, 1});
  }
  // One read gives every rate of the loop.
  TestSetError MeasureErrorRates(std::span<const ErrorRate> rates, kplatform::Event*,
                                 std::span<ErrorRateReading> readings) override {
    return ReadErrorRates(rates, readings);
  }
  TestSetError MeasureReport(ReportValue value, bool gprs, kplatform::Event*,
                             ReportReading* reading) override {
    if (gprs) return TS_ERR_NOT_IMPLEMENTED;
    return ReadReport(value, reading);
  }
  TestSetError TraceProfile(int, TraceBlockBytes*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError TracePoint(int, int, int, int*, int*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsGetAllRxReports(GprsRxReportRecord*) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError GprsGetAttachInfo(GprsAttachRecord*) override { return TS_ERR_NOT_IMPLEMENTED; }

 private:
  // 0 needs no command and returns TS_OK. Any other value returns TS_ERR_NOT_SUPPORTED.
  static TestSetError OnlyOff(int on) { return on != 0 ? TS_ERR_NOT_SUPPORTED : TS_OK; }

  // Sends a query, parses the first number and hands it to put inside UpdateStore. On any failure
  // the store is left unchanged.
  template <typename Put>
  static TestSetError RefreshNumber(const char* line, const char* header, Put put) {
    std::string reply;
    int value = 0;
    if (const TestSetError e = Ask(line, header, &reply); e != TS_OK) return e;
    if (const TestSetError e = ParseFirstNumber(reply, &value); e != TS_OK) return e;
    UpdateStore([&](Store& s) { put(s, value); });
    return TS_OK;
  }
};

}  // namespace
}  // namespace cdlib::text

namespace cdlib {

Backend& TextBackend() {
  // Created on the first call and never deleted, so the same instance lives until the process
  // ends. C++ initialises this local static exactly once, even if several threads call at the same
  // time.
  static Backend* const backend = new text::TextBackend;
  return *backend;
}

}  // namespace cdlib
