// The manual mode loop on the simulated test set: a test window thread
// carries out its requests, a recording seam sees its library calls and can
// show what the simulation cannot (a refused call, the no-bursts flag).
#include "manual/manual_loop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cdlib.h"
#include "core/bridge/message_box_recorder.h"
#include "core/bridge/test_seams.h"
#include "core/config/settings.h"
#include "core/bridge/test_window.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_view_registry.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "manual/ext_app.h"
#include "manual/display/manual_display_state.h"
#include "manual/manual_mode_state.h"
#include "manual/tch/tch_test_store.h"

namespace kestrova {
namespace {

using ktest::Eventually;

class CallLog final : public ManualCallObserver {
 public:
  std::optional<int> BeforeCall(std::string_view name, std::string_view args) override {
    std::lock_guard lock(mu_);
    calls_.emplace_back(std::string(name) + "(" + std::string(args) + ")");
    auto it = results_.find(std::string(name));
    if (it == results_.end() || it->second.empty()) return std::nullopt;
    const int r = it->second.front();
    if (it->second.size() > 1 || !sticky_) it->second.pop_front();
    return r;
  }
  void AfterReading(int* state, int* event, int* detail, int* no_bursts, int*, int*) override {
    if (const int s = state_.load(); s >= 0) *state = s;
    if (const int e = event_.load(); e >= 0) *event = e;
    if (const int d = timed_out_.load(); d >= 0) *detail = d;
    if (const int n = no_bursts_.load(); n >= 0) *no_bursts = n;
  }
  // The call answers `result` (instead of the library) from now on.
  void Answer(const std::string& name, int result) {
    std::lock_guard lock(mu_);
    results_[name] = {result};
    sticky_ = true;
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : Calls()) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // Index of the first call starting with `prefix` at or after `from`; -1.
  int Find(const std::string& prefix, int from = 0) const {
    const auto calls = Calls();
    for (int i = from; i < static_cast<int>(calls.size()); ++i) {
      if (calls[i].rfind(prefix, 0) == 0) return i;
    }
    return -1;
  }

  std::atomic<int> state_{-1}, event_{-1}, timed_out_{-1}, no_bursts_{-1};

 private:
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
  std::map<std::string, std::deque<int>> results_;
  bool sticky_ = false;
};

// The window's side: the protocol states shown, the handoff prompt and the
// stored-settings dialog.
class Views final : public AbsentMainWindowView,
                    public AbsentHandoffView,
                    public AbsentTchSettingsView {
 public:
  void ShowProtocolState(const ProtocolStateReport& report) override {
    std::lock_guard lock(mu);
    states.push_back(report.state);
  }
  int HandoffPrompt(int* channel, int* timeslot) override {
    ++handoff_prompts;
    *channel = 30;
    *timeslot = 3;
    return 1;
  }
  void RunTchSettingsDialog(int system_type) override {
    std::lock_guard lock(mu);
    dialog_system_types.push_back(system_type);
  }
  int LastState() {
    std::lock_guard lock(mu);
    return states.empty() ? -1 : states.back();
  }

  std::mutex mu;
  std::vector<int> states;
  std::vector<int> dialog_system_types;
  std::atomic<int> handoff_prompts{0};

 private:
  ScopedUiView<MainWindowView> main_{this};
  ScopedUiView<HandoffView> handoff_{this};
  ScopedUiView<TchSettingsView> tch_{this};
};

class ManualLoopTest : public ::testing::Test {
 protected:
  ManualLoopTest() {
    SetSimulationMode(1);
    EXPECT_EQ(OpenTestSet(1, 0), 1) << boxes_.last().text;
    ResetForManualRun(ManualState(), true);
    SetManualCallObserver(&log_);
  }
  ~ManualLoopTest() override {
    Stop();
    TestSeams().Reset();
  }

  void Start() {
    first_request_ = window_.codes().size();
    loop_ = kplatform::Thread::Start([this] { ManualModeLoop(*stop_); });
    ASSERT_NE(loop_, nullptr);
  }
  void Stop() {
    if (loop_ == nullptr) return;
    stop_->Set();
    EXPECT_EQ(loop_->Join(20000), kplatform::kWaitObject0);
    loop_.reset();
  }
  // Waits for the state shown on the status line.
  bool ShownState(int state) {
    return Eventually([&] { return views_.LastState() == state; });
  }
  // Waits until the loop has made `n` more passes (protocol-state reads).
  bool Passes(int n) {
    const int start = log_.Count("GetProtocolStateGprs");
    return Eventually([&] { return log_.Count("GetProtocolStateGprs") >= start + n; });
  }
  bool EnterTchTestMode() {
    PostRequest(ManualState().tchTestRequest);
    return ShownState(9);
  }
  // Back to the control channel: the simulated set outlives the test.
  bool LeaveTchTestMode() {
    PostRequest(ManualState().bcchHandoffRequest);
    return ShownState(3);
  }

  testing::SimulatedTestSet sim_{testing::SimulatedTestSet::Time::kTicking};
  MessageBoxRecorder boxes_;
  TestWindowThread window_;
  Views views_;
  CallLog log_;
  std::shared_ptr<kplatform::Event> stop_ = kplatform::Event::Create(true, false);
  std::shared_ptr<kplatform::Thread> loop_;
  size_t first_request_ = 0;  // the loop's first request in window_.codes()
};

// The seams' Reset (the fixtures' clean-up) drops manual mode's observer too.
TEST(ManualTestSeams, ResetDropsTheCallObserver) {
  CallLog log;
  SetManualCallObserver(&log);
  TestSeams().Reset();
  EXPECT_EQ(TestSeams().manual_call_observer, nullptr);
}

TEST_F(ManualLoopTest, StartSendsItsRequestsInOrder) {
  Start();
  ASSERT_TRUE(Passes(3));
  std::vector<UiRequestCode> codes = window_.codes();
  codes.erase(codes.begin(), codes.begin() + static_cast<long>(first_request_));
  const std::vector<UiRequestCode> expected = {
      UIREQ_MANUAL_TX_VALUES,     UIREQ_MANUAL_RX_VALUES,     UIREQ_MANUAL_SYSTEM_TYPE,
      UIREQ_MANUAL_SETTINGS_VALUES, UIREQ_MANUAL_GPRS_MODE,   UIREQ_MANUAL_CODING_SCHEME,
      UIREQ_MANUAL_GPRS_CLASS,    UIREQ_MANUAL_STATE_WORD};
  ASSERT_GE(codes.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<UiRequestCode>(codes.begin(), codes.begin() + expected.size()), expected);
  // The GPRS state only with the network enabled; then the protocol state.
  size_t next = expected.size();
  if (codes[next] == UIREQ_MANUAL_GPRS_STATE) ++next;
  EXPECT_EQ(codes[next], UIREQ_PROTOCOL_STATE);
  // The first pass lays the windows out. A pass can read the state several
  // times before it gets there, so the reads above do not prove it ended.
  ASSERT_TRUE(Eventually([&] { return window_.count(UIREQ_MANUAL_PROTOCOL_LAYOUT) >= 1; }));
  EXPECT_EQ(window_.count(UIREQ_MANUAL_PROTOCOL_LAYOUT), 1u);
  // At least two readings before the status line shows one.
  EXPECT_GE(log_.Find("GetProtocolStateGprs", log_.Find("GetProtocolStateGprs") + 1), 0);
}

TEST_F(ManualLoopTest, TchTestModeReachesStateNineAndExitRestores) {
  Start();
  ASSERT_TRUE(EnterTchTestMode());
  EXPECT_GE(log_.Find("SetProtocolMode(4)"), 0);
  ManualModeState& s = ManualState();
  // A frequency offset and modulation off, both to be undone at Exit.
  s.freqOffsetText.Set("1200");
  PutWord(s.modulationRequest, 0);
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetModulation(0)") >= 0; }));
  EXPECT_EQ(GetWord(s.tchFreqOffset), 1200);
  ASSERT_TRUE(LeaveTchTestMode());
  // Leaving TCH test mode puts modulation on and the offset back to 0.
  EXPECT_GE(log_.Find("SetModulation(1)"), 0);
  EXPECT_EQ(GetWord(s.tchFreqOffset), 0);
  s.freqOffsetText.Set("1200");
  PutWord(s.modulationRequest, 0);
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return GetWord(s.tchFreqOffset) == 1200; }));
  ASSERT_TRUE(Passes(1));
  const int before_exit = static_cast<int>(log_.Calls().size());
  Stop();
  int on = 0;
  GetModulation(&on);
  EXPECT_EQ(on, 1);
  int requested = -1, active = -1;
  GetEnableEFRCodec(&requested, &active);
  for (const char* call : {"SetEnableEFRCodec(", "SetFFTMode(0)", "GetModulation(", "SetModulation(1)",
                           "AddTchFreqOffset(0)"}) {
    SCOPED_TRACE(call);
    EXPECT_GE(log_.Find(call, before_exit), 0);
  }
  EXPECT_EQ(GetWord(s.tchFreqOffset), 0);
  EXPECT_EQ(window_.count(UIREQ_TRACE_CLOSE), 1u);
}

// TCH test mode is one protocol state, "TCH Test Mode (Unsynchronised)":
// the simulated set stays in it until told otherwise, and the loop measures
// the transmitter there and leaves the receiver's blocks as they were
// (ux-2 asked whether the simulation should synchronise: nothing moves it).
TEST_F(ManualLoopTest, Issue85_TchTestModeStaysInItsOneStateAndMeasuresOnlyTheTransmitter) {
  Start();
  ASSERT_TRUE(EnterTchTestMode());
  const ManualDisplayState entered = ManualDisplaySnapshot();
  const size_t rx_requests = window_.count(UIREQ_MANUAL_RX_VALUES);
  const int from = static_cast<int>(log_.Calls().size());
  size_t shown_before = 0;
  {
    std::lock_guard lock(views_.mu);
    shown_before = views_.states.size();
  }
  ASSERT_TRUE(Passes(4));
  {
    std::lock_guard lock(views_.mu);
    for (size_t i = shown_before; i < views_.states.size(); ++i) EXPECT_EQ(views_.states[i], 9);
  }
  EXPECT_GE(log_.Find("MeasureAllTx", from), 0);
  for (const char* rx : {"GetAllRxReports", "MeasureAllBer", "MeasureAllRber", "GPRS_MeasureRxber"}) {
    SCOPED_TRACE(rx);
    EXPECT_EQ(log_.Find(rx, from), -1);
  }
  EXPECT_EQ(window_.count(UIREQ_MANUAL_RX_VALUES), rx_requests);
  const ManualDisplayState after = ManualDisplaySnapshot();
  EXPECT_EQ(after.rxLev, entered.rxLev);
  EXPECT_EQ(after.rxQual, entered.rxQual);
  EXPECT_EQ(after.rxRow1, entered.rxRow1);
  ASSERT_TRUE(LeaveTchTestMode());
}

TEST_F(ManualLoopTest, BadTimeslotShowsTheParserMessageAndKeepsTheText) {
  Start();
  ASSERT_TRUE(Passes(2));
  ManualModeState& s = ManualState();
  PostRequest(s.storeRequest);
  s.timeslotText.Set("8");
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return boxes_.count() > 0; }));
  EXPECT_EQ(boxes_.last().text, "Invalid Time Slot range is 0 to 7 :- 8");
  ASSERT_TRUE(Passes(2));
  EXPECT_EQ(s.timeslotText.Get(), "8");
  EXPECT_EQ(GetWord(s.storeRequest), 0);
  EXPECT_EQ(log_.Count("SetTchArfcn"), 0);
  EXPECT_TRUE(views_.dialog_system_types.empty());
}

TEST_F(ManualLoopTest, RefusedSetShowsTheItemsMessageAndDropsTheStore) {
  Start();
  ASSERT_TRUE(Passes(2));
  log_.Answer("SetMsTiming", 27);
  ManualModeState& s = ManualState();
  PostRequest(s.storeRequest);
  s.timingAdvanceText.Set("5");
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return boxes_.count() > 0; }));
  EXPECT_EQ(boxes_.last().text.rfind("Error setting Mobile Timing Advance - ", 0), 0u)
      << boxes_.last().text;
  ASSERT_TRUE(Passes(2));
  EXPECT_EQ(s.timingAdvanceText.Get(), "5");
  EXPECT_EQ(GetWord(s.storeRequest), 0);
}

TEST_F(ManualLoopTest, AppliedPowerWordKeepsTheResolvedLevel) {
  Start();
  ASSERT_TRUE(Passes(2));
  ManualModeState& s = ManualState();
  s.powerLevelText.Set("Highest");
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return s.powerLevelText.Empty(); }));
  int level = 0, system_type = 0;
  GetSystemType(&system_type);
  GetMsPower(system_type, &level);
  EXPECT_EQ(GetWord(s.msPowerLevel), level);
  EXPECT_GE(level, 0);
}

TEST_F(ManualLoopTest, StoreRequestRunsTheStoredSettingsDialog) {
  Start();
  ASSERT_TRUE(Passes(2));
  PostRequest(ManualState().storeRequest);
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard lock(views_.mu);
    return !views_.dialog_system_types.empty();
  }));
  ASSERT_TRUE(Eventually([&] { return window_.count(UIREQ_MANUAL_ENABLE_CONTROLS) >= 1; }));
  EXPECT_GE(window_.count(UIREQ_MANUAL_STORED_LISTS), 1u);
}

// A handoff the test set refused leaves nothing to wait for: the TCH mode
// request is carried out in the same pass, and the apply is not repeated.
TEST_F(ManualLoopTest, Issue24_RefusedHandoffDoesNotHoldTheTchModeRequest) {
  log_.state_ = 4;
  log_.event_ = 0;
  Start();
  ASSERT_TRUE(ShownState(4));
  log_.Answer("SetProtocolMode", 12);
  ManualModeState& s = ManualState();
  s.tchText.Set("20");
  PutWord(s.tchModeRequest, 1);
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(7)") >= 0; }));
  ASSERT_TRUE(Passes(3));
  EXPECT_EQ(log_.Count("SetTchArfcn"), 1);
  EXPECT_EQ(log_.Count("SetProtocolMode(2)"), 1);
  EXPECT_EQ(GetWord(s.tchModeRequest), -1);
  EXPECT_EQ(GetWord(s.applyRequest), 0);
}

// An accepted handoff holds the TCH mode request alone until the handoff
// event ends; the other items are not run again.
TEST_F(ManualLoopTest, Issue24_TchModeRequestWaitsAloneForAnAcceptedHandoff) {
  log_.state_ = 4;
  log_.event_ = 0;
  Start();
  ASSERT_TRUE(ShownState(4));
  log_.Answer("SetProtocolMode", 0);
  ManualModeState& s = ManualState();
  s.tchText.Set("20");
  s.timingAdvanceText.Set("x");  // refused by its parser: one box only
  PutWord(s.tchModeRequest, 1);
  log_.event_ = 9;
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(2)") >= 0; }));
  ASSERT_TRUE(Passes(4));
  EXPECT_EQ(log_.Find("SetProtocolMode(7)"), -1);
  EXPECT_EQ(GetWord(s.tchModeRequest), 1);
  log_.event_ = 0;
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(7)") >= 0; }));
  EXPECT_EQ(log_.Count("SetTchArfcn"), 1);
  EXPECT_EQ(boxes_.count(), 1u);
}

// Talkback to BER times out: the mode shown goes back to talkback and the
// library only records it (+100), without a command.
TEST_F(ManualLoopTest, TimedOutTchModeChangeRestoresThePreviousMode) {
  log_.state_ = 4;
  log_.event_ = 0;
  log_.timed_out_ = 0;
  Start();
  ASSERT_TRUE(ShownState(4));
  SetTchMode(0);
  log_.Answer("SetProtocolMode", 0);
  ManualModeState& s = ManualState();
  PutWord(s.tchModeRequest, 1);
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(7)") >= 0; }));
  log_.timed_out_ = 1;
  log_.event_ = 5;
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetTchMode(100)") >= 0; }));
  EXPECT_EQ(log_.Find("SetProtocolMode(6)"), -1);
  EXPECT_GE(window_.count(UIREQ_ENABLE_MANUAL_SETTINGS), 1u);
}

// A handoff whose reading times out is over: a later TCH mode request is
// carried out at once.
TEST_F(ManualLoopTest, Issue24_TimedOutReadingEndsTheHandoff) {
  log_.state_ = 4;
  log_.event_ = 0;
  log_.timed_out_ = 0;
  Start();
  ASSERT_TRUE(ShownState(4));
  log_.Answer("SetProtocolMode", 0);
  ManualModeState& s = ManualState();
  s.tchText.Set("20");
  PostRequest(s.applyRequest);
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(2)") >= 0; }));
  // The test set gives up on the handoff: no event 9 ever comes.
  log_.event_ = 2;
  log_.timed_out_ = 1;
  ASSERT_TRUE(Passes(2));
  log_.event_ = 0;
  log_.timed_out_ = 0;
  ASSERT_TRUE(Passes(2));
  PutWord(s.tchModeRequest, 2);
  PostRequest(s.applyRequest);
  EXPECT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(8)") >= 0; }));
}

TEST_F(ManualLoopTest, NoBurstsFailsTheCallMeasurement) {
  log_.state_ = 4;
  log_.event_ = 0;
  log_.no_bursts_ = 1;
  Start();
  ASSERT_TRUE(ShownState(4));
  ASSERT_TRUE(Eventually([&] { return log_.Count("GetAllRxReports") >= 2; }));
  const ManualDisplayState d = ManualDisplaySnapshot();
  EXPECT_EQ(d.txPower.verdict, 2);
  EXPECT_EQ(d.txPower.status, 0);
  EXPECT_EQ(d.rxLev.valid, 0);
  EXPECT_EQ(d.reportedPower.valid, 0);
}

TEST_F(ManualLoopTest, Issue24_ExitIsSeenWhileTheStateNeverSettles) {
  // Every reading differs from the one before.
  struct Flipping final : ManualCallObserver {
    std::atomic<int> n{0};
    std::optional<int> BeforeCall(std::string_view, std::string_view) override { return {}; }
    void AfterReading(int* state, int* event, int*, int*, int*, int*) override {
      *state = 3;
      *event = (n++ % 2) ? 1 : 2;
    }
  } flipping;
  SetManualCallObserver(&flipping);
  Start();
  ASSERT_TRUE(Eventually([&] { return flipping.n.load() > 250; }));
  Stop();
}

// A call set up by the buttons, then the loopbacks: BER shows rows 1 and 2,
// RBER rows 1 to 3.
TEST_F(ManualLoopTest, LoopbacksMeasureTheirRows) {
  Start();
  ManualModeState& s = ManualState();
  PostRequest(s.registerClearRequest);
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetProtocolMode(") >= 0; }));
  ASSERT_TRUE(ShownState(3));
  ASSERT_TRUE(Passes(3));
  PostRequest(s.pageEfrPacketRequest);
  ASSERT_TRUE(ShownState(4));
  struct Row {
    int mode;
    int state;
    const char* measure;
    int rows;
  };
  for (const Row& row : {Row{1, 5, "MeasureAllBer(", 2}, Row{2, 6, "MeasureAllRber(", 3}}) {
    SCOPED_TRACE(row.measure);
    ManualDisplay().Reset(EmptyManualDisplay());
    PutWord(s.tchModeRequest, row.mode);
    PostRequest(s.applyRequest);
    ASSERT_TRUE(ShownState(row.state));
    const int measured = log_.Count(row.measure);
    ASSERT_TRUE(Eventually([&] { return log_.Count(row.measure) >= measured + 2; }));
    ASSERT_TRUE(Passes(1));
    const ManualDisplayState d = ManualDisplaySnapshot();
    EXPECT_NE(d.rxRow1.status, 0);
    EXPECT_NE(d.rxRow2.status, 0);
    EXPECT_EQ(d.rxRow3.status != 0, row.rows == 3);
    EXPECT_NE(d.rxRow1.verdict, 2);
  }
  EXPECT_GE(log_.Find("SetProtocolMode(7)"), 0);
  EXPECT_GE(log_.Find("SetProtocolMode(8)"), 0);
  // Cleared down: the simulated set outlives the test.
  PostRequest(s.registerClearRequest);
  EXPECT_TRUE(ShownState(3));
}

// Entering TCH test mode with RestoreTchTest 1 recalls the selected
// configuration; only its one differing offset reaches the test set.
TEST_F(ManualLoopTest, TchTestModeRecallsTheStoredConfiguration) {
  ktest::TempDir dir;
  struct Restore {
    std::string dir = cfg::TchTestDir;
    int32_t restore = cfg::RestoreTchTest;
    ~Restore() {
      cfg::TchTestDir = dir;
      cfg::RestoreTchTest = restore;
    }
  } restore_settings;
  cfg::TchTestDir = dir.path();
  cfg::RestoreTchTest = 1;
  int system_type = 0;
  GetSystemType(&system_type);
  TchTestConfigRecord record;
  record.includeGeneral = 0;
  record.includeCable = 1;
  GetLoBandRfOffset(&record.loBandTxOffset, &record.loBandRxOffset);
  GetHiBandRfOffset(&record.hiBandTxOffset, &record.hiBandRxOffset);
  const int hi_tx = record.hiBandTxOffset;
  record.hiBandRxOffset = record.hiBandRxOffset == -25 ? 25 : -25;
  TchTestStore& store = TchStore();
  ASSERT_TRUE(store.AddTchGroup(system_type, "Bench"));
  int group = 0, config = 0;
  store.FindTchSelection(system_type, "Bench", &group, "Loud", &config);
  ASSERT_NE(group, 0);
  ASSERT_TRUE(store.UpdateTchGroupFile(group, "Loud", TchListOp::kAdd, false));
  store.LoadTchConfigList(group, false);
  ASSERT_TRUE(store.FindTchConfigByName("Loud", &config));
  ASSERT_TRUE(store.WriteTchConfigFile(group, config, record, ""));
  store.SelectTchGroup(group);
  PutWord(ManualState().storedGroup, group);
  PutWord(ManualState().storedConfig, config);

  Start();
  ASSERT_TRUE(EnterTchTestMode());
  ASSERT_TRUE(Eventually([&] { return log_.Find("SetHiBandRfOffset(") >= 0; }));
  const std::string set = log_.Calls()[static_cast<size_t>(log_.Find("SetHiBandRfOffset("))];
  EXPECT_EQ(set, "SetHiBandRfOffset(" + std::to_string(hi_tx) + "," +
                     std::to_string(record.hiBandRxOffset) + ")");
  ASSERT_TRUE(Passes(2));
  for (const char* other : {"SetLoBandRfOffset(", "SetTchArfcn(", "SetMsPower(", "SetRfgenLevel("}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(log_.Find(other), -1);
  }
  EXPECT_GE(window_.count(UIREQ_MANUAL_STORED_LISTS), 1u);
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  EXPECT_TRUE(LeaveTchTestMode());
  Stop();
}

// ApplyTchConfig: what a stored configuration turns into.
TEST(ApplyTchConfigTest, DifferingValuesBecomePendingTexts) {
  ManualModeState& s = ManualState();
  ResetForManualRun(s, true);
  PutWord(s.loBandTxOffset, 10);
  PutWord(s.loBandRxOffset, 10);
  PutWord(s.hiBandTxOffset, 10);
  PutWord(s.hiBandRxOffset, 10);
  struct Row {
    int hi_rx;
    const char* text;
  };
  for (const Row& row : {Row{25, "2.5"}, Row{-25, "-2.5"}, Row{-5, "-0.5"}, Row{130, "13.0"}}) {
    SCOPED_TRACE(row.text);
    PutWord(s.applyRequest, 0);
    TchTestConfig config;
    config.record.includeGeneral = 0;
    config.record.includeCable = 1;
    config.record.loBandTxOffset = 10;
    config.record.loBandRxOffset = 10;
    config.record.hiBandTxOffset = 10;
    config.record.hiBandRxOffset = row.hi_rx;
    ApplyTchConfig(&config);
    EXPECT_EQ(s.hiBandRxText.Get(), row.text);
    EXPECT_TRUE(s.loBandTxText.Empty());
    EXPECT_TRUE(s.loBandRxText.Empty());
    EXPECT_TRUE(s.hiBandTxText.Empty());
    EXPECT_EQ(GetWord(s.applyRequest), 1);
    EXPECT_EQ(GetWord(s.includeCable), 1);
  }
}

TEST(ApplyTchConfigTest, Issue24_StoredPowerCodesRecallAsWordsAndTraceSetsTitle) {
  ManualModeState& s = ManualState();
  ResetForManualRun(s, true);
  struct Row {
    int stored;
    const char* text;
  };
  for (const Row& row : {Row{-300, "Highest"}, Row{-200, "Middle"}, Row{-100, "Lowest"},
                         Row{7, "7"}}) {
    SCOPED_TRACE(row.text);
    PutWord(s.msPowerLevel, 5);
    TchTestConfig config;
    config.record.includeGeneral = 1;
    config.record.msPowerLevel = row.stored;
    config.record.tchArfcn = GetWord(s.tchArfcn);
    config.record.tchTimeslot = GetWord(s.tchTimeslot);
    config.record.rfGenLevel = GetWord(s.rfGenLevel);
    config.record.modulation = GetWord(s.modulation);
    config.record.traceKind = 5;
    PutWord(s.traceKind, 1);
    s.traceTitle.Set("Full Power Profile");
    ApplyTchConfig(&config);
    EXPECT_EQ(s.powerLevelText.Get(), row.text);
    EXPECT_TRUE(s.tchText.Empty());
    EXPECT_EQ(GetWord(s.traceRequest), 5);
    EXPECT_EQ(s.traceTitle.Get(), "In-channel spectrum");
  }
}

TEST(ApplyTchConfigTest, ExternalApplicationAutoRunPostsTheRun) {
  ManualModeState& s = ManualState();
  ResetForManualRun(s, true);
  TchTestConfig config;
  config.record.includeGeneral = 0;
  config.record.includeExtApp = 1;
  config.record.extAppAutoRun = 1;
  config.record.extAppWait = 0;
  config.block = "tool --flag";
  ApplyTchConfig(&config);
  EXPECT_EQ(s.extAppCommand.Get(), "tool --flag");
  EXPECT_EQ(GetWord(s.extAppWait), 0);
  EXPECT_EQ(GetWord(s.runExtAppRequest), 1);
  EXPECT_EQ(GetWord(s.applyRequest), 0);
}

TEST(ExternalApplicationTest, QuotedArgumentWithBlanksStaysOneWord) {
  ktest::TempDir dir;
  const std::string out = dir.Join("args");
  const std::string script =
      dir.Write("count.sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out + "\"\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  auto stop = kplatform::Event::Create(true, false);
  ASSERT_TRUE(RunExternalApplication(script + " \"a b\" c", true, *stop));
  // Waited for: the program has written its words.
  EXPECT_EQ(ktest::ReadFile(out), "2|a b|c|");
}

TEST(ExternalApplicationTest, LineThatCannotStartIsIgnored) {
  auto stop = kplatform::Event::Create(true, false);
  EXPECT_FALSE(RunExternalApplication("/nonexistent/tool arg", true, *stop));
  EXPECT_FALSE(RunExternalApplication("   ", true, *stop));
}

// Real time, bounded: a waited program ends when manual mode is left.
TEST(ExternalApplicationTest, WaitedProgramEndsAtExit) {
  auto stop = kplatform::Event::Create(true, false);
  std::atomic<bool> returned{false};
  auto runner = kplatform::Thread::Start([&] {
    RunExternalApplication("sleep 60", true, *stop);
    returned = true;
  });
  ASSERT_NE(runner, nullptr);
  EXPECT_FALSE(Eventually([&] { return returned.load(); }, std::chrono::milliseconds(200)));
  stop->Set();
  EXPECT_TRUE(Eventually([&] { return returned.load(); }));
  runner->Join();
}

}  // namespace
}  // namespace kestrova
