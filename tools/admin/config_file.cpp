// The configuration file codec: no registry and no I/O here.
#include "config_file.h"

#include <algorithm>

namespace kadmin {
namespace {

// Writes the low byte first, so 260 (0x104) becomes the bytes 04 01 00 00; the Reader's Word reads
// them back in the same order.
void PutWord(std::string* out, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(word >> shift));
}

// A name is its length word, then its bytes with no terminating zero; an empty name is just four
// zero bytes.
void PutName(std::string* out, std::string_view name) {
  PutWord(out, static_cast<uint32_t>(name.size()));
  out->append(name);
}

// Values come before sub-keys, and each sub-key is written as "K", name, "+", its own records,
// "-". For example, a value "A" with two data bytes takes 1+4+1+4+4+2 = 16 bytes.
void EncodeInto(const ConfigTree& tree, std::string* out) {
  for (const kplatform::RegValue& value : tree.values) {
    out->push_back('V');
    PutName(out, value.name);
    PutWord(out, value.type);
    PutWord(out, static_cast<uint32_t>(value.data.size()));
    out->append(value.data.begin(), value.data.end());
  }
  for (const auto& [name, sub] : tree.keys) {
    out->push_back('K');
    PutName(out, name);
    out->push_back('+');
    EncodeInto(sub, out);
    out->push_back('-');
  }
}

// Reads records from a checked file; every fault ends the walk with a kind
// and a reason that names the offset.
class Reader {
 public:
  // Starts at offset 4, past the checksum that DecodeConfigFile has already compared.
  Reader(std::string_view file, int max_depth) : file_(file), at_(4), max_depth_(max_depth) {}

  // Reads one key's records until the file ends or a "-" closes the level. Key calls back in with
  // depth + 1, so the nesting of "+" and "-" is the recursion of this call.
  DecodeError Level(ConfigTree* tree, int depth) {
    while (at_ < file_.size()) {
      const size_t record_at = at_;
      const char kind = file_[at_++];
      DecodeError rc = DecodeError::kOk;
      switch (kind) {
        case 'V':
          rc = Value(tree);
          break;
        case 'K':
          rc = Key(tree, depth);
          break;
        case '+':
          return Fail(DecodeError::kInvalid, record_at, "\"+\" without its \"K\"");
        case '-':
          if (depth == 0) return Fail(DecodeError::kInvalid, record_at, "\"-\" without \"+\"");
          return DecodeError::kOk;
        default:
          break;  // not a record: skipped, as Windows reads the file
      }
      if (rc != DecodeError::kOk) return rc;
    }
    // Only the outermost level may end with the file; an inner one ending there means its "-" is
    // missing.
    if (depth > 0) return Fail(DecodeError::kInvalid, at_, "a \"+\" is never closed");
    return DecodeError::kOk;
  }

  const std::string& why() const { return why_; }
  // Counts "V" and "K" records only, so a file of nothing but skipped bytes counts as empty.
  bool saw_record() const { return records_ > 0; }

 private:
  DecodeError Fail(DecodeError kind, size_t at, std::string text) {
    why_ = "offset " + std::to_string(at) + ": " + std::move(text);
    return kind;
  }

  // Compared as size minus position, which cannot wrap, because at_ never moves past the end.
  bool Word(uint32_t* word) {
    if (file_.size() - at_ < 4) return false;
    *word = 0;
    for (int i = 3; i >= 0; --i) *word = (*word << 8) | static_cast<uint8_t>(file_[at_ + i]);
    at_ += 4;
    return true;
  }

  // A length word and that many bytes; lengths above `max` (or negative as
  // int32) are invalid before the bytes are even looked for.
  DecodeError Counted(size_t max, const char* what, std::string* out) {
    const size_t length_at = at_;
    uint32_t n = 0;
    if (!Word(&n))
      return Fail(DecodeError::kCutShort, length_at, std::string(what) + " length cut short");
    // A length past the limit is refused before any bytes are sought, so 0xFFFFFFFF reads as
    // "length -1" and gives kInvalid rather than kCutShort.
    if (n > max) {
      return Fail(DecodeError::kInvalid, length_at,
                  std::string(what) + " length " + std::to_string(static_cast<int32_t>(n)));
    }
    if (file_.size() - at_ < n)
      return Fail(DecodeError::kCutShort, at_, std::string(what) + " cut short");
    out->assign(file_.substr(at_, n));
    at_ += n;
    return DecodeError::kOk;
  }

  DecodeError Value(ConfigTree* tree) {
    ++records_;
    const size_t name_at = at_;
    kplatform::RegValue value;
    if (DecodeError rc = Counted(kMaxValueNameChars, "value name", &value.name);
        rc != DecodeError::kOk) {
      return rc;
    }
    if (value.name.find('\0') != std::string::npos) {
      return Fail(DecodeError::kInvalid, name_at, "value name holds a zero byte");
    }
    if (!Word(&value.type)) return Fail(DecodeError::kCutShort, at_, "value type cut short");
    std::string data;
    if (DecodeError rc = Counted(kMaxValueDataBytes, "value data", &data); rc != DecodeError::kOk) {
      return rc;
    }
    value.data.assign(data.begin(), data.end());
    tree->values.push_back(std::move(value));
    return DecodeError::kOk;
  }

  // depth counts the keys already open, so with max_depth_ 2 a "K" at depth 0 and one inside it
  // pass, and a third nested "K" fails.
  DecodeError Key(ConfigTree* tree, int depth) {
    ++records_;
    const size_t name_at = at_;
    if (depth >= max_depth_) return Fail(DecodeError::kInvalid, name_at, "keys nested too deep");
    std::string name;
    if (DecodeError rc = Counted(kMaxKeyNameChars, "key name", &name); rc != DecodeError::kOk) {
      return rc;
    }
    if (name.empty()) return Fail(DecodeError::kInvalid, name_at, "key without a name");
    // The view has length 2 so the zero byte is searched for too; the literal on its own would end
    // at it.
    if (name.find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
      return Fail(DecodeError::kInvalid, name_at, "key name holds '\\' or a zero byte");
    }
    if (at_ >= file_.size()) return Fail(DecodeError::kCutShort, at_, "key cut short before \"+\"");
    if (file_[at_] != '+') return Fail(DecodeError::kInvalid, at_, "key not followed by \"+\"");
    ++at_;
    ConfigTree sub;
    if (DecodeError rc = Level(&sub, depth + 1); rc != DecodeError::kOk) return rc;
    tree->keys.emplace_back(std::move(name), std::move(sub));
    return DecodeError::kOk;
  }

  std::string_view file_;
  size_t at_;
  int max_depth_;
  size_t records_ = 0;
  std::string why_;
};

}  // namespace

// Unsigned addition wraps, giving the sum modulo 2^32; an empty range sums to 0.
uint32_t ConfigChecksum(std::string_view records) {
  uint32_t sum = 0;
  for (char c : records) sum += static_cast<uint8_t>(c);
  return sum;
}

std::string EncodeRecords(const ConfigTree& tree) {
  std::string out;
  EncodeInto(tree, &out);
  return out;
}

std::string EncodeConfigFile(const ConfigTree& tree) {
  const std::string records = EncodeRecords(tree);
  std::string file;
  PutWord(&file, ConfigChecksum(records));
  return file + records;
}

// The caller's tree is assigned only after every check has passed, so on failure it stays as it
// was.
DecodeError DecodeConfigFile(std::string_view file, ConfigTree* tree, std::string* why,
                             int max_depth) {
  auto fail = [&](DecodeError kind, std::string text) {
    if (why != nullptr) *why = std::move(text);
    return kind;
  };
  if (file.size() < 4) return fail(DecodeError::kCutShort, "no checksum");
  uint32_t stored = 0;
  for (int i = 3; i >= 0; --i) stored = (stored << 8) | static_cast<uint8_t>(file[i]);
  // The sum is checked before any record is read, so a damaged file fails as kInvalid even where
  // it is also cut short.
  if (stored != ConfigChecksum(file.substr(4)))
    return fail(DecodeError::kInvalid, "checksum differs");
  Reader reader(file, max_depth);
  ConfigTree out;
  if (DecodeError rc = reader.Level(&out, 0); rc != DecodeError::kOk) return fail(rc, reader.why());
  // Four zero bytes pass the sum (nothing sums to 0) and are refused here.
  if (!reader.saw_record()) return fail(DecodeError::kInvalid, "no records");
  *tree = std::move(out);
  if (why != nullptr) why->clear();
  return DecodeError::kOk;
}

}  // namespace kadmin
