// kmorv's main window: a bar with the Interrupt button at a fixed height,
// File/Exit and Help/About, the titles of window and server mode, and the
// running and idle states. Its handlers only record: Interrupt calls the
// `interrupt` hook (which sets the run-time's flag), a close or Exit sets
// quit_requested() for the run-time's loop to act on.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>

class QPushButton;

namespace kmorv {

class KmorvMainWindow : public QMainWindow {
 public:
  static constexpr const char* kCaption = "Kestrova-Manager Run-time";

  explicit KmorvMainWindow(std::function<void()> interrupt);

  // Running: Interrupt enabled, the menu bar disabled. Idle: the reverse,
  // and the interrupt request is dropped through `clear_interrupt`.
  void EnterRunning();
  void EnterIdle(const std::function<void()>& clear_interrupt = {});
  bool running() const { return running_; }

  // Window mode: the caption, and "caption - name" while `name` runs
  // (every "&" removed).
  void SetWindowTitleFor(const QString& running_name);
  // Server mode: "Kestrova-Manager server[ - fn][ [port]] - RUNNING|IDLE".
  void SetServerTitle(const QString& function, int port, bool running);

  bool quit_requested() const { return quit_requested_; }
  void ShowAbout();

  QPushButton* interrupt_button() const { return interrupt_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* interrupt_ = nullptr;
  bool running_ = false;
  bool quit_requested_ = false;
};

}  // namespace kmorv
