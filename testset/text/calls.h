// The call procedures of the text sets (calls.cpp).
#pragma once

#include <memory>

#include "cdlib.h"
#include "procedure.h"

namespace cdlib::text {

// The steps of one procedure; 23 for SMS, 24 for GPRS.
TestSetError MakeTextProcedure(const ProcedureRequest& request,
                               std::unique_ptr<ProcedureSteps>* steps);
// SpeechQual: in a call, the power and timing waits, then TCH mode 0.
TestSetError TextSpeechQual();

}  // namespace cdlib::text
