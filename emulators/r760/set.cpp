/*
 * Answers one text line at a time for the emulated set. Handle trims the line and sends a query
 * ending in '?' to Query. Anything else is split at its first blank into command and argument and
 * goes to Command, which stores settings that Query reads back. SetMode and PollProtocolState keep
 * a small protocol state machine (3 idle, 4 to 6 in a call by speech word, 7 paging, 9 TCH test)
 * that advances with each status poll. Measurement replies grow their counts per poll, with one
 * counter shared by the TX, BER and RBER queries.
 */
#include "set.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "kplatform/numbers.h"

namespace r760 {
namespace {

// Each poll of a measurement adds this to its counts; the library counts a
// value complete from 100.
constexpr int kCountPerPoll = 40;

// Only blanks and trailing CRs are removed; tabs stay.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string Number(int value) { return kplatform::FormatInt(value); }

// "-80.50DBM" -> -805 tenths, rounded to the nearest tenth.
int TenthsOf(std::string_view text) {
  // Rounds half away from zero by the sign of a leading '-': "-80.56" gives -805.6 - 0.5 = -806.1,
  // truncated to -806.
  return static_cast<int>(kplatform::LeadingDouble(text) * 10 + (text.find('-') == 0 ? -0.5 : 0.5));
}

}  // namespace

std::optional<std::string> R760Set::Handle(std::string_view line) {
  line = Trim(line);
  // Every line counts for leave-systems, empty and unanswered ones too.
  ++commands_;
  std::optional<std::string> reply;
  if (!line.empty() && line.back() == '?') {
    reply = Query(line);
  } else {
    const size_t blank = line.find(' ');
    Command(line.substr(0, blank),
            blank == std::string_view::npos ? std::string_view() : Trim(line.substr(blank + 1)));
  }
  // Tested after the line is handled, so the counted line itself still sees SYSTEMS; the equality
  // fires once, and a later ":TE SYSTEMS" brings the state back.
  if (scenario_.leave_systems_after > 0 && commands_ == scenario_.leave_systems_after) {
    systems_ = false;
  }
  return reply;
}

void R760Set::Command(std::string_view command, std::string_view argument) {
  // Read once for every command; only the numeric settings use it.
  const int value = static_cast<int>(kplatform::LeadingInt(argument));
  if (command == ":TE") {
    systems_ = argument == "SYSTEMS";
  } else if (command == ":SYS:TY") {
    system_word_ = argument;
  } else if (command == ":SYS:VA") {
    variant_word_ = argument;
  } else if (command == ":SYM:CH:C") {
    bcch_ = value;
  } else if (command == ":SYM:CH:T") {
    tch_ = value;
  } else if (command == ":SYM:CH:S") {
    timeslot_ = value;
  } else if (command == ":SYM:MOB") {
    ms_power_ = value;
  } else if (command == ":SYM:TI") {
    timing_advance_ = value;
  } else if (command == ":SYM:RF") {
    level_tenths_ = TenthsOf(argument);
    // With level-limit -300, ":SYM:RF -20.0" keeps -300; a new level also restarts the measurement
    // counts.
    if (scenario_.level_limited) level_tenths_ = std::min(level_tenths_, scenario_.level_limit);
    measure_polls_ = 0;
  } else if (command == ":SYS:LA") {
    lac_ = value;
  } else if (command == ":SYS:BCC") {
    bcc_ = value;
  } else if (command == ":SYS:IMSI") {
    imsi_setting_ = argument;
  } else if (command == ":SYM:SPEECH") {
    speech_word_ = argument;
  } else if (command == ":SYM:MOD") {
    SetMode(argument);
  }
  // Every other setting is taken as it is and not read back.
}

int R760Set::CallState() const {
  if (speech_word_ == "BER") return 5;
  if (speech_word_ == "RBER") return 6;
  return 4;
}

void R760Set::SetMode(std::string_view word) {
  mode_word_ = word;
  procedure_ = Procedure::kNone;
  procedure_polls_ = 0;
  measure_polls_ = 0;
  // Taken before the word changes state_, so speech words act only on a call that is already up.
  const bool in_call = state_ >= 4 && state_ <= 6;
  if (word == "REGISTRATION") {
    ++registrations_;
    state_ = 3;
    sub_state_ = 0;
    // Earlier registrations leave the set in state 3 with no procedure, so the mobile does not
    // report itself registered for them.
    if (registrations_ >= scenario_.register_on) procedure_ = Procedure::kRegistering;
  } else if (word == "PAGE") {
    procedure_ = Procedure::kPaging;
  } else if (word == "HANDOFF") {
    procedure_ = Procedure::kHandoff;
  } else if (word == "CLEARDOWN" || word == "BCCH") {
    state_ = 3;
    sub_state_ = 0;
    mode_word_ = "BCCH";
  } else if (word == "TCHTEST") {
    state_ = 9;
    sub_state_ = 0;
  } else if (in_call) {  // TALKBACK, BER, RBER, SILENCE, TESTSOUND in a call
    speech_word_ = word;
    state_ = CallState();
    sub_state_ = 0;
  }
  // Reset for every word, so the scenario's poll counts start again from this mode.
  call_polls_ = 0;
  idle_polls_ = 0;
}

std::string R760Set::PollProtocolState() {
  // Polls since the last mode word; each procedure runs off this count.
  ++procedure_polls_;
  switch (procedure_) {
    case Procedure::kRegistering:
      // Registration: poll 1 reports sub-state 1; poll 2 reports sub-state 0 and the mobile is
      // registered.
      sub_state_ = procedure_polls_ == 1 ? 1 : 0;
      if (procedure_polls_ > 1) {
        procedure_ = Procedure::kNone;
        registered_ = true;
      }
      break;
    case Procedure::kPaging:
      if (procedure_polls_ <= 2) {
        state_ = 7;
        sub_state_ = 0;
      } else if (scenario_.page_reject) {
        state_ = procedure_polls_ == 3 ? 7 : 3;
        sub_state_ = procedure_polls_ == 3 ? 14 : 0;
        if (procedure_polls_ > 3) procedure_ = Procedure::kNone;
      } else {
        state_ = CallState();
        sub_state_ = 0;
        procedure_ = Procedure::kNone;
      }
      break;
    case Procedure::kHandoff:
      // Handoff: sub-state 9 on poll 1, then 0 from poll 2.
      sub_state_ = procedure_polls_ == 1 ? 9 : 0;
      if (procedure_polls_ > 1) procedure_ = Procedure::kNone;
      break;
    case Procedure::kNone:
      // The counters advance only in the matching state and reset only in SetMode, so the mobile
      // calls and clears at most once per mode word; the poll that triggers the change already
      // reports the new state.
      if (state_ == 3 && scenario_.mobile_calls_on_poll > 0 &&
          ++idle_polls_ == scenario_.mobile_calls_on_poll) {
        state_ = CallState();
        mode_word_ = speech_word_;
      } else if (state_ >= 4 && state_ <= 6 && scenario_.mobile_clears_on_poll > 0 &&
                 ++call_polls_ == scenario_.mobile_clears_on_poll) {
        state_ = 3;
        mode_word_ = "BCCH";
      }
      break;
  }
  return "SYM:P:S 1," + Number(state_) + "," + Number(sub_state_) + ",0,0";
}

std::string R760Set::TxReply() {
  ++measure_polls_;
  // Code 1 on the first poll and 2 on later polls, for every measured field.
  const int code = measure_polls_ > 1 ? 2 : 1;
  // Nominal power of the power-control level (3GPP TS 45.005).
  const bool high_band = system_word_ != "GSM" && (bcch_ >= 512 || state_ != 3);
  // With ms_power_ 5 this gives 33 dBm in the low band and 20 dBm in the high band, sent as
  // "33.10" or "20.10".
  const int dbm = high_band ? 30 - 2 * ms_power_ : 43 - 2 * ms_power_;
  const std::string c = Number(code);
  return "SYM:MEA:T 1,1,25.0," + c + ",6.5," + c + ",1.8," + c + ",PASS," + c + ",0.25," + c +
         "," + Number(dbm) + ".10," + c;
}

std::string R760Set::BerReply() {
  // Gives 40, 80 and 120 on polls 1 to 3, so the third poll completes the value; the counter is
  // shared with the TX and RBER replies.
  const std::string count = Number(++measure_polls_ * kCountPerPoll);
  return "SYM:MEA:B 1,0.25," + count + ",1.50," + count;
}

std::string R760Set::RberReply() {
  const std::string count = Number(++measure_polls_ * kCountPerPoll);
  return "SYM:MEA:R 1,0.10," + count + ",0.50," + count + ",0.05," + count;
}

std::optional<std::string> R760Set::Query(std::string_view q) {
  const Scenario& s = scenario_;
  // Queries must match exactly, case included.
  if (q == "*Idn?") return s.identity;
  if (q == "*OPT?") {
    // 25 fields; the band options are fields 21, 23 and 24.
    std::string reply;
    for (int field = 1; field <= 25; ++field) {
      if (field > 1) reply += ',';
      // With the default options the reply ends ",0,1,0,1,1,0" (fields 20 to 25).
      reply += field == 21 ? Number(s.gsm900)
               : field == 23 ? Number(s.dcs1800)
               : field == 24 ? Number(s.pcs1900)
                             : "0";
    }
    return reply;
  }
  if (q == ":TE?") return std::string("TE ") + (systems_ ? "SYSTEMS" : "MANUAL");
  if (q == ":RFP?") return "RFP " + s.rf_port;
  if (q == ":SYS:TY?") return "SYS:TY " + system_word_;
  if (q == ":SYS:VA?") return "SYS:VA " + variant_word_;
  if (q == ":SYS:LA?") return "SYS:LA " + Number(lac_);
  if (q == ":SYS:BCC?") return "SYS:BCC " + Number(bcc_);
  if (q == ":SYS:IMSI?") return "SYS:IMSI " + imsi_setting_;
  if (q == ":SYM:CH:C?") return "SYM:C:C " + Number(bcch_);
  if (q == ":SYM:CH:T?") return "SYM:C:T " + Number(tch_);
  if (q == ":SYM:CH:S?") return "SYM:C:S " + Number(timeslot_);
  // -805 tenths reads back as "SYM:R -80.5".
  if (q == ":SYM:RF?") return "SYM:R " + kplatform::FormatFixed(level_tenths_ / 10.0, 1);
  // State 3 always reads as BCCH, whatever word was last set.
  if (q == ":SYM:MODE?") return "SYM:M " + (state_ == 3 ? std::string("BCCH") : mode_word_);
  if (q == ":SYM:P:S?") return PollProtocolState();
  // Any state from 4 reports bursts, paging and TCH test included.
  if (q == ":SYM:CA?") return std::string("SYM:CA ") + (state_ >= 4 ? "BURSTS" : "NO_BURSTS");
  if (q == ":SYM:MES?") return std::string("SYM:MES ") + (s.emergency ? "EMERGENCY" : "NORMAL");
  if (q == ":SYM:IMS?") return "SYM:IMS " + std::string(registered_ ? "1," : "0,") + s.imsi;
  if (q == ":SYM:IME?") return "SYM:IME " + std::string(registered_ ? "1," : "0,") + s.imei;
  if (q == ":SYM:D?") return "SYM:D 1," + s.dialled;
  if (q == ":SYM:CL?") return "SYM:CL " + s.classmark;
  if (q == ":SYM:A?") {
    char hex[9];
    // hex holds 8 digits and the terminator; 0x1234ABCD gives "SYM:A 1,#H1234ABCD".
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(s.auth_response));
    return std::string("SYM:A 1,#H") + hex;
  }
  if (q == ":SYM:RE?") {
    // RX level from the tenths: -805 gives 295 / 10 = 29; results outside 0 to 63 are clamped.
    const int rx_lev = std::clamp((level_tenths_ + 1100) / 10, 0, 63);
    const bool call = state_ >= 4 && state_ <= 6;
    return "SYM:RE 1," + Number(ms_power_) + "," + Number(timing_advance_) + "," +
           Number(rx_lev) + ",0," + (call ? "1" : "0");
  }
  if (q == ":SYM:MEA:T?") return TxReply();
  if (q == ":SYM:MEA:B?") return BerReply();
  if (q == ":SYM:MEA:R?") return RberReply();
  // HandleLine then sends nothing and counts no reply.
  return std::nullopt;  // an unknown query gets no answer
}

}  // namespace r760
