// The telnet console; see telnet_console.h.
#include "outside/telnet_console.h"

#include <cstdio>

#include "language/errors.h"
#include "language/runtime.h"

namespace kmorv {

// The console layer calls through plain function pointers with a context. Each lambda casts the
// context back to this object, which must outlive the returned driver.
ConsoleDriver TelnetConsole::Driver() {
  ConsoleDriver d;
  d.context = this;
  d.put_text = [](void* self, const char* text) {
    return static_cast<TelnetConsole*>(self)->PutText(text);
  };
  // Opening the console hides the cursor through the "@-" markup.
  d.open = [](void* self) { return static_cast<TelnetConsole*>(self)->PutText("@-"); };
  d.close = [](void* self) {
    // Through TranslateMarkup, @+ shows the cursor again, @1;24S sets the scroll region, @Z resets
    // attributes and @C clears the screen and homes the cursor. The fflush affects only standard
    // output, not the client.
    static_cast<TelnetConsole*>(self)->PutText("@0V@+@1;24S@Z@C@Z");
    return std::fflush(stdout);
  };
  d.read_key = [](void* self) { return static_cast<TelnetConsole*>(self)->ReadKey(); };
  d.poll_key = [](void* self) { return static_cast<TelnetConsole*>(self)->PollByte(false); };
  d.unget_key = [](void* self, int key) { static_cast<TelnetConsole*>(self)->UngetKey(key); };
  d.read_byte = [](void* self) {
    const int b = static_cast<TelnetConsole*>(self)->ReadByte(true);
    // Every failure becomes -1 for the driver. A client that went away throws before reaching this
    // point.
    return b < 0 ? -1 : b;
  };
  return d;
}

int TelnetConsole::PutText(const char* text) {
  std::string bytes;
  TranslateMarkup(text, &row_, &bytes);
  // Each line feed gains a CR here, since TranslateMarkup leaves line feeds alone. Each call
  // flushes at its end, so text reaches the client at once.
  for (char c : bytes) PutByte(c);
  Flush();
  return 0;
}

void TelnetConsole::PutByte(char c) {
  queued_.push_back(c);
  if (c == '\n') queued_.push_back('\r');
  // Large outputs are sent in chunks of about kBufferBytes instead of growing the queue without
  // bound.
  if (queued_.size() >= kBufferBytes) Flush();
}

void TelnetConsole::Flush() {
  if (queued_.empty()) return;
  client_.Write(queued_.data(), queued_.size());  // a failed send closes the slot
  queued_.clear();
}

int TelnetConsole::ReadByte(bool wait) {
  std::string answers;
  for (;;) {
    const int b = client_.ReadByte(wait);
    if (b == kNoSocket) return kNoSocket;
    if (b == kNothingYet) return -1;
    // Peer closed, receive error and idle time-out all end this client's session.
    if (b < 0) throw SessionEnded{};  // the client went away
    const int data = receiver_.Take(static_cast<uint8_t>(b), &answers);
    // Negotiation answers are sent as soon as a byte produces them, before any further bytes are
    // read.
    if (!answers.empty()) {
      client_.Write(answers.data(), answers.size());
      answers.clear();
    }
    if (data >= 0) return data;
  }
}

// The Interrupt button's fatal "ABORTED BY USER" is for the person at the
// window; a client's Ctrl-C without a handler only ends that client.
void TelnetConsole::TakeCtrlC() {
  if (runtime_ == nullptr) return;
  if (runtime_->FindFunction("INTERRUPT") == nullptr) {
    runtime_->LoadLibraryFunction(nullptr, "INTERRUPT");
    // The library gets one chance to supply an INTERRUPT function. Without one, the Ctrl-C ends
    // only this session instead of aborting the runtime.
    if (runtime_->FindFunction("INTERRUPT") == nullptr) throw SessionEnded{};
  }
  runtime_->RequestInterrupt();
}

int TelnetConsole::PollByte(bool wait) {
  // A key put back by UngetKey is returned before anything new is read.
  if (key_pending_) {
    key_pending_ = false;
    return last_key_;
  }
  const int b = ReadByte(wait);
  if (b == kNoSocket) throw SessionEnded{};
  // Ctrl-C (byte 3) never reaches the script as data. It is reported as -1 after the interrupt has
  // been requested.
  if (b == 3) {
    TakeCtrlC();
    return -1;
  }
  return b;
}

void TelnetConsole::UngetKey(int key) {
  last_key_ = key;
  key_pending_ = true;
}

namespace {
struct ReadAgain {};
}  // namespace

int TelnetConsole::ReadKey() {
  for (;;) {
    try {
      const int key = DecodeKey([this] {
        for (;;) {
          const int b = PollByte(true);
          // Values below 1 are skipped: -1 after Ctrl-C and NUL bytes. A pending interrupt is
          // handled between bytes.
          if (b >= 1) return b;
          if (runtime_ != nullptr && runtime_->interrupt_requested()) {
            runtime_->HandleInterrupt();
            // Throwing restarts DecodeKey from scratch, so an escape sequence cut by the interrupt
            // handler is not finished with unrelated bytes.
            throw ReadAgain{};
          }
        }
      });
      last_key_ = key;
      return key;
    } catch (const ReadAgain&) {
    }
  }
}

}  // namespace kmorv
