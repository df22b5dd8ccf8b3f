// The identity of the simulated mobile (SetSimulationTAC): the IMEI text that
// simulated registrations report.
#pragma once

#include <string>
#include <string_view>

namespace cdlib::sim {

// From a type allocation code, the tac-only flag and a serial:
//  tac_only: tac (6 characters, zero-padded on the left) + "0000000000";
//  a 10-character serial: tac + serial (16 characters);
//  an 11-character serial: tac + serial without its 9th character (16);
//  any other serial: tac + serial zero-padded on the left and cut to 9 (15).
// Texts longer than their field keep their first characters.
std::string BuildSimulatedIdentity(std::string_view tac, bool tac_only, std::string_view serial);

// The identity in use: sixteen "0" until SetSimulationTAC.
const std::string& SimulatedIdentity();
bool SimulatedIdentityTacOnly();
// Stores the identity built from the arguments; returns its length.
int SetSimulatedIdentity(std::string_view tac, bool tac_only, std::string_view serial);
// A registration with tac_only drew new digits: they become the identity.
void ReplaceSimulatedIdentityText(std::string text);

}  // namespace cdlib::sim
