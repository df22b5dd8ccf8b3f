// kdbm's process state, output channels, log file, progress hooks and the
// interrupt guard.
#include <signal.h>

#include <cstdarg>
#include <cstdio>

#include "kdbm.h"

namespace kdbm {
namespace {

// The longest text a channel passes on.
constexpr size_t kMaxText = 199;

// g_host starts at the console host, and SetOutputHost falls back to it when given null, so g_host
// is never null and the text functions below call it without a check.
ConsoleHost g_console_host;
OutputHost* g_host = &g_console_host;
ProgressHook g_progress = nullptr;
PassHook g_pass = nullptr;

// Keeps at most the first kMaxText characters. A 250-character message passes on only its first
// 199, and shorter text passes whole.
std::string Cut(const std::string& text) { return text.substr(0, kMaxText); }

}  // namespace

OutputHost::~OutputHost() = default;

// Prints the caption and text on one stderr line, with each newline turned into a blank. It
// returns false, so a Question asked on the console is always answered no.
bool ConsoleHost::Box(BoxKind, const std::string& caption, const std::string& text) {
  std::string line = caption + ": " + text;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  return false;
}

void ConsoleHost::Pane(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Created on the first call and shared by every caller through the reference.
ManagerState& Manager() {
  static ManagerState state;
  return state;
}

// The log is closed first, because assigning a fresh state would drop the open FILE pointer
// without closing it.
void ResetManager() {
  CloseLogFile();
  Manager() = ManagerState();
}

void SetOutputHost(OutputHost* host) { g_host = host != nullptr ? host : &g_console_host; }

// Takes two passes over the arguments. The first, with a null buffer, only measures; the second
// writes n characters plus the terminating null into the string's own buffer. va_copy is needed
// because the first pass consumes args. A negative n (an encoding error) gives an empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// Errors and warnings are both governed by showErrors and messages by showMessages, while Question
// below is never suppressed.
void ErrorText(const std::string& text) {
  if (Manager().settings.showErrors) g_host->Box(BoxKind::kError, "Error", Cut(text));
}

void WarningText(const std::string& text) {
  if (Manager().settings.showErrors) g_host->Box(BoxKind::kWarning, "Warning", Cut(text));
}

void MessageText(const std::string& text) {
  if (Manager().settings.showMessages) g_host->Box(BoxKind::kMessage, "KDBM", Cut(text));
}

bool Question(const std::string& text) {
  return g_host->Box(BoxKind::kQuestion, "KDBM", Cut(text));
}

// The window gets the cut text as it is. The file gets a CR before each LF, so "a\nb" is stored as
// "a\r\nb", and it is flushed after every call. With no open log, file output is skipped silently.
void ListingText(const std::string& whole) {
  const std::string text = Cut(whole);
  ManagerState& m = Manager();
  if (m.settings.listToWindow) g_host->Pane(text);
  if (m.settings.listToFile && m.log != nullptr) {
    for (char c : text) {
      if (c == '\n') std::fputc('\r', m.log);
      std::fputc(c, m.log);
    }
    std::fflush(m.log);
  }
}

// Any earlier log is closed first. With append the file is extended, otherwise it is truncated. On
// failure log stays null and logName stays empty, so ListingText writes nothing to a file.
bool OpenLogFile(const std::string& name, bool append) {
  ManagerState& m = Manager();
  CloseLogFile();
  m.log = std::fopen(name.c_str(), append ? "ab" : "wb");
  if (m.log == nullptr) return false;
  m.logName = name;
  return true;
}

void CloseLogFile() {
  ManagerState& m = Manager();
  if (m.log != nullptr) std::fclose(m.log);
  m.log = nullptr;
  m.logName.clear();
}

void SetProgressHook(ProgressHook hook) { g_progress = hook; }
// False when no hook is set, otherwise the hook's own answer.
bool ProgressTick() { return g_progress != nullptr && g_progress(); }
void SetPassHook(PassHook hook) { g_pass = hook; }
void NextProgressPass(bool setTotal) {
  if (g_pass != nullptr) g_pass(setTotal);
}

struct IgnoreInterrupts::Saved {
  struct sigaction old {};
};

// Replaces the SIGINT action with "ignore" and keeps the previous one in saved_. The destructor
// puts it back, so an interrupt is ignored for exactly the guard's lifetime and other signals are
// untouched.
IgnoreInterrupts::IgnoreInterrupts() : saved_(std::make_unique<Saved>()) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved_->old);
}

IgnoreInterrupts::~IgnoreInterrupts() { sigaction(SIGINT, &saved_->old, nullptr); }

}  // namespace kdbm
