// The output and input files: OFILE, IFILE, FINPUT, FWRITE, FSEEK, FREAD,
// FSTAT and CARFTRANS. FPRINT is in printing.cpp.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "language/command_results.h"
#include "outside/outside_commands.h"
#include "language/runtime.h"
#include "outside/script_files.h"

namespace kmorv {
namespace {

// A longer line comes back in pieces of this size; the rest of it is returned by the following
// FINPUT calls.
constexpr size_t kLineLimit = 198;
constexpr size_t kFieldLimit = 200;
// FREAD's string form reads at most this many bytes, however large the count.
constexpr size_t kReadStringLimit = 200;
// FREAD's integer form reads at most four bytes, lowest byte first.
constexpr int kReadIntegerBytes = 4;
// FWRITE's fill goes out in pieces of this size: a count of up to 2 GB
// needs no buffer of its size.
constexpr size_t kFillPiece = 64 * 1024;

// The output file for FWRITE, FSEEK and FREAD; nullptr when there is none.
ScriptFile* OutputFile(ScriptFiles& files) {
  if (files.output_target == OutputTarget::kNone) return nullptr;
  // With a target but no file (the console after OFILE closes), standard output is wrapped, so
  // FWRITE, FSEEK and FREAD act on it.
  if (files.output == nullptr) files.output = ScriptFile::StandardOutput();
  return files.output.get();
}

int CloseInput(Runtime& rt, const char* reason) {
  // Dropping the file and any pending line end makes the next FINPUT fail with "File closed".
  Files(rt).input.reset();
  Files(rt).input_line_end = false;
  return rt.Fail(reason);
}

// OFILE's modes: every one opens for update as well.
const char* UpdateMode(const std::string& mode) {
  // Each plain mode maps to its update form; anything else, including "r+" itself, yields nullptr.
  static const char* const kModes[][2] = {{"r", "r+"},   {"a", "a+"},   {"w", "w+"},
                                          {"rb", "rb+"}, {"ab", "ab+"}, {"wb", "wb+"}};
  for (const auto& row : kModes) {
    if (mode == row[0]) return row[1];
  }
  return nullptr;
}

// FINPUT with a delimiter string: a field up to `delimiter`, a line feed or
// the end. `skip_blanks` passes over leading control characters and blanks;
// `drop_blanks` leaves them out of the field.
int ReadField(Runtime& rt, ScriptFile& in, char delimiter, bool skip_blanks, bool drop_blanks) {
  int c = in.Get();
  if (skip_blanks) {
    while (c != -1 && c != '\n' && c <= ' ') c = in.Get();
    if (c == -1) return CloseInput(rt, "Closed");
    if (c == '\n') return StringResult(rt, "\n");
  }
  std::string field;
  // The delimiter is consumed and kept out of the field.
  for (; c != -1 && c != static_cast<unsigned char>(delimiter); c = in.Get()) {
    if (c == '\n') {
      if (field.empty()) return StringResult(rt, "\n");
      // A line feed after some text ends the field and is held back, so "ab\n" with delimiter ','
      // gives "ab" now and "\n" on the next call.
      Files(rt).input_line_end = true;
      break;
    }
    if (!(drop_blanks && c <= ' ')) field.push_back(static_cast<char>(c));
    // The cap is checked after each byte stored, so a field holds at most 200 bytes and the rest
    // follows on later calls.
    if (field.size() >= kFieldLimit) break;
  }
  // A field cut short by the end is still returned; only an empty one closes the input.
  if (c == -1 && field.empty()) return CloseInput(rt, "Closed");
  return StringResult(rt, field);
}

// `head`, then `fill` up to `count` bytes in all.
bool WriteFilled(ScriptFile& out, std::string_view head, char fill, size_t count) {
  if (!out.Write(head)) return false;
  // `count` must not be below head.size(); CmdFwrite keeps head within it. With count 10 and head
  // "abc", seven fill bytes follow, written from a piece of at most 64 KB.
  const std::string piece(std::min(count - head.size(), kFillPiece), fill);
  for (size_t left = count - head.size(); left > 0;) {
    const size_t n = std::min(left, piece.size());
    if (!out.Write(std::string_view(piece).substr(0, n))) return false;
    left -= n;
  }
  return true;
}

char ModeBit(int bit) {
  if (bit == 14) return 'd';
  if (bit > 8) return '?';
  // Bits 0 to 8 cycle x, w, r, so bit 8 gives 'r'; bit 14 gives 'd' and the other high bits '?'.
  return "xwr"[bit % 3];
}

}  // namespace

int CmdOfile(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFiles& files = Files(rt);
  // Bytes a script wrote must not vanish with the file: a close that could
  // not write them fails, before anything else is opened.
  const bool closed = files.output_target != OutputTarget::kFile || files.output->Close();
  files.output.reset();
  // The target returns to the console even when the close failed, so the old file is gone either
  // way.
  files.output_target = OutputTarget::kConsole;
  if (!closed) return rt.Fail(kFileUnwritable);
  // OFILE without a string name is the close itself and reports it as a failure.
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("Closed Output File");
  const std::string name = rt.result().text;
  // An empty name closes and succeeds with "".
  if (name.empty()) return StringResult(rt, name);
  const char* mode = "w+";
  if (args->next != nullptr) {
    if (rt.Evaluate(args->next) != kString) return rt.Fail("#2");
    mode = UpdateMode(rt.result().text);
    if (mode == nullptr) return rt.Fail("Unknown Access Mode");
  }
  files.output = ScriptFile::Open(name, mode);
  if (files.output == nullptr) {
    // After a failed open the target is kNone, so FPRINT and FWRITE fail until the next OFILE
    // instead of using the console.
    files.output_target = OutputTarget::kNone;
    return rt.Fail(kFileUnwritable);
  }
  files.output_target = OutputTarget::kFile;
  return StringResult(rt, name);
}

int CmdIfile(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFiles& files = Files(rt);
  // Any previous input is closed first, so IFILE without a usable name just closes it.
  files.input.reset();
  files.input_line_end = false;
  if (args == nullptr || rt.Evaluate(args) != kString || rt.result().text.empty()) return rt.Fail("Closed");
  const std::string name = rt.result().text;
  const char* mode = "r";
  if (args->next != nullptr) {
    if (rt.Evaluate(args->next) != kString) return rt.Fail("#2");
    const std::string& text = rt.result().text;
    // Only a second argument starting with 'B' or 'b' opens in binary; any other string keeps text
    // mode.
    if (!text.empty() && (text[0] == 'B' || text[0] == 'b')) mode = "rb";
  }
  files.input = ScriptFile::Open(name, mode);
  if (files.input == nullptr) return rt.Fail("Unreadable");
  // Success returns the file's modification time cut to 32 bits.
  return IntegerResult(rt, static_cast<int32_t>(files.input->ModifiedTime()));
}

int CmdFinput(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFiles& files = Files(rt);
  // A line end held back by ReadField is delivered before anything else, even after the file was
  // closed.
  if (files.input_line_end) {
    files.input_line_end = false;
    return StringResult(rt, "\n");
  }
  if (files.input == nullptr) return rt.Fail("File closed");
  ScriptFile& in = *files.input;
  // An argument that is not a string falls through to reading a whole line, though it was still
  // evaluated.
  if (args != nullptr && rt.Evaluate(args) == kString) {
    const std::string delimiters = rt.result().text;
    if (delimiters.empty()) return rt.Fail("#1");
    // The first character is the delimiter; any second character turns on skipping, and '*' there
    // also drops blanks, as with ",*".
    return ReadField(rt, in, delimiters[0], delimiters.size() > 1, delimiters.size() > 1 && delimiters[1] == '*');
  }
  std::string line;
  int c = in.Get();
  // End of file before any byte closes the input; an empty line gives "" and the line feed is
  // consumed.
  if (c == -1) return CloseInput(rt, "Closed");
  for (; c != -1 && c != '\n'; c = in.Get()) {
    line.push_back(static_cast<char>(c));
    if (line.size() >= kLineLimit) break;
  }
  return StringResult(rt, line);
}

int CmdFwrite(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFile* out = OutputFile(Files(rt));
  if (out == nullptr) return rt.Fail("No file to write to");
  if (args == nullptr) return rt.Fail("#1");
  const int kind = rt.Evaluate(args);
  if (kind != kString && kind != kInteger) return rt.Fail("#1");
  const std::string text = rt.result().text;
  // Both text and integer are kept; only the one matching `kind` is used below.
  const int32_t number = rt.result().integer;
  if (args->next == nullptr || rt.Evaluate(args->next) != kInteger) return rt.Fail("Size not specified");
  const int32_t count = rt.result().integer;
  if (count <= 0) return rt.Fail("Bad Size");
  int32_t last_integer = count;
  char pad = 0;
  if (ValueNode* pad_arg = args->next->next; pad_arg != nullptr && rt.Evaluate(pad_arg) == kInteger) {
    last_integer = rt.result().integer;
    // The third argument becomes FWRITE's result and, for a string shorter than the count, its low
    // byte is the pad; without it the pad is 0 and the result is the count.
    if (kind == kString && text.size() < static_cast<size_t>(count)) pad = static_cast<char>(last_integer);
  }
  // A string's characters, then its pad; an integer's four bytes, then its
  // sign.
  const size_t size = static_cast<size_t>(count);
  std::string head;
  char fill = pad;
  if (kind == kString) {
    // A string longer than the count is cut to it.
    head = text.substr(0, size);
  } else {
    for (size_t i = 0; i < std::min<size_t>(size, 4); ++i) {
      head.push_back(static_cast<char>(static_cast<uint32_t>(number) >> (8 * i)));
    }
    // An integer's bytes go lowest first, and a count above four is filled with its sign: -2 with
    // count 6 writes FE FF FF FF FF FF, 0x01020304 with count 2 writes 04 03.
    fill = static_cast<char>(number < 0 ? 0xff : 0);
  }
  if (!WriteFilled(*out, head, fill, size)) return rt.Fail(kFileUnwritable);
  return IntegerResult(rt, last_integer);
}

int CmdFseek(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFile* out = OutputFile(Files(rt));
  if (out == nullptr) return rt.Fail("No file open");
  if (args == nullptr || rt.Evaluate(args) != kInteger) return rt.Fail("#1");
  // The new position is cut to 32 bits for the result; a negative one fails.
  const long at = out->Seek(rt.result().integer);
  if (at < 0) return rt.Fail("Can't seek");
  return IntegerResult(rt, static_cast<int32_t>(at));
}

int CmdFread(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFile* out = OutputFile(Files(rt));
  if (out == nullptr) return rt.Fail("No File Open");
  if (args == nullptr || rt.Evaluate(args) != kInteger || rt.result().integer <= 0) return rt.Fail("#1");
  const size_t count = static_cast<size_t>(rt.result().integer);
  // Any second argument selects the string form without being evaluated; missing bytes past the
  // end become 0xff.
  if (args->next != nullptr) {
    std::string bytes;
    for (size_t i = 0; i < std::min(count, kReadStringLimit); ++i) {
      const int c = out->Get();
      bytes.push_back(static_cast<char>(c == -1 ? 0xff : c));
    }
    return StringResult(rt, bytes);
  }
  uint32_t value = 0;
  for (size_t i = 0; i < std::min<size_t>(count, kReadIntegerBytes); ++i) {
    // A byte past the end counts as -1 in its place.
    value += static_cast<uint32_t>(out->Get()) << (8 * i);
  }
  return IntegerResult(rt, static_cast<int32_t>(value));
}

int CmdFstat(Runtime& rt, ValueNode* args, int /*op*/) {
  ScriptFiles& files = Files(rt);
  if (args == nullptr || rt.Evaluate(args) != kString) {
    // Without a string name FSTAT clears its cache and reports that as a failure.
    files.stat_cached = false;
    files.stat_name.clear();
    return rt.Fail("FSTAT cache cleared");
  }
  const std::string name = rt.result().text;
  // stat runs only for a name other than the cached one, so repeated FSTATs of a file see its old
  // record until the cache is cleared.
  if (!files.stat_cached || name != files.stat_name) {
    files.stat_cached = stat(name.c_str(), &files.stat_record) == 0;
    // A failed stat leaves the cache empty, so the next call tries again.
    files.stat_name = files.stat_cached ? name : std::string();
    if (!files.stat_cached) return rt.Fail("Bad File");
  }
  const int kind = args->next == nullptr ? kNoKind : rt.Evaluate(args->next);
  int op = 0;
  if (kind == kString) {
    op = rt.result().text.empty() ? 0 : static_cast<unsigned char>(rt.result().text[0]);
  } else if (kind == kInteger) {
    op = rt.result().integer;
  } else if (kind == kDouble) {
    // The operation is a code, so "c", 99 and 99.7 all select the same field.
    op = TruncateToInt32(rt.result().real);
  } else {
    return rt.Fail("#2");
  }
  const struct stat& st = files.stat_record;
  switch (op) {
    case 'c': return IntegerResult(rt, static_cast<int32_t>(st.st_mtime));
    case 'd': return IntegerResult(rt, static_cast<int32_t>(st.st_atime));
    case 'g': return IntegerResult(rt, static_cast<int32_t>(st.st_gid));
    case 'u': return IntegerResult(rt, static_cast<int32_t>(st.st_uid));
    case 's': return IntegerResult(rt, static_cast<int32_t>(st.st_size));
    case 'm': {
      std::string text(16, '-');
      // Bit 0 lands at the right end: mode 040755 gives "-d-----rwxr-xr-x".
      for (int bit = 0; bit < 16; ++bit) {
        if ((st.st_mode >> bit) & 1) text[static_cast<size_t>(15 - bit)] = ModeBit(bit);
      }
      return StringResult(rt, text);
    }
    default: return rt.Fail("Unknown operation");
  }
}

// The client's upload: each line starts after a byte 1; an empty line or a
// failed read ends it, and an unfinished line is not kept.
int CmdCarftrans(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#1");
  const std::string header = rt.result().text;
  if (args->next == nullptr || rt.Evaluate(args->next) != kString) return rt.Fail("#2");
  std::unique_ptr<ScriptFile> file = ScriptFile::Open(rt.result().text, "w");
  if (file == nullptr) return rt.Fail("Cannot open CAR file");
  // The header goes out framed by these two control bytes before any upload byte is read.
  rt.console().PutText(("\x14" + header + "\x12").c_str());
  for (;;) {
    int c = rt.console().ReadByte();
    while (c >= 0 && c != 1) c = rt.console().ReadByte();
    if (c < 0) break;
    std::string line;
    for (c = rt.console().ReadByte(); c >= 0 && c != '\n'; c = rt.console().ReadByte()) {
      line.push_back(static_cast<char>(c));
    }
    if (c < 0 || line.empty()) break;
    file->Write(line + "\n");
  }
  // The result is 0 however the upload ended; how many lines arrived is not reported.
  return IntegerResult(rt, 0);
}

}  // namespace kmorv
