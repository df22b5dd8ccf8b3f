// Fixed-pitch lines on a printer; see fixed_pitch_line.h.
#include "repair/printing/fixed_pitch_line.h"

#include "core/results/text_columns.h"

namespace kestrova {

void DrawFixedPitchLine(PrintDevice& device, int y, std::string_view line, int column_width) {
  int column = 0;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = at;
    while (end < line.size() && static_cast<unsigned char>(line[end]) < 0x80) ++end;
    // A letter with marks after it is drawn with them.
    if (end > at && end < line.size() && CharAt(line, end).columns == 0) --end;
    if (end == at) {
      end += CharAt(line, at).bytes;
      end += FitColumns(line.substr(end), 0);
    }
    const std::string_view piece = line.substr(at, end - at);
    device.DrawText(column * column_width, y, piece);
    column += TextColumns(piece);
    at = end;
  }
}

}  // namespace kestrova
