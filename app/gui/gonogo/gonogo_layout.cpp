/*
 * Turns the Go/NoGo layout files into tile positions and frame lists without drawing anything.
 * ReadBitmapLayout builds one tile per section and gets each picture's size through the caller's
 * loader. TileOrigin places a tile in a client area at paint time. ReadStatusFrames reads one
 * animation state. Numeric keys go through LeadingInt, which gives the fallback only when a key is
 * missing or empty.
 */
#include "gonogo_layout.h"

#include <algorithm>
#include <charconv>

#include "gonogo_model.h"

namespace kestrova {

namespace {

// An integer text as GetPrivateProfileInt reads it: its leading number.
int LeadingInt(const std::optional<std::string>& text, int fallback) {
  // A missing or empty key gives the fallback, but text without a leading number gives 0. For
  // example, "abc" gives 0, while " +12px" gives 12.
  if (!text || text->empty()) return fallback;
  const char* first = text->data();
  const char* last = first + text->size();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  // from_chars does not accept a '+' sign, so it is skipped here; a '-' sign is still parsed.
  if (first < last && *first == '+') ++first;
  int value = 0;
  if (std::from_chars(first, last, value).ec != std::errc()) return 0;
  return value;
}

}  // namespace

std::vector<LayoutTile> ReadBitmapLayout(const kplatform::IniFile* ini, bool logo,
                                         PictureSize logo_size, const TilePictureLoader& load) {
  std::vector<LayoutTile> tiles;
  const std::vector<std::string> sections =
      ini != nullptr ? ini->Sections() : std::vector<std::string>{};
  if (sections.empty()) {
    LayoutTile tile;
    tile.own = logo_size;
    // With rounding, a 200×100 logo becomes a 60×30 tile: 60.5 rounds to 60, and 30.5 rounds to
    // 30.
    tile.width = static_cast<int>(logo_size.width * 30 * 0.01 + 0.5);
    tile.height = static_cast<int>(logo_size.height * 30 * 0.01 + 0.5);
    // Negative values place the tile's right and bottom edges on the window's edges.
    tile.x = -tile.width;
    tile.y = -tile.height;
    tiles.push_back(tile);
    return tiles;
  }
  const char* default_percent = logo ? "50.0" : "100.0";
  for (const std::string& section : sections) {
    LayoutTile tile;
    if (logo) {
      tile.own = logo_size;
    } else {
      tile.filename = ini->Value(section, "Filename").value_or("");
      std::optional<PictureSize> own = load(section, tile.filename);
      // A section whose picture fails to load gives no tile, so the result can have fewer tiles
      // than the file has sections.
      if (!own) continue;
      tile.own = *own;
    }
    tile.width = LayoutDrawnSize(ini->Value(section, "Width").value_or(default_percent), tile.own.width);
    tile.height =
        LayoutDrawnSize(ini->Value(section, "Height").value_or(default_percent), tile.own.height);
    // Without Xpos, a logo tile sits against the right edge and other tiles against the left;
    // without Ypos, every tile sits against the bottom.
    tile.x = LeadingInt(ini->Value(section, "Xpos"), logo ? -tile.width : 0);
    tile.y = LeadingInt(ini->Value(section, "Ypos"), -tile.height);
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

PictureSize TileOrigin(const LayoutTile& tile, int client_width, int client_height) {
  // For example, in an 800×600 client area, x = -60 and y = -30 give (740, 570). An x of 0 is not
  // negative, so it counts from the left.
  return {tile.x < 0 ? client_width + tile.x : tile.x, tile.y < 0 ? client_height + tile.y : tile.y};
}

StatusFrames ReadStatusFrames(const kplatform::IniFile& ini, const std::string& section) {
  StatusFrames frames;
  for (int key = 1;; ++key) {
    std::optional<std::string> name = ini.Value(section, std::to_string(key));
    if (!name || name->empty()) break;
    frames.files.push_back(*name);
  }
  // Non-numeric text reads as 0 and is then raised to the 100 ms floor.
  frames.interval_ms = std::max(kMinFrameIntervalMs, LeadingInt(ini.Value(section, "Interval"), 500));
  return frames;
}

}  // namespace kestrova
