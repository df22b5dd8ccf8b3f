// A back end that records every settings call and answers with one chosen
// result, and the fixture that leaves the library's settings as loaded.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "cdlib.h"
#include "fake_backend.h"
#include "frame.h"
#include "gtest/gtest.h"
#include "store.h"

namespace cdlib {

// Stands in for a back end: each setter override turns its call into one text line in calls_
// through Record and returns result_, while the two option getters hand back options_ or gsm850_
// with options_result_. Tests install it for one kind of test set and then read calls_,
// last_call() or the store snapshot taken in SetSystemType.
class RecordingBackend : public FakeBackend {
 public:
  explicit RecordingBackend(BackendKind kind) : FakeBackend(kind) {}

  // Every settings call answers this.
  TestSetError result_ = TS_OK;
  // Copied whole into the caller's out parameter by GetEnabledOptions; gsm850_ plays the same part
  // for GetEnabledOptionsExt.
  EnabledOptions options_{1, 1, 1};
  int gsm850_ = 1;
  // Returned by both option getters and kept apart from result_, so option queries can fail while
  // settings succeed, or the reverse; the out parameter is written either way.
  TestSetError options_result_ = TS_OK;
  // One line per call, oldest first, and never cleared here; a test clears it itself after setup
  // calls it doesn't want to count.
  std::vector<std::string> calls_;
  // What the store held when SetSystemType reached the back end.
  int type_seen_ = -1;
  // Copy of store.working taken in SetSystemType; together with type_seen_ it shows what the
  // library had put in the store by the time it asked the back end.
  CellSettings working_seen_;

  // Gives an empty string when nothing was recorded, so a comparison simply fails instead of
  // calling back() on an empty vector.
  std::string last_call() const { return calls_.empty() ? "" : calls_.back(); }

  // Writes through the pointer without a null check, so callers must pass a real object; the same
  // holds for GetEnabledOptionsExt.
  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    *options = options_;
    return options_result_;
  }
  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = gsm850_;
    return options_result_;
  }

  // Reads the store first and only then records the call, so the snapshot is the state at the
  // moment the library reached the back end.
  TestSetError SetSystemType(int type) override {
    const Store store = ReadStore();
    type_seen_ = store.system_type;
    working_seen_ = store.working;
    return Record("SetSystemType", type);
  }
  TestSetError SetBcchArfcn(int a) override { return Record("SetBcchArfcn", a); }
  TestSetError SetTchArfcn(int a, int t) override { return Record("SetTchArfcn", a, t); }
  TestSetError SetMsPower(int l) override { return Record("SetMsPower", l); }
  TestSetError SetMsRachPower(int l) override { return Record("SetMsRachPower", l); }
  TestSetError SetMsTiming(int t) override { return Record("SetMsTiming", t); }
  TestSetError SetRfgenLevel(int l) override { return Record("SetRfgenLevel", l); }
  TestSetError SetRfOffset(int lo, int hi) override { return Record("SetRfOffset", lo, hi); }
  // The band is recorded as its int value, followed by the input offset and then the output
  // offset.
  TestSetError SetBandRfOffset(RfBand band, CableOffsets o) override {
    return Record("SetBandRfOffset", static_cast<int>(band), o.input, o.output);
  }
  TestSetError AddTchFreqOffset(int hz) override { return Record("AddTchFreqOffset", hz); }
  TestSetError SetModulation(int on) override { return Record("SetModulation", on); }
  TestSetError SetTchMode(int m) override { return Record("SetTchMode", m); }
  TestSetError SetEnableEfrCodec(int on) override { return Record("SetEnableEfrCodec", on); }
  TestSetError SetFftMode(int m) override { return Record("SetFftMode", m); }
  TestSetError SetLac(int v) override { return Record("SetLac", v); }
  TestSetError SetBcc(int v) override { return Record("SetBcc", v); }
  TestSetError SetNcc(int v) override { return Record("SetNcc", v); }
  TestSetError SetBroadcastMnc3(int on) override { return Record("SetBroadcastMnc3", on); }
  TestSetError SetMnc(int v) override { return Record("SetMnc", v); }
  TestSetError SetMcc(int v) override { return Record("SetMcc", v); }
  TestSetError SetTchTsc(int v) override { return Record("SetTchTsc", v); }
  TestSetError SetCellBarAccess(int v) override { return Record("SetCellBarAccess", v); }
  TestSetError SetMinLevelForAccess(int rx_lev, int tenths) override {
    return Record("SetMinLevelForAccess", rx_lev, tenths);
  }
  TestSetError SetImsiAttach(int v) override { return Record("SetImsiAttach", v); }
  TestSetError SetImsi(std::string_view imsi) override {
    return Record("SetImsi", std::string(imsi));
  }
  TestSetError SetAuthentChallenge(const std::array<uint32_t, 4>& w) override {
    return Record("SetAuthentChallenge", w[0], w[1], w[2], w[3]);
  }
  TestSetError SetAuthentResponse(uint32_t r) override { return Record("SetAuthentResponse", r); }
  TestSetError SetEnquiryMode(int m) override { return Record("SetEnquiryMode", m); }
  TestSetError SetRxSamples(RxQuantity q, uint32_t n) override {
    return Record("SetRxSamples", static_cast<int>(q), n);
  }
  TestSetError SetTxBursts(TxBurstQuantity q, int n) override {
    return Record("SetTxBursts", static_cast<int>(q), n);
  }
  TestSetError SetTxMeasMode(int m) override { return Record("SetTxMeasMode", m); }
  TestSetError SetEnableExtensions(int on) override { return Record("SetEnableExtensions", on); }
  TestSetError SetExtendedSetting(ExtendedSetting w, int v) override {
    return Record("SetExtendedSetting", static_cast<int>(w), v);
  }
  TestSetError SetUseClearFromLandCause(int on) override {
    return Record("SetUseClearFromLandCause", on);
  }
  // Only the first two bytes of the span are recorded, so the rest of the CLI data can't be
  // checked through calls_.
  TestSetError SetCliData(std::span<const uint8_t, kCliDataBytes> cli) override {
    return Record("SetCliData", static_cast<int>(cli[0]), static_cast<int>(cli[1]));
  }
  TestSetError SetMtSmsAddress(SmsAddress w, std::string_view a) override {
    return Record("SetMtSmsAddress", static_cast<int>(w), std::string(a));
  }
  // Only the first octet of the timestamp is recorded; SetNeighbourCellData below does the same
  // with its first octet.
  TestSetError SetMtSmsServiceCentreTimestamp(const SmsTimestamp& t) override {
    return Record("SetMtSmsServiceCentreTimestamp", static_cast<int>(t.octets[0]));
  }
  TestSetError SetNeighbourCellData(const NeighbourCellData& c) override {
    return Record("SetNeighbourCellData", static_cast<int>(c.octets[0]));
  }
  TestSetError SetClearFromLandCauseData(int c) override {
    return Record("SetClearFromLandCauseData", c);
  }
  TestSetError ResumeProtocol(int e, int a, int b) override {
    return Record("ResumeProtocol", e, a, b);
  }
  // Records 1 or 0 for whether an abort event was given and returns at once; nothing is waited
  // for.
  TestSetError WaitForMsPower(kplatform::Event* abort) override {
    return Record("WaitForMsPower", abort != nullptr);
  }
  TestSetError WaitForMsTiming(kplatform::Event* abort) override {
    return Record("WaitForMsTiming", abort != nullptr);
  }
  TestSetError GprsSetEnableNetwork(int on) override { return Record("GprsSetEnableNetwork", on); }
  TestSetError GprsSetCodingScheme(int s) override { return Record("GprsSetCodingScheme", s); }
  TestSetError GprsSetRoutingAreaCode(int c) override {
    return Record("GprsSetRoutingAreaCode", c);
  }
  TestSetError GprsSetRoutingAreaColour(int c) override {
    return Record("GprsSetRoutingAreaColour", c);
  }
  TestSetError GprsSetTestMode(int m) override { return Record("GprsSetTestMode", m); }
  TestSetError GprsSetRxberSamples(int n) override { return Record("GprsSetRxberSamples", n); }
  TestSetError GprsSetRxblerSamples(int n) override { return Record("GprsSetRxblerSamples", n); }

 private:
  // Streams the name, then each argument after one space, through a fold expression. For example
  // Record("SetTchArfcn", 30, 2) stores "SetTchArfcn 30 2". An empty string argument leaves a
  // trailing space, and a bool prints as 1 or 0.
  template <typename... Args>
  TestSetError Record(const char* name, const Args&... args) {
    std::ostringstream call;
    call << name;
    ((call << ' ' << args), ...);
    calls_.push_back(call.str());
    // Every setter answers the same result_, so a test that makes one call fail makes them all
    // fail.
    return result_;
  }
};

// What a getter export answers, as a number for a table of cases; -99999
// when it leaves its out parameter alone.
template <void (*Get)(int*)>
double IntOf() {
  int v = -99999;
  Get(&v);
  return v;
}
template <void (*Get)(double*)>
double DoubleOf() {
  // A double getter's value passes through unchanged, NaN and the infinities included, so a table
  // can expect those exactly.
  double v = -99999;
  Get(&v);
  return v;
}

// Leaves the frame and the store as loaded: simulation off, test head,
// system type 0, every setting at its value at load.
class SettingsTest : public testing::Test {
 protected:
  // Reset runs both before and after each test, so a test that fails midway doesn't leave its
  // settings to the next one.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Static so derived fixtures can call it again between cases. The order is simulation off, test
  // head, store reset, then the level-settled event left signalled.
  static void Reset() {
    SetSimulationMode(0);
    SetTestSetType(kTestSetHead);
    ResetStore();
    GetEvent(FrameEvent::kLevelSettled).Set();
  }
};

}  // namespace cdlib
