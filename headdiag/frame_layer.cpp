/*
 * Frames head messages onto a byte port and reads them back, in one of two wire variants picked
 * per call by the Settings value NewCommsProtocol: with a five-byte checked header, or without
 * one. SendFrame takes a request laid out as L (body length plus 2), two letters and the body,
 * encodes it with the head library and sends it byte by byte. The receive paths read one byte at a
 * time under the CommsRxDataTimeOut limit and rebuild that same layout in received_, with the
 * check byte after the body. DispatchFrame copies the body into the dictionary record named by the
 * letters and calls its reply handler. Receive results are 1 for a good frame and -1 to -4 for
 * faults; WaitReply adds 0 when nothing arrives.
 */
#include "frame_layer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "text_sinks.h"

namespace headdiag {
namespace {

using cdlib::head::EncodeHeadFrame;
using cdlib::head::FrameVariant;
using cdlib::head::HeadFrame;
using cdlib::head::HeadMessage;
using cdlib::head::HeadSum;

// The library's messages hold at most 250 body bytes; the variant without a header sum can carry
// one more, which SendFrame appends by hand.
constexpr int kMaxBodyWithHeaderSum = 250;
constexpr int kMaxBodyWithoutHeaderSum = 251;

bool UpperLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// A header is accepted when the length is at least 5, the sequence is at most 31, both letters are
// capitals and the fifth byte is HeadSum of the first four.
bool ValidHeader(const uint8_t* w) {
  return w[0] >= 5 && w[1] <= 31 && UpperLetter(w[2]) && UpperLetter(w[3]) &&
         HeadSum({w, 4}) == w[4];
}

MessageRecord* ReceiverOf(const MessageRecord& message) {
  return LookupLetters(message.first, message.second);
}

}  // namespace

// Gives 0 when the Settings message or the named value is absent; otherwise it reads the value
// through its type's get method.
int32_t SettingValue(std::string_view name) {
  const DictionaryNode* node = FindValue(FindMessage("Settings"), name);
  if (node == nullptr || node->value == nullptr) return 0;
  const ValueDescriptor& d = *node->value;
  return d.type->get(d);
}

FrameLayer::FrameLayer(BytePort& port, TaskList& tasks)
    : port_(port), tasks_(tasks), receiver_task_([this] { PollReceiver(); }) {}

void FrameLayer::SendFrame(std::span<const uint8_t> request) {
  const bool header_sum = SettingValue("NewCommsProtocol") != 0;
  // For example, L = 7 means 5 body bytes; an empty request gives -2, which the check below
  // rejects.
  const int body = request.empty() ? -2 : int{request[0]} - 2;
  const int limit = header_sum ? kMaxBodyWithHeaderSum : kMaxBodyWithoutHeaderSum;
  // Also rejects a request shorter than the body its L byte claims.
  if (body < 0 || body > limit || request.size() < size_t(body) + 3) {
    // L is one byte: a longer body would wrap it and put a malformed frame
    // on the wire.
    ReportError("Message body of " + std::to_string(std::max(body, 0)) +
                " bytes is too long to send");
    return;
  }
  const char letters[2] = {static_cast<char>(request[1]), static_cast<char>(request[2])};
  HeadMessage message({letters, 2});
  const std::span<const uint8_t> data = request.subspan(3, static_cast<size_t>(body));
  // The library's messages stop at 250 body bytes; a 251st, which only the
  // variant without H can carry, is added to the encoded frame by hand.
  const bool extra_byte = body > kMaxBodyWithHeaderSum;
  message.Bytes(extra_byte ? data.first(kMaxBodyWithHeaderSum) : data);
  HeadFrame frame;
  const FrameVariant variant = header_sum ? FrameVariant::kHeaderSum : FrameVariant::kNoHeaderSum;
  if (!EncodeHeadFrame(message, sequence_.Next(), &frame, variant)) return;
  // The frame was encoded from the first 250 bytes; the length byte goes up by one, the final byte
  // is replaced by the 251st body byte, and a fresh sum over the frame is appended.
  if (extra_byte) {
    const uint8_t last = data.back();
    frame.bytes[0] = static_cast<uint8_t>(frame.bytes[0] + 1);
    frame.bytes[frame.size - 1] = last;
    frame.bytes[frame.size] = HeadSum({frame.bytes.data(), frame.size});
    ++frame.size;
  }
  for (uint8_t byte : frame.view()) port_.SendByte(byte);
}

bool FrameLayer::WaitForByte(const MessageTimer& timer) {
  while (!port_.ByteAvailable()) {
    if (TimerExpired(timer) || RunAborted()) return false;
    PollPause();
  }
  return true;
}

bool FrameLayer::NextByte(uint8_t* byte) {
  MessageTimer timer;
  StartTimer(timer, static_cast<uint32_t>(SettingValue("CommsRxDataTimeOut")));
  if (!WaitForByte(timer)) return false;
  *byte = port_.ReadByte();
  return true;
}

int FrameLayer::ReceiveFrame(std::span<uint8_t, kFrameBufferBytes> buffer) {
  return SettingValue("NewCommsProtocol") != 0 ? ReceiveWithHeaderSum(buffer)
                                               : ReceiveWithoutHeaderSum(buffer);
}

int FrameLayer::ReceiveWithHeaderSum(std::span<uint8_t, kFrameBufferBytes> buffer) {
  uint8_t w[5];
  for (int n = 0; n < 5;) {
    if (!NextByte(&w[n])) return -4;
    // Only the first position skips bytes below 5, since no frame can start with them.
    if (n == 0 && w[0] < 5) continue;  // cannot start a frame
    ++n;
  }
  // Slides the window one byte at a time, so the reader resynchronises after noise or a bad
  // header.
  while (!ValidHeader(w)) {
    std::memmove(w, w + 1, 4);
    if (!NextByte(&w[4])) return -4;
  }
  const int length = w[0];
  // For example, a header length of 9 means 4 body bytes, so L is 6.
  buffer[0] = static_cast<uint8_t>(length - 3);
  buffer[1] = w[2];
  buffer[2] = w[3];
  // The check counts the header sum twice plus every body byte, compared modulo 256.
  unsigned sum = 2u * w[4];
  for (int i = 0; i < length - 5; ++i) {
    if (!NextByte(&buffer[3 + i])) return -4;
    sum += buffer[3 + i];
  }
  uint8_t check = 0;
  if (!NextByte(&check)) return -4;
  buffer[3 + length - 5] = check;
  return check == static_cast<uint8_t>(sum) ? 1 : -2;
}

int FrameLayer::ReceiveWithoutHeaderSum(std::span<uint8_t, kFrameBufferBytes> buffer) {
  uint8_t length = 0;
  // The length byte gets a second full wait before the read counts as timed out.
  if (!NextByte(&length) && !NextByte(&length)) return -4;
  if (length <= 4) return -3;
  uint8_t sequence = 0;
  if (!NextByte(&sequence) || !NextByte(&buffer[1]) || !NextByte(&buffer[2])) return -4;
  // For example, a length of 7 means 3 body bytes and L = 5.
  buffer[0] = static_cast<uint8_t>(length - 2);
  unsigned sum = unsigned{length} + sequence + buffer[1] + buffer[2];
  for (int i = 0; i < length - 4; ++i) {
    if (!NextByte(&buffer[3 + i])) return -4;
    sum += buffer[3 + i];
  }
  uint8_t check = 0;
  if (!NextByte(&check)) return -4;
  buffer[3 + length - 4] = check;
  // The sequence is checked only after the whole frame has been read, so a bad frame still uses up
  // its bytes.
  if (sequence >= 32) return -1;
  return check == static_cast<uint8_t>(sum) ? 1 : -2;
}

int FrameLayer::ReceiveAndDispatch() {
  const int result = ReceiveFrame(received_);
  if (result == 1) {
    DispatchFrame();
  } else {
    ReportReceiveError(result);
  }
  return result;
}

void FrameLayer::PollReceiver() {
  if (port_.ByteAvailable()) ReceiveAndDispatch();
}

int FrameLayer::WaitReply() {
  MessageTimer timer;
  StartTimer(timer, static_cast<uint32_t>(SettingValue("SendReplyTimeOut")));
  return WaitForByte(timer) ? ReceiveAndDispatch() : 0;
}

void FrameLayer::ReportReceiveError(int code) {
  switch (code) {
    case 0: ReportError("No Data received"); break;
    case -4: ReportError("Timed out receiving message"); break;
    case -3: ReportError("Zero length message received"); break;
    case -2: ReportError("Corrupt or invalid checksum"); break;
    case -1: ReportError("Corrupt or invalid packet number"); break;
    default: break;
  }
}

// Spans L + 2 bytes: the L byte, both letters, the body and the check byte.
std::span<const uint8_t> FrameLayer::LastReceivedFrame() {
  return {received_.data(), size_t{received_[0]} + 2};
}

void FrameLayer::DispatchFrame() {
  const int n = received_[0];
  if (!UpperLetter(received_[1]) || !UpperLetter(received_[2])) {
    ReportError("Invalid message letter pair\n");
    return;
  }
  MessageRecord* record = LookupLetters(received_[1], received_[2]);
  if (record == nullptr) {
    ReportError("Don't know how to handle the returned message");
    return;
  }
  const int body = n - 2;
  // A frame with no body is marked -1, so a waiter still sees that a reply came.
  record->received_length = body > 0 ? body : -1;
  if (body > 0) {
    if (record->body == nullptr || record->capacity <= 0) {
      ReportError("No provision for returned message body");
      return;
    }
    int stored = body;
    // An oversized body is still stored, cut to the record's capacity, after the report.
    if (record->capacity < body) {
      ReportError("Insufficient space for the returned message");
      stored = record->capacity;
    }
    std::memcpy(record->body, &received_[3], static_cast<size_t>(stored));
  }
  if (record->reply_handler != nullptr) record->reply_handler(*record);
}

void FrameLayer::SendHeadMessage(const ValueDescriptor& descriptor) {
  const MessageRecord& message = *descriptor.message;
  if (message.first == 0) return;  // a local message has no frame
  request_[1] = static_cast<uint8_t>(message.first);
  request_[2] = static_cast<uint8_t>(message.second);
  const int32_t body = CopySendBody(message, &request_[3], kFrameBufferBytes - 3);
  request_[0] = static_cast<uint8_t>(body + 2);
  // Clears the reply record first, so SendAndWait knows any non-zero length is a new reply.
  if (MessageRecord* receiver = ReceiverOf(message)) receiver->received_length = 0;
  SendFrame({request_.data(), static_cast<size_t>(body) + 3});
}

void FrameLayer::SendAndWait(const ValueDescriptor& descriptor) {
  MessageRecord* reply = ReceiverOf(*descriptor.message);
  RemoveReceiverTask();
  SendHeadMessage(descriptor);
  MessageTimer timer;
  StartTimer(timer, static_cast<uint32_t>(SettingValue("SendReplyTimeOut")));
  // With no reply record, it handles at most one frame, if a byte arrives in time.
  if (reply == nullptr) {
    if (WaitForByte(timer)) PollReceiver();
  } else if (!TimerExpired(timer)) {
    while (reply->received_length == 0 && !RunAborted()) {
      PollReceiver();
      if (TimerExpired(timer)) break;
      // It pauses only when no byte is waiting, so bytes already queued are read at once.
      if (!port_.ByteAvailable()) PollPause();
    }
  }
  InstallReceiverTask();
}

}  // namespace headdiag
