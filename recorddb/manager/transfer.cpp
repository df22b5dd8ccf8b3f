// Export (".xpt") and archive (".acv") files: writing them from a database
// and loading them back. One record per instance:
//
//   FF "name" "key" +S"time""flags" T data FF
//
// S the key's status byte, T the instance's type byte; names, keys and data
// with the backspace encoding (see EncodeTransferData).
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#include "engine/db_reader.h"
#include "kdbm.h"

namespace kdbm {
namespace {

using krecdb::DatabaseSlot;

// Opens and closes each record. A raw form feed inside a field would end the record early, so one
// is always encoded.
constexpr int kFormFeed = 0x0C;
// Starts a three-byte encoding: the backspace, then '0' plus the high nibble, then '0' plus the
// low nibble.
constexpr int kBackspace = 0x08;

// Example: 0xC3 gives BS, '0' + 12 = '<', and '0' + 3 = '3'. Nibbles above 9 therefore land on ':'
// through '?', not on hex letters.
void PutEncoded(unsigned char b, std::string* out) {
  out->push_back(char(kBackspace));
  out->push_back(char(0x30 + (b >> 4)));
  out->push_back(char(0x30 + (b & 0x0F)));
}

// Time and flags as a 32-bit long prints them, so files stay the same as
// the ones Windows wrote.
std::string Long(uint32_t value) { return std::to_string(int32_t(value)); }

// The names always pass through EncodeTransferName. An export (encode_adif false) copies type 'U'
// data through RepairAdifCopy, which encodes only form feed and backspace. An archive encodes all
// data with EncodeTransferData.
std::string Record(const std::string& database, const krecdb::KeyEntry& entry,
                   const krecdb::Instance& instance, bool encode_adif, bool* repaired) {
  std::string r;
  r.push_back(char(kFormFeed));
  r += '"' + EncodeTransferName(database) + '"';
  r += '"' + EncodeTransferName(entry.key) + '"';
  r += '+';
  r.push_back(char(entry.status));
  // Time and flags sit each in their own double quotes with nothing between them, which is the
  // shape ReadRecord reads back.
  r += '"' + Long(entry.time) + "\"\"" + Long(entry.flags) + '"';
  r.push_back(char(instance.header.type));
  if (instance.header.type == 'U' && !encode_adif) {
    r += RepairAdifCopy(instance.data, repaired);
  } else {
    r += EncodeTransferData(instance.data);
  }
  r.push_back(char(kFormFeed));
  return r;
}

// Writes every instance of `entry` as one record each. False when a write
// to the file failed.
bool WriteKey(FILE* out, const DatabaseSlot& slot, const std::string& database,
              const krecdb::KeyEntry& entry, bool archive) {
  // Offsets already visited. A chain that loops back ends at the repeated offset instead of being
  // written forever.
  std::unordered_set<uint32_t> seen;
  for (uint32_t at = entry.head; at != 0;) {
    krecdb::Instance instance;
    krecdb::WalkEnd why = krecdb::WalkEnd::kComplete;
    // A repeated offset leaves why at kComplete, so it is reported as a branch error, not a
    // corrupt record.
    if (!seen.insert(at).second || !krecdb::ReadInstance(slot, at, &instance, &why)) {
      if (why == krecdb::WalkEnd::kBadRecord) {
        WarningText(Format("CORRUPT RECORD[%s] - not stored\n", entry.key.c_str()));
      } else {
        WarningText(Format("BRANCH ERROR[%s] - corrupt data not stored\n", entry.key.c_str()));
      }
      // A corrupt chain is only warned about. Records already written stay in the file, and the
      // caller goes on to the next key.
      return true;
    }
    bool repaired = false;
    const std::string record = Record(database, entry, instance, archive, &repaired);
    if (repaired) MessageText("ADIF record mis-formatted - made safe\n");
    if (std::fwrite(record.data(), 1, record.size(), out) != record.size()) return false;
    // The chain ends at a next offset of 0.
    at = instance.header.next;
  }
  return true;
}

// Reads one transfer file byte by byte.
class TransferReader {
 public:
  explicit TransferReader(FILE* in) : in_(in) {}
  // Counts line feeds so that line() can name the line where a record starts.
  int Get() {
    const int c = std::getc(in_);
    if (c == '\n') ++line_;
    return c;
  }
  // Needed before the second pass reads the file again. The line count starts over with it.
  void Rewind() {
    std::rewind(in_);
    line_ = 1;
  }
  // The line of the file the last byte read is on.
  int line() const { return line_; }

  // Up to the next double quote, decoding backspace triples. False at the end of the file.
  bool Quoted(std::string* out) {
    // The caller has already taken the opening quote, so the first byte read here belongs to the
    // field.
    out->clear();
    for (;;) {
      const int c = Get();
      if (c == EOF) return false;
      if (c == '"') return true;
      if (c == kBackspace) {
        int b = 0;
        if (!Decode(&b)) return false;
        out->push_back(char(b));
      } else {
        out->push_back(char(c));
      }
    }
  }

  // Data up to the closing form feed. False when the file ends first.
  bool Data(std::string* out) {
    // The type byte has already been read. The form feed that ends the data is consumed here, so
    // the next scan starts after it.
    out->clear();
    for (;;) {
      const int c = Get();
      if (c == EOF) return false;
      if (c == kFormFeed) return true;
      if (c == kBackspace) {
        int b = 0;
        if (!Decode(&b)) return false;
        out->push_back(char(b));
      } else {
        out->push_back(char(c));
      }
    }
  }

 private:
  // c1 * 16 carries 0x300 plus the high nibble times 16, and the & 0xFF drops the 0x300. For BS
  // '0' '<': 0x300 + 0x3C - 0x30 = 0x30C, which gives 0x0C. An EOF after either of the two bytes
  // fails the whole field.
  bool Decode(int* b) {
    const int c1 = Get();
    const int c2 = c1 == EOF ? EOF : Get();
    if (c2 == EOF) return false;
    *b = (c1 * 16 + c2 - 0x30) & 0xFF;
    return true;
  }

  FILE* in_;
  int line_ = 1;
};

// accepted is answered once per database in pass 1. met makes the second pass remove an old
// database only once, at its first record.
struct Target {
  bool accepted = false;
  bool met = false;  // in the second pass
};

struct TransferRecord {
  std::string database, key, data;
  unsigned char status = 0;
  int type = 0;
  // Kept as text until pass 2, so ParseLongField can check the range and the warning can quote
  // what the file held.
  std::string time = "0", flags = "0";  // as the file writes them
};

// A 32-bit field written with "%ld": a signed or unsigned 32-bit decimal.
// Older files also hold blanks around it, leading zeros, or nothing (0),
// which load as they always did. A value that does not fit the field, or
// text that is no number, is refused: it would otherwise wrap silently.
bool ParseLongField(const std::string& text, uint32_t* value) {
  // Only blanks and tabs are trimmed. Any other byte outside the digits refuses the field.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t at = 0, end = text.size();
  while (at < end && blank(text[at])) ++at;
  while (end > at && blank(text[end - 1])) --end;
  // A field that is empty or all blanks loads as 0.
  if (at == end) {
    *value = 0;
    return true;
  }
  const bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+') ++at;
  // A sign with no digits after it is refused.
  if (at == end) return false;
  int64_t magnitude = 0;
  for (; at < end; ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    magnitude = magnitude * 10 + (text[at] - '0');
    // Checked on each digit, so a long run of digits stops at the first overflow instead of
    // wrapping the int64_t. "4294967295" passes, and "4294967296" is refused here.
    if (magnitude > int64_t(UINT32_MAX)) return false;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  // Negatives down to INT32_MIN wrap into the unsigned field: "-1" stores 0xFFFFFFFF.
  // "-2147483649" is refused.
  if (v < INT32_MIN) return false;
  *value = uint32_t(v);
  return true;
}

enum class ReadEnd { kRecord, kSkipped, kEndOfFile, kCutShort };

// first is the byte after the record's form feeds and must open the database name. Otherwise the
// record is skipped.
ReadEnd ReadRecord(TransferReader& in, int first, TransferRecord* r) {
  if (first != '"') return ReadEnd::kSkipped;
  if (!in.Quoted(&r->database)) return ReadEnd::kCutShort;
  // The single byte read between the two names is taken as the key's opening quote.
  if (in.Get() == EOF || !in.Quoted(&r->key)) return ReadEnd::kCutShort;
  int c = in.Get();
  // Reset so that a record without '+' loads time and flags as 0.
  r->time = r->flags = "0";
  // '+' puts the status byte first, then the quoted time and flags. Without it, the byte just read
  // is the status itself.
  if (c == '+') {
    c = in.Get();
    r->status = static_cast<unsigned char>(c);
    if (c == EOF || in.Get() != '"' || !in.Quoted(&r->time) || in.Get() != '"' ||
        !in.Quoted(&r->flags)) {
      return ReadEnd::kCutShort;
    }
  } else {
    if (c == EOF) return ReadEnd::kCutShort;
    r->status = static_cast<unsigned char>(c);
  }
  // The type byte comes right before the data, which runs to the closing form feed.
  r->type = in.Get();
  if (r->type == EOF || !in.Data(&r->data)) return ReadEnd::kCutShort;
  return ReadEnd::kRecord;
}

}  // namespace

// Printable ASCII, tab, LF and CR pass as they are. Every other control byte and every byte from
// 0x80 up becomes a backspace triple, so a form feed or backspace in the data cannot end a record
// or start a false encoding.
std::string EncodeTransferData(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char ch : data) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b < 0x20 || b >= 0x80) && b != '\t' && b != '\n' && b != '\r') {
      PutEncoded(b, &out);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// Only the double quote, form feed and backspace are encoded: the bytes that would end a quoted
// field or a record, or start an encoding.
std::string EncodeTransferName(std::string_view name) {
  std::string out;
  for (char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == kFormFeed || b == kBackspace) {
      PutEncoded(b, &out);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// Encodes form feeds and backspaces, and tracks double quotes and the parentheses outside them. At
// the end it closes an open string and each unclosed '('. Example: (a "b gives (a "b") and sets
// repaired. An extra ')' also sets repaired, but nothing is removed for it.
std::string RepairAdifCopy(std::string_view data, bool* repaired) {
  std::string out;
  out.reserve(data.size() + 2);
  bool in_string = false;
  long depth = 0;
  for (char ch : data) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == kFormFeed || b == kBackspace) {
      // Bytes the reader would take as a record's end or an encoding.
      PutEncoded(b, &out);
      continue;
    }
    out.push_back(ch);
    if (ch == '"') {
      in_string = !in_string;
    } else if (!in_string) {
      depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
    }
  }
  const bool broken = in_string || depth != 0;
  if (in_string) out.push_back('"');
  for (; depth > 0; --depth) out.push_back(')');
  if (repaired != nullptr) *repaired = broken;
  return out;
}

// Returns 0 when done, -1 when the user declines or anything fails, and -2 when the user aborts.
// DbFileExists returning 0 is treated as the file existing.
int ExportDatabase(const std::string& name) {
  const std::string path = krecdb::DatabasePath(name, ".xpt");
  if (krecdb::DbFileExists(name.c_str(), 'X') == 0 && Manager().settings.confirm &&
      !Question(Format("\nExport file exists for %s - Overwrite ? ", name.c_str()))) {
    return -1;
  }
  DatabaseSlot* slot = krecdb::DbOpen(name.c_str(), 1);
  if (slot == nullptr) {
    ErrorText(Format("\nExport: %s not accessable\n", name.c_str()));
    return -1;
  }
  FILE* out = std::fopen(path.c_str(), "wb+");
  if (out == nullptr) {
    ErrorText(Format("\nExport can't make output file %s\n", path.c_str()));
    krecdb::DbClose(nullptr);
    return -1;
  }
  bool written = true;
  // Stops after the bucket in which a write failed.
  for (int b = 0; b < krecdb::kBuckets && written; ++b) {
    std::vector<krecdb::ChainEntry> chain;
    const krecdb::WalkEnd end = krecdb::ReadBucketChain(*slot, b, &chain);
    // Entries read before a chain ended early are still exported, and the warning follows them.
    for (const krecdb::ChainEntry& ce : chain) {
      if (ProgressTick() &&
          Question(Format("Partial export file for %s may exist. Are you sure you want to abort ?",
                          name.c_str()))) {
        std::fclose(out);
        krecdb::DbClose(nullptr);
        return -2;
      }
      const krecdb::KeyEntry& e = ce.entry;
      // Keys the current selection leaves out are not written.
      if (!SelectionMatches(e.key, e.time, e.flags, e.status)) continue;
      if (!WriteKey(out, *slot, name, e, false)) {
        written = false;
        break;
      }
    }
    if (end != krecdb::WalkEnd::kComplete) {
      WarningText(Format("CLUSTER ERROR[%d] - corrupt records not stored\n", b));
    }
  }
  // fclose is checked too, so a failure in writing buffered data at close is reported like any
  // other failed write.
  written = std::fclose(out) == 0 && written;
  krecdb::DbClose(nullptr);
  if (!written) {
    ErrorText(Format("\nExport can't make output file %s\n", path.c_str()));
    return -1;
  }
  MessageText(Format("\nExport of %s COMPLETED\n", name.c_str()));
  return 0;
}

// Appends ("ab+") to any archive already there. Each archived key has its status set to 'D'.
// Returns 0, -1 on failure, or -2 when the user aborts.
int WriteArchive(const std::string& name, const std::string& statuses) {
  if (krecdb::DbOpen(name.c_str(), 1) == nullptr) {
    ErrorText(Format("\nCannot read database %s\n", name.c_str()));
    return -1;
  }
  const std::string path = krecdb::DatabasePath(name, ".acv");
  FILE* out = std::fopen(path.c_str(), "ab+");
  if (out == nullptr) {
    krecdb::DbClose(nullptr);
    ErrorText(Format("\nCannot write to archive %s\n", path.c_str()));
    return -1;
  }
  IgnoreInterrupts quiet;
  int result = 0;
  // Each bucket's chain is read with the global lock held.
  for (int b = 0; b < krecdb::kBuckets && result == 0; ++b) {
    // The chain as it stands with the lock held; each entry is read again
    // under the lock before it is archived.
    if (krecdb::DbGlobalLock(1) != 1) {
      result = -1;
      break;
    }
    DatabaseSlot* slot = krecdb::DbOpen(name.c_str(), 1);
    std::vector<krecdb::ChainEntry> chain;
    if (slot != nullptr) krecdb::ReadBucketChain(*slot, b, &chain);
    for (const krecdb::ChainEntry& ce : chain) {
      // The lock is released for the progress check and question, then taken again before the
      // entry is used.
      krecdb::DbGlobalLock(0);
      if (ProgressTick() &&
          Question(Format("Partial archive of %s performed. Are you really sure you want to abort ?",
                          name.c_str()))) {
        result = -2;
        break;
      }
      if (krecdb::DbGlobalLock(1) != 1) {
        result = -1;
        break;
      }
      // After relocking, the database is opened again and the key entry is read again at its
      // offset. An entry that can no longer be read is passed over.
      slot = krecdb::DbOpen(name.c_str(), 1);
      krecdb::KeyEntry e;
      if (slot == nullptr || !krecdb::ReadKeyEntry(*slot, ce.offset, &e)) continue;
      // "*" takes every status. Any other string lists the wanted status bytes, so "UP" takes keys
      // with status 'U' or 'P'.
      const bool wanted = statuses == "*" || statuses.find(char(e.status)) != std::string::npos;
      if (!wanted || !SelectionMatches(e.key, e.time, e.flags, e.status)) {
        continue;
      }
      // Flushed after each key, so the key is in the archive file before its status is changed
      // below.
      if (!WriteKey(out, *slot, name, e, true) || std::fflush(out) != 0) {
        ErrorText(Format("\nCannot write to archive %s\n", path.c_str()));
        result = -1;
        break;
      }
      ListingText(Format("\nARCHIVE: %s:%s\n", name.c_str(), e.key.c_str()));
      // The key keeps its time.
      if (krecdb::DbSetStatus(slot, e.key.c_str(), 'D', e.time) != 0) {
        result = -1;
        break;
      }
    }
  }
  std::fclose(out);
  krecdb::DbClose(nullptr);
  return result;
}

// Mode 0 recreates databases from an export file, and any other mode unarchives. Mode 2 also
// deletes the archive after a load with no errors and no skipped databases. Pass 1 only reads and
// asks questions; pass 2 writes. Returns 0, -1 when the file cannot be opened, -2 on abort, or the
// error count.
int ReadTransferFile(const std::string& name, int mode) {
  const bool unarchive = mode != 0;
  const std::string path = krecdb::DatabasePath(name, unarchive ? ".acv" : ".xpt");
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  TransferReader in(file);
  const Settings& settings = Manager().settings;
  std::map<std::string, Target> targets;
  int existing = 0, errors = 0, left_out = 0;
  // Every return after the file is opened goes through this.
  auto finish = [&](int result) {
    std::fclose(file);
    krecdb::DbClose(nullptr);
    targets.clear();
    return result;
  };
  for (int pass = 1; pass <= 2; ++pass) {
    if (pass == 2) {
      // Only an unarchive that would meet existing keys asks again, and only when confirmation is
      // on.
      if (unarchive && existing > 0 && settings.confirm &&
          !Question(Format("Keys already exist for %d records, are you sure you wish to continue ? ",
                           existing))) {
        return finish(-2);
      }
      NextProgressPass(true);
      in.Rewind();
    }
    for (;;) {
      // Bytes up to the next form feed are skipped, then every form feed in a row. That leaves c
      // at a record's first byte or EOF.
      int c = in.Get();
      while (c != EOF && c != kFormFeed) c = in.Get();
      while (c == kFormFeed) c = in.Get();
      if (c == EOF) break;
      if (ProgressTick()) {
        // Pass 1 has written nothing, so an abort there needs no question.
        if (pass == 1) return finish(-2);
        if (Question(Format("Database %s partially %s. Are you really sure you want to abort ?",
                            name.c_str(), unarchive ? "unarchived" : "reconstituted"))) {
          return finish(-2);
        }
      }
      TransferRecord r;
      // The line of the record's first byte, used in the range warning.
      const int line = in.line();
      const ReadEnd end = ReadRecord(in, c, &r);
      // Skipped and cut-short records are counted only in pass 2, so each one is reported once.
      if (end == ReadEnd::kSkipped) {
        if (pass == 2) {
          WarningText("\nIllegal board name syntax - missing \"");
          ++errors;
        }
        continue;
      }
      if (end == ReadEnd::kCutShort) {
        // A record cut short is never a complete load.
        if (pass == 2) {
          WarningText("\nUNEXPECTED END OF FILE IN .xpt/.acv file\n");
          ++errors;
        }
        break;
      }
      const char* db = r.database.c_str();
      if (pass == 1) {
        // try_emplace makes each database's question come once, at its first record.
        auto [it, fresh] = targets.try_emplace(r.database);
        if (fresh) {
          const bool exists = krecdb::DbFileExists(db, 'E') == 0;
          if (exists && krecdb::DbFileExists(db, 'D') != 0) {
            WarningText(Format(unarchive ? "No permission to write to database %s\n"
                                         : "No permission to delete existing database %s\n",
                               db));
          } else {
            // Recreating over an existing database, or unarchiving into a missing one, adds a
            // prefix to the question.
            const char* prefix = !unarchive && exists  ? "Database exists: "
                                 : unarchive && !exists ? "Database does not exist: "
                                                        : "";
            // With confirmation off, every database that passes the permission check is accepted.
            it->second.accepted =
                !settings.confirm ||
                Question(Format("%sOK to %s %s ? ", prefix, unarchive ? "unarchive" : "recreate",
                                db));
          }
        }
        if (unarchive && it->second.accepted && krecdb::DbFileExists(db, 'E') == 0) {
          DatabaseSlot* slot = krecdb::DbOpen(db, 1);
          // Counts the records whose key DbFindKey reports with 3. That count is the one the
          // question before pass 2 quotes.
          if (slot != nullptr && krecdb::DbFindKey(slot, r.key.c_str()) == 3) ++existing;
        }
        continue;
      }
      Target& target = targets[r.database];
      if (!target.accepted) {
        ++left_out;
        continue;
      }
      uint32_t time = 0, flags = 0;
      // Only this record is dropped. The rest of the file still loads.
      if (!ParseLongField(r.time, &time) || !ParseLongField(r.flags, &flags)) {
        WarningText(Format("\nTime \"%s\" or flags \"%s\" out of range for %s[%s] at line %d"
                           " - not loaded\n",
                           r.time.c_str(), r.flags.c_str(), db, r.key.c_str(), line));
        ++errors;
        continue;
      }
      if (!target.met) {
        target.met = true;
        // Recreating removes the old database before its first record. If that fails, the database
        // is dropped, and its remaining records count as left out.
        if (!unarchive && krecdb::DbFileExists(db, 'E') == 0 && RemoveDatabaseFiles(r.database) != 0) {
          WarningText(Format("\nCannot delete old database %s - ignoring\n", db));
          target.accepted = false;
          ++left_out;
          continue;
        }
      }
      DatabaseSlot* slot = krecdb::DbOpen(db, 2);
      if (slot == nullptr) {
        WarningText(Format("\nCannot Create/Access DATABASE %s\n", db));
        ++errors;
        continue;
      }
      ListingText(Format("\n%s[%s]", db, r.key.c_str()));
      // A negative result is a failed write for this record only.
      if (krecdb::DbWriteInstanceEx(slot, r.key.c_str(), r.data.data(), int(r.data.size()), r.type,
                                    r.status, time, flags) < 0) {
        WarningText(Format("\nError writing to database %s for key %s : %s\n", db, r.key.c_str(),
                           krecdb::DbErrorText(krecdb::DbLastError())));
        ++errors;
      }
    }
  }
  // The file is closed before the archive can be deleted.
  finish(0);
  if (errors == 0) {
    // An archive is deleted only when every record of it was loaded.
    if (mode == 2 && left_out == 0) {
      MessageText("\nDELETING .acv file\n");
      ::unlink(path.c_str());
    }
    return 0;
  }
  MessageText(Format("\n\n%d errors detected\n", errors));
  return errors;
}

}  // namespace kdbm
