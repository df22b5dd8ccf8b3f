// kmorv's main window for the driver; see program_window.h.
#include "program_window.h"

#include <QApplication>

#include "language/errors.h"
#include "kui/message_box.h"
#include "kui/window_fit.h"
#include "language/runtime.h"

namespace kmorv {

ProgramWindow::ProgramWindow(const CommandLine& cl)
    : cl_(cl),
      window_([this] {
        if (running_ != nullptr) running_->RequestInterrupt();
      }),
      console_(&window_),
      windows_(&window_) {
  // Windows' default place for a program's first window is the top left
  // of the screen, here stepped clear of other programs' menus (the
  // station's); the output and graph windows then open below the bar.
  kui::PlaceFirstWindow(&window_);
  kui::ShowInFront(&window_);
  // Framed before a running function's title widens it (FitTitle).
  kui::WaitForFrame(&window_);
  // Exit or a confirmed close: the run-time ends at its next poll, from
  // its own frame.
  pump_.set_after_drain([this] {
    if (window_.quit_requested()) throw FatalExit{"$0"};
  });
}

void ProgramWindow::EnterRunning(Runtime& rt, const std::string& name) {
  running_ = &rt;
  if (cl_.server_mode == 0) window_.SetWindowTitleFor(QString::fromStdString(name));
  window_.EnterRunning();
}

void ProgramWindow::EnterIdle() {
  window_.EnterIdle([this] {
    if (running_ != nullptr) running_->ClearInterrupt();
  });
  running_ = nullptr;
  if (cl_.server_mode == 0) window_.SetWindowTitleFor({});
  console_.ResetOutputWindow();
}

void ProgramWindow::ServerTitle(bool running) {
  window_.SetServerTitle(QString::fromStdString(cl_.function), cl_.port, running);
}

void ProgramWindow::WaitForQuit() {
  while (!window_.quit_requested()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A choice may already be waiting: a handler run from idle can leave events
// of other dialogs behind it.
std::optional<ChosenFunction> ProgramWindow::WaitForChoice() {
  while (!window_.quit_requested()) {
    if (std::optional<ChosenFunction> chosen = TakeChoice()) return chosen;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return std::nullopt;
}

std::optional<ChosenFunction> ProgramWindow::TakeChoice() {
  // The title shows the item's text while its function runs.
  if (std::optional<MenuFunction> item = windows_.TakeChosenFunction()) return ChosenFunction{item->name, item->text};
  // A dialog's handler runs under its own name.
  if (std::optional<std::string> handler = windows_.dialogs().NextHandler()) {
    return ChosenFunction{*handler, *handler, true};
  }
  return std::nullopt;
}

void ProgramWindow::FatalBox(const std::string& message) {
  if (QGuiApplication::platformName() == "offscreen") return;
  kui::MessageBox(&window_, QString::fromStdString(message), "KMORV");
}

}  // namespace kmorv
