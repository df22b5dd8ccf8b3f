// The head's state reports: what each sequence of "CS" reports leaves in
// the queue, which procedure events it sets and which follow-up commands it
// sends, in order.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "state_fixture.h"

namespace cdlib::head {
namespace {

using Reports = std::vector<std::array<int, 3>>;

// One row of the table below: the reports are applied in order after `setup`, and then every other
// field is checked against what those reports left behind. A null `setup` is skipped, so a case
// starts from the fixture as it stands.
struct SequenceCase {
  const char *why;
  std::function<void(HeadState &)> setup;
  Reports reports;
  // Compared with the frames the follow-ups sent, as one whole list in order. An empty list
  // therefore means no follow-up command was sent at all.
  std::vector<std::string> sent;
  std::vector<FrameEvent> set;
  std::vector<FrameEvent> not_set;
  std::vector<StateReport> reads;  // successive GetProtocolState results
};

// Compares the five fields a StateReport carries. Any difference fails the read, so a case must
// give all five for each read it lists.
bool SameReport(const ProtocolStateRecord &got, const StateReport &want) {
  return got.state == want.state && got.event == want.event && got.detail == want.detail &&
         got.registered == want.registered && got.attached == want.attached;
}

// Builds the text printed when a read does not match, for example "3,0,0 reg 1 att 0" for an idle
// report after registration.
std::string Describe(const ProtocolStateRecord &r) {
  return std::to_string(r.state) + "," + std::to_string(r.event) + "," + std::to_string(r.detail) +
         " reg " + std::to_string(r.registered) + " att " + std::to_string(r.attached);
}

// Lets a case's setup, which receives the HeadState, change the shared store instead, as the
// TchMode, EFR and offset cases do.
void StoreSetting(const std::function<void(Store &)> &change) { UpdateStore(change); }

class HeadStateSequences : public HeadStateFixture {};

TEST_F(HeadStateSequences, ReportsInQueueEventsAndFollowUpsOut) {
  // The fields of each row, in order, are: why, setup, reports as {state, event, detail},
  // follow-ups sent, events set, events not set, and successive reads.
  const SequenceCase kCases[] = {
      {"the queue's first entry before any report",
       nullptr,
       {},
       {},
       {},
       {},
       {{3, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}},
      {"registration: the idle report after event 1 registers",
       nullptr,
       {{3, 1, 0}, {3, 0, 0}},
       {},
       {FrameEvent::kRegistered},
       {FrameEvent::kControlChannel, FrameEvent::kProtocolFailure},
       {{3, 1, 0, 0, 0}, {3, 0, 0, 1, 0}, {3, 0, 0, 1, 0}}},
      // ARFCN 30: 941.0 MHz down, 896.0 MHz up.
      {"a failed handover re-tunes to the channel before it, in order",
       [](HeadState &s) { s.SetChannelBeforeChange(30, 2); },
       {{4, 9, 0}, {4, 0, 1}},
       {"GA 01", "RN 00", "BH 00 1E", "BI 02", "BQ 38 16 85 40", "BR 35 67 E0 00", "RN 01", "CR"},
       {FrameEvent::kProtocolFailure},
       {FrameEvent::kSpeechState},
       {{4, 9, 0, 0, 0}, {4, 0, 1, 0, 0}}},
      // ARFCN 40: 943.0 MHz down, 898.0 MHz up.
      {"a failed GPRS handover re-tunes and leaves GPRS test mode",
       [](HeadState &s) { s.SetChannelBeforeChange(40, 3); },
       {{10, 35, 0}, {10, 0, 1}},
       {"GA 01", "RN 00", "BH 00 28", "BI 03", "BQ 38 35 09 C0", "BR 35 86 64 80", "RN 01", "CR",
        "PQ 00", "BW 00"},
       {FrameEvent::kProtocolFailure},
       {FrameEvent::kGprsTestMode},
       {}},
      {"the BER loop while TchMode is 2 is ended again",
       [](HeadState &) { StoreSetting([](Store &st) { st.tch_mode = 2; }); },
       {{5, 0, 0}},
       {"ER 01", "ML 00 00", "DI 01"},
       {FrameEvent::kBerLoopState},
       {},
       {}},
      {"a call placed with talkback and EFR brings the codec to EFR",
       [](HeadState &) { StoreSetting([](Store &st) { st.efr_codec_requested = 1; }); },
       {{3, 4, 0}, {4, 0, 0}},
       {"TR 01", "ME 01 01", "DI 01"},
       {FrameEvent::kSpeechState},
       {},
       {}},
      {"a repeated idle report in speech only re-enables the input attenuation",
       nullptr,
       {{3, 4, 0}, {4, 0, 0}, {4, 0, 0}},
       {"TR 01", "DI 01", "GA 01"},
       {FrameEvent::kSpeechState},
       {},
       {}},
      // "FG": RACH level 0 on GSM 900 is 43 dBm, 430 in 0.1 dBm.
      {"back from GPRS test mode to the control channel",
       nullptr,
       {{10, 0, 0}, {3, 0, 0}},
       {"DI 01", "FG 01 AE", "BU", "BW 00", "DI 00"},
       {FrameEvent::kGprsTestMode, FrameEvent::kControlChannel},
       {},
       {}},
      {"a failure on the control channel switches back and deregisters",
       nullptr,
       {{3, 1, 0}, {3, 0, 1}},
       {"BW 00"},
       {FrameEvent::kProtocolFailure},
       {FrameEvent::kRegistered},
       {{3, 1, 0, 0, 0}, {3, 0, 1, 0, 0}}},
      {"an MT SMS delivered",
       nullptr,
       {{3, 22, 0}, {3, 0, 0}},
       {"BW 00"},
       {FrameEvent::kMtSmsDelivered},
       {FrameEvent::kControlChannel},
       {}},
      {"a GPRS attach sets the attached flag",
       nullptr,
       {{3, 1, 0}, {3, 0, 0}, {3, 32, 0}, {3, 0, 0}},
       {},
       {FrameEvent::kGprsAttached},
       {},
       {{3, 1, 0, 0, 0}, {3, 0, 0, 1, 0}, {3, 32, 0, 1, 0}, {3, 0, 0, 1, 1}}},
      {"a call rejected while alerting",
       nullptr,
       {{7, 14, 0}},
       {},
       {FrameEvent::kCallRejected},
       {FrameEvent::kTrafficSetup},
       {}},
      {"a report held until ResumeProtocol is only recorded",
       nullptr,
       {{3, 28, 0}},
       {},
       {},
       {FrameEvent::kControlChannel},
       {{3, 28, 0, 0, 0}}},
      {"a TCH test report on the other band moves the offsets",
       [](HeadState &) {
         // Sets channel 600 and gives the high band offsets of {15, -20}. The expected "FO 00 0F"
         // carries the 15 as 0x0F.
         StoreSetting([](Store &st) {
           st.working.tch_arfcn = 600;
           st.offsets(RfBand::kHigh) = {15, -20};
         });
       },
       {{9, 0, 0}},
       {"FC*", "FO 00 0F"},
       {FrameEvent::kTchTestState},
       {},
       {}},
  };
  // All cases run in one test body, so the fixture's SetUp is called again at the start of each
  // case.
  for (const SequenceCase &c : kCases) {
    SCOPED_TRACE(c.why);
    SetUp();
    if (c.setup) c.setup(state_);
    // Each report goes straight to ApplyProtocolState, as the reader would hand it on, with no
    // serial line involved.
    for (const auto &r : c.reports) state_.ApplyProtocolState(r[0], r[1], r[2]);
    EXPECT_EQ(follow_.sent, c.sent);
    for (FrameEvent e : c.set) EXPECT_TRUE(IsSet(e)) << static_cast<int>(e);
    for (FrameEvent e : c.not_set) EXPECT_FALSE(IsSet(e)) << static_cast<int>(e);
    // Reads may outnumber reports. The first case applies none and reads the same entry twice, and
    // the registration case reads its last entry twice.
    for (size_t k = 0; k < c.reads.size(); ++k) {
      ProtocolStateRecord got;
      state_.TakeReport(&got);
      EXPECT_TRUE(SameReport(got, c.reads[k])) << "read " << k << ": " << Describe(got);
    }
  }
}

// Twenty-five reports with no read in between keep only the last 19. Events 1 to 6 are dropped and
// events 7 to 25 come out oldest first.
TEST_F(HeadStateSequences, TwentyFiveReportsWithoutAReadKeepTheLastNineteen) {
  for (int e = 1; e <= 25; ++e) state_.ApplyProtocolState(3, e, 0);
  EXPECT_EQ(state_.QueuedReports(), 19u);
  for (int e = 7; e <= 25; ++e) {
    ProtocolStateRecord got;
    state_.TakeReport(&got);
    EXPECT_EQ(got.event, e);
  }
  // A read after the queue has emptied still returns event 25, and the count stays at 1 rather
  // than reaching 0.
  ProtocolStateRecord last;
  state_.TakeReport(&last);
  EXPECT_EQ(last.event, 25) << "the newest report stays readable";
  EXPECT_EQ(state_.QueuedReports(), 1u);
}

// The working settings are moved to 50/4 after the channel before the change was set to 30/2. The
// failed handover, event 9 followed by a state 4 report with detail 1, must write 30/2 back.
TEST_F(HeadStateSequences, FailedHandoverPutsTheOldChannelBackIntoTheSettings) {
  state_.SetChannelBeforeChange(30, 2);
  UpdateStore([](Store &st) {
    st.working.tch_arfcn = 50;
    st.working.tch_timeslot = 4;
  });
  state_.ApplyProtocolState(4, 9, 0);
  state_.ApplyProtocolState(4, 0, 1);
  const Store st = ReadStore();
  EXPECT_EQ(st.working.tch_arfcn, 30);
  EXPECT_EQ(st.working.tch_timeslot, 2);
  // The current cell's copy is checked too, so both places the channel is held must agree after
  // the handover fails.
  EXPECT_EQ(st.current_cell().tch_arfcn, 30);
  EXPECT_EQ(st.current_cell().tch_timeslot, 2);
}

// The "IS" and "IA" reports fill the registration data before event 7 arrives. The test expects
// event 7 to clear that data again and to replace the dialled digits with the emergency text.
TEST_F(HeadStateSequences, EmergencyCallReplacesTheDialledDigits) {
  Report("IS", {2, 3, 4});
  Report("IA", {0x12, 0x34, 0x56, 0x78});
  state_.ApplyProtocolState(3, 7, 0);
  DialledRecord dialled;
  state_.ReadDialled(&dialled);
  EXPECT_EQ(dialled.digits, "Emergency Call");
  EXPECT_EQ(dialled.emergency, 1);
  RegistrationRecord info;
  state_.ReadRegistration(&info);
  EXPECT_EQ(info.imsi, "");
  EXPECT_EQ(info.auth_response, 0u);
}

// Which deferred action each report leaves: a page or SMS repeat survives
// the idle report after a registration, anything else arms the watchdog or
// is cancelled by an idle report.
TEST_F(HeadStateSequences, DeferredActionFollowsTheReports) {
  // `running` is the deferred action that is in progress before the reports. `defers` lists, in
  // order, each value the state records through follow_.defers, so an empty list means it deferred
  // nothing.
  struct Case {
    const char *why;
    Deferred running;
    Reports reports;
    std::vector<int> defers;
  };
  const Case kCases[] = {
      {"a procedure report arms the watchdog", Deferred::kNone, {{3, 4, 0}}, {2}},
      {"an idle report cancels it", Deferred::kWatchdog, {{3, 4, 0}, {3, 0, 0}}, {2, 0}},
      {"a page repeat survives the registration",
       Deferred::kPageRepeat,
       {{3, 1, 0}, {3, 0, 0}},
       {}},
      {"an SMS repeat survives a switch to the BCCH",
       Deferred::kSmsRepeat,
       {{3, 15, 0}, {3, 0, 0}},
       {}},
      {"a page repeat ends with the answer", Deferred::kPageRepeat, {{3, 3, 0}, {7, 0, 0}}, {2, 0}},
      {"a failure cancels it", Deferred::kWatchdog, {{3, 4, 0}, {3, 0, 1}}, {2, 0}},
      {"a held report leaves it alone", Deferred::kWatchdog, {{3, 29, 0}}, {}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.why);
    SetUp();
    // Cleared after SetUp, so that only what this case's reports defer is compared.
    follow_.defers.clear();
    // Set before any report, because the expected defers depend on which action is already
    // running; a page repeat, for example, survives the idle report that follows a registration.
    follow_.running = c.running;
    for (const auto &r : c.reports) state_.ApplyProtocolState(r[0], r[1], r[2]);
    EXPECT_EQ(follow_.defers, c.defers);
  }
}

}  // namespace
}  // namespace cdlib::head
