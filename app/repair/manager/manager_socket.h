// The manager link's one TCP connection: connecting (bounded, with the
// operator's Retry/Cancel), sending with its wait question, the 250-byte
// receive buffer and the reading of fields in the manager record format
// (manager_record.h). Requests, replies and the version exchange are
// manager_client.h's.
//
// NOTES ON THE DESIGN
//
// 1. Every wait (connect, room to send, data to read) has a deadline of the
//    reply wait on the clock seam; poll() waits in short real slices and the
//    deadline is checked between them, so a FakeClock drives the time-outs.
//    Reaching a deadline asks the operator (27912, 27923, 27922); nothing
//    blocks for longer than one wait without a question. A request as a
//    whole, its sending and its reply, has a limit too (kMaxReplyMs), which
//    bytes moving do not move on: a manager that takes or sends a little
//    within every wait is cut off there with the write or read error.
// 2. Connecting never blocks the calling thread beyond the reply wait: the
//    socket is non-blocking from the start (a blocking connect to a host
//    that does not answer holds a thread for about two minutes).
// 3. Sends use MSG_NOSIGNAL: a peer that has gone is the write error 27908,
//    never a SIGPIPE that ends the program with the unit in hand.
// 4. The script run-time's telnet session begins with a control sequence
//    (cursor off, ESC [ ? 2 5 l) ahead of anything its protocol function
//    writes. One such sequence (ESC, '[', parameter and intermediate bytes,
//    one final byte 0x40-0x7E) is skipped at the very start of each
//    connection's input, and nowhere else: an ESC that is not followed by
//    '[' stays the field mark it is.
// 5. One connection and one buffer for the program, used only under the
//    data-source lock (data_sources.h); the class holds no lock itself.
// 6. The server end is a telnet session, which takes a byte 0xFF (IAC) and
//    the byte after it as a command: every 0xFF sent goes doubled, as RFC
//    854 has it, and arrives as the one byte it was. What the server sends
//    comes as plain bytes (its console doubles nothing, and the link asks
//    it for no option), so nothing is undoubled on reading. The spool and
//    the record format keep their bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kplatform/clock.h"

namespace kestrova {

// Message ids of the link (caption 27903); 27917-27920 are activity-line
// texts, 27307 clears the line.
inline constexpr int kStrLinkWriteError = 27908;
inline constexpr int kStrLinkReadClosed = 27909;
inline constexpr int kStrLinkResolve = 27910;
inline constexpr int kStrLinkSocket = 27911;
inline constexpr int kStrLinkConnect = 27912;
inline constexpr int kStrLinkReadError = 27913;
inline constexpr int kStrLinkUnknownResponse = 27914;
inline constexpr int kStrLinkServerMessage = 27915;
inline constexpr int kStrLinkUnknownRecord = 27916;
inline constexpr int kStrLinkAttempting = 27917;
inline constexpr int kStrLinkHistory = 27918;
inline constexpr int kStrLinkLogging = 27919;
inline constexpr int kStrLinkHints = 27920;
inline constexpr int kStrLinkNonBlocking = 27921;
inline constexpr int kStrLinkNoResponse = 27922;
inline constexpr int kStrLinkCannotSend = 27923;
inline constexpr int kStrLinkVersion = 27924;

// The port when TolvexPort is absent: the script run-time's server default.
inline constexpr int kDefaultManagerPort = 23;
// The receive buffer.
inline constexpr size_t kLinkReceiveBytes = 250;
// ReadFieldAlloc's field: up to 255 characters.
inline constexpr size_t kLinkFieldSize = 256;
// What one connection may receive: far above any reply (a busy unit's
// history is some hundred kilobytes), so that a server that sends without
// end is a read error (27913) rather than a client that never returns.
inline constexpr size_t kMaxConnectionBytes = size_t{8} << 20;
// How long a connection's request and reply may take from the connection's
// start, or from the operator's last answer to keep waiting: far above any
// real exchange (a busy unit's history comes in seconds), so that a server
// that sends a byte, or takes a few, within every reply wait is a read
// error (27913) or a write error (27908) rather than a station held with
// no question for as long as the byte bound or the unit allows.
inline constexpr uint32_t kMaxReplyMs = 600'000;

// Where the manager is and how long it may keep us waiting.
struct ManagerLinkSettings {
  bool remote = false;   // VDremote
  std::string host;      // VDSystem, used when remote
  int port = -1;         // TolvexPort, -1 when absent
  int server_wait = -1;  // TolvexServerWait in seconds, -1 when absent

  static ManagerLinkSettings FromConfig();
};

// The operator's side of the link.
class LinkUi {
 public:
  virtual ~LinkUi() = default;
  // A message box captioned 27903 with the ready text; the button pressed.
  virtual int Message(const std::string& text, int flags) = 0;
  // The main window's activity line (UiLinkStatusText).
  virtual void Status(int text_id) = 0;
};
// Through the request bridge.
LinkUi& BridgeLinkUi();

// The texts of the link; the string table takes them once.
void RegisterManagerLinkStrings();
// The text of `id` with "%1" and "%2" replaced, each once.
std::string LinkText(int id, std::string_view first = {}, std::string_view second = {});

class ManagerSocket {
 public:
  explicit ManagerSocket(LinkUi& ui);
  ~ManagerSocket();
  ManagerSocket(const ManagerSocket&) = delete;
  ManagerSocket& operator=(const ManagerSocket&) = delete;

  // The reply wait: `seconds` replaces it when positive (30 at start).
  void SetWaitSeconds(int seconds);
  uint32_t wait_ms() const { return wait_ms_; }

  // ConnectManager: closes any open connection, then connects to the host
  // and port of `settings`. False (the operator told, the activity line
  // cleared) when no connection could be made.
  bool Connect(const ManagerLinkSettings& settings);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // SendBytes: all of `bytes` (each 0xFF doubled on the wire); false
  // (connection closed) on a write error or when the operator stops
  // waiting.
  bool SendBytes(std::string_view bytes);

  // ReadField: one decoded field of at most size - 1 characters, with the
  // unescaped separator that ended it (NUL, EOT, SYN, ESC). A field that
  // fills size - 1 characters ends there with the separator NUL; its
  // remainder is read as the next field. False with an empty text and a
  // NUL separator when the connection is closed (27909) or a read fails.
  bool ReadField(size_t size, std::string* text, char* separator);
  // ReadFieldAlloc: the same for a field of up to 255 characters.
  bool ReadFieldAlloc(std::string* text, char* separator) {
    return ReadField(kLinkFieldSize, text, separator);
  }

 private:
  enum class Wait { kReady, kTimeout, kPastLimit, kError };
  // Waits at most the reply wait, and with `limit` no later than it.
  Wait WaitFor(short events, const kplatform::TimePoint* limit = nullptr);
  bool ConnectOnce(uint32_t address, uint16_t port, int* error);
  bool ReceiveByte(char* c);
  bool NextByte(char* c);
  void ShowError(int id);

  LinkUi& ui_;
  int fd_ = -1;
  uint32_t wait_ms_ = 30000;
  char buffer_[kLinkReceiveBytes] = {};
  size_t length_ = 0;
  size_t position_ = 0;
  bool at_start_ = false;  // nothing read yet on this connection
  size_t received_ = 0;    // bytes this connection has received
  kplatform::TimePoint request_limit_{};  // kMaxReplyMs on from the start
  std::optional<char> held_;
};

}  // namespace kestrova
