// The four printer fonts of reports and claim forms (small, main, large,
// huge), as point fonts: a record's height is in tenths of a point. The
// defaults apply once per program run, at the first use of any of these.
#pragma once

#include <array>
#include <functional>

#include "core/config/printer_settings.h"

namespace kestrova {

enum PrinterFontKind : int { kSmallFont = 0, kMainFont = 1, kLargeFont = 2, kHugeFont = 3 };

void InitPrinterFonts();
void SetPrinterFonts(const LogFont& small, const LogFont& main, const LogFont& large,
                     const LogFont& huge);
// Copies out each font whose destination is given.
void GetPrinterFonts(LogFont* small, LogFont* main, LogFont* large, LogFont* huge);
LogFont GetPrinterFont(int kind);
void SetPrinterFont(int kind, const LogFont& font);

// The dialog's character height for a height in tenths of a point, at the
// screen's `dpi`, and back: whole points, 5 to 9 tenths rounding up.
int TenthsToFontHeight(int tenths, int dpi);
int FontHeightToTenths(int height, int dpi);

// ChoosePrinterFont's font dialog: shown with a record whose height is the
// screen's character height; true on OK with the record changed.
using FontDialog = std::function<bool(LogFont* font)>;
// Lets the operator change one font; the height the record had comes back
// on Cancel. True on OK.
bool ChoosePrinterFont(LogFont* font, int screen_dpi, const FontDialog& dialog);

}  // namespace kestrova

namespace kestrova {

// The Printer Fonts menu commands: the font of `kind` is offered in the
// dialog, and all four are stored, also when the operator cancelled.
void OnPrinterFontCommand(int kind, int screen_dpi, const FontDialog& dialog);

}  // namespace kestrova
