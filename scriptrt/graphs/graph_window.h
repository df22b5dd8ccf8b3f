// The graph windows of kmorv on Qt: a frame of class "MorvGraphClass" with
// the "GraphMenu" menus and a status line across the bottom of its client
// area, where the charting library puts its view. Qt handlers only record
// (size, menu command, a clicked point, the close box) and ask for a serve;
// the graph window procedure (graphs.h) then runs from a zero timer, which
// the run-time's waits and the idle loop dispatch.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "graphs/graphs.h"
#include "gswdll32/gswdll32.h"

namespace kmorv {

class QtGraphWindows final : public GraphWindows {
 public:
  // Installs itself and the "DLL Load" box for the binding.
  QtGraphWindows();
  // Closes every graph window and the charting session.
  ~QtGraphWindows() override;
  QtGraphWindows(const QtGraphWindows&) = delete;
  QtGraphWindows& operator=(const QtGraphWindows&) = delete;

  // The window graphs open beside (kmorv's main window); may be null.
  void set_opener(QWidget* opener) { opener_ = opener; }

  std::unique_ptr<GraphFrame> Create(const std::string& title) override;
  std::string ChoosePictureFile() override;
  const void* PrinterSetup() override { return &printer_; }

  // Replaces the save dialog (tests).
  void set_choose_file(std::function<std::string()> choose) { choose_ = std::move(choose); }
  // Prints to this PDF file instead of the default printer (tests).
  void set_print_file(std::string file);
  // Replaces the printer set-up dialog of print mode 1 (tests).
  void set_print_dialog(GSPrintDialog dialog, void* context) {
    printer_.dialog = dialog;
    printer_.context = context;
  }

 private:
  QPointer<QWidget> opener_;
  std::function<std::string()> choose_;
  std::string print_file_;
  GSPrinterSetup printer_{"", nullptr, nullptr, nullptr};
};

}  // namespace kmorv
