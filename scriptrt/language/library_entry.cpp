// The LibraryEntry codec; see library_entry.h.
#include "language/library_entry.h"

#include <cstring>

#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/reader.h"
#include "language/runtime.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

// Item codes equal the NodeKind values in node.h (kName 202, kString 204, kInteger 205, kCall 206,
// kDouble 207), so the decoder can cast a name or string code straight to its kind; 0 ends an item
// list and the entry.
constexpr unsigned char kEnd = 0;
constexpr unsigned char kCodeName = 202;
constexpr unsigned char kCodeString = 204;
constexpr unsigned char kCodeInteger = 205;
constexpr unsigned char kCodeKeyword = 206;
constexpr unsigned char kCodeDouble = 207;
constexpr unsigned char kCodeElement = 254;
constexpr unsigned char kCodeFunction = 255;

void PutText(std::string* out, const char* text) {
  out->append(text);
  out->push_back('\0');
}

// Writes one form: its code, then its name or keyword index, then each argument, then a 0. A
// nested call argument writes no code of its own, because the nested form's leading 206, 254 or
// 255 byte is its item code. Example: an element named "a" with the integer argument 3 becomes
// 254, 'a', 0, 205, '3', 0, 0.
void PutForm(std::string* out, const CallRecord* record) {
  if (record->index == kScriptFunctionCall || record->index == kArrayElement) {
    out->push_back(static_cast<char>(record->index == kArrayElement ? kCodeElement : kCodeFunction));
    PutText(out, record->name);
  } else {
    out->push_back(static_cast<char>(kCodeKeyword));
    out->push_back(static_cast<char>(record->index));
  }
  for (const ValueNode* item = record->args; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kName: out->push_back(static_cast<char>(kCodeName)); PutText(out, item->text); break;
      case kString: out->push_back(static_cast<char>(kCodeString)); PutText(out, item->text); break;
      case kInteger:
        out->push_back(static_cast<char>(kCodeInteger));
        PutText(out, std::to_string(item->integer).c_str());
        break;
      case kDouble:
        out->push_back(static_cast<char>(kCodeDouble));
        PutText(out, kplatform::FormatRoundTrip(item->real).c_str());
        break;
      case kCall: PutForm(out, item->call); break;
      // A node of any other kind leaves no trace in the bytes.
      default: break;
    }
  }
  out->push_back(static_cast<char>(kEnd));
}

// Every check in Decoder throws this, and only DecodeLibraryEntry catches it, so one bad byte
// anywhere refuses the whole entry.
struct Damaged {};

class Decoder {
 public:
  Decoder(std::string_view data, ValuePool& pool) : data_(data), pool_(pool) {}

  ValueNode* Entry() {
    ValueNode* first = nullptr;
    ValueNode** tail = &first;
    while (Byte() != kEnd) {
      // Steps back so that FormNode reads the form's code byte itself.
      --at_;
      *tail = FormNode(0);
      tail = &(*tail)->next;
    }
    // A lone 0 byte holds no form, and that counts as damage.
    if (first == nullptr) throw Damaged{};
    return first;
  }

 private:
  unsigned char Byte() {
    // Every read goes through here, so data cut short throws instead of reading past the view.
    if (at_ >= data_.size()) throw Damaged{};
    return static_cast<unsigned char>(data_[at_++]);
  }

  const char* Text() {
    const size_t end = data_.find('\0', at_);
    if (end == std::string_view::npos) throw Damaged{};
    // The bytes are copied into a std::string so the pool receives a NUL-terminated text of just
    // these bytes.
    const std::string text(data_.substr(at_, end - at_));
    at_ = end + 1;
    return pool_.CopyText(text.c_str());
  }

  ValueNode* FormNode(int depth) {
    // Nesting deeper than kMaxFormDepth is refused, which bounds the recursion through the nested
    // items below.
    if (depth > kMaxFormDepth) throw Damaged{};
    auto* record = pool_.New<CallRecord>();
    const unsigned char code = Byte();
    if (code == kCodeFunction || code == kCodeElement) {
      record->index = code == kCodeElement ? kArrayElement : kScriptFunctionCall;
      record->name = Text();
    } else {
      // Any code other than 254 and 255 is taken as a keyword form, and its index byte must lie in
      // 1..kKeywordCount.
      record->index = Byte();
      if (record->index < 1 || record->index > kKeywordCount) throw Damaged{};
    }
    ValueNode** tail = &record->args;
    for (unsigned char item = Byte(); item != kEnd; item = Byte()) {
      ValueNode* node;
      switch (item) {
        case kCodeKeyword:
        case kCodeElement:
        case kCodeFunction:
          // Backs up so the nested FormNode reads this code byte as its own form code.
          --at_;
          node = FormNode(depth + 1);
          break;
        case kCodeName:
        case kCodeString:
          node = pool_.New<ValueNode>();
          node->kind = static_cast<NodeKind>(item);
          node->text = Text();
          break;
        case kCodeInteger:
          node = pool_.New<ValueNode>();
          node->kind = kInteger;
          node->integer = CInteger(Text());
          break;
        case kCodeDouble:
          node = pool_.New<ValueNode>();
          node->kind = kDouble;
          node->real = kplatform::LeadingDouble(Text());
          break;
        default:
          throw Damaged{};
      }
      *tail = node;
      tail = &node->next;
    }
    auto* node = pool_.New<ValueNode>();
    node->kind = kCall;
    node->call = record;
    return node;
  }

  std::string_view data_;
  ValuePool& pool_;
  size_t at_ = 0;
};

}  // namespace

std::string EncodeLibraryEntry(const ValueNode* forms) {
  std::string out;
  for (const ValueNode* form = forms; form != nullptr; form = form->next) {
    if (form->kind == kCall) PutForm(&out, form->call);
  }
  out.push_back(static_cast<char>(kEnd));
  return out;
}

bool DecodeLibraryEntry(std::string_view data, ValuePool& pool, ValueNode** forms) {
  try {
    *forms = Decoder(data, pool).Entry();
    return true;
  } catch (const Damaged&) {
    return false;
  }
}

}  // namespace kmorv
