// The telnet console's byte work, with no socket in sight: the receive side
// of the telnet protocol (negotiation removed, answers collected), the VT100
// translation of the console markup and the decoding of VT100/VT220 keys.
// telnet_console.h joins them to a client socket.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kmorv {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kOptBinary = 0, kOptEcho = 1, kOptSuppressGoAhead = 3;

// The receive state and the two option tables of one client. A server keeps
// one per session: a second client must be answered as the first was.
class TelnetReceiver {
 public:
  // Takes one received byte. Returns the data byte (0-255) or -1 when the
  // byte belonged to the protocol; answers to send are appended to `answers`.
  int Take(uint8_t byte, std::string* answers);

 private:
  void AnswerWill(uint8_t option, std::string* answers);
  void OfferOption(uint8_t option, std::string* answers);
  void Withdraw(uint8_t option, std::string* answers);

  enum State { kData, kAfterIac, kInSub, kSubIac, kAfterWill, kAfterWont, kAfterDo, kAfterDont };
  State state_ = kData;
  uint8_t his_[256] = {};
  uint8_t mine_[256] = {};
};

// Translates console markup into the bytes a VT100 shows it with. `row` is
// the remembered cursor row of the "^" command (starts at 1). Line feeds are
// left as they are; the byte layer adds the CR.
void TranslateMarkup(const char* text, int* row, std::string* out);

// Decodes one key from the client's bytes. `next` gives the next data byte
// or a value below 1 that the caller's rules skip; see TelnetConsole.
int DecodeKey(const std::function<int()>& next);

// Key codes of the cursor keys.
constexpr int kKeyLeft = 129, kKeyRight = 130, kKeyUp = 131, kKeyDown = 132;

}  // namespace kmorv
