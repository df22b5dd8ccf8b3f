// The small records kdbm keeps in the database directory about its own
// unfinished work, and how a file is known again: by its device and inode,
// never by the shape of its name. A record names files together with the
// identities they had when kdbm wrote it, so kdbm acts only on files it
// made or moved itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kdbm {

// A regular file as its device, inode and birth time (nanoseconds, 0 where
// the file system does not keep it): a file made later under a freed inode
// number is another file. None when absent.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t birth = 0;
  bool present() const { return inode != 0; }
  bool operator==(const FileId& o) const {
    return device == o.device && inode == o.inode && (birth == 0 || o.birth == 0 || birth == o.birth);
  }
};
// The regular file at `path` (not followed through a link), or none.
FileId IdOf(const std::string& path);
// "device:inode:birth", or "-" for none.
std::string IdText(FileId id);
// False for anything but IdText's form.
bool ParseId(std::string_view text, FileId* id);

// The path of a record file in the database directory.
std::string RecordPath(const char* name);
// Lines of a record file whose first line is `title`; false when it is
// missing, unreadable or another file.
bool ReadRecordLines(const char* name, std::string_view title, std::vector<std::string>* lines);
// Writes a record file (temporary file, synced, renamed into place).
bool WriteRecordLines(const char* name, std::string_view title,
                      const std::vector<std::string>& lines);

// The replacement in progress ("replacing"): the swap of an optimised copy
// into its source, or the removal of a database (replacement.cpp).
inline constexpr const char* kIntentRecord = "replacing";
inline constexpr std::string_view kIntentTitle = "KDBM REPLACEMENT";

// The optimise copies kdbm made and has not yet swapped in or thrown away
// ("optimising": a title line, then per copy its name and the identities
// of its ".fdb" and ".fti"). All under the global lock.
inline constexpr const char* kCopiesRecord = "optimising";
inline constexpr std::string_view kCopiesTitle = "KDBM OPTIMISE COPIES";
// Records the copy `name`, made just now, with the files it has.
bool RecordCopy(const std::string& name);
// Drops the copy's line once neither of its recorded files is under its
// name any more (swapped in, or deleted).
void ForgetCopyIfGone(const std::string& name);

// Removes what a kdbm killed inside WriteRecordLines leaves: a temporary
// file of a record that holds nothing but the beginning of that record.
void RemoveRecordLeftovers();
// Whether the directory holds a file named like such a temporary file.
bool RecordLeftoversExist();

}  // namespace kdbm
