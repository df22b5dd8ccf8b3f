// The message-box helpers. Every box of the main program passes through
// ShowMessageBox: through the request bridge to the window thread while a
// window is attached, else to the installed sink (a recorder in tests).
// Without either (a tool or a test that installed none) the box goes to
// stderr and is answered at once, so nothing ever blocks on a window that
// does not exist.
#include "core/bridge/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"

namespace kestrova {
namespace {

// Where every box goes: the window's sink, a test's recorder, or none. The
// installer restores the one before it (MessageBoxRecorder), so no reset.
std::atomic<MessageBoxSink*>& Sink() {
  static std::atomic<MessageBoxSink*> sink{nullptr};
  return sink;
}

// GetErrorString writes at most 100 characters and a NUL; the buffer keeps
// the size the callers always gave it.
constexpr int kErrorTextBytes = 128;

std::string TestSetErrorText(int error) {
  char text[kErrorTextBytes] = {};
  GetErrorString(error, text);
  text[kErrorTextBytes - 1] = '\0';
  return text;
}

}  // namespace

void SetMessageBoxSink(MessageBoxSink* sink) { Sink().store(sink); }

MessageBoxSink* GetMessageBoxSink() { return Sink().load(); }

int BackOutButton(int flags) {
  switch (flags & 0xF) {
    case kMbOkCancel:
    case kMbYesNoCancel:
    case kMbRetryCancel:
      return kIdCancel;
    case kMbYesNo:
      return kIdNo;
    case kMbAbortRetryIgnore:
      return kIdAbort;
    default:
      return kIdOk;
  }
}

void ShowMessageBoxHere(UiMessageBoxArgs& args) {
  if (MessageBoxSink* sink = Sink().load()) {
    sink->Show(args);
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", args.caption.c_str(), args.text.c_str());
  args.result = FirstButton(args.flags);
}

int ShowMessageBox(const char* text, const char* caption, int flags, int help_id) {
  UiMessageBoxArgs args;
  args.caption = caption ? caption : "";
  args.text = text ? text : "";
  args.flags = flags;
  args.help_id = help_id;
  if (UiWindowAttached()) {
    // Refused only at shutdown: the stop is already signalled, so the
    // caller is told the box was backed out of.
    if (SendToView<MessageBoxView>(UIREQ_MESSAGE_BOX, 0,
                                   [&](MessageBoxView& view) { view.ShowBox(args); }) == 0) {
      return BackOutButton(flags);
    }
    return args.result;
  }
  ShowMessageBoxHere(args);
  return args.result;
}

int ShowMessage(int text_id, int caption_id, int flags, int help_id) {
  return ShowMessageBox(LoadStr(text_id).c_str(), LoadStr(caption_id).c_str(), flags, help_id);
}

int ShowMessageText(const char* text, int caption_id, int flags, int help_id) {
  return ShowMessageBox(text, LoadStr(caption_id).c_str(), flags, help_id);
}

void ShowMessageDetail(int caption_id, int text_id, const char* detail) {
  std::string text = LoadStr(text_id);
  if (detail != nullptr) {
    text += ":- ";
    text += detail;
  }
  ShowMessageBox(text.c_str(), LoadStr(caption_id).c_str(), kMbIconExclamation, 0);
}

void ShowTestSetError(int text_id, int error) { ShowTestSetErrorText(LoadStr(text_id), error); }

void ShowTestSetErrorText(const std::string& shown, int error) {
  std::string text = shown;
  if (error != 0) {
    text += " - ";
    text += TestSetErrorText(error);
  }
  ShowMessageBox(text.c_str(), LoadStr(kStrKestrova).c_str(), kMbIconExclamation, 0);
}

}  // namespace kestrova
