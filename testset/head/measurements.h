// The head's measurements: the reads behind the Test and Measure operations
// (the loop itself is the frame's, measure.h), the waits for the power level
// and timing advance the mobile reports, and the two trace reads.
//
// Every query is a waiting command ("DV", "DS", "PV", "PW", "VU"; one
// transaction, 5 s reply wait) except "DY", whose samples come as reports.
// A failed query is returned at once; a reply shorter than its layout gives
// 5 and nothing is judged (readings.h has the layouts).
//
// NOTES
//  1. StateMutex is taken only inside HeadState's readers, never across a
//     query or a wait.
//  2. The only state of its own is the number of the last trace request;
//     TxRestartPending lives in HeadState, which the settings and the
//     procedures also set.
#pragma once

#include <cstdint>
#include <span>

#include "commands.h"
#include "head_state.h"
#include "kplatform/sync.h"
#include "measure.h"

namespace cdlib::head {

class HeadMeasurements {
 public:
  HeadMeasurements(HeadCommandSet& commands, HeadState& state)
      : commands_(commands), state_(state) {}

  // The state checks and preparations of a Test operation after the settled
  // level (36, 32, 33, 71, 63; the reported-level waits; "TR" 1) and the
  // deadline of its polls in ms.
  int PrepareTest(const TestRequest& request, kplatform::Event* abort, uint32_t* deadline_ms);

  // One "DV" read: selector 17/18, or 33/34 with the power-versus-time
  // profile, chosen from the state under StateMutex.
  int ReadTx(bool with_profile, AllTxReading* out);
  int MeasureTx(TxQuantity quantity, TxReading* out);
  // Up to `times` power reads until one is complete; a failed read is
  // returned.
  int PollTxPower(int times);

  // One error-rate read for all of `rates` (the same loopback or GPRS
  // query); each reading keeps its status while the level settles.
  int MeasureErrorRates(std::span<const ErrorRate> rates, std::span<ErrorRateReading> readings);

  // The next measurement report ("MM", or "PS" for GPRS): 5000 ms.
  int MeasureReport(ReportValue value, bool gprs, kplatform::Event* abort, ReportReading* out);

  // HeadWaitForMsPower / HeadWaitForMsTiming: 0, 3, 45 or 46.
  int WaitForMsPower(kplatform::Event* abort);
  int WaitForMsTiming(kplatform::Event* abort);

  int TraceProfile(int kind, TraceBlockBytes* block);
  int TracePoint(int kind, int position1, int position2, int* level1, int* level2);

 private:
  int WaitForReported(kplatform::Event* abort, bool power);
  int PrepareTx(bool gprs, kplatform::Event* abort);

  HeadCommandSet& commands_;
  HeadState& state_;
  int trace_request_id_ = 0;  // TraceRequestId: 0-255
};

}  // namespace cdlib::head
