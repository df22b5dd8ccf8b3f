// The control input of the emulated head; see control.h.
#include "control.h"

#include <charconv>
#include <vector>

namespace r740 {

namespace {

// Skips leading spaces and tabs, then takes up to the next space, tab or carriage return. A
// leading carriage return therefore gives an empty word, which ends any reading loop. At the end
// of the line the rest becomes empty.
std::string_view NextWord(std::string_view* rest) {
  while (!rest->empty() && (rest->front() == ' ' || rest->front() == '\t')) rest->remove_prefix(1);
  const size_t end = rest->find_first_of(" \t\r");
  const std::string_view word = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end);
  return word;
}

// Each word must parse wholly as one base-16 byte. "1FF" is out of range and "4G" leaves
// characters unread, and both reject the whole line. An empty rest gives an empty byte list and
// succeeds.
bool ReadHexWords(std::string_view rest, std::vector<uint8_t>* bytes) {
  bytes->clear();
  for (std::string_view word = NextWord(&rest); !word.empty(); word = NextWord(&rest)) {
    uint8_t b = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), b, 16);
    if (ec != std::errc() || end != word.data() + word.size()) return false;
    bytes->push_back(b);
  }
  return true;
}

// The pair must be exactly two characters, with no check on which characters they are. The
// parameter list may be empty.
bool ReadFrameWords(std::string_view rest, std::string* letters, std::vector<uint8_t>* params) {
  const std::string_view pair = NextWord(&rest);
  if (pair.size() != 2) return false;
  *letters = std::string(pair);
  return ReadHexWords(rest, params);
}

}  // namespace

// `output` is cleared first, so it is empty after any successful command except list. "send" goes
// out at once with sequence 0, while "reply" only changes what the head answers later.
bool RunControlLine(R740Head& head, std::string_view line, std::string* output) {
  output->clear();
  std::string_view rest = line;
  const std::string_view command = NextWord(&rest);
  std::string letters;
  std::vector<uint8_t> params;
  if (command == "send" || command == "reply") {
    if (!ReadFrameWords(rest, &letters, &params)) {
      *output = "cannot read \"" + std::string(line) + "\"";
      return false;
    }
    if (command == "reply") {
      head.SetReply(letters, std::move(params));
    } else if (!head.SendUnsolicited(letters, std::move(params))) {
      *output = "the line is closed";
      return false;
    }
    return true;
  }
  if (command == "raw") {
    // A raw line with no bytes is refused, because it would send nothing.
    if (!ReadHexWords(rest, &params) || params.empty()) {
      *output = "cannot read \"" + std::string(line) + "\"";
      return false;
    }
    if (!head.SendRaw(params)) {
      *output = "the line is closed";
      return false;
    }
    return true;
  }
  // "list" followed by any other word is not accepted and falls through to the unknown-command
  // message.
  if (command == "list" && NextWord(&rest).empty()) {
    for (const ReceivedFrame& r : head.Received()) {
      *output += "#" + std::to_string(r.index) + " seq " + std::to_string(r.frame.sequence) + " " +
                 r.frame.Letters() + " [" + Hex(r.frame.params) + "] " + r.action + "\n";
    }
    return true;
  }
  *output = "unknown command \"" + std::string(line) + "\" (send, raw, reply, list)";
  return false;
}

}  // namespace r740
