// The script's files: twenty slots of open files, the path rule, and the
// binary reads and writes, all little-endian whatever the host.
//
// An invalid handle (outside 0 to 19, or an empty slot) reads as the end:
// SEEK gives -1, READCHAR -1, READINT 0, READFLOAT 0.0, READSTRING the empty
// text, FEOF and FERROR 0.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "operation_families.h"

namespace headdiag::ops {
namespace {

constexpr int32_t kInvalidArgument = 22;
constexpr int32_t kTooManyOpenFiles = 24;
constexpr int32_t kEndOfFileFlag = 16;  // the values Windows' C library uses
constexpr int32_t kErrorFlag = 32;
constexpr size_t kPiece = 4096;  // what a long read or padding takes at a time

int32_t& LastError() {
  static int32_t error = 0;
  return error;
}

// The file of a handle, or nullptr; `out_of_range` says which invalid case.
std::FILE* FileOf(int32_t handle, bool* out_of_range = nullptr) {
  const bool outside = handle < 0 || handle >= kFileSlots;
  if (out_of_range != nullptr) *out_of_range = outside;
  return outside ? nullptr : FileTable()[static_cast<size_t>(handle)];
}

std::FILE* PopFile() { return FileOf(PopInteger()); }

bool IsAbsolute(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

void PushConst(const char* text) {
  DataEntry& e = PushEntry();
  e.type = kStringConst;
  e.value.text = const_cast<char*>(text);  // never released: a constant
}

void WriteLittleEndian(std::FILE* f, uint64_t bits, int bytes) {
  unsigned char out[8];
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
  std::fwrite(out, 1, static_cast<size_t>(bytes), f);
}

// Reads `bytes` bytes little-endian; false when fewer were there.
bool ReadLittleEndian(std::FILE* f, uint64_t& bits, int bytes) {
  unsigned char in[8];
  if (std::fread(in, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes)) return false;
  bits = 0;
  for (int i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return true;
}

}  // namespace

int Errno(const VmInstruction&, int index) {
  PushInt(LastError());
  return Next(index);
}

int FileOpen(const VmInstruction&, int index) {
  DataEntry mode = PopEntry();
  DataEntry path = PopEntry();
  const bool texts = IsText(mode.type) && IsText(path.type);
  const std::string mode_text(TextOf(mode));
  std::string name(TextOf(path));
  ReleaseEntry(mode);
  ReleaseEntry(path);
  if (!texts) {
    LastError() = kInvalidArgument;
    PushInt(-1);
    return Next(index);
  }
  auto& files = FileTable();
  int slot = 0;
  while (slot < kFileSlots && files[static_cast<size_t>(slot)] != nullptr) ++slot;
  if (slot == kFileSlots) {
    LastError() = kTooManyOpenFiles;
    PushInt(-1);
    return Next(index);
  }
  if (!IsAbsolute(name)) name = ProgramDirectory() + name;
  std::FILE* f = std::fopen(name.c_str(), mode_text.c_str());
  if (f == nullptr) {
    LastError() = errno;
    PushInt(-1);
    return Next(index);
  }
  files[static_cast<size_t>(slot)] = f;
  PushInt(slot);
  return Next(index);
}

int FileClose(const VmInstruction&, int index) {
  const int32_t handle = PopInteger();
  if (std::FILE* f = FileOf(handle)) {
    std::fclose(f);
    FileTable()[static_cast<size_t>(handle)] = nullptr;
  }
  return Next(index);
}

int FileGets(const VmInstruction&, int index) {
  bool out_of_range = false;
  std::FILE* f = FileOf(PopInteger(), &out_of_range);
  if (f == nullptr) {
    PushConst(out_of_range ? "<File handle invalid>" : "<File not open>");
    return Next(index);
  }
  std::string line;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  PushText(line);
  return Next(index);
}

int FilePuts(const VmInstruction&, int index) {
  std::string s = PopText();
  if (std::FILE* f = PopFile()) std::fwrite(s.data(), 1, s.size(), f);
  return Next(index);
}

int FileSeek(const VmInstruction&, int index) {
  const int32_t offset = PopInteger();
  std::FILE* f = PopFile();
  PushInt(f != nullptr && std::fseek(f, offset, SEEK_SET) == 0 ? 0 : -1);
  return Next(index);
}

int FileReadChar(const VmInstruction&, int index) {
  std::FILE* f = PopFile();
  PushInt(f == nullptr ? -1 : std::fgetc(f));
  return Next(index);
}

int FileReadInt(const VmInstruction&, int index) {
  std::FILE* f = PopFile();
  uint64_t bits = 0;
  PushInt(f != nullptr && ReadLittleEndian(f, bits, 4) ? static_cast<int32_t>(bits) : 0);
  return Next(index);
}

int FileReadFloat(const VmInstruction&, int index) {
  std::FILE* f = PopFile();
  uint64_t bits = 0;
  double value = 0;
  if (f != nullptr && ReadLittleEndian(f, bits, 8)) std::memcpy(&value, &bits, sizeof value);
  PushDouble(value);
  return Next(index);
}

// Takes n bytes from the file but keeps only what comes before a zero byte,
// reading a piece at a time so that a huge n costs only what is there.
int FileReadString(const VmInstruction&, int index) {
  const int32_t n = PopInteger();
  std::FILE* f = PopFile();
  std::string text;
  bool ended = false;
  size_t left = n > 0 ? static_cast<size_t>(n) : 0;
  char piece[kPiece];
  while (f != nullptr && left > 0) {
    const size_t got = std::fread(piece, 1, std::min(left, sizeof piece), f);
    if (!ended) {
      const size_t keep = strnlen(piece, got);
      text.append(piece, keep);
      ended = keep < got;
    }
    if (got == 0) break;
    left -= got;
  }
  PushText(text);
  return Next(index);
}

int FileWriteChar(const VmInstruction&, int index) {
  const int32_t c = PopInteger();
  if (std::FILE* f = PopFile()) std::fputc(c & 0xff, f);
  return Next(index);
}

int FileWriteInt(const VmInstruction&, int index) {
  const int32_t i = PopInteger();
  if (std::FILE* f = PopFile()) WriteLittleEndian(f, static_cast<uint32_t>(i), 4);
  return Next(index);
}

int FileWriteFloat(const VmInstruction&, int index) {
  DataEntry x = PopEntry();
  ToDouble(x);
  uint64_t bits;
  std::memcpy(&bits, &x.value.dbl, sizeof bits);
  if (std::FILE* f = PopFile()) WriteLittleEndian(f, bits, 8);
  return Next(index);
}

// Exactly n bytes: the text cut to n, then zero bytes a piece at a time.
int FileWriteString(const VmInstruction&, int index) {
  const int32_t n = PopInteger();
  std::string s = PopText();
  std::FILE* f = PopFile();
  if (f == nullptr || n <= 0) return Next(index);
  size_t left = static_cast<size_t>(n);
  const size_t text = std::min(left, s.size());
  std::fwrite(s.data(), 1, text, f);
  left -= text;
  static const char kZeros[kPiece] = {};
  while (left > 0) {
    const size_t piece = std::min(left, sizeof kZeros);
    if (std::fwrite(kZeros, 1, piece, f) != piece) break;
    left -= piece;
  }
  return Next(index);
}

int FileEof(const VmInstruction&, int index) {
  std::FILE* f = PopFile();
  PushInt(f != nullptr && std::feof(f) ? kEndOfFileFlag : 0);
  return Next(index);
}

int FileError(const VmInstruction&, int index) {
  std::FILE* f = PopFile();
  PushInt(f != nullptr && std::ferror(f) ? kErrorFlag : 0);
  return Next(index);
}

}  // namespace headdiag::ops
