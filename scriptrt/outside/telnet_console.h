// The telnet console: the console device of a server session. Printed text
// becomes VT100 bytes for the client (telnet.h), a line feed gains a carriage
// return, and output is queued in a 512-byte buffer that is sent when full
// and when the outermost print ends. Keys come from the client's bytes with
// the telnet negotiation taken out and answered.
//
// A lost client, and a Ctrl-C when no INTERRUPT function exists, end the
// session by throwing SessionEnded (errors.h) to the server's session point:
// the server itself, and the clients after this one, go on.
#pragma once

#include <string>

#include "language/console.h"
#include "outside/socket_slot.h"
#include "outside/telnet.h"

namespace kmorv {

class Runtime;

class TelnetConsole {
 public:
  static constexpr size_t kBufferBytes = 512;

  // `runtime` receives a client's Ctrl-C; may be null in tests of the bytes.
  TelnetConsole(SocketSlot& client, Runtime* runtime) : client_(client), runtime_(runtime) {}
  ConsoleDriver Driver();

  int PutText(const char* text);
  void PutByte(char c);
  void Flush();
  int ReadKey();
  // The pushed-back key, else the next data byte (waiting when asked); -1 when
  // none has arrived, or after a Ctrl-C. KEY asks without waiting.
  int PollByte(bool wait);
  void UngetKey(int key);

 private:
  int ReadByte(bool wait);
  void TakeCtrlC();

  SocketSlot& client_;
  Runtime* runtime_;
  TelnetReceiver receiver_;
  std::string queued_;
  int row_ = 1;
  int last_key_ = 0;
  bool key_pending_ = false;
};

}  // namespace kmorv
