// What the simulated mobile reports: the canned registration, attach, call
// and SMS data that the simulated procedures fill and the Get operations
// copy, and the simulated procedures and protocol modes that fill them.
#pragma once

#include <memory>
#include <string>

#include "backend.h"
#include "procedure.h"
#include "records.h"

namespace cdlib::sim {

inline constexpr const char* kSimulatedImsi = "001010123456789";
// The number the simulated mobile dials (PlaceCall) and sends its SMS to.
inline constexpr const char* kMobileDialled = "07700900123";
// What GetDialledDigits reports.
inline constexpr const char* kReportedDialled = "01234567898";
inline constexpr const char* kMoSmsText = "SMS Test Message";
// The simulated mobile answers the default challenge with the default
// expected response.
inline constexpr uint32_t kSimulatedAuthResponse = kDefaultAuthentResponse;
inline constexpr int kPowerClass = 2;
inline constexpr int kRevisionPhase2 = 2;
inline constexpr int kA5Bits = 1;
inline constexpr int kGea = 5;

// MobileBandBits of the simulated mobile by GsmSystemType.
int SimulatedBands(int system_type);

// Copies of the last filled data.
RegistrationRecord LastRegistration();
GprsAttachRecord LastAttach();
MoSmsRecord CannedMoSms();
std::string LastMtSmsText();
// Back to nothing reported (tests).
void ResetMobileData();

// The steps of a simulated procedure (MtSmsStatus and, on a text-command
// set, the SMS procedures are refused before).
TestSetError MakeSimulatedProcedure(const ProcedureRequest& request,
                                    std::unique_ptr<ProcedureSteps>* steps);
// StartMtSms: MtSms with no abort event, 5 s and cancel 1.
TestSetError StartSimulatedMtSms(std::string_view text);
// SetProtocolMode.
TestSetError SimulatedProtocolMode(int mode);
// The ProtocolState that a call reaches for the stored TchMode.
int CallState();

}  // namespace cdlib::sim
