/*
 * Builds and keeps the simulated mobile's IMEI text in one Identity, created on first use and
 * never destroyed. SetSimulatedIdentity rebuilds it from a TAC and a serial. When only the TAC was
 * set, registrations may swap in generated digits through ReplaceSimulatedIdentityText.
 */
#include "sim/identity.h"

#include <utility>

namespace cdlib::sim {
namespace {

// The first `width` characters of `text`, zero-padded on the left to `width`.
std::string Field(std::string_view text, size_t width) {
  text = text.substr(0, width);
  // This cannot underflow because text was cut to width first; "123" at width 6 gives "000123".
  std::string field(width - text.size(), '0');
  field += text;
  return field;
}

struct Identity {
  std::string text = std::string(16, '0');
  bool tac_only = false;
};

// Heap-allocated and never deleted, so it stays usable during static destruction.
Identity& State() {
  static Identity* const identity = new Identity;
  return *identity;
}

}  // namespace

std::string BuildSimulatedIdentity(std::string_view tac, bool tac_only, std::string_view serial) {
  std::string identity = Field(tac, 6);
  if (tac_only) {
    identity += "0000000000";
  } else if (serial.size() == 10) {
    identity += serial;
  } else if (serial.size() == 11) {
    identity += serial.substr(0, 8);
    // substr(9) is everything from the 10th character on, so "12345678X90" becomes "1234567890".
    identity += serial.substr(9);
  } else {
    identity += Field(serial, 9);
  }
  return identity;
}

const std::string& SimulatedIdentity() { return State().text; }
bool SimulatedIdentityTacOnly() { return State().tac_only; }

int SetSimulatedIdentity(std::string_view tac, bool tac_only, std::string_view serial) {
  Identity& state = State();
  state.text = BuildSimulatedIdentity(tac, tac_only, serial);
  state.tac_only = tac_only;
  // Returns 16 for tac_only and for 10- or 11-character serials, and 15 (6 + 9) otherwise.
  return static_cast<int>(state.text.size());
}

void ReplaceSimulatedIdentityText(std::string text) { State().text = std::move(text); }

}  // namespace cdlib::sim
