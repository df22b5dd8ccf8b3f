// The R760A/R770 set itself, without any I/O: its settings, its remote
// "SYSTEMS" state, the protocol states it reports while a mobile registers,
// is paged, calls, hands over and clears, and measurement counts that grow
// with every poll. Written from the wire text alone; the link library's
// own parsers are not used here, so a fault in them is not mirrored.
//
// Protocol states it reports (":SYM:P:S?" "settled,state,sub-state,
// failure,0"): 3 control channel, 4 speech, 5 BER loopback, 6 RBER
// loopback, 7 paging, 9 TCH test mode. Sub-state 1 while a registration
// runs, 9 while a handover runs, 14 when the mobile rejected a page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scenario.h"

namespace r760 {

class R760Set {
 public:
  explicit R760Set(Scenario scenario = {}) : scenario_(std::move(scenario)) {}

  // One received line (without its line end): the reply line without its
  // LF, or nullopt for a command without a reply.
  std::optional<std::string> Handle(std::string_view line);

  const Scenario& scenario() const { return scenario_; }
  int state() const { return state_; }
  bool in_systems_mode() const { return systems_; }
  int level_tenths() const { return level_tenths_; }
  int registrations() const { return registrations_; }

 private:
  enum class Procedure { kNone, kRegistering, kPaging, kHandoff };

  std::optional<std::string> Query(std::string_view command);
  void Command(std::string_view command, std::string_view argument);
  void SetMode(std::string_view word);
  std::string PollProtocolState();
  int CallState() const;
  std::string TxReply();
  std::string BerReply();
  std::string RberReply();

  Scenario scenario_;
  int commands_ = 0;
  bool systems_ = true;
  std::string system_word_ = "GSM";
  std::string variant_word_ = "E_GSM900";
  int bcch_ = 20;
  int tch_ = 30;
  int timeslot_ = 2;
  int ms_power_ = 0;
  int timing_advance_ = 0;
  int level_tenths_ = -800;
  int lac_ = 1;
  int bcc_ = 5;
  std::string imsi_setting_ = "\"001-01-0123456789\"";
  std::string mode_word_ = "BCCH";
  std::string speech_word_ = "TALKBACK";

  int state_ = 3;
  int sub_state_ = 0;
  Procedure procedure_ = Procedure::kNone;
  int procedure_polls_ = 0;
  int idle_polls_ = 0;
  int call_polls_ = 0;
  int registrations_ = 0;
  bool registered_ = false;
  int measure_polls_ = 0;
};

}  // namespace r760
