// The simulated readings: random values placed around the stored limits,
// the progress of the error-rate counters, the all-Tx latch and the
// synthesised traces.
#pragma once

#include "measure.h"

namespace cdlib::sim {

// Reads. Each first waits 50 ms on `abort` when one is given (pacing only;
// the outcome is not looked at).
// `on_traffic`: the power is drawn at the TCH level even on the control
// channel (the read of a Test operation, which judges at that level).
TestSetError ReadTx(TxQuantity quantity, kplatform::Event* abort, TxReading* reading,
                    bool on_traffic = false);
TestSetError ReadAllTx(kplatform::Event* abort, AllTxReading* reading);
// 32 or 33 when the stored TchMode is not that of the rate's loop (the GPRS
// rates look at nothing).
TestSetError ReadErrorRate(ErrorRate rate, kplatform::Event* abort, ErrorRateReading* reading);
ReportReading ReadReport(ReportValue value, kplatform::Event* abort);

// The deadline of a simulated Test operation (kplatform::kInfinite: none).
uint32_t TestDeadlineMs(const TestRequest& request);

// TraceProfile: kinds 0-5; any other kind changes only byte 0.
void SynthesiseTrace(int kind, TraceBlockBytes* block);

// The five GSM counters (SetTchMode, SpeechQual, loop changes) and the two
// GPRS counters (GPRS test mode) back to 0.
void ResetGsmProgress();
void ResetGprsProgress();
// Registration and GPRS modes: the next control-channel all-Tx read
// measures afresh.
void ClearAllTxLatch();
// Counters 0 and the latch clear (tests).
void ResetReadings();

}  // namespace cdlib::sim
