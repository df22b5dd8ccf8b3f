// Console devices: every text a script prints and every key it reads passes
// through the active ConsoleDriver. Both devices understand one markup: "@",
// up to eight numbers separated by ";", and a command character.
//
// The standard-output console serves headless runs. It keeps the window
// console's rules for text: "@@" shows "@", "@[name]" includes the named
// file, any other markup shows nothing, CR is dropped and BEL stores nothing;
// lines end in LF, as a Linux program writes them.
#pragma once

#include <cstdio>
#include <string>

namespace kmorv {

struct ConsoleDriver {
  int (*put_text)(void* context, const char* text) = nullptr;
  int (*open)(void* context) = nullptr;
  int (*close)(void* context) = nullptr;
  int (*read_key)(void* context) = nullptr;
  void* context = nullptr;
  // The telnet terminal's key test without waiting (-1: none) and key
  // pushback; other devices leave them empty.
  int (*poll_key)(void* context) = nullptr;
  void (*unget_key)(void* context, int key) = nullptr;
  // The line editor's key source; empty: read_key.
  int (*read_line_key)(void* context) = nullptr;
  // The telnet client's next data byte, waiting; -1 when none can come.
  int (*read_byte)(void* context) = nullptr;
};

constexpr int kKeyEnter = 128;
constexpr int kKeyBackspace = 8;

// Reads the numbers of one markup starting after the "@": up to eight,
// digits only, a missing number counting as 0. Returns the command
// character, or -1 when an eighth ";" ends the text; `*after` is the text
// position after the command character.
struct Markup {
  int numbers[8] = {};
  int semicolons = 0;
};
int ParseMarkupNumbers(const char* text, Markup* markup, const char** after);

// The console of a program without a window, writing to a stdio stream and
// reading keys from another.
class StreamConsole {
 public:
  StreamConsole(std::FILE* out, std::FILE* in) : out_(out), in_(in) {}
  ConsoleDriver Driver();

  int PutText(const char* text);
  int ReadKey();

 private:
  void PutChar(int c);
  void IncludeTextFile(const std::string& name);

  std::FILE* out_;
  std::FILE* in_;
};

// The active driver and its selection. Mode 2 selects the server row when the
// run-time serves a telnet client, else the window row; the headless program
// installs its stream console as the window row.
class Console {
 public:
  void set_window_row(const ConsoleDriver& row) { window_row_ = row; }
  void set_server_row(const ConsoleDriver& row) { server_row_ = row; }
  int SelectConsoleDriver(int mode, bool server_mode);
  int CloseConsoleDriver(int flag);
  int PutText(const char* text);
  int ReadKey();
  int ReadLineKey();
  // -2 when the active device cannot tell.
  int PollKey();
  void UngetKey(int key);
  // A raw byte from the telnet client; -1 on other devices.
  int ReadByte();

 private:
  ConsoleDriver window_row_;
  ConsoleDriver server_row_;
  ConsoleDriver active_;
};

}  // namespace kmorv
