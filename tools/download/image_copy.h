// The image as a download sends it: the file opened once and read whole
// when the download begins. The header is checked from these bytes and
// they are what goes to the head, so whatever is done to the file or its
// path afterwards (another image renamed over it, a link removed, a write
// through a mapping, times put back) the head is sent exactly the image
// whose header was checked.
//
// What is left is a copy read while the file was being written: it may hold
// the start of one image and the rest of another. Before the first sector
// goes, Confirm reads the file again and wants the same bytes, from a read
// that no write can have hidden in: the file's version is the same on both
// sides of it, and its change and modification times lie outside the step of
// time stamps the read spanned. A file written in the last moments (times
// within kSettleMarginNs of the clock) is read again once they are that far
// behind, as a write within the same step of whole-second times would
// otherwise keep them. The copy is at most 255 sectors (8 MB); a larger
// image is never read, its header says it is the wrong format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_header.h"

namespace download {

class ImageCopy {
 public:
  // Opens `path` and reads it whole (not a larger image than the sector
  // numbers allow, nor one that cannot be opened: their header says why).
  explicit ImageCopy(const std::string& path);

  bool is_open() const { return file_.is_open(); }
  // The header of the bytes copied: what the worker checks and asks about,
  // and what must be the header the window showed.
  const ImageHeader& header() const { return header_; }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  // Up to `count` bytes of the copy at `offset`; the bytes given, fewer at
  // its end.
  int64_t CopyAt(int64_t offset, void* buffer, int64_t count) const;

  // True when a read of the file that no write can have hidden in gives the
  // copy's bytes. May wait (through the clock seam) until the file's times
  // lie far enough behind the clock; false at once when the file differs.
  bool Confirm() const;
  // The open file, for the check after each sector that it was not written
  // over in place meanwhile.
  const ImageFile& file() const { return file_; }

 private:
  // The file's bytes from its start are the copy's, and nothing follows.
  bool FileHoldsTheCopy() const;

  ImageFile file_;
  std::vector<uint8_t> bytes_;
  ImageHeader header_;
};

}  // namespace download
