// The printer fonts and their height conversions.
#include "repair/printing/printer_fonts.h"

#include "core/config/config.h"

namespace kestrova {
namespace {

// Holds the four fonts in PrinterFontKind order, so a kind value is the index into them.
struct Fonts {
  bool initialised = false;
  std::array<LogFont, 4> fonts;
};

// A function-local static, so the state exists from its first use and is shared by every function
// below.
Fonts& State() {
  static Fonts state;
  return state;
}

LogFont DefaultFont(int tenths) {
  LogFont f;
  f.height = tenths;
  f.weight = 0;
  f.clip_precision = 1;
  f.pitch_and_family = 2;
  f.face_name = "Arial";
  return f;
}

}  // namespace

void InitPrinterFonts() {
  Fonts& s = State();
  // The flag makes the defaults apply once. Every setter calls this first, so the defaults can
  // never overwrite fonts stored later.
  if (s.initialised) return;
  s.initialised = true;
  // Heights are in tenths of a point: 9, 10, 16 and 28 points, all Arial.
  s.fonts = {DefaultFont(90), DefaultFont(100), DefaultFont(160), DefaultFont(280)};
}

void SetPrinterFonts(const LogFont& small, const LogFont& main, const LogFont& large,
                     const LogFont& huge) {
  InitPrinterFonts();
  State().fonts = {small, main, large, huge};
}

void GetPrinterFonts(LogFont* small, LogFont* main, LogFont* large, LogFont* huge) {
  InitPrinterFonts();
  const auto& f = State().fonts;
  if (small) *small = f[0];
  if (main) *main = f[1];
  if (large) *large = f[2];
  if (huge) *huge = f[3];
}

LogFont GetPrinterFont(int kind) {
  InitPrinterFonts();
  // `at` throws std::out_of_range for any kind outside 0 to 3.
  return State().fonts.at(static_cast<size_t>(kind));
}

void SetPrinterFont(int kind, const LogFont& font) {
  InitPrinterFonts();
  State().fonts.at(static_cast<size_t>(kind)) = font;
}

// There are 720 tenths of a point in an inch, and the result is negated. For example, 100 tenths
// at 96 dpi gives -100*96/720 = -13, truncated from -13.33.
int TenthsToFontHeight(int tenths, int dpi) { return -tenths * dpi / 720; }

int FontHeightToTenths(int height, int dpi) {
  if (dpi == 0) return 0;
  // Back from the dialog: -13 * -720 / 96 = 97 tenths, with remainder 7, which is 5 or more, so it
  // rounds to 100. The remainder is brought into 0..9 so that negative results round the same way.
  int tenths = height * -720 / dpi;
  int rest = tenths % 10;
  if (rest < 0) rest += 10;
  return rest >= 5 ? tenths - rest + 10 : tenths - rest;
}

bool ChoosePrinterFont(LogFont* font, int screen_dpi, const FontDialog& dialog) {
  const int before = font->height;
  // The dialog sees the screen height; `before` restores the record unchanged on Cancel or when no
  // dialog is set.
  font->height = TenthsToFontHeight(before, screen_dpi);
  if (dialog && dialog(font)) {
    font->height = FontHeightToTenths(font->height, screen_dpi);
    return true;
  }
  font->height = before;
  return false;
}

}  // namespace kestrova

namespace kestrova {

void OnPrinterFontCommand(int kind, int screen_dpi, const FontDialog& dialog) {
  LogFont font = GetPrinterFont(kind);
  ChoosePrinterFont(&font, screen_dpi, dialog);
  SetPrinterFont(kind, font);
  // All four fonts are saved even after Cancel; the font of `kind` is then the one it had, so
  // nothing changes but the stored copy.
  const auto& f = State().fonts;
  SavePrinterFonts(f[0], f[1], f[2], f[3]);
}

}  // namespace kestrova
