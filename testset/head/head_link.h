// What opening and closing the head (head_comms.h) needs of a link, serial
// port or VISA resource alike: a writer of frames that can be opened, find
// the head's rate, move to another rate and close.
#pragma once

#include <functional>
#include <string_view>

#include "exchange.h"

namespace cdlib::head {

class HeadLink : public FrameWriter {
 public:
  // Opens `name` with its reader running and makes this the exchange's
  // writer: 0, 7 when open already, or the link's own error; a failure
  // leaves it closed.
  virtual int OpenLink(std::string_view name) = 0;
  // Finds the rate the head talks at: 0, 12 not found, or 42.
  virtual int HuntHeadBaudRate() = 0;
  // Records `rate_index` as wanted; on an open link not already at that
  // rate moves the head and the link to it.
  virtual int ChangeHeadBaudRate(int rate_index) = 0;
  // 0, or 14 when not open. `reader_stopped` (optional) runs once the
  // reader has ended.
  virtual int CloseHeadComms(const std::function<void()>& reader_stopped = {}) = 0;
  virtual bool IsOpen() const = 0;
  virtual int configured_rate() const = 0;
  virtual int current_rate() const = 0;
};

}  // namespace cdlib::head
