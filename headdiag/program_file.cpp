/*
 * Writes the current program to a compiled program file and reads one back. Serialise walks the
 * code array and the variable, constant, function and parameter lists, giving each object a
 * per-kind serial identity, then emits the header, 40-byte instruction records and six zero-ended
 * sections. Loader reverses this in two passes. Instructions queues each instruction under the
 * identities it awaits; each later section then hands the real objects to those instructions and
 * clears bits in the loader's own pending mask. LoadProgram fails with 4 when any bit is left, and
 * ReadProgramBytes reads past the header only when that header is a program's.
 */
#include "program_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "kplatform/textfile.h"
#include "machine.h"
#include "operations.h"

namespace headdiag {
namespace {

constexpr char kMagic[8] = {'R', '7', '4', '0', 'v', 'm', 'd', '\0'};
constexpr char kVersion[12] = "Version 1.1";
// Where this writer says its dictionary block starts; any number will do,
// since readers only use the difference.
constexpr uint32_t kDictionaryStart = 0x00400000;
constexpr size_t kMaxTitle = 254;  // the length byte holds it with its zero

// Header's result for a file compiled against another dictionary.
constexpr int kOtherDictionary = -3;

// Fix-up bits. Serialise stores them in each record and in the instruction, but the loader skips
// the stored word and derives its own pending mask from the operand type. It never sets
// kFixDictionary, because a dictionary operand is resolved while its record is read.
constexpr uint32_t kFixOperand = 1;
constexpr uint32_t kFixOperation = 2;
constexpr uint32_t kFixSource = 4;
constexpr uint32_t kFixDictionary = 8;

// The dictionary as a block of nodes: messages from the last of the list to
// the first, each followed by its values.
const std::vector<const DictionaryNode*>& DictionaryNodes() {
  // Built once on first use. Position k in this vector is node k of every file's dictionary
  // references, so NodeOffset and Loader::Instructions both depend on this exact order. With
  // messages A then B in the list, and B holding values b1 and b2, the order is B, b1, b2, A, then
  // A's values.
  static const std::vector<const DictionaryNode*> nodes = [] {
    std::vector<const DictionaryNode*> messages;
    for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next)
      messages.push_back(m);
    std::vector<const DictionaryNode*> out;
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
      out.push_back(*it);
      for (const DictionaryNode* v = (*it)->children; v != nullptr; v = v->next) out.push_back(v);
    }
    return out;
  }();
  return nodes;
}

uint32_t NodeOffset(const DictionaryNode* node) {
  static const std::unordered_map<const DictionaryNode*, uint32_t> index = [] {
    std::unordered_map<const DictionaryNode*, uint32_t> map;
    const auto& nodes = DictionaryNodes();
    for (size_t k = 0; k < nodes.size(); ++k) map[nodes[k]] = static_cast<uint32_t>(k);
    return map;
  }();
  auto it = index.find(node);
  // Node k sits 8 + 16 * k bytes into the block, so the third node (k 2) gives 40. A node outside
  // the block gives 0, an offset the reader's dictionary check refuses.
  return it == index.end() ? 0 : 8 + 16 * it->second;
}

// These operands hold addresses in memory and so travel as identities; the writer flags them
// kFixOperand, and the reader keeps that bit pending until a section relinks them.
bool IsReferenceType(int32_t type) {
  return type == kVar || type == kLsym || type == kStringConst || type == kFnptr;
}
bool IsDictionaryType(int32_t type) { return type == kMessageTyp || type == kValueTyp; }

// ---- writing ----------------------------------------------------------

class Bytes {
 public:
  // Little-endian by construction, whatever the host: U32(0x01020304) appends 04 03 02 01.
  void U8(uint32_t v) { out_.push_back(static_cast<char>(v & 0xFF)); }
  void U16(uint32_t v) { U8(v), U8(v >> 8); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void Raw(const void* data, size_t n) { out_.append(static_cast<const char*>(data), n); }
  // The length byte counts the closing zero, so "abc" becomes 4, 'a', 'b', 'c', 0. Cutting at 254
  // keeps that count within one byte, as the 0xFFFE cut in Text16 does for its 16-bit count.
  void Name8(std::string_view name) {
    name = name.substr(0, kMaxTitle);
    U8(static_cast<uint32_t>(name.size() + 1));
    Raw(name.data(), name.size());
    U8(0);
  }
  void Text16(std::string_view text) {
    text = text.substr(0, 0xFFFE);
    U16(static_cast<uint32_t>(text.size() + 1));
    Raw(text.data(), text.size());
    U8(0);
  }
  const std::string& data() const { return out_; }

 private:
  std::string out_;
};

// Serial identities per kind, in order of first use.
template <typename Key>
class Identities {
 public:
  // try_emplace only inserts a missing key, so the first new key gets 1, the next 2, and a
  // repeated key gets its old number. 0 is never issued, which leaves it free to end each section.
  uint32_t Of(Key key) {
    auto [it, added] = ids_.try_emplace(key, static_cast<uint32_t>(ids_.size() + 1));
    return it->second;
  }

 private:
  std::unordered_map<Key, uint32_t> ids_;
};

std::string Serialise() {
  Program& program = CurrentProgram();
  // Variables and constants share the symbols numbering, so one loader map serves both sections;
  // texts of instructions and of constants likewise share next_text.
  Identities<const void*> symbols, sources, functions, parameters;
  uint32_t next_text = 0;
  const int count = CodeCount();
  // The text identity each string-constant instruction received, so the texts section can repeat
  // it.
  std::vector<uint32_t> text_ids(static_cast<size_t>(count), 0);
  Bytes b;
  b.Raw(kMagic, 8);
  b.U8(12);
  b.Raw(kVersion, 12);
  b.U32(kDictionaryStart);
  b.U32(kDictionaryStart + DictionaryBlockSize());
  // No title is written as length 1 and a lone zero, which reads back as the empty text rather
  // than as absent.
  if (program.has_title) {
    b.Name8(program.title);
  } else {
    b.U8(1), b.U8(0);
  }
  b.U32(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    VmInstruction& in = CodeAt(i);
    // Every record claims operation and source fix-ups; the operand bits follow from its type.
    in.fixups = kFixOperation | kFixSource;
    if (IsReferenceType(in.operand_type)) in.fixups |= kFixOperand;
    if (IsDictionaryType(in.operand_type)) in.fixups |= kFixDictionary;
    // A missing source name becomes the interned empty name, so every record carries a source
    // identity and the source section below lists it.
    const char* source = in.source_name == nullptr ? InternSourceName("") : in.source_name;
    b.U32(0);
    // The identity is the canonical position plus one, so position 66 is written as 35, the same
    // as 34. An operation outside the table is written as 0, which no entry of the operations
    // section carries, so the reader leaves it unresolved.
    b.U32(OpHandler(in.operation) ? static_cast<uint32_t>(CanonicalOperation(in.operation) + 1) : 0);
    b.U32(in.fixups);
    b.U32(sources.Of(source));
    b.U32(static_cast<uint32_t>(in.line));
    b.U32(0);
    b.U32(static_cast<uint32_t>(in.operand_type));
    b.U32(0);
    uint32_t word = 0;
    switch (in.operand_type) {
      // A double fills the 8 operand bytes itself; continue skips the word-and-zero write below,
      // so the record stays at 40 bytes.
      case kDbl: b.Raw(&in.operand.dbl, 8); continue;
      case kInt: case kUint: case kDest: word = in.operand.unsigned_integer; break;
      case kVar: word = symbols.Of(in.operand.symbol); break;
      case kLsym: word = parameters.Of(in.operand.parameter); break;
      case kStringConst: word = text_ids[static_cast<size_t>(i)] = ++next_text; break;
      case kFnptr: word = functions.Of(in.operand.function); break;
      // Dictionary operands are absolute: S plus the node's offset within the block.
      case kMessageTyp: case kValueTyp: word = kDictionaryStart + NodeOffset(in.operand.node); break;
      default: break;
    }
    b.U32(word), b.U32(0);
  }
  // One identity per table position, 88 words, then the ending zero.
  for (int i = 0; i < kOperationCount; ++i) b.U32(static_cast<uint32_t>(CanonicalOperation(i) + 1));
  b.U32(0);
  const char* previous = nullptr;
  // Only a run of records from the same file is collapsed. A name that returns after another is
  // written again under its same identity, and the second time the reader finds nothing left
  // waiting for it.
  for (int i = 0; i < count; ++i) {
    const char* source = CodeAt(i).source_name == nullptr ? InternSourceName("") : CodeAt(i).source_name;
    if (i > 0 && source == previous) continue;
    previous = source;
    b.U32(sources.Of(source));
    b.Text16(source);
  }
  b.U32(0);
  for (SymbolRecord* v = program.variables; v != nullptr; v = v->next) {
    b.U32(symbols.Of(v));
    b.Name8(v->name);
  }
  b.U32(0);
  std::vector<std::pair<uint32_t, const char*>> constant_texts;
  for (SymbolRecord* c = program.constants; c != nullptr; c = c->next) {
    b.U32(symbols.Of(c));
    b.Name8(c->name);
    b.U32(static_cast<uint32_t>(c->type));
    // A string constant's value is a text identity drawn from the same counter as instruction
    // texts; its text is written after theirs in the texts section.
    if (c->type == kStringVar) {
      constant_texts.emplace_back(++next_text, c->value.text);
      b.U32(next_text), b.U32(0);
    } else if (c->type == kDbl) {
      b.Raw(&c->value.dbl, 8);
    } else {
      // Other types keep their 32-bit pattern followed by a zero word, filling 8 bytes as a double
      // does.
      b.U32(c->value.unsigned_integer), b.U32(0);
    }
  }
  b.U32(0);
  for (int i = 0; i < count; ++i)
    if (CodeAt(i).operand_type == kStringConst) {
      b.U32(text_ids[static_cast<size_t>(i)]);
      b.Text16(CodeAt(i).operand.text == nullptr ? "" : CodeAt(i).operand.text);
    }
  for (const auto& [id, text] : constant_texts) {
    b.U32(id);
    b.Text16(text == nullptr ? "" : text);
  }
  b.U32(0);
  // Each function's parameter list has its own ending zero; the section's own zero follows the
  // last function.
  for (FunctionRecord* f = program.functions; f != nullptr; f = f->next) {
    b.U32(functions.Of(f));
    b.Name8(f->name);
    b.U32(static_cast<uint32_t>(f->start));
    for (ParameterRecord* p = f->parameters; p != nullptr; p = p->next) {
      b.U32(parameters.Of(p));
      b.Name8(p->name);
    }
    b.U32(0);
  }
  b.U32(0);
  return b.data();
}

// ---- reading ----------------------------------------------------------

struct LoadFailure {
  int result;
  std::string reason;
};

// A cursor over the whole file in memory. Every read goes through Need, so running short throws a
// result-4 failure instead of reading past the bytes.
class Reader {
 public:
  explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Left() const { return bytes_.size() - at_; }
  void Need(size_t n) const {
    if (Left() < n) throw LoadFailure{4, "unexpected end of file"};
  }
  uint32_t U8() { Need(1); return static_cast<uint8_t>(bytes_[at_++]); }
  // lo is read in its own statement so the low byte is always taken first; U32 follows the same
  // order for its halves.
  uint32_t U16() { uint32_t lo = U8(); return lo | U8() << 8; }
  uint32_t U32() { uint32_t lo = U16(); return lo | U16() << 16; }
  std::string_view Raw(size_t n) {
    Need(n);
    std::string_view out(bytes_.data() + at_, n);
    at_ += n;
    return out;
  }
  // A text with its length (which counts the zero byte) before it.
  std::string Text(uint32_t length) {
    // The last byte must be zero and the text ends at its first zero, so the 4 bytes 'a', 'b', 0,
    // 0 give "ab".
    if (length == 0) throw LoadFailure{4, "a text of length 0"};
    std::string_view raw = Raw(length);
    if (raw.back() != '\0') throw LoadFailure{4, "a text without its zero byte"};
    return std::string(raw.substr(0, raw.find('\0')));
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Instructions still waiting for an identity, per identity.
using Waiting = std::unordered_map<uint32_t, std::vector<int>>;

// Hands the instructions waiting for `id` to `link` once; the first entry
// with an identity wins, as the writer's duplicates are the same thing.
template <typename Link>
void Relink(Waiting& waiting, uint32_t id, Link link) {
  // Erasing the entry means only the first section entry with a given identity is applied; later
  // duplicates find nothing.
  auto it = waiting.find(id);
  if (it == waiting.end()) return;
  for (int index : it->second) link(index);
  waiting.erase(it);
}

// Walks to the tail so records stay in file order, at the cost of one walk per append.
template <typename Record>
Record* Append(Record*& head, Record* record) {
  Record** tail = &head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = record;
  return record;
}

// Names match without regard to case. A record already present under any casing is reused and
// keeps its other fields until the caller overwrites them.
SymbolRecord* FindOrCreate(SymbolRecord*& head, const std::string& name) {
  for (SymbolRecord* r = head; r != nullptr; r = r->next)
    if (strcasecmp(r->name.c_str(), name.c_str()) == 0) return r;
  SymbolRecord* r = new SymbolRecord;
  r->name = name;
  return Append(head, r);
}

// Header must run before Body, because Instructions needs start_ to turn dictionary operands back
// into node numbers. pending_ holds one mask per instruction, and each Waiting map ties an
// identity of one kind to the instructions that named it.
class Loader {
 public:
  explicit Loader(std::string bytes) : in_(std::move(bytes)) {}
  int Header(std::optional<std::string>* title);
  void Body();
  // The first instruction still needing a fix-up, or -1.
  int FirstUnresolved() const;
  uint32_t Pending(int index) const { return pending_[static_cast<size_t>(index)]; }

 private:
  void Instructions();
  void Operations();
  void SourceNames();
  void Variables();
  void Constants();
  void Texts();
  void Functions();
  void Done(int index, uint32_t fix) { pending_[static_cast<size_t>(index)] &= ~fix; }

  Reader in_;
  uint32_t start_ = 0;
  std::vector<uint32_t> pending_;
  Waiting operations_, sources_, symbols_, parameters_, texts_, functions_;
  std::vector<std::pair<SymbolRecord*, uint32_t>> constants_waiting_;
};

int Loader::Header(std::optional<std::string>* title) {
  // Returns 2 for a wrong magic, 3 for a wrong version, and kOtherDictionary when E - S differs
  // from this build's dictionary size. A file too short for any of these reads throws result 4
  // from the reader.
  if (in_.Raw(8) != std::string_view(kMagic, 8)) return 2;
  if (in_.U8() != 12 || in_.Raw(12) != std::string_view(kVersion, 12)) return 3;
  start_ = in_.U32();
  // The subtraction is unsigned, so an end below the start wraps to a huge size that cannot match.
  if (in_.U32() - start_ != DictionaryBlockSize()) return kOtherDictionary;
  uint32_t length = in_.U8();
  std::string_view text = in_.Raw(length);
  if (title != nullptr) {
    // Length 0 means absent. Length 1 yields the empty text, which is what the writer emits for no
    // title.
    if (length == 0)
      title->reset();
    else
      *title = std::string(text.substr(0, text.find('\0')));
  }
  return 0;
}

void Loader::Body() {
  Instructions();
  Operations();
  SourceNames();
  Variables();
  Constants();
  Texts();
  Functions();
}

void Loader::Instructions() {
  uint32_t count = in_.U32();
  // Each record takes 40 bytes, so a count the remaining bytes cannot hold is refused before any
  // code is allocated. The product is taken in 64 bits so that a count such as 0x10000000 cannot
  // wrap to a small number.
  if (static_cast<uint64_t>(count) * 40 > in_.Left())
    throw LoadFailure{4, "the instruction count is larger than the file"};
  ResetMachine();
  ResizeCode(static_cast<int>(count));
  pending_.assign(count, 0);
  const auto& nodes = DictionaryNodes();
  for (int i = 0; i < static_cast<int>(count); ++i) {
    VmInstruction& in = CodeAt(i);
    in_.U32();
    // The operation is only queued under its identity here; the operations section that maps
    // identities to positions comes after all records.
    operations_[in_.U32()].push_back(i);
    in_.U32();  // the file's own flags: what is needed follows from the type
    sources_[in_.U32()].push_back(i);
    in.line = static_cast<int32_t>(in_.U32());
    in_.U32();
    int32_t type = static_cast<int32_t>(in_.U32());
    in_.U32();
    std::string_view operand = in_.Raw(8);
    uint32_t word;
    std::memcpy(&word, operand.data(), 4);  // little-endian hosts only, as the build is
    // Operation and source always start pending, and reference types add the operand bit below.
    // Dictionary operands need no bit because they resolve here.
    pending_[static_cast<size_t>(i)] = kFixOperation | kFixSource;
    in.operand_type = type;
    switch (type) {
      case kNoType: break;
      case kDbl: std::memcpy(&in.operand.dbl, operand.data(), 8); break;
      case kInt: case kUint: case kDest: in.operand.unsigned_integer = word; break;
      case kVar: symbols_[word].push_back(i); break;
      case kLsym: parameters_[word].push_back(i); break;
      case kStringConst: texts_[word].push_back(i); break;
      case kFnptr: functions_[word].push_back(i); break;
      case kMessageTyp:
      case kValueTyp: {
        // offset is unsigned, so a word below S wraps high. k is computed with wrapping too, but
        // it is only trusted once offset is shown to be at least 8 and on a 16-byte step. With S
        // 0x00400000 and word 0x00400028, offset 40 gives k 2, which must be a message node
        // exactly when the type is kMessageTyp.
        uint32_t offset = word - start_;
        size_t k = (offset - 8) / 16;
        if (offset < 8 || (offset - 8) % 16 != 0 || k >= nodes.size() ||
            (type == kMessageTyp) != (nodes[k]->message != nullptr))
          throw LoadFailure{4, "instruction " + std::to_string(i) + " refers to no dictionary entry"};
        in.operand.node = nodes[k];
        break;
      }
      default:
        // The type is cleared before throwing, so the half-read instruction keeps no operand type
        // its operand does not match.
        in.operand_type = kNoType;
        throw LoadFailure{4, "instruction " + std::to_string(i) + " has operand type " +
                                 std::to_string(type)};
    }
    if (IsReferenceType(type)) pending_[static_cast<size_t>(i)] |= kFixOperand;
  }
}

void Loader::Operations() {
  // position is the table index the identity stands for. A zero ends the list, and more than 88
  // entries are refused.
  for (int position = 0;; ++position) {
    uint32_t id = in_.U32();
    if (id == 0) return;
    if (position >= kOperationCount) throw LoadFailure{4, "more operations than the machine has"};
    Relink(operations_, id, [&](int i) {
      // A literal pushes its operand as it is: one without a type would put
      // an entry on the stack that no operation expects.
      if (position == kOpLiteral && CodeAt(i).operand_type == kNoType)
        throw LoadFailure{4, "instruction " + std::to_string(i) + " is a literal without a value"};
      CodeAt(i).operation = position;
      Done(i, kFixOperation);
    });
  }
}

void Loader::SourceNames() {
  for (uint32_t id; (id = in_.U32()) != 0;) {
    // Each distinct identity is relinked once, and the name is interned so instructions share one
    // pointer.
    const char* name = InternSourceName(in_.Text(in_.U16()));
    Relink(sources_, id, [&](int i) {
      CodeAt(i).source_name = name;
      Done(i, kFixSource);
    });
  }
}

void Loader::Variables() {
  for (uint32_t id; (id = in_.U32()) != 0;) {
    // Variables merge by name into the current program's list, so the same name under two
    // identities yields one record for both.
    SymbolRecord* r = FindOrCreate(CurrentProgram().variables, in_.Text(in_.U8()));
    Relink(symbols_, id, [&](int i) {
      CodeAt(i).operand.symbol = r;
      Done(i, kFixOperand);
    });
  }
}

void Loader::Constants() {
  for (uint32_t id; (id = in_.U32()) != 0;) {
    SymbolRecord* r = FindOrCreate(CurrentProgram().constants, in_.Text(in_.U8()));
    int32_t type = static_cast<int32_t>(in_.U32());
    std::string_view value = in_.Raw(8);
    // A constant that already holds a text releases it before its value is cleared, so reloading a
    // name leaves no text behind.
    if (r->type == kStringVar) ReleaseText(r->value.text);
    r->value = Value{};
    r->type = type;
    r->waiting_for_text = false;
    switch (type) {
      case kNoType: break;
      case kDbl: std::memcpy(&r->value.dbl, value.data(), 8); break;
      // Integers take only the first 4 bytes of the 8-byte value.
      case kInt: std::memcpy(&r->value.integer, value.data(), 4); break;
      case kStringConst:
      case kStringVar: {
        uint32_t text_id;
        std::memcpy(&text_id, value.data(), 4);
        // String constants stay typed as read and marked waiting until Texts finds their identity
        // and makes them kStringVar.
        r->waiting_for_text = true;
        constants_waiting_.emplace_back(r, text_id);
        break;
      }
      default:
        r->type = kNoType;
        throw LoadFailure{4, "constant " + r->name + " has type " + std::to_string(type)};
    }
    Relink(symbols_, id, [&](int i) {
      CodeAt(i).operand.symbol = r;
      Done(i, kFixOperand);
    });
  }
}

// Each instruction and each waiting constant gets its own copy from NewText, even when they share
// an identity. The waiting flag stops a constant from being filled twice.
void Loader::Texts() {
  for (uint32_t id; (id = in_.U32()) != 0;) {
    std::string text = in_.Text(in_.U16());
    Relink(texts_, id, [&](int i) {
      CodeAt(i).operand.text = NewText(text);
      Done(i, kFixOperand);
    });
    for (auto& [constant, text_id] : constants_waiting_)
      if (text_id == id && constant->waiting_for_text) {
        constant->type = kStringVar;
        constant->value.text = NewText(text);
        constant->waiting_for_text = false;
      }
  }
}

void Loader::Functions() {
  for (uint32_t id; (id = in_.U32()) != 0;) {
    // Functions are always appended, never merged by name, and their parameters keep file order.
    FunctionRecord* f = Append(CurrentProgram().functions, new FunctionRecord);
    f->name = in_.Text(in_.U8());
    f->start = static_cast<int32_t>(in_.U32());
    Relink(functions_, id, [&](int i) {
      CodeAt(i).operand.function = f;
      Done(i, kFixOperand);
    });
    for (uint32_t pid; (pid = in_.U32()) != 0;) {
      ParameterRecord* p = Append(f->parameters, new ParameterRecord);
      p->name = in_.Text(in_.U8());
      ++f->parameter_count;
      Relink(parameters_, pid, [&](int i) {
        CodeAt(i).operand.parameter = p;
        Done(i, kFixOperand);
      });
    }
    int32_t offset = 0;  // the file lists the last declared first
    // Offsets count down from 0 in list order: three parameters get 0, -1 and -2, and the first
    // listed (the last declared) gets 0.
    for (ParameterRecord* p = f->parameters; p != nullptr; p = p->next) p->offset = offset--;
  }
}

int Loader::FirstUnresolved() const {
  // Scans in index order, so the reported instruction is the lowest one still missing something.
  for (size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i] != 0) return static_cast<int>(i);
  return -1;
}

// The header's most: magic, version, dictionary words, title with its
// length byte.
constexpr size_t kMaxHeaderBytes = 8 + 1 + 12 + 4 + 4 + 1 + 255;

// The file's header bytes, or the whole file once its header is a program's:
// a regular file only, never blocking, never more than a program can be.
// 0 or the errno of the failure.
int ReadProgramBytes(const std::string& path, bool whole, std::string* out) {
  // At most the header's size is read first.
  int error = kplatform::ReadFileHead(path, out, kMaxHeaderBytes);
  if (error != 0 || !whole) return error;
  // Not a program: its header tells, and the rest is never read.
  try {
    // LoadProgram's own Header call later reports the reason from these same head bytes.
    if (Loader(*out).Header(nullptr) != 0) return 0;
  } catch (const LoadFailure&) {
    return 0;
  }
  return kplatform::ReadWholeFile(path, out, kMaxProgramFileBytes);
}

void SetProgramDirectory(const std::string& path) {
  // Either slash counts as a separator, and the directory keeps its trailing one: "dir/prog.vmd"
  // gives "dir/". A bare file name takes the working directory plus "/", or the empty text when
  // the working directory cannot be read.
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) {
    ProgramDirectory() = path.substr(0, cut + 1);
    return;
  }
  char cwd[4096];
  ProgramDirectory() = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" : "";
}

void Status(std::string_view format, std::initializer_list<FormatArg> args) {
  StreamVPrintf(Stream::kStatus, format, FormatArgs(args.begin(), args.size()));
}

}  // namespace

uint32_t DictionaryBlockSize() {
  // 16 bytes per node plus 4; the catalogue's 9828 is 614 nodes.
  return static_cast<uint32_t>(16 * DictionaryNodes().size() + 4);
}

int SaveProgram(const std::string& path) {
  // The file is opened before Serialise runs, so a file that cannot be created leaves the
  // instructions' fix-up words untouched.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Status("Unable to open file '%s' for writing - %s\n", {path, std::strerror(errno)});
    return 1;
  }
  std::string bytes = Serialise();
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // errno is taken straight after fwrite, before fclose can change it. A close failure is reported
  // only when the write itself succeeded.
  int error = errno;
  if (std::fclose(file) != 0 && ok) ok = false, error = errno;
  if (!ok) {
    Status("Error writing to file '%s' - %s\n", {path, std::strerror(error)});
    return 4;
  }
  return 0;
}

int LoadProgram(const std::string& path) {
  std::string bytes;
  if (int error = ReadProgramBytes(path, true, &bytes); error != 0) {
    Status("Couldn't open file %s for reading - %s\n", {path, std::strerror(error)});
    return 1;
  }
  // The directory is recorded before the header is checked, so it changes even when the load then
  // fails.
  SetProgramDirectory(path);
  Loader loader(std::move(bytes));
  try {
    switch (loader.Header(nullptr)) {
      case 2: Status("File '%s' is not a R740st binary program (bad magic)\n", {path}); return 2;
      case 3: Status("File '%s' is not the correct version\n", {path}); return 3;
      case kOtherDictionary: Status("File '%s' is an incompatible version\n", {path}); return 3;
      default: break;
    }
    loader.Body();
  } catch (const LoadFailure& failure) {
    Status("Error reading file '%s' - %s\n", {path, failure.reason});
    return failure.result;
  }
  // Every instruction receives its leftover mask, all 0 on success. An unresolved instruction
  // reports its mask, for example 1 for an operand whose identity no section supplied.
  int unresolved = loader.FirstUnresolved();
  for (int i = 0; i < CodeCount(); ++i)
    CodeAt(i).fixups = loader.Pending(i);
  if (unresolved >= 0) {
    TraceInstruction(unresolved);
    Status("Error reading file '%s' - Failed to resolve all symbols, flags=%d\n",
           {path, loader.Pending(unresolved)});
    return 4;
  }
  return 0;
}

int ReadProgramTitle(const std::string& path, std::optional<std::string>* title) {
  std::string bytes;
  if (ReadProgramBytes(path, false, &bytes) != 0) return 1;
  Loader loader(std::move(bytes));
  try {
    int result = loader.Header(title);
    // kOtherDictionary is folded into 3 so callers see LoadProgram's result codes.
    return result == kOtherDictionary ? 3 : result;
  } catch (const LoadFailure& failure) {
    return failure.result;
  }
}

int RunProgramFile(const std::string& path) {
  ClearProgram();
  int result = LoadProgram(path);
  switch (result) {
    case 0:
      WriteStatusPane("Loading Successful!\n");
      // Runs from instruction 0 only after a clean load. A fatal end of the run becomes 5, and any
      // other end 0.
      return RunEntry(0) == RunEnd::kFatal ? 5 : 0;
    case 3: WriteStatusPane("Error File is not of correct version\n"); break;
    case 4: WriteStatusPane("Error While reading file\n"); break;
    default: break;
  }
  return result;
}

}  // namespace headdiag
