#include "message_script.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ascii.h"
#include "format.h"

namespace headdiag {
namespace {

// A frame carries at most this many body bytes: L, one byte, counts the
// five header bytes with the header sum and four without.
constexpr int kMaxBodyWithHeaderSum = 250;
constexpr int kMaxBodyWithoutHeaderSum = 251;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A hex digit; other letters and digits read on as digits (G is 16) and
// anything else as 0, so a malformed pair still gives a defined byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (IsLetter(c)) return Upper(c) - 55;
  return 0;
}

int SettingsValue(const char* name) {
  const DictionaryNode* node = FindValue(FindMessage("Settings"), name);
  return node ? node->value->type->get(*node->value) : 0;
}
bool NewCommsProtocol() { return SettingsValue("NewCommsProtocol") != 0; }

template <typename... A>
void Report(std::string_view format, A... args) {
  ReportError(FormatToText(format, {FormatArg(args)...}));
}

// A cursor over one frame line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void Skip(size_t n) { pos_ = std::min(text_.size(), pos_ + n); }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }
  void SkipToken() {
    while (!AtEnd() && !IsBlank(text_[pos_])) ++pos_;
  }
  size_t TokenLength() const {
    size_t end = pos_;
    while (end < text_.size() && !IsBlank(text_[end])) ++end;
    return end - pos_;
  }
  int TakePair() {
    int value = (HexValue(Peek()) << 4) + HexValue(Peek(1));
    Skip(2);
    return value & 0xFF;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads the length of a send or reply line: the two characters, then the
// long form's sequence token. False (after the report) when the line is bad.
bool ReadLength(LineReader& in, int line, int* n, bool* long_form) {
  char a = in.Peek(), b = in.Peek(1);
  if (!IsAlnum(a) || !IsAlnum(b)) {
    Report("Invalid length on line %d '%c%c'", line, a == '\0' ? ' ' : a, b == '\0' ? ' ' : b);
    return false;
  }
  *n = in.TakePair();
  in.SkipBlanks();
  *long_form = in.TokenLength() > 1;
  if (*long_form) {
    in.SkipToken();
    in.SkipBlanks();
    *n -= NewCommsProtocol() ? 3 : 2;
  }
  if (*n < 2) {
    Report("Invalid length on line %d", line);
    return false;
  }
  return true;
}

// One line of a script file: only tab and 32..126 are kept, at most
// kMaxScriptLine characters; false at the end of the file, where a last
// line without a line end is left unprocessed.
bool ReadScriptLine(std::FILE* file, std::string* line) {
  line->clear();
  for (;;) {
    int c = std::getc(file);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (c == '\t' || (c >= 32 && c <= 126)) {
      line->push_back(static_cast<char>(c));
      if (line->size() == kMaxScriptLine) return true;
    }
  }
}

void CompareReply(HeadLink& link, int line, std::string_view text, int* r) {
  if (*r == kNoReplyExpected) *r = link.WaitReply();
  if (*r != 1) {
    link.ReportReceiveError(*r);
    return;
  }
  LineReader in(text);
  in.SkipBlanks();
  int n = 0;
  bool long_form = false;
  if (!ReadLength(in, line, &n, &long_form)) return;
  std::span<const uint8_t> frame = link.LastReceivedFrame();
  if (frame.size() < 3 || n != frame[0]) {
    Report("Response length mismatch on line %d", line);
    return;
  }
  if (in.Peek() != static_cast<char>(frame[1])) {
    Report("First letter mismatch on line %d", line);
    return;
  }
  in.Skip(1);
  in.SkipBlanks();
  if (in.Peek() != static_cast<char>(frame[2])) {
    Report("Second letter mismatch on line %d", line);
    return;
  }
  in.Skip(1);
  in.SkipBlanks();
  if (long_form && NewCommsProtocol()) {
    in.SkipToken();
    in.SkipBlanks();
  }
  for (int i = 0; i < n - 2; ++i) {
    if (in.AtEnd()) {
      Report("Insufficient data on line %d", line);
      break;
    }
    int byte = in.TakePair();
    size_t at = 3 + static_cast<size_t>(i);
    if (at >= frame.size() || frame[at] != byte) Report("Data byte %d mismatch on line %d", i, line);
    in.SkipBlanks();
  }
  *r = kNoReplyExpected;
}

// The file name: the value's text from its first non-blank up to white space.
std::string ScriptFileName(const ValueDescriptor& value) {
  std::string_view text = value.type->format ? value.type->format(value) : std::string_view();
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_first_of(" \t\r\n", start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace

int SendScriptLine(HeadLink& link, int line, int previous, std::string_view text) {
  LineReader in(text);
  int n = 0;
  bool long_form = false;
  if (!ReadLength(in, line, &n, &long_form)) return previous;
  // L is one byte: a longer body would wrap it and put a malformed frame on
  // the wire.
  int limit = NewCommsProtocol() ? kMaxBodyWithHeaderSum : kMaxBodyWithoutHeaderSum;
  if (n - 2 > limit) {
    Report("Invalid length on line %d", line);
    return previous;
  }
  std::vector<uint8_t> request(static_cast<size_t>(n) + 1, 0);
  request[0] = static_cast<uint8_t>(n);
  if (!IsLetter(in.Peek())) {
    Report("First command letter invalid on line %d", line);
    return previous;
  }
  request[1] = static_cast<uint8_t>(Upper(in.Peek()));
  in.Skip(1);
  in.SkipBlanks();
  if (!IsLetter(in.Peek())) {
    Report("Second command letter invalid on line %d", line);
    return previous;
  }
  request[2] = static_cast<uint8_t>(Upper(in.Peek()));
  in.Skip(1);
  in.SkipBlanks();
  if (long_form && NewCommsProtocol()) {
    in.SkipToken();
    in.SkipBlanks();
  }
  bool complete = true;
  for (int i = 0; i < n - 2; ++i) {
    if (in.AtEnd()) {
      Report("Insufficient data on line %d", line);
      complete = false;
      break;
    }
    if (!IsAlnum(in.Peek()) || !IsAlnum(in.Peek(1)))
      Report("Data byte %d not two hex digits on line %d", i, line);
    request[3 + static_cast<size_t>(i)] = static_cast<uint8_t>(in.TakePair());
    in.SkipBlanks();
  }
  int result = previous;
  while (link.ByteAvailable()) result = link.ReceiveAndDispatch();
  if (!complete) return result;
  link.SendFrame(request);
  return link.WaitReply();
}

void RunMessageScript(HeadLink& link, const ValueDescriptor& file_value) {
  std::string name = ScriptFileName(file_value);
  file_value.message->received_length = 0;
  int r = kNoReplyExpected;
  std::FILE* file = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    ReportError("Failed to open script file");
    return;
  }
  link.RemoveReceiverTask();
  std::string text;
  int line = 0;
  while (ReadScriptLine(file, &text)) {
    ++line;
    size_t first = text.find_first_not_of(" \t");
    if (text.empty() || text[0] == '#' || first == std::string::npos) continue;
    if (text[0] == '\t') {
      CompareReply(link, line, text, &r);
      continue;
    }
    r = SendScriptLine(link, line, r, std::string_view(text).substr(first));
    if (SettingsValue("PauseOnSend") != 0) ReportError("-- Paused --");
  }
  std::fclose(file);
  file_value.message->received_length = line;
  link.InstallReceiverTask();
}

void SendUserMessage(HeadLink& link, const ValueDescriptor& text_value) {
  text_value.message->received_length = 0;
  link.RemoveReceiverTask();
  std::string text(text_value.type->format ? text_value.type->format(text_value) : "");
  int r = SendScriptLine(link, 0, 0, text);
  if (r < 0) link.ReportReceiveError(r);
  link.InstallReceiverTask();
}

namespace {
HeadLink* gBoundLink = nullptr;
}  // namespace

void BindMessageScriptActions(HeadLink* link) {
  gBoundLink = link;
  if (link == nullptr) {
    BindWriteAction(WriteAction::kRunMessageScript, nullptr);
    BindWriteAction(WriteAction::kSendUserMessage, nullptr);
    return;
  }
  BindWriteAction(WriteAction::kRunMessageScript,
                  [](const ValueDescriptor& d) { RunMessageScript(*gBoundLink, d); });
  BindWriteAction(WriteAction::kSendUserMessage,
                  [](const ValueDescriptor& d) { SendUserMessage(*gBoundLink, d); });
}

}  // namespace headdiag
