/*
 * Converts values to and from the byte layouts of the index file, the data file and the text
 * files, working only on buffers it is given. Words go through GetWord and PutWord in either byte
 * order, and ClassifyHeader finds that order from the first four bytes. Key entries are packed
 * field by field, with the fields after the key placed at offsets that grow with the key's length.
 * Instance headers use five-character base-64 numbers and backslash-escaped data, and log lines
 * and temporary names are formatted and parsed as plain text.
 */
#include "engine/db_format.h"

#include <charconv>
#include <cstring>

namespace krecdb {

// Bytes 01 02 03 04 read as 0x01020304 in big order and as 0x04030201 in little order.
uint32_t GetWord(const unsigned char* b, ByteOrder order) {
  if (order == ByteOrder::kBig) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
  }
  return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[0]);
}

void PutWord(uint32_t value, ByteOrder order, unsigned char* b) {
  for (int i = 0; i < 4; ++i) {
    // Big order writes shifts 24, 16, 8, 0 and little order writes 0, 8, 16, 24.
    const int shift = order == ByteOrder::kBig ? 24 - 8 * i : 8 * i;
    b[i] = static_cast<unsigned char>(value >> shift);
  }
}

Header ClassifyHeader(const unsigned char bytes[4]) {
  // Big order is tried first, and the first match fixes both the kind and the order; no match
  // returns the default kInvalid.
  for (ByteOrder order : {ByteOrder::kBig, ByteOrder::kLittle}) {
    const uint32_t word = GetWord(bytes, order);
    if (word == kHeaderDate) return {HeaderKind::kValid, order};
    if (word == kHeaderDato) return {HeaderKind::kReplacing, order};
  }
  return {};
}

void EncodeFiveChar(uint32_t value, char out[5]) {
  // Six bits per character, filled from the last character back, so bits above 29 are dropped; 65
  // = 1*64+1 becomes '@','@','@','A','A'.
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<char>(0x40 + (value & 0x3F));
    value >>= 6;
  }
}

// Each digit is at most 63, so the largest result is 2^30-1, which leaves -1 free to mean invalid.
int32_t DecodeFiveChar(const char* chars, size_t available) {
  if (available < 5) return -1;
  int32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    const unsigned char c = static_cast<unsigned char>(chars[i]);
    if (c < 0x40 || c > 0x7F) return -1;
    value = value * 64 + (c - 0x40);
  }
  return value;
}

// Only the low 9 bits of h are kept. For key "A" (65): (0^65)*4 + (65&7) = 260+1 = 261, so the key
// lands in bucket 261.
int DbKeyHash(std::string_view key) {
  uint32_t h = 0;
  for (char ch : key) {
    // The characters are signed: bytes 0x80-0xFF enter as negative values.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)));
    h = ((h ^ c) * 4u) + (c & 7u);
  }
  return static_cast<int>(h & 0x1FF);
}

int DbCompareKeys(std::string_view a, std::string_view b) {
  // memcmp is skipped when either view is empty; otherwise the first differing byte decides, and
  // after that the shorter key comes first, so "ab" sorts before "abc".
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  if (common > 0) {
    const int c = std::memcmp(a.data(), b.data(), common);  // compares unsigned bytes
    if (c != 0) return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EncodeKeyEntry(const KeyEntry& e, ByteOrder order, std::string* out) {
  const size_t n = e.key.size();
  if (n > kMaxKeyBytes) return false;
  std::string bytes(kKeyEntryFixedBytes + n, '\0');
  auto* b = reinterpret_cast<unsigned char*>(bytes.data());
  PutWord(e.next, order, b + kEntryNext);
  PutWord(e.left, order, b + kEntryLeft);
  PutWord(e.right, order, b + kEntryRight);
  PutWord(e.time, order, b + kEntryTime);
  PutWord(e.flags, order, b + kEntryFlags);
  b[kEntryKeyLength] = static_cast<unsigned char>(n);
  // The key starts at 21, the byte after the length byte at kEntryKeyLength.
  if (n > 0) std::memcpy(b + 21, e.key.data(), n);
  b[EntryStatusOffset(n)] = e.status;
  PutWord(e.head, order, b + EntryHeadOffset(n));
  PutWord(e.tail, order, b + EntryTailOffset(n));
  PutWord(e.count, order, b + EntryCountOffset(n));
  *out = std::move(bytes);
  return true;
}

bool DecodeKeyEntry(std::string_view bytes, ByteOrder order, KeyEntry* e, size_t* size) {
  // Twenty-one bytes cover the five words and the length byte, which must be read before the full
  // size is known.
  if (bytes.size() < 21) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = b[kEntryKeyLength];
  // The needed size is reported before the length test, so a caller whose buffer is too short
  // still learns how many bytes to supply.
  if (size != nullptr) *size = kKeyEntryFixedBytes + n;
  if (bytes.size() < kKeyEntryFixedBytes + n) return false;
  e->next = GetWord(b + kEntryNext, order);
  e->left = GetWord(b + kEntryLeft, order);
  e->right = GetWord(b + kEntryRight, order);
  e->time = GetWord(b + kEntryTime, order);
  e->flags = GetWord(b + kEntryFlags, order);
  e->key.assign(bytes.data() + 21, n);
  e->status = b[EntryStatusOffset(n)];
  e->head = GetWord(b + EntryHeadOffset(n), order);
  e->tail = GetWord(b + EntryTailOffset(n), order);
  e->count = GetWord(b + EntryCountOffset(n), order);
  return true;
}

std::string EscapeData(std::string_view data) {
  std::string stored;
  stored.reserve(data.size());
  for (char c : data) {
    stored.push_back(c);
    if (c == '\\') stored.push_back(c);
  }
  return stored;
}

// length counts unescaped bytes. Data a\b is stored as a\\b, so length 3 consumes and returns 4
// stored bytes.
std::optional<size_t> UnescapeData(std::string_view stored, uint32_t length, std::string* data) {
  data->clear();
  size_t pos = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (pos >= stored.size()) return std::nullopt;
    char c = stored[pos++];
    if (c == '\\') {
      // A lone backslash at the end of stored has no byte to escape, so it fails like a short
      // input.
      if (pos >= stored.size()) return std::nullopt;
      c = stored[pos++];
    }
    data->push_back(c);
  }
  return pos;
}

std::string EncodeInstance(InstanceHeader h, std::string_view data) {
  std::string out(kInstanceHeaderBytes, '\0');
  EncodeFiveChar(h.next, &out[kInstanceNext]);
  EncodeFiveChar(h.prev, &out[kInstancePrev]);
  // The length written is data.size() before escaping; h.length is not used.
  EncodeFiveChar(static_cast<uint32_t>(data.size()), &out[kInstanceLength]);
  out[kInstanceType] = static_cast<char>(h.type);
  out += EscapeData(data);
  return out;
}

bool DecodeInstanceHeader(std::string_view bytes, InstanceHeader* h) {
  if (bytes.size() < kInstanceHeaderBytes) return false;
  const int32_t next = DecodeFiveChar(bytes.data() + kInstanceNext, 5);
  const int32_t prev = DecodeFiveChar(bytes.data() + kInstancePrev, 5);
  const int32_t length = DecodeFiveChar(bytes.data() + kInstanceLength, 5);
  if (next < 0 || prev < 0 || length < 0) return false;
  h->next = uint32_t(next);
  h->prev = uint32_t(prev);
  h->length = uint32_t(length);
  h->type = static_cast<unsigned char>(bytes[kInstanceType]);
  return true;
}

// Index 3, database "mydb" and key "K1" give "3 mydb K1\r\n".
std::string FormatLogfileEntry(const LogfileEntry& e) {
  char index[16];
  auto [end, ec] = std::to_chars(index, index + sizeof index, e.index);
  (void)ec;  // an int32 always fits
  std::string line(index, end);
  line += ' ';
  line += e.database;
  line += ' ';
  line += e.key;
  line += "\r\n";
  return line;
}

bool ParseLogfileEntry(std::string_view line, LogfileEntry* e) {
  // LF is stripped first and then CR, so lines ending in CR LF, in LF alone, or in neither all
  // parse the same way.
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return false;
  const size_t first = line.find(' ');
  if (first == std::string_view::npos || first == 0) return false;
  int32_t index = 0;
  const char* digits_end = line.data() + first;
  auto [ptr, ec] = std::from_chars(line.data(), digits_end, index);
  // The whole first field must be a decimal number, which rejects the header line and any text
  // before the first blank.
  if (ec != std::errc() || ptr != digits_end) return false;
  const size_t second = line.find(' ', first + 1);
  // Two blanks in a row (an empty database field) fail. The key is everything after the second
  // blank, so it may hold blanks or be empty.
  if (second == std::string_view::npos || second == first + 1) return false;
  e->index = index;
  e->database.assign(line.substr(first + 1, second - first - 1));
  e->key.assign(line.substr(second + 1));
  return true;
}

std::string TemporaryName(std::string_view prefix, int number) {
  // "%06.6d": at least six digits, zeros in front.
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  (void)ec;  // an int always fits
  std::string name(prefix);
  const std::string_view text(digits, size_t(end - digits));
  const bool negative = number < 0;
  if (negative) name += '-';
  const std::string_view magnitude = text.substr(negative ? 1 : 0);
  // Digits are padded to six but never cut: 42 gives "000042", 1234567 stays "1234567", and -5
  // gives "-000005".
  if (magnitude.size() < 6) name.append(6 - magnitude.size(), '0');
  name += magnitude;
  return name;
}

}  // namespace krecdb
