// Lines of fixed-pitch text on a printer (text reports, draft-printer claim
// forms): every character stands at its column, so the columns laid out in
// characters (core/results/text_columns.h) are the columns printed. A
// character the fixed-pitch font lacks comes from another font, whose
// advance is not the column's: a Chinese character drawn within its line
// would push what follows it, and the frame of a table with it, to the right.
#pragma once

#include <string_view>

#include "repair/printing/print_device.h"

namespace kestrova {

// Draws `line` at `y` from x = 0 with columns `column_width` device units
// wide. Runs of ASCII go in one piece, as the font's own advance is the
// column's; each other character, with the marks after it, at its column.
void DrawFixedPitchLine(PrintDevice& device, int y, std::string_view line, int column_width);

}  // namespace kestrova
