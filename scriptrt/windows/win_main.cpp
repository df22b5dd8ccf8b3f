// kmorv's main window; see win_main.h.
#include "windows/win_main.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>

#include "kui/message_box.h"
#include "kui/window_fit.h"

namespace kmorv {

KmorvMainWindow::KmorvMainWindow(std::function<void()> interrupt) {
  setObjectName("kmorv_main");
  setWindowTitle(kCaption);
  QMenu* file = menuBar()->addMenu("&File");
  // Exit ends at once; only the system menu's close asks while running.
  file->addAction("E&xit", this, [this] {
    // Hiding sends no close event, so Exit skips closeEvent's question and ends even while a
    // function is running.
    quit_requested_ = true;
    hide();
  });
  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction("&About KMORV...", this, [this] { ShowAbout(); });
  auto* bar = new QWidget(this);
  auto* layout = new QHBoxLayout(bar);
  interrupt_ = new QPushButton("Interrupt", bar);
  interrupt_->setObjectName("interrupt");
  interrupt_->setEnabled(false);
  layout->addWidget(interrupt_);
  layout->addStretch();
  setCentralWidget(bar);
  // The hook is moved into the lambda and checked on each click, so an empty hook leaves the
  // button doing nothing.
  connect(interrupt_, &QPushButton::clicked, this, [interrupt = std::move(interrupt)] {
    if (interrupt) interrupt();
  });
  // The window is the bar and no more: its height stays fixed.
  setFixedHeight(menuBar()->sizeHint().height() + bar->sizeHint().height());
  // Sized now: a window never sized takes its size hint when shown, which
  // is narrower than its title.
  adjustSize();
  kui::FitTitle(this);
}

void KmorvMainWindow::EnterRunning() {
  running_ = true;
  interrupt_->setEnabled(true);
  // These are the bar's top-level menu actions, so disabling each one greys out its whole menu.
  for (QAction* menu : menuBar()->actions()) menu->setEnabled(false);
}

void KmorvMainWindow::EnterIdle(const std::function<void()>& clear_interrupt) {
  // The hook runs before the button and menus change, so an interrupt recorded during the run is
  // dropped before the window shows idle.
  if (clear_interrupt) clear_interrupt();
  running_ = false;
  interrupt_->setEnabled(false);
  for (QAction* menu : menuBar()->actions()) menu->setEnabled(true);
}

void KmorvMainWindow::SetWindowTitleFor(const QString& running_name) {
  QString title = running_name.isEmpty() ? QString(kCaption) : QString("%1 - %2").arg(kCaption, running_name);
  // Every '&' is removed from the whole title: running "R&D" gives "Kestrova-Manager Run-time -
  // RD".
  setWindowTitle(title.remove('&'));
  kui::FitTitle(this);
}

void KmorvMainWindow::SetServerTitle(const QString& function, int port, bool running) {
  QString title = "Kestrova-Manager server";
  if (!function.isEmpty()) title += " - " + function;
  // A negative port leaves out the bracket: ("Tally", -1, false) gives "Kestrova-Manager server -
  // Tally - IDLE".
  if (port >= 0) title += QString(" [%1]").arg(port);
  title += running ? " - RUNNING" : " - IDLE";
  setWindowTitle(title);
  kui::FitTitle(this);
}

void KmorvMainWindow::ShowAbout() {
  kui::MessageBox(this, "Kestrova-Manager (run-time) Version 2.6", "About KMORV");
}

void KmorvMainWindow::closeEvent(QCloseEvent* event) {
  // Only a running window asks, with No as the default button; any answer but Yes keeps the window
  // open and leaves quit_requested_ false.
  if (running_ && kui::MessageBox(this, "Kestrova-Manager application is running. Are you sure you want to exit ?",
                                  "KMORV exit", kui::MB_YESNO | kui::MB_ICONWARNING | kui::MB_DEFBUTTON2) != kui::IDYES) {
    event->ignore();
    return;
  }
  quit_requested_ = true;
  event->accept();
}

}  // namespace kmorv
