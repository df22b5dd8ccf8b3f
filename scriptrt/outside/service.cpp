// The service link: SFILE opens, accepts and closes it, SINPUT reads from
// it; SPRINT is in printing.cpp. In integer mode the peer is the service
// program, which greets with 8 bytes out and the byte 12 back, and sends
// one reply for each byte 12 it receives.
#include <cstring>
#include <string>

#include "language/command_results.h"
#include "outside/outside_commands.h"
#include "language/runtime.h"
#include "outside/script_files.h"

namespace kmorv {
namespace {

constexpr int kDefaultServicePort = 5016;
constexpr char kServiceRequest = 12;
constexpr size_t kServiceLineLimit = 198;

// Any failure on the link drops it, so the next SINPUT reports "No Service Open" instead of
// talking to a half-greeted peer.
int CloseAndFail(Runtime& rt, const char* reason) {
  Files(rt).service.Close();
  return rt.Fail(reason);
}

// The greeting of integer mode: a 32-bit zero and a 32-bit number, in this
// machine's byte order, answered by the byte 12.
int Greet(Runtime& rt, int32_t number) {
  SocketSlot& link = Files(rt).service;
  // The greeting is bytes 0-3 zero and bytes 4-7 the number's raw bytes. A number of 7 therefore
  // gives 00 00 00 00 followed by 7 in host order.
  char greeting[8] = {};
  std::memcpy(greeting + 4, &number, sizeof number);
  if (link.Write(greeting, sizeof greeting) < 0) return CloseAndFail(rt, "Couldn't communicate with sablot");
  // The code waits without limit, apart from the slot's idle limit, for the single answering byte.
  // Any other byte or a read error counts as no response.
  if (link.ReadByte(true) != kServiceRequest) return CloseAndFail(rt, "sablot not responding");
  return kInteger;
}

int Connect(Runtime& rt, const std::string& host, ValueNode* args) {
  ScriptFiles& files = Files(rt);
  if (!SocketSlot::Resolves(host)) return rt.Fail("can't get host by name");
  const int mode = args->next == nullptr ? kNoKind : rt.Evaluate(args->next);
  int32_t port = kDefaultServicePort;
  // This captures the second argument's value when that argument is an integer. Example:
  // SFILE("host", 7) connects to the default port and greets with 7. SFILE("host", 7, 6000) uses
  // 6000 both as the port and as the greeting number.
  int32_t last_integer = rt.result().integer;
  if (mode == kString) {
    // In string mode the second argument's text is the port, converted by CInteger, and no
    // greeting follows.
    port = CInteger(rt.result().text.c_str());
  } else if (ValueNode* port_arg = args->next == nullptr ? nullptr : args->next->next; port_arg != nullptr) {
    if (rt.Evaluate(port_arg) != kInteger) return rt.Fail("#3");
    port = last_integer = rt.result().integer;
  }
  files.service_mode = mode == kString || mode == kInteger ? mode : kServiceClosed;
  if (!files.service.Connect(host, port)) return rt.Fail("Can't connect to Service");
  if (files.service_mode == kServiceClosed) return rt.Fail("#2");
  if (files.service_mode == kInteger && Greet(rt, last_integer) == kFailed) return kFailed;
  // On success the result is the socket handle, which scripts use to tell connections apart.
  return IntegerResult(rt, files.service.handle());
}

}  // namespace

int CmdSfile(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFiles& files = Files(rt);
  const int kind = args == nullptr ? kNoKind : rt.Evaluate(args);
  // Any call that is not an integer first drops the current connection. That includes a call with
  // no arguments or an empty string, which then return -1 as the handle.
  if (kind != kInteger) {
    files.service.Close();
    files.service_mode = kServiceClosed;
  }
  if (kind == kInteger) {
    const int32_t x = rt.result().integer;
    if (x != 0) {
      files.service_listener.Close();
      // A negative number only closes the listener and echoes the number back.
      if (x < 0) return IntegerResult(rt, x);
      if (!files.service_listener.Listen(x)) return rt.Fail("Can't listen on socket");
      return IntegerResult(rt, 0);
    }
    files.service.Close();
    // Zero waits without deadline for a client on the listener. The handle is -1 when no listener
    // is open or the accept fails.
    files.service.AcceptFrom(files.service_listener);
    return IntegerResult(rt, files.service.handle());
  }
  if (kind == kString && !rt.result().text.empty()) return Connect(rt, std::string(rt.result().text), args);
  return IntegerResult(rt, files.service.handle());
}

int CmdSinput(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFiles& files = Files(rt);
  SocketSlot& link = files.service;
  if (!link.open()) return rt.Fail("No Service Open");
  std::string terminators = "\n\f";
  bool wait = true;
  if (files.service_mode == kInteger) {
    // In integer mode, one request byte 12 asks the service program for one reply. Terminators and
    // wait then stay at their defaults, with any arguments ignored.
    if (link.Write(&kServiceRequest, 1) < 0) return CloseAndFail(rt, "Couldn't communicate with sablot");
  } else if (args != nullptr) {
    if (rt.Evaluate(args) != kString) return rt.Fail("#1");
    terminators = rt.result().text;
    if (args->next != nullptr) {
      if (rt.Evaluate(args->next) != kInteger) return rt.Fail("#2");
      wait = rt.result().integer != 0;
    }
  }
  std::string line;
  for (;;) {
    const int b = link.ReadByte(wait);
    // Closure, errors or no socket are reported as "EOF" only before any byte has arrived. Bytes
    // already gathered are returned as a line instead.
    if (line.empty() && (b == kPeerClosed || b == kReceiveError || b == kNoSocket)) return rt.Fail("EOF");
    // A NUL byte, kNothingYet (with wait off) or kIdleTimedOut also ends the line. The terminator
    // itself is dropped, so "ab\n" gives "ab".
    if (b <= 0 || terminators.find(static_cast<char>(b)) != std::string::npos) break;
    line.push_back(static_cast<char>(b));
    // A line stops at 198 bytes even without a terminator. The rest stays buffered for the next
    // SINPUT.
    if (line.size() >= kServiceLineLimit) break;
  }
  rt.result().text = line;
  return kString;
}

}  // namespace kmorv
