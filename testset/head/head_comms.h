// Opening and closing the R740 head as the test-set library does it, on top
// of the shared serial link or the VISA link: the rate hunt, starting the application when the
// loader runs, the configured rate, the firmware check, the warm-up check and
// the start-up commands; on close, "DB" 0 before the reader stops.
//
// Opening, step by step (any failure after the port opened closes it again):
//
//   OpenLink --> hunt --> "ZI" [loader: "DJ" 0x00021030, 5 s] --> rate
//     --> "VW" (firmware) --> version check --> "ZI" (3: not warmed up)
//     --> start-up commands --> open
//
// What the library around it provides comes in as options, so that this
// file needs nothing but the link: the engineering-build flag of the
// library's own version, and the cancelling of a pending deferred action.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "commands.h"
#include "exchange.h"
#include "head_link.h"
#include "link_serial.h"

namespace cdlib::head {

// Where the head's loader starts the application.
inline constexpr uint32_t kHeadLoaderStartAddress = 0x00021030;
// The lowest firmware a library of a released version accepts: 2.00.
inline constexpr int kMinimumHeadMajor = 2;

struct HeadCommsOptions {
  // The library's own version begins "0.0": only a head reporting exactly
  // 0.0 is accepted.
  bool engineering_library = false;
  // Cancels a pending deferred action (the page or SMS repeat) before a new
  // link starts.
  std::function<void()> cancel_deferred_action;
};

// One step of the start-up sequence: a command, whether it waits for its
// reply, and the pause after it.
struct HeadInitStep {
  HeadMessage message;
  bool waits = true;
  uint32_t pause_ms = 0;
};
// The start-up commands in order; the VISA link's also set the system type
// ("DA" 0) after "DW" 192. "DB" 1 is the step whose sending makes closing
// send "DB" 0.
std::vector<HeadInitStep> HeadInitSequence(bool visa = false);

struct HeadFirmware {
  int major = 0;
  int minor = 0;
};

class HeadComms {
 public:
  // `visa` (optional) is the link that opens VISA resources.
  HeadComms(HeadExchange& exchange, HeadLink& serial, HeadCommsOptions options = {},
            HeadLink* visa = nullptr);

  // OpenHeadComms for a serial port, or with `use_visa` for a VISA
  // resource: 0, 7 when open already, 43 for a firmware the library
  // refuses, 56 while the head warms up, 11 when the configured rate cannot
  // be set, or the link's or a command's error (8 with no VISA link).
  int Open(std::string_view port, bool check_version, bool use_visa = false);
  // CloseHeadComms: 0 or 14. `quit_level_thread` (optional) runs once the
  // reader has stopped.
  int Close(const std::function<void()>& quit_level_thread = {});
  // SetHeadBaudRate: records the rate for both links; on an open link
  // moves the link to it.
  int SetBaudRate(int rate_index);
  bool IsOpen() const { return link_->IsOpen(); }

  // Recorded by the last open (cleared at its start); 0.0 when none.
  HeadFirmware firmware() const { return firmware_; }
  HeadCommandSet& commands() { return commands_; }

 private:
  int OpenSteps(bool check_version);
  int CheckFirmware(int read_result) const;
  int SendInitSequence();

  HeadExchange& exchange_;
  HeadLink& serial_;
  HeadLink* visa_;
  HeadLink* link_;  // the link of the last open
  HeadCommandSet commands_;
  HeadCommsOptions options_;
  HeadFirmware firmware_;
  bool autonomous_on_ = false;  // "DB" 1 went out: closing sends "DB" 0
};

}  // namespace cdlib::head
