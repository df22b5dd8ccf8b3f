// The database commands that write or change keys and the run's database
// settings: INSERT and the common save (shared with BUILD), QSTAT, LOCK and
// UNLOCK, DBFLAGS, DBTIME, DBSYNC, DBDIFF, SETFDB and RTENTRY. Every change
// goes through the engine, which checks names and keys before any path is
// made of them.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "db/adif_records.h"
#include "db/db_args.h"
#include "db/db_build.h"
#include "db/db_buffers.h"
#include "db/db_commands.h"
#include "language/errors.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

using namespace dbargs;

// INSERT's status when no third argument is given; 'U' is also the record type that
// SaveScratchRecord passes to the engine.
constexpr int kDefaultStatus = 'U';

// True only for non-empty text in which every byte is above a space, so "" fails and "a b" fails
// at its space. Bytes are compared unsigned, so bytes from 0x80 up pass.
bool AllAboveBlank(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ') return false;
  }
  return true;
}

// "YYMMDDhhmm.ss" to clock seconds; false when it is not such a date.
bool DateSeconds(const std::string& text, time_t* seconds) {
  // Only the length of 13 and the '.' at index 10 are checked. The two-character fields then sit
  // at offsets 0, 2, 4, 6, 8 and 11.
  if (text.size() != 13 || text[10] != '.') return false;
  auto field = [&](size_t at) { return std::atoi(text.substr(at, 2).c_str()); };
  const time_t now = std::time(nullptr);
  std::tm tm{};
  // The tm starts from the local time now, so any field not set below, such as the daylight-saving
  // flag, keeps the current value.
  localtime_r(&now, &tm);
  const int yy = field(0);
  // tm_year counts from 1900, so a two-digit year below 70 lands after 2000: 05 gives 105, while
  // 85 stays 85.
  tm.tm_year = yy < 70 ? yy + 100 : yy;
  // tm_mon counts from zero, so the text's month 01 becomes 0.
  tm.tm_mon = field(2) - 1;
  tm.tm_mday = field(4);
  tm.tm_hour = field(6);
  tm.tm_min = field(8);
  tm.tm_sec = field(11);
  *seconds = krecdb::DbDateToTime(tm);
  return true;
}

// Clears the partial line as well, so a fragment read from the old file never joins the first line
// of the next one.
void CloseLog(LogFollower& log) {
  if (log.file != nullptr) std::fclose(log.file);
  log.file = nullptr;
  log.partial.clear();
}

// The next whole line of the log without its line end; false when none is
// complete yet (what was read stays for the next call).
bool NextLogLine(LogFollower& log, std::string* line) {
  // Bytes build up in log.partial across calls, so a line the other process has only half written
  // is completed by a later call.
  for (int c = std::fgetc(log.file); c != EOF; c = std::fgetc(log.file)) {
    if (c == '\n') {
      *line = std::move(log.partial);
      log.partial.clear();
      // Lines that end in CR LF lose the CR as well.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    log.partial += static_cast<char>(c);
  }
  // Without clearing the end-of-file flag, later fgetc calls would keep returning EOF even after
  // the file grows.
  std::clearerr(log.file);  // another process may append
  return false;
}

// The first three words of a log line (characters below "!" separate).
std::vector<std::string> LogWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // The appended space flushes the last word. For "12 db key extra", the words are
  // {"12","db","key"} and later words are dropped. Runs of separators give no empty words.
  for (char c : line + ' ') {
    if (static_cast<unsigned char>(c) < '!') {
      if (!word.empty() && words.size() < 3) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace

// The low 7 bits pass through, and bit 8 is tested first. So 0x155 gives 0x55 plus kModeAnonymous,
// and 0x300 also gives only kModeAnonymous.
int SaveModeFor(int32_t status) {
  int mode = status & 0x7F;
  if (status & 0x100) {
    mode |= krecdb::kModeAnonymous;
  } else if (status & 0x200) {
    mode |= krecdb::kModeAnonymous | krecdb::kModeNewAnonymous;
  }
  return mode;
}

int SaveScratchRecord(Runtime& rt, std::FILE* scratch, const std::string& database, const std::string& key,
                      int mode, int32_t result) {
  // The text is taken to run from offset 0 to the current position; the last byte is the zero the
  // caller wrote. A file holding just that zero gives length 0 and "Zero length entry".
  const long end = std::ftell(scratch);
  const long length = end - 1;
  if (length <= 0) return rt.Fail("Zero length entry");
  if (!AllAboveBlank(database)) return rt.Fail("Illegal Database Name");
  if (!AllAboveBlank(key)) return rt.Fail("Illegal Database Key");
  // The names are checked before the stream is touched. The flush and rewind then hand the engine
  // every written byte, starting from the first.
  std::fflush(scratch);
  std::rewind(scratch);
  // kModeStream is added to every mode, whatever the caller passed.
  if (krecdb::DbWriteRecord(database.c_str(), key.c_str(), scratch, static_cast<int>(length),
                            mode | krecdb::kModeStream, 'U') < 0) {
    return rt.Fail("couldn't save data");
  }
  return IntegerResult(rt, result);
}

// Takes at most three arguments. A fourth argument, or a third that is not an integer, is a fatal
// error that points to BUILD rather than a plain failure. The loaded record's text is written to
// the scratch file with a closing zero byte, which SaveScratchRecord leaves out of the length;
// success returns 1.
int CmdInsert(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string database, key;
  int32_t status = kDefaultStatus;
  ValueNode* third = Nth(args, 2);
  if (Nth(args, 3) != nullptr || (third != nullptr && !Integer(rt, third, &status))) {
    rt.Fatal("INSERT: Syntax restricted - Use BUILD - refer Manual");
  }
  if (!Name(rt, args, &database)) return rt.Fail("#1");
  if (!Name(rt, args->next, &key)) return rt.Fail("#2");
  const CallRecord* record = Databases(rt).buffer().loaded();
  if (record == nullptr) return rt.Fail("No buffer to insert");
  std::FILE* scratch = ScratchFile(rt);
  const std::string text = AdifText(record, AdifLayout::kLines, AdifStrings::kStored);
  std::fwrite(text.data(), 1, text.size(), scratch);
  std::fputc('\0', scratch);
  return SaveScratchRecord(rt, scratch, database, key, SaveModeFor(status), 1);
}

int CmdQstat(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string database, key;
  if (!Name(rt, args, &database)) return rt.Fail("#1");
  if (!Name(rt, args->next, &key)) return rt.Fail("#2");
  ValueNode* third = Nth(args, 2);
  // With no third argument, the kind is kNoKind, which fails below as "#3".
  const int kind = third == nullptr ? kNoKind : rt.Evaluate(third);
  if (kind == kString) {
    // A string links the key to that name, cut to kDatabaseNameLimit bytes. The cut name is what
    // is returned.
    std::string name = rt.result().text;
    if (name.size() > kDatabaseNameLimit) name.resize(kDatabaseNameLimit);
    if (krecdb::DbLinkKeyLocked(database.c_str(), key.c_str(), name.c_str()) < 0) return rt.Fail("Linking Failed");
    return StringResult(rt, name);
  }
  if (kind != kInteger) return rt.Fail("#3");
  const int32_t status = rt.result().integer;
  if (krecdb::DbSetStatusLocked(database.c_str(), key.c_str(), status) < 0) return rt.Fail(nullptr);
  return IntegerResult(rt, status);
}

// LOCK and UNLOCK act on the current buffer's slot and key. UNLOCK reads no arguments, while
// LOCK's one argument is passed to the engine as its retry count. Any nonzero engine return fails;
// success returns 1.
int CmdLock(Runtime& rt, ValueNode* args, int op) {
  DatabaseBuffer& b = Databases(rt).buffer();
  if (b.slot == nullptr) return rt.Fail("No database active");
  if (op == kOpUnlock) {
    if (krecdb::DbLock(b.slot, 2, 0, b.key.c_str()) != 0) return rt.Fail("Failed to unlock");
    return IntegerResult(rt, 1);
  }
  int32_t retries = 0;
  if (!Integer(rt, args, &retries)) return rt.Fail("#1");
  if (krecdb::DbLock(b.slot, 1, retries, b.key.c_str()) != 0) return rt.Fail("Failed to lock");
  return IntegerResult(rt, 1);
}

int CmdDbflags(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string database, key, operation;
  int32_t value = 0;
  if (!Name(rt, args, &database)) return rt.Fail("#1");
  if (!Name(rt, args->next, &key)) return rt.Fail("#2");
  if (!String(rt, Nth(args, 2), &operation) || operation.empty()) return rt.Fail("#3");
  if (!Integer(rt, Nth(args, 3), &value)) return rt.Fail("#4");
  static constexpr std::string_view kOperations = "=+-|&";
  // The operation's code is its index in kOperations: '=' 0, '+' 1, '-' 2, '|' 3, '&' 4. Only the
  // first character counts, so "+=" acts as '+'.
  const size_t code = kOperations.find(operation[0]);
  // Any other character has no operation to pass on.
  if (code == std::string_view::npos) return rt.Fail("#3");
  // The value is reinterpreted as unsigned, so -1 passes all 32 bits set; the script gets back the
  // value as it gave it.
  if (krecdb::DbModifyFlags(database.c_str(), key.c_str(), static_cast<int>(code), static_cast<uint32_t>(value)) < 0) {
    return rt.Fail(nullptr);
  }
  return IntegerResult(rt, value);
}

int CmdDbtime(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string database, key;
  int32_t time = 0;
  if (!Name(rt, args, &database)) return rt.Fail("#1");
  if (!Name(rt, args->next, &key)) return rt.Fail("#2");
  if (!Integer(rt, Nth(args, 2), &time)) return rt.Fail("#3");
  if (krecdb::DbSetTime(database.c_str(), key.c_str(), static_cast<uint32_t>(time)) < 0) return rt.Fail(nullptr);
  return IntegerResult(rt, time);
}

int CmdDbsync(Runtime& rt, ValueNode* args, int /*op*/) {
  int32_t on = 0;
  if (!Integer(rt, args, &on)) return rt.Fail("#1");
  // Sets the engine's flushing for the rest of the process, as the command line's no_flush option
  // does at start.
  krecdb::DbSetFlush(on);
  return IntegerResult(rt, on);
}

int CmdDbdiff(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string first, second;
  time_t a = 0, b = 0;
  if (!String(rt, args, &first)) return rt.Fail("#1");
  if (!DateSeconds(first, &a)) return rt.Fail("#1(not date)");
  // With one date, the result is its clock seconds. With two, it is their distance, which does not
  // depend on their order; either result is cut to 32 bits.
  if (args->next == nullptr) return IntegerResult(rt, static_cast<int32_t>(a));
  if (!String(rt, args->next, &second) || !DateSeconds(second, &b)) return rt.Fail("#2(not date)");
  return IntegerResult(rt, static_cast<int32_t>(a > b ? a - b : b - a));
}

int CmdSetfdb(Runtime& rt, ValueNode* args, int /*op*/) {
  std::string directory;
  // Without a string argument, the directory stays as it is and the current one is returned.
  if (!String(rt, args, &directory)) return StringResult(rt, krecdb::DbDirectory(nullptr));
  // Buffers and the log are dropped before the directory changes, because the log path is built
  // from the directory. start_at_end makes the next RTENTRY read only entries added after it opens
  // the new log.
  ResetDatabaseBuffers(rt);
  LogFollower& log = Databases(rt).log;
  CloseLog(log);
  log.start_at_end = true;
  return StringResult(rt, krecdb::DbDirectory(directory.c_str()));
}

int CmdRtentry(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseState& s = Databases(rt);
  DatabaseBuffer& b = s.buffer();
  // The current buffer is deactivated on every call, even when no entry is read.
  DeactivateBuffer(s, b);
  LogFollower& log = s.log;
  int32_t flag = 0;
  // An integer argument only closes the log and sets where the next opening starts; it returns the
  // flag without reading.
  if (args != nullptr && Integer(rt, args, &flag)) {
    CloseLog(log);
    log.start_at_end = flag != 0;
    return IntegerResult(rt, flag);
  }
  if (log.file == nullptr) {
    log.file = std::fopen((std::string(krecdb::DbDirectory(nullptr)) + "/logfile").c_str(), "rb");
    if (log.file == nullptr) {
      // After a failed open, the next attempt reads the log from its start.
      log.start_at_end = false;
      return rt.Fail("No LOGFILE");
    }
    log.partial.clear();
    if (log.start_at_end) {
      std::fseek(log.file, 0, SEEK_END);
    } else {
      std::string header;
      // Reading from the start skips the first line as a header.
      NextLogLine(log, &header);
    }
  }
  std::string line;
  // -1 means no complete line yet; -3 means a '#' line; -2 means fewer than three words, or an
  // entry that could not be activated, and also leaves 254 in the buffer's status. Otherwise the
  // first word is returned as an integer.
  if (!NextLogLine(log, &line)) return IntegerResult(rt, -1);
  if (!line.empty() && line[0] == '#') return IntegerResult(rt, -3);
  const std::vector<std::string> words = LogWords(line);
  if (words.size() < 3) {
    b.status = static_cast<unsigned char>(-2);
    return IntegerResult(rt, -2);
  }
  // Names from the log are whole: the engine wrote them, up to 255 bytes.
  if (ActivateEntry(b, words[1], words[2]) != nullptr) {
    b.status = static_cast<unsigned char>(-2);
    return IntegerResult(rt, -2);
  }
  return IntegerResult(rt, CInteger(words[0].c_str()));
}

}  // namespace kmorv
