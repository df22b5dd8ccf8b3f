// Messages to frames on the serial link and frames back into messages.
//
// A frame on the wire: L, S (1 to 31), two letters, H (only with the
// NewCommsProtocol setting: the sum of those four), the body, C (the sum of
// everything before it). L counts the bytes before C, so a body holds at most
// 250 bytes (251 without H). Frames are built by the head library's encoder;
// receiving is done here byte by byte, because the link is polled with a
// time-out per byte.
//
// Received frames are stored as N (body length + 2), the letters, the body
// and C, and dispatched to the message that owns their letter pair.
//
// Results of ReceiveFrame: 1 a frame, -1 bad sequence number, -2 bad final
// sum, -3 length too small, -4 time-out.
//
// NOTES: only the script worker thread sends and receives. The receiver task
// leaves the task list while a sender waits, so that a frame is never read by
// two readers. Every wait also ends when the run's abort bit is set.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dictionary.h"
#include "link_serial.h"
#include "message_script.h"
#include "protocol.h"
#include "tasks.h"
#include "timers.h"

namespace headdiag {

// A value of the Settings message, read through its type.
int32_t SettingValue(std::string_view name);

inline constexpr int kFrameBufferBytes = 256;

class FrameLayer : public HeadLink {
 public:
  FrameLayer(BytePort& port, TaskList& tasks);

  // A request: N = body length + 2, the letters, the body. A body too long
  // for one frame is refused with a report, and nothing is sent.
  void SendFrame(std::span<const uint8_t> request) override;
  int ReceiveFrame(std::span<uint8_t, kFrameBufferBytes> buffer);
  int ReceiveAndDispatch() override;
  void PollReceiver();
  int WaitReply() override;
  bool ByteAvailable() override { return port_.ByteAvailable(); }
  void ReportReceiveError(int code) override;
  void RemoveReceiverTask() override { tasks_.RemoveTask(receiver_task_); }
  void InstallReceiverTask() override { tasks_.InstallTask(receiver_task_); }
  std::span<const uint8_t> LastReceivedFrame() override;

  // Sends the descriptor's message without waiting; the received length of
  // the message that receives its letters becomes 0.
  void SendHeadMessage(const ValueDescriptor& descriptor);
  // Sends and reads frames until the reply to its letters came, the
  // SendReplyTimeOut passed or the run was aborted. Silent on a time-out.
  void SendAndWait(const ValueDescriptor& descriptor);
  // Stores the last received frame into the record of its letter pair.
  void DispatchFrame();
  // The byte log is never opened in this program, so there is nothing to
  // close; kept for the end of a compilation.
  void CloseByteLog() {}

  BackgroundTask& receiver_task() { return receiver_task_; }

 private:
  bool NextByte(uint8_t* byte);
  bool WaitForByte(const MessageTimer& timer);
  int ReceiveWithHeaderSum(std::span<uint8_t, kFrameBufferBytes> buffer);
  int ReceiveWithoutHeaderSum(std::span<uint8_t, kFrameBufferBytes> buffer);

  BytePort& port_;
  TaskList& tasks_;
  BackgroundTask receiver_task_;
  cdlib::head::FrameSequence sequence_;
  std::array<uint8_t, kFrameBufferBytes> received_{};
  std::array<uint8_t, kFrameBufferBytes> request_{};
};

}  // namespace headdiag
