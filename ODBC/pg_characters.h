// How the PostgreSQL ODBC driver (psqlodbc) and the PostgreSQL server split
// a statement's bytes into characters for the connection's client
// encoding. Where an encoding's character may end in an ASCII byte (SJIS,
// BIG5, GBK, UHC, GB18030), that byte is no quote, backslash or brace to
// the reader that takes it for part of the character.
//
// The driver fixes its split when it connects (a later SET client_encoding
// changes the server's, not the driver's) and reads it by rules of its own,
// found by trying it:
//  - it takes the bytes of its statement one at a time, each moving a small
//    state that a byte from 0x80 starts; while the state is not back at
//    rest, or for any byte from 0x80, the byte is part of a character, and
//    the driver copies it without a look, even a quote, a backslash or a
//    line end (an invalid sequence too: the server refuses it later);
//  - which bytes start a character, and how many follow, is its rule for
//    the encoding, not always the server's (a JOHAB lead byte below 0xA1 is
//    one character to it);
//  - names of the encoding it does not know (an alias such as Shift_JIS)
//    leave it reading every byte alone.
// So the library asks the driver itself which split it uses: the number of
// parameters it finds in a few probe statements tells (PgDriverCharsetProbes).
//
// The server reads the characters of its client_encoding whole; an invalid
// sequence anywhere makes it refuse the statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxodbc {

// The driver's splits, by the encodings it reads each for.
enum class PgDriverCharset : uint8_t {
  kSingleBytes,   // every ASCII byte stands alone: UTF8, SQL_ASCII, LATIN1...
  kSjis,          // SJIS
  kShiftJis2004,  // SHIFT_JIS_2004
  kBig5,          // BIG5, EUC_CN, EUC_KR, JOHAB
  kGbk,           // GBK, UHC
  kGb18030,       // GB18030
  kEucJp,         // EUC_JP, EUC_JIS_2004
  kEucTw,         // EUC_TW
};

inline constexpr PgDriverCharset kPgDriverCharsets[] = {
    PgDriverCharset::kSingleBytes, PgDriverCharset::kSjis,     PgDriverCharset::kShiftJis2004,
    PgDriverCharset::kBig5,        PgDriverCharset::kGbk,      PgDriverCharset::kGb18030,
    PgDriverCharset::kEucJp,       PgDriverCharset::kEucTw,
};

// The driver's reading of a text, byte by byte, from rest.
class PgDriverChars {
 public:
  explicit PgDriverChars(PgDriverCharset charset) : charset_(charset) {}
  // Reads `byte`: whether the driver takes it for part of a longer
  // character.
  bool PartOfCharacter(unsigned char byte);

 private:
  PgDriverCharset charset_;
  uint8_t state_ = 0;
};

// Statements whose parameter count, as the driver finds it (SQLNumParams
// after SQLPrepare, which reaches no server), tells its split.
std::vector<std::string> PgDriverCharsetProbes();
// The split that gives those counts, in the probes' order; none for counts
// no split gives.
std::optional<PgDriverCharset> PgDriverCharsetOf(const std::vector<int>& parameter_counts);

// The server's reading of a client encoding.
struct PgClientEncoding {
  // How it splits characters: 0 for an encoding whose characters never end
  // in an ASCII byte (each such byte stands alone), else the encoding's
  // own rule (PgServerCharacterLength).
  enum class Split : uint8_t { kAsciiAlone, kSjis, kHighBitPairs, kGb18030 } split;
  // The driver's splits that escape a text value's quotes and backslashes
  // where the server reads them, besides kSingleBytes where ASCII bytes
  // stand alone.
  std::vector<PgDriverCharset> agreeing;
};

// Every reading a client encoding can have, for a statement read before
// the connection tells which.
const std::vector<PgClientEncoding>& PgClientEncodings();
// One of those, by the name the server gives (SHOW client_encoding);
// nullptr for a name it does not give.
const PgClientEncoding* PgClientEncodingNamed(std::string_view name);

// The length of the server's character at `i` (at most to the text's end).
size_t PgServerCharacterLength(PgClientEncoding::Split split, std::string_view text, size_t i);

// Whether the driver, writing a text value in with its quotes (and, where
// the server reads backslash escapes, its backslashes) doubled by its own
// split, leaves each of them where the server reads one.
bool PgDriverQuotesValuesFor(PgDriverCharset driver, const PgClientEncoding& server,
                             bool backslash_escapes);

inline bool HasNonAscii(std::string_view text) {
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0x80) != 0) return true;
  }
  return false;
}

}  // namespace kxodbc
