// The small records kdbm keeps in the database directory about its own
// unfinished work, and how a file is known again: by its device and inode,
// never by the shape of its name. A record names files together with the
// identities they had when kdbm wrote it, so kdbm acts only on files it
// made or moved itself. The one file recorded before it exists, an optimise
// copy being made, is known by holding no more than a new empty database.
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

// A record file, line by line (each line ends in LF):
//
//   line     content
//   first    the record's title
//   then     the record's own lines
//   last     "END " and 16 lower-case hex digits: FNV-1a (64 bits) of every
//            byte before this line
//
// A cut record lacks its END line or part of it, and a changed byte changes
// the sum, so only a whole record is acted on. Older kdbm wrote its records
// without the END line; such a record reads as unproven and is acted on
// only where its own reader can prove that safe.
enum class RecordState {
  kMissing,   // no file
  kWhole,     // title, lines and a matching END line
  kUnproven,  // title and lines, no END line: an older kdbm's, or cut short
  kDamaged,   // anything else
};
// Reads the record `name` whose first line is `title`; `lines` gets its
// own lines (not the title or END) unless it is missing or damaged.
RecordState ReadRecord(const char* name, std::string_view title, std::vector<std::string>* lines);
// Writes a record file (temporary file, synced, renamed into place).
bool WriteRecordLines(const char* name, std::string_view title,
                      const std::vector<std::string>& lines);

// Whether line `index` (0 the first after the title) of the replacement
// record can be `line`, or with `whole` false begin with it: the database
// replaced, its copy ("op" and six digits, empty for a removal), the name
// its old files take ("db" and six digits), and four identities (the
// source's ".fdb" and ".fti", then the copy's or "- -").
bool IntentLineFits(size_t index, std::string_view line, bool whole);

// "db" or "op" and six digits: the temporary names kdbm gives.
bool IsTemporaryName(std::string_view name, std::string_view prefix);

// The replacement in progress ("replacing"): the swap of an optimised copy
// into its source, or the removal of a database (replacement.cpp).
inline constexpr const char* kIntentRecord = "replacing";
inline constexpr std::string_view kIntentTitle = "KDBM REPLACEMENT";

// The optimise copies kdbm made or is making and has not yet swapped in or
// thrown away ("optimising": per copy its name and the identities of its
// ".fdb" and ".fti", or "- -" while it is being made). All under the global
// lock.
inline constexpr const char* kCopiesRecord = "optimising";
inline constexpr std::string_view kCopiesTitle = "KDBM OPTIMISE COPIES";
// Records the copy `name` before it is made, so that a kill while it is
// made leaves nothing unrecorded. False when the record cannot be written
// or is not whole (writing over it would lose the copies it names).
bool RecordCopyToBeMade(const std::string& name);
// Records the copy `name`, made just now, with the files it has.
bool RecordCopy(const std::string& name);
// Drops the copy's line once nothing recorded is under its name any more
// (swapped in, or deleted).
void ForgetCopyIfGone(const std::string& name);

// Removes what a kdbm killed inside WriteRecordLines leaves: a temporary
// file of a record that holds nothing but that record or its beginning.
void RemoveRecordLeftovers();
// Whether the directory holds a file named like such a temporary file.
bool RecordLeftoversExist();

}  // namespace kdbm
