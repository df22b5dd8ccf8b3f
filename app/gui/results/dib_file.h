// The BMP files of the Go/NoGo window's layout (background tiles and status
// frames). Installations replace these files, so every header field is
// checked against the file before anything is decoded: an offset or a size
// past the end must never turn into a huge read. Only colour-table
// pictures (1, 4 or 8 bits per pixel, uncompressed) are taken.
//
// File layout (little-endian):
//   offset size  field
//   0      2     "BM"
//   2      4     file size (not trusted: the real size is used)
//   10     4     pixel offset from the start of the file
//   14     4     information header size: 40
//   18     4     width (> 0)
//   22     4     height (non-zero; negative: top-down rows)
//   26     2     planes: 1
//   28     2     bits per pixel: 1, 4 or 8
//   30     4     compression: 0
//   54     4 * 2^bits  colour table
//   pixel offset  rows of ((width * bits + 31) / 32) * 4 bytes, |height| rows
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace kestrova {

// True when `bytes` hold a BMP this program takes, every part inside them.
bool CheckDib(std::string_view bytes);

// LoadDibFile: `directory` + name, else `name` as given. On failure the
// operator sees "Error - Failed to open bitmap file %s" (nothing opens) or
// "Error reading bitmap file %s" (anything else), captioned "Kestrova",
// and the image is null.
QImage LoadDibFile(const std::string& name, const std::string& directory);

}  // namespace kestrova
