// A printer's device context as the printing code sees it: a page in
// device pixels at the printer's resolution, a print job of pages, one
// selected font and a few drawing operations. The window side gives it a
// body (QPrinter and QPainter); the layout arithmetic of claim forms and
// reports stays here and is tested with a fake.
#pragma once

#include <string>
#include <string_view>

#include "core/config/printer_settings.h"

namespace kestrova {

class PrintDevice {
 public:
  virtual ~PrintDevice() = default;

  // The page: width and height in device pixels and in millimetres.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual double PageWidthMm() const = 0;
  virtual double PageHeightMm() const = 0;

  // The print job and its pages; false when the step failed.
  virtual bool StartJob(const std::string& name) = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndJob() = 0;

  // Selects a point font (height in tenths of a point, weight, italic,
  // underline and face from the record).
  virtual void SelectFont(const LogFont& font) = 0;
  // The printer's own fixed-pitch font, in which 80 columns fill a line.
  virtual void SelectDefaultFont() = 0;
  // The selected font: its character height (ascent and descent) and its
  // external leading, in device pixels.
  virtual int FontHeight() const = 0;
  virtual int FontLeading() const = 0;
  virtual int TextWidth(std::string_view text) const = 0;

  // Text with its top-left corner at (x, y).
  virtual void DrawText(int x, int y, std::string_view text) = 0;
  // A solid black line `pen` pixels wide.
  virtual void DrawLine(int x1, int y1, int x2, int y2, int pen) = 0;
  // An unfilled rectangle whose frame, `pen` pixels wide, lies inside it.
  virtual void FrameRect(int left, int top, int right, int bottom, int pen) = 0;
  // A black filled rectangle.
  virtual void FillRect(int left, int top, int right, int bottom) = 0;
};

}  // namespace kestrova
