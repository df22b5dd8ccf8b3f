// Compiled program files (".vmd"): the title, the code array and the names
// and values its instructions refer to, so a program runs without its
// source. All numbers are little-endian; a "word" is 4 bytes.
//
//   offset  size    content
//   0       8       "R740vmd" and a zero byte
//   8       1       12, the length of the version text with its zero byte
//   9       12      "Version 1.1" and a zero byte
//   21      4       DictionaryStart S
//   25      4       DictionaryEnd E; E - S is the dictionary block size
//   29      1       title length L with its zero byte (1: no title)
//   30      L       the title and a zero byte
//   30+L    4       instruction count N
//   34+L    40*N    instruction records:
//                     0 reserved | 4 operation identity | 8 fix-up flags |
//                     12 source-name identity | 16 line | 20 reserved |
//                     24 operand type | 28 reserved | 32 operand (8 bytes)
//   then six sections, each ended by a zero word:
//     operations   88 identities, one per table position
//     source names {identity; u16 length; text, 0}
//     variables    {identity; u8 length; name, 0}
//     constants    {identity; u8 length; name, 0; type word; 8-byte value}
//     texts        {identity; u16 length; text, 0}
//     functions    {identity; u8 length; name, 0; start word;
//                   parameters {identity; u8 length; name, 0} ..., 0}
//
// A reference in a record is an identity: a non-zero serial number the
// writer gives per kind (never an address, which could collide once cut to
// 32 bits). Dictionary references are S + 8 + 16 * k for node k, the nodes
// numbered from the last message of the dictionary to the first, each
// followed by its values. Fix-up flags: 2 operation, 4 source name, 1 an
// operand relinked by identity, 8 a dictionary operand.
//
// The reader never trusts the file: it keeps its own mark of what each
// instruction still needs, refuses operand and constant types a compiler
// cannot write, checks every dictionary operand lands on a node of the
// right kind, and checks counts and lengths against the bytes the file
// holds before allocating. A damaged file gives result 4, never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kplatform/textfile.h"

namespace headdiag {

// Program files are read as the compiler reads its sources: regular files
// only, without blocking, and no larger than this; a FIFO, a device or a
// larger file is a file that cannot be opened (result 1).
inline constexpr size_t kMaxProgramFileBytes = kplatform::kMaxWholeFileBytes;

// The size the dictionary occupies as a block (9828 for the catalogue).
uint32_t DictionaryBlockSize();

// 0 written; 1 the file cannot be created; 4 a write error.
int SaveProgram(const std::string& path);

// 0 loaded; 1 cannot open; 2 not a program file; 3 wrong version or
// dictionary; 4 read error, damaged contents or unresolved references.
// Expects an empty program; messages go to the Status pane.
int LoadProgram(const std::string& path);

// The header checks of LoadProgram without messages, reading the header
// only. The title is the empty text when none was set and absent when the
// length byte is 0.
int ReadProgramTitle(const std::string& path, std::optional<std::string>* title);

// Clears the program, loads `path` and runs it from instruction 0. Returns
// the loader's result, or 5 when a fatal run-time error ended the run.
int RunProgramFile(const std::string& path);

}  // namespace headdiag
