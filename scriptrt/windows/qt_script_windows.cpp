// The Qt window side of the script commands; see qt_script_windows.h.
#include "windows/qt_script_windows.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrinter>
#include <unistd.h>

#include "language/command_results.h"
#include "kplatform/paths.h"
#include "kui/message_box.h"
#include "language/runtime.h"

namespace kmorv {

// The dialogs take the main window as owner of modal and modeless script dialogs, and the menus
// take its menu bar; with no main window the menus get null instead of calling menuBar(), which
// would otherwise create a bar.
QtScriptWindows::QtScriptWindows(QMainWindow* main)
    : dialogs_(main), menus_(main != nullptr ? main->menuBar() : nullptr) {}

QtScriptWindows::~QtScriptWindows() = default;

std::optional<MenuFunction> QtScriptWindows::TakeChosenFunction() {
  // Each command taken is consumed, including those whose item has no function, so a later call
  // never sees them again; the loop ends with nullopt once TakeChosen has nothing left.
  while (const std::optional<int> command = menus_.TakeChosen()) {
    if (std::optional<MenuFunction> function = menus_.FindMenuFunction(*command)) return function;
  }
  return std::nullopt;
}

int QtScriptWindows::ShowMessageBox(const std::string& caption, const std::string& text, unsigned flags) {
  // Both texts pass through the local 8-bit encoding, and the box is owned by the newest open
  // modal script dialog, or else by the main window.
  return kui::MessageBox(ModalDialogParent(), QString::fromLocal8Bit(text.c_str()),
                         QString::fromLocal8Bit(caption.c_str()), flags);
}

// Linux desktops give one sound for all of MessageBeep's kinds.
void QtScriptWindows::Beep(int /*sound*/) {
  // Counted before the sound, so tests can see how many beeps were asked for even where
  // QApplication::beep makes none.
  ++beeps_;
  QApplication::beep();
}

// WINOPENFILE, WINSAVEFILE (title, filter, options [, directory [, name]]).
int QtScriptWindows::FileDialog(Runtime& rt, ValueNode* args, int op) {
  FileRequest request;
  // Only op 2 asks for a save dialog; any other op value opens a file.
  request.save = op == 2;
  request.owner = ModalDialogParent();
  std::string filter, letters;
  // Title, filter and option letters are read in that order, and the first failure stops before
  // any dialog is shown; the directory and file name after them are optional.
  if (TextArg(rt, args, "#1", &request.title) == kFailed) return kFailed;
  if (TextArg(rt, args->next, "#2", &filter) == kFailed) return kFailed;
  if (TextArg(rt, args->next->next, "#3", &letters) == kFailed) return kFailed;
  ValueNode* rest = args->next->next->next;
  if (rest != nullptr) {
    if (TextArg(rt, rest, "#4", &request.directory) == kFailed) return kFailed;
    if (rest->next != nullptr && TextArg(rt, rest->next, "#5", &request.file_name) == kFailed) return kFailed;
  }
  // An over-long starting name is cut to one less than kFileNameLimit, so it passes the same size
  // check that the chosen path must pass below.
  if (request.file_name.size() >= kFileNameLimit) request.file_name.resize(kFileNameLimit - 1);
  request.filters = ParseFileFilter(filter);
  ApplyFileOptions(letters, &request);
  const std::optional<std::string> chosen = choose_file_(request);
  // A path longer than the name field does not fit: the dialog reports an error.
  if (!chosen || chosen->empty() || chosen->size() >= kFileNameLimit) return rt.Fail("Failed to get filename");
  // With change_directory set by the option letters, the process moves to the chosen file's
  // directory; if chdir fails, the command fails with the same text and stores no result.
  if (request.change_directory) {
    const std::string dir(kplatform::DirectoryPart(*chosen));
    if (!dir.empty() && chdir(dir.c_str()) != 0) return rt.Fail("Failed to get filename");
  }
  rt.result().text = *chosen;
  return kString;
}

// WINPRINTFILE (file name).
int QtScriptWindows::PrintFile(Runtime& rt, ValueNode* args) {
  std::string name;
  if (TextArg(rt, args, "#1", &name) == kFailed) return kFailed;
  // The name is resolved without regard to case, and the probe open happens before the printer
  // set-up, so a missing file fails without showing any dialog.
  const std::string path = kplatform::ResolvePathNoCase(name);
  std::FILE* probe = std::fopen(path.c_str(), "r");
  if (probe == nullptr) return rt.Fail("Cannot open file");
  std::fclose(probe);
  // The printer from an earlier call is reused, so the set-up chosen last carries over; it is put
  // back whether or not the set-up was accepted.
  auto printer = printer_ != nullptr ? std::move(printer_) : std::make_unique<QPrinter>();
  const bool chosen = set_up_printer_(*printer, ModalDialogParent());
  printer_ = std::move(printer);
  // A cancelled set-up fails with no message text.
  if (!chosen) return rt.Fail(nullptr);
  if (!PrintTextFile(path, *printer_)) return rt.Fail("Cannot open file");
  rt.result().integer = 0;
  return kInteger;
}

}  // namespace kmorv
