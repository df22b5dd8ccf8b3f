// The measurements of the text sets: the preconditions and deadlines of
// the Test operations, and one read of ":SYM:MEA:T?", ":SYM:MEA:B?",
// ":SYM:MEA:R?" or ":SYM:RE?" per call. The polling loop is the frame's
// (measure.h).
#pragma once

#include <cstdint>
#include <span>

#include "cdlib.h"
#include "kplatform/sync.h"
#include "measure.h"
#include "store.h"

namespace cdlib::text {

// The deadline of a Test operation's polls, whole seconds (the fraction
// dropped); kplatform::kInfinite for the combined error-rate tests.
uint32_t TextTestDeadlineMs(const TestRequest& request, const Store& store);
TestSetError PrepareTextTest(const TestRequest& request, kplatform::Event* abort,
                             uint32_t* deadline_ms);
TestSetError ReadTx(TxQuantity quantity, TxReading* reading);
TestSetError ReadAllTx(AllTxReading* reading);
TestSetError ReadErrorRates(std::span<const ErrorRate> rates, std::span<ErrorRateReading> readings);
TestSetError ReadReport(ReportValue value, ReportReading* reading);
TestSetError ReadAllReports(RxReportRecord* report);

}  // namespace cdlib::text
