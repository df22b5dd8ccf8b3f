// The message-box helpers through which every message of the main program
// is shown. They may be called from any thread. While a window is attached
// to the request bridge (ui_bridge.h) every box travels through it as
// UIREQ_MESSAGE_BOX to the window that shows boxes (MessageBoxView,
// ui_views.h) on the window thread, which returns the id of the button
// pressed; that window shows it with ShowMessageBoxHere.
// Without a window the box goes straight to the registered sink (a recorder
// in tests).
#pragma once

#include <string>

namespace kestrova {

// MessageBox style flags and button ids, as the stored scripts and help
// contexts number them.
inline constexpr int kMbOk = 0x0;
inline constexpr int kMbOkCancel = 0x1;
inline constexpr int kMbAbortRetryIgnore = 0x2;
inline constexpr int kMbYesNoCancel = 0x3;
inline constexpr int kMbYesNo = 0x4;
inline constexpr int kMbRetryCancel = 0x5;
inline constexpr int kMbIconStop = 0x10;
inline constexpr int kMbIconQuestion = 0x20;
inline constexpr int kMbIconExclamation = 0x30;
inline constexpr int kMbIconInformation = 0x40;
inline constexpr int kMbDefButton2 = 0x100;
inline constexpr int kMbDefButton3 = 0x200;
inline constexpr int kMbHelp = 0x4000;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5,
                     kIdYes = 6, kIdNo = 7;

// The argument block of a message-box request, in its documented order.
struct UiMessageBoxArgs {
  std::string caption;
  std::string text;
  int flags = 0;
  int help_id = 0;
  int result = 0;  // written by whoever shows the box
};

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  // Shows the box, blocks until it is closed, and stores the button in
  // args.result.
  virtual void Show(UiMessageBoxArgs& args) = 0;
};

// The first button of the set that `flags` names (IDOK for OK boxes, IDYES
// for Yes/No ...), and the default button (MB_DEFBUTTON2/3 move it along).
int FirstButton(int flags);
int DefaultButton(int flags);

// Installs the sink (nullptr: none). Without a sink a box is written to
// stderr and answered with the first button of its set.
void SetMessageBoxSink(MessageBoxSink* sink);
MessageBoxSink* GetMessageBoxSink();

// The button that backs out of a box that could not be shown (a request
// refused at shutdown): Cancel, else No, else Abort, else OK.
int BackOutButton(int flags);

// Shows the box on the calling thread, without the bridge: the installed
// sink, else stderr with the first button as the answer. The window side of
// UIREQ_MESSAGE_BOX ends here.
void ShowMessageBoxHere(UiMessageBoxArgs& args);

int ShowMessageBox(const char* text, const char* caption, int flags, int help_id);
int ShowMessage(int text_id, int caption_id, int flags, int help_id);
int ShowMessageText(const char* text, int caption_id, int flags, int help_id);
void ShowMessageDetail(int caption_id, int text_id, const char* detail);
void ShowTestSetError(int text_id, int error);
// The same box with a ready text (one that names what failed).
void ShowTestSetErrorText(const std::string& text, int error);

}  // namespace kestrova
