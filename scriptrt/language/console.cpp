// Console drivers and the markup; see console.h.
#include "language/console.h"

#include <climits>
#include <cstring>

namespace kmorv {

// Reads decimal numbers separated by ';' into the slots, then returns the next character and
// points `*after` past it. "12;3X" gives 12 and 3 and returns 'X'. At a NUL it returns 0 with
// `*after` on the NUL, and at the eighth ';' it returns -1.
int ParseMarkupNumbers(const char* text, Markup* markup, const char** after) {
  *markup = Markup();
  const char* p = text;
  int slot = 0;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9') {
      int& n = markup->numbers[slot];
      // Saturates at INT_MAX instead of overflowing.
      n = n > (INT_MAX - 9) / 10 ? INT_MAX : n * 10 + (c - '0');
      ++p;
      continue;
    }
    if (c == ';') {
      ++p;
      if (++markup->semicolons == 8) {
        *after = p;
        return -1;
      }
      ++slot;
      continue;
    }
    *after = c == 0 ? p : p + 1;
    return c;
  }
}

ConsoleDriver StreamConsole::Driver() {
  ConsoleDriver d;
  d.context = this;
  d.put_text = [](void* self, const char* text) {
    return static_cast<StreamConsole*>(self)->PutText(text);
  };
  d.open = [](void*) { return 0; };
  d.close = [](void* self) { return std::fflush(static_cast<StreamConsole*>(self)->out_); };
  d.read_key = [](void* self) { return static_cast<StreamConsole*>(self)->ReadKey(); };
  return d;
}

void StreamConsole::PutChar(int c) {
  // CR is dropped (lines end in LF here) and BEL stores nothing, as in the
  // window console.
  if (c == '\r' || c == 7) return;
  std::fputc(c, out_);
}

void StreamConsole::IncludeTextFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return;
  // Byte 255 ends the file like EOF, and form feed (12) becomes a newline.
  for (int c = std::fgetc(f); c != EOF && c != 255; c = std::fgetc(f)) {
    PutChar(c == 12 ? '\n' : c);
  }
  std::fclose(f);
}

// "@@" writes one '@' and "@[name]" copies that file's text. Any other markup command is parsed
// and dropped, and a NUL or an eighth ';' inside markup ends the whole text.
int StreamConsole::PutText(const char* text) {
  const char* p = text;
  while (*p != '\0') {
    if (*p != '@') {
      PutChar(static_cast<unsigned char>(*p++));
      continue;
    }
    Markup markup;
    const int command = ParseMarkupNumbers(p + 1, &markup, &p);
    if (command == -1 || command == 0) break;
    if (command == '@') {
      PutChar('@');
    } else if (command == '[') {
      const char* close = std::strchr(p, ']');
      if (close == nullptr) break;  // a name without its "]" ends the text
      IncludeTextFile(std::string(p, close));
      p = close + 1;
    }
  }
  std::fflush(out_);
  return 0;
}

int StreamConsole::ReadKey() {
  const int c = std::fgetc(in_);
  if (c == EOF) return -1;
  // Both CR and LF read as Enter, and DEL (127) reads as Backspace.
  if (c == '\r' || c == '\n') return kKeyEnter;
  if (c == 127) return kKeyBackspace;
  return c;
}

// Only mode 2 switches drivers, copying the server or window row into active_; any other mode
// leaves the current driver in place.
int Console::SelectConsoleDriver(int mode, bool server_mode) {
  if (mode != 2) return 0;
  active_ = server_mode ? server_row_ : window_row_;
  if (active_.open != nullptr) active_.open(active_.context);
  return 0;
}

int Console::CloseConsoleDriver(int flag) {
  if (flag != 0 && active_.close != nullptr) active_.close(active_.context);
  return 0;
}

int Console::PutText(const char* text) {
  return active_.put_text == nullptr ? 0 : active_.put_text(active_.context, text);
}

int Console::ReadKey() {
  return active_.read_key == nullptr ? -1 : active_.read_key(active_.context);
}

// A driver without a line reader falls back to single keys.
int Console::ReadLineKey() {
  return active_.read_line_key == nullptr ? ReadKey() : active_.read_line_key(active_.context);
}

int Console::PollKey() {
  // Without a poll function the result is -2, distinct from the -1 the other readers use.
  return active_.poll_key == nullptr ? -2 : active_.poll_key(active_.context);
}

int Console::ReadByte() {
  return active_.read_byte == nullptr ? -1 : active_.read_byte(active_.context);
}

void Console::UngetKey(int key) {
  if (active_.unget_key != nullptr) active_.unget_key(active_.context, key);
}

}  // namespace kmorv
