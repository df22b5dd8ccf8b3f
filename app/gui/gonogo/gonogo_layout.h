// The Go/NoGo window's picture layout files, read without drawing anything:
// "BITMAPS.INFO" (background pictures), "ZORVIKLOGO.INFO" (logo tiles) and
// "STATUS.INFO" (frames of the status animation). Each is looked for in the
// Custom and then the Standard configuration directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kplatform/ini.h"

namespace kestrova {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// One tile: the picture (a file name; empty for the built-in logo), where
// and how large it is drawn. A negative x counts from the right edge of the
// window, a negative y from the bottom edge.
struct LayoutTile {
  std::string filename;
  int x = 0, y = 0;
  int width = 0, height = 0;  // drawn size
  PictureSize own;            // the picture's own size
};

// The picture `filename` of section `section` is loaded and its own size
// returned; nullopt: no tile. The loader shows the operator's messages, the
// one for an empty `filename` (no Filename key) included.
using TilePictureLoader =
    std::function<std::optional<PictureSize>(const std::string& section, const std::string& filename)>;

// LoadBitmapLayout. `ini` null (no file) or without sections: the built-in
// logo alone, at 30 % of `logo_size` in the bottom-right corner. Else one
// tile per section in file order; logo tiles always show the built-in logo
// (default size 50 %), other tiles the section's Filename through `load`
// (default size 100 %).
std::vector<LayoutTile> ReadBitmapLayout(const kplatform::IniFile* ini, bool logo,
                                         PictureSize logo_size, const TilePictureLoader& load);

// The tile's top-left corner in a client area of the given size.
PictureSize TileOrigin(const LayoutTile& tile, int client_width, int client_height);

// One state's frames from STATUS.INFO: the file names of keys "1", "2", ...
// up to the first missing or empty one, and Interval (default 500, at least
// 100 ms).
struct StatusFrames {
  std::vector<std::string> files;
  int interval_ms = 500;
};
StatusFrames ReadStatusFrames(const kplatform::IniFile& ini, const std::string& section);
inline constexpr int kMinFrameIntervalMs = 100;

}  // namespace kestrova
