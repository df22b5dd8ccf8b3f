// Raw frames written as hexadecimal text: one typed frame line held in a
// UserMessage value, or a message-script file of frame lines to send and
// reply lines to compare with what the head answers.
//
// A frame line has a short form that a person types and the long form that
// the frame byte log writes, so a logged exchange can be replayed:
//   short  N C1 C2 D1 D2 ...        N = body length + 2, e.g. "04 A A 12 34"
//   long   L S C1 C2 [H] D1 ... C   e.g. "07 01 A A 8A 12 34 5A"
// A line is long when the token after its first is longer than one
// character; H is there when NewCommsProtocol of Settings is on.
//
// File lines: "#" a comment; only white space skipped; a leading tab a reply
// line that the next received frame must match; anything else a line to
// send. Every problem is reported through ReportError with its line number
// and the file goes on; only a file that cannot be opened ends early.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dictionary.h"

namespace headdiag {

// The frame layer as this module needs it. The frame layer proper (and the
// serial link under it) implement it; tests use a fake that records frames.
class HeadLink {
 public:
  virtual ~HeadLink() = default;
  // A frame request: byte 0 N = body length + 2, the two letters, the body.
  virtual void SendFrame(std::span<const uint8_t> request) = 0;
  // 1 a frame was received and dispatched, -1 to -4 a receive error.
  virtual int ReceiveAndDispatch() = 0;
  // Waits up to SendReplyTimeOut: 1 a frame, 0 nothing came, -1 to -4 errors.
  virtual int WaitReply() = 0;
  virtual bool ByteAvailable() = 0;
  virtual void ReportReceiveError(int code) = 0;
  // The background receiver task leaves the task list while a script reads.
  virtual void RemoveReceiverTask() = 0;
  virtual void InstallReceiverTask() = 0;
  // The last received frame: N, the two letters, the body, the final sum.
  virtual std::span<const uint8_t> LastReceivedFrame() = 0;
};

// The result a script starts with: no reply is expected yet.
constexpr int kNoReplyExpected = -10;
// The longest line a script file holds; a longer one is cut into two.
constexpr size_t kMaxScriptLine = 1023;

// Parses one frame line, sends it and waits for the first reply frame. The
// result is WaitReply's; a line that is not sent returns `previous`, or the
// result of the last frame drained before it was refused.
int SendScriptLine(HeadLink& link, int line, int previous, std::string_view text);

// Runs the file named by the text value `file_value` (up to its first white
// space); afterwards its message's received length holds the lines read.
void RunMessageScript(HeadLink& link, const ValueDescriptor& file_value);

// Sends the text of a UserMessage value as one frame line.
void SendUserMessage(HeadLink& link, const ValueDescriptor& text_value);

// Binds the RunMessageScript and SendUserMessage write actions to the two
// functions above over `link`; nullptr unbinds them. The link must outlive
// the binding.
void BindMessageScriptActions(HeadLink* link);

}  // namespace headdiag
