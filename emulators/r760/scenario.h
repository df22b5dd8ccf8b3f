// What the emulated R760A/R770 set answers and which faults it plays, read
// from a scenario file. One setting a line; '#' starts a comment. Replies
// and commands are counted from 1 over the set's life.
//
//   identity Zorvik,R770,04211234,10.00,0     the whole "*Idn?" reply
//   bands 1 1 1             GSM 900, DCS 1800, PCS 1900 options ("*OPT?")
//   rf-port TNC_DUPLEX      the ":RFP?" word
//   imsi 001010123456789    the mobile's IMSI (":SYM:IMS?")
//   imei 35-209900-176148-1 the mobile's IMEI (":SYM:IME?")
//   classmark 1,4,1,PHASE2,E900/1800,A5/1/2,YES   the ":SYM:CL?" fields
//   dialled 0123456         the digits the mobile dialled (":SYM:D?")
//   emergency               the mobile's call is an emergency call
//   auth-response 1234ABCD  the response the mobile gives (":SYM:A?")
//   register-on 2           the mobile registers only on the 2nd
//                           "REGISTRATION" (default 1)
//   page-reject             the mobile rejects a page (state 7, sub-state 14)
//   mobile-calls 3          the 3rd ":SYM:P:S?" poll on the control channel
//                           finds the mobile calling (then in the call)
//   mobile-clears 3         the 3rd poll in a call finds the mobile cleared
//   level-limit -300        the generator gives no more than this (0.1 dBm)
//   drop 3                  reply 3 is never sent
//   late 4 200              reply 4 goes out after 200 ms
//   foreign 2               a line with a foreign header goes out before reply 2
//   together 5              reply 5 and the line after it go out in one write
//                           (the next reply is held back until then)
//   long-line 6             600 bytes without a line end, then an LF, before
//                           reply 6
//   leave-systems 7         after the 7th command line the set has left its
//                           remote "SYSTEMS" state (":TE?" answers "MANUAL")
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace r760 {

struct Scenario {
  std::string identity = "Zorvik,R770,04211234,10.00,0";
  int gsm900 = 1;
  int dcs1800 = 1;
  int pcs1900 = 1;
  std::string rf_port = "N_DUPLEX";
  std::string imsi = "001010123456789";
  std::string imei = "35-209900-176148-1";
  std::string classmark = "1,4,1,PHASE2,E900/1800,A5/1/2,YES";
  std::string dialled = "0123456";
  bool emergency = false;
  uint32_t auth_response = 0x5A3C96E1;  // what the test network expects by default
  int register_on = 1;
  bool page_reject = false;
  int mobile_calls_on_poll = 0;
  int mobile_clears_on_poll = 0;
  int level_limit = 0;  // 0: none
  bool level_limited = false;
  std::set<int> drop;
  std::map<int, uint32_t> late_ms;
  std::set<int> foreign;
  std::set<int> together;
  std::set<int> long_line;
  int leave_systems_after = 0;  // 0: never
};

// Parses scenario text; false with "line N: why" in `error`.
bool ParseScenario(std::string_view text, Scenario* out, std::string* error);
bool LoadScenario(const std::string& path, Scenario* out, std::string* error);

}  // namespace r760
