// The Go/NoGo picture layout files: tiles, their defaults and corners, and
// the status frames.
#include "gui/gonogo/gonogo_layout.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// Want flattens a tile to the five values the cases compare, so each expected tile can be written
// as one brace list.
struct Want { std::string file; int x, y, w, h; };

// Tiles copies filename, position and size of every tile in the order given, so the comparison
// also checks that section order is kept.
std::vector<Want> Tiles(const std::vector<LayoutTile>& tiles) {
  std::vector<Want> out;
  for (const LayoutTile& t : tiles) out.push_back({t.filename, t.x, t.y, t.width, t.height});
  return out;
}
// EXPECT_EQ on vectors of Want needs this equality, and PrintTo makes a failing case print each
// tile as "file @x,y wxh".
bool operator==(const Want& a, const Want& b) {
  return a.file == b.file && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
void PrintTo(const Want& w, std::ostream* os) {
  *os << w.file << " @" << w.x << "," << w.y << " " << w.w << "x" << w.h;
}

TEST(GoNogoLayout, BackgroundAndLogoTiles) {
  const PictureSize kLogo{200, 100};
  // Every picture file is 40 x 20, except "missing.bmp", which fails.
  std::vector<std::string> loaded;
  // The loader records every file asked for; it gives no size for an empty name or "missing.bmp",
  // so those sections must add no tile.
  TilePictureLoader load = [&](const std::string&, const std::string& file)
      -> std::optional<PictureSize> {
    loaded.push_back(file);
    if (file.empty() || file == "missing.bmp") return std::nullopt;
    return PictureSize{40, 20};
  };
  struct Case { const char* why; const char* ini; bool logo; std::vector<Want> want; };
  // The sizes follow the percentage rule: Width=50.0 of 40 gives 20 and Height=250 of 20 gives 50.
  // The built-in logo at 30 % of 200x100 is 60x30, and the negative position -60,-30 puts it in
  // the far corner. A logo tile defaults to half, 100x50, and Width=100.0 keeps the full 200.
  const Case kCases[] = {
      {"no sections: the built-in logo at 30 % in the corner", "", false, {{"", -60, -30, 60, 30}}},
      {"defaults: own size, left edge, on the bottom", "[a]\nFilename=a.bmp\n", false,
       {{"a.bmp", 0, -20, 40, 20}}},
      {"sizes and negative positions",
       "[a]\nFilename=a.bmp\nWidth=50.0\nHeight=250\nXpos=-10\nYpos=5\n", false,
       {{"a.bmp", -10, 5, 20, 50}}},
      {"a failing picture adds no tile; order kept",
       "[b]\nFilename=missing.bmp\n[c]\nFilename=c.bmp\nXpos=7\n[d]\nFilename=d.bmp\n", false,
       {{"c.bmp", 7, -20, 40, 20}, {"d.bmp", 0, -20, 40, 20}}},
      {"no filename adds no tile", "[e]\nWidth=50.0\n", false, {}},
      {"logo tiles: built-in picture at half size in the corner", "[l]\nFilename=ignored.bmp\n",
       true, {{"", -100, -50, 100, 50}}},
      {"logo tile placed and sized", "[l]\nWidth=100.0\nHeight=10\nXpos=3\nYpos=-4\n", true,
       {{"", 3, -4, 200, 10}}},
  };
  // Each case parses into a fresh IniFile, so sections from one case never reach the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    kplatform::IniFile ini;
    ini.Parse(c.ini);
    EXPECT_EQ(Tiles(ReadBitmapLayout(&ini, c.logo, kLogo, load)), c.want);
  }
  // Clearing here lets the check below see only the loads made by the call with no file.
  loaded.clear();
  EXPECT_EQ(Tiles(ReadBitmapLayout(nullptr, true, kLogo, load)),
            (std::vector<Want>{{"", -60, -30, 60, 30}}))
      << "no file at all";
  EXPECT_TRUE(loaded.empty()) << "the logo never loads a file";
}

// A negative coordinate is counted back from that edge: x -60 in 640 gives 580 and y -30 in 480
// gives 450, while 0 and 12 are kept as they are.
TEST(GoNogoLayout, NegativeCoordinatesCountFromTheFarEdges) {
  LayoutTile tile;
  tile.x = -60;
  tile.y = 12;
  PictureSize at = TileOrigin(tile, 640, 480);
  EXPECT_EQ(at.width, 580);
  EXPECT_EQ(at.height, 12);
  tile.x = 0;
  tile.y = -30;
  at = TileOrigin(tile, 640, 480);
  EXPECT_EQ(at.width, 0);
  EXPECT_EQ(at.height, 450);
}

TEST(GoNogoLayout, StatusFramesStopAtTheFirstGapAndKeepTheIntervalFloor) {
  kplatform::IniFile ini;
  ini.Parse(
      "[IDLE]\n1=a.bmp\n2=b.bmp\n4=d.bmp\nInterval=250\n"
      "[RUN]\n1=r.bmp\n2=\n3=x.bmp\nInterval=20\n"
      "[PASS]\nInterval=abc\n");
  struct Case { const char* section; std::vector<std::string> files; int interval; };
  // IDLE stops at the missing 3, so 4=d.bmp is dropped, and keeps 250. In RUN the empty 2= ends
  // the list after r.bmp and Interval=20 is raised to the floor of 100. PASS has an unreadable
  // interval, which gives 100. FAIL has no section, which gives 500.
  const Case kCases[] = {
      {"IDLE", {"a.bmp", "b.bmp"}, 250},
      {"RUN", {"r.bmp"}, 100},
      {"PASS", {}, 100},
      {"FAIL", {}, 500},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.section);
    StatusFrames frames = ReadStatusFrames(ini, c.section);
    EXPECT_EQ(frames.files, c.files);
    EXPECT_EQ(frames.interval_ms, c.interval);
  }
}

}  // namespace
}  // namespace kestrova
