// A printer device on QPrinter and QPainter, at the printer's resolution:
// the named printer, or a PDF file when the set-up prints to a file (or
// names our PDF printer), created when the first print job starts. One
// device may run several print jobs; a PDF collects them all as pages of its
// one file.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <functional>
#include <memory>

#include "core/config/config.h"
#include "repair/printing/print_device.h"

namespace kestrova {

class QtPrintDevice final : public PrintDevice {
 public:
  explicit QtPrintDevice(const PrinterSetup& setup);
  ~QtPrintDevice() override;

  int PageWidth() const override;
  int PageHeight() const override;
  double PageWidthMm() const override;
  double PageHeightMm() const override;
  bool StartJob(const std::string& name) override;
  bool StartPage() override;
  bool EndPage() override;
  bool EndJob() override;
  void SelectFont(const LogFont& font) override;
  void SelectDefaultFont() override;
  int FontHeight() const override;
  int FontLeading() const override;
  int TextWidth(std::string_view text) const override;
  void DrawText(int x, int y, std::string_view text) override;
  void DrawLine(int x1, int y1, int x2, int y2, int pen) override;
  void FrameRect(int left, int top, int right, int bottom, int pen) override;
  void FillRect(int left, int top, int right, int bottom) override;

  QPrinter& printer() { return printer_; }

 private:
  QPrinter printer_{QPrinter::HighResolution};
  QPainter painter_;
  QFont font_;
  bool to_file_ = false;
  bool fresh_page_ = false;  // the page the painter began with is unused
};

// The window side of the printer set-ups: the installed printers (CUPS and
// ours), CPrintSetupDlg (owned by `owner`'s window), and devices on
// QPrinter. Installed at start-up.
void InstallQtPrinterSystem(std::function<QWidget*()> owner = {});

}  // namespace kestrova
