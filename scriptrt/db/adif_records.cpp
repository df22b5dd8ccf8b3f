// The loaded record of a database buffer: its text form, item access,
// FIELD, FORALL, WALK, ISAVE, ILOAD, DREC and SPRINT's record. See
// adif_records.h.
//
// A buffer's record stack: levels[0] is the loaded record, levels[level] the
// one that item access works on. WALK, FORALL and FIELD push nested records;
// 64 levels above the loaded record are the most.
#include "db/adif_records.h"

#include <memory>
#include <string_view>
#include <vector>

#include "db/db_args.h"
#include "db/db_buffers.h"
#include "db/db_commands.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"
#include "outside/outside_commands.h"
#include "outside/script_files.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

using namespace dbargs;

// Only the escaped form cuts strings to this length.
constexpr size_t kItemTextLimit = 200;

// Every mode except kEscaped puts a space before the quote, and only kPlain copies backslashes and
// quotes raw. The escaped form of a"b is "a\x22b".
void AppendString(std::string& out, const char* text, AdifStrings strings) {
  if (strings != AdifStrings::kEscaped) out += ' ';
  out += '"';
  std::string_view t = text;
  if (strings == AdifStrings::kEscaped && t.size() > kItemTextLimit) t = t.substr(0, kItemTextLimit);
  for (char c : t) {
    if (strings == AdifStrings::kPlain) {
      out += c;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\x22";
    } else {
      out += c;
    }
  }
  out += '"';
}

// This recurses once per nested record, with depth counting the nesting. kLines starts each nested
// record on a new line indented depth + 1 spaces, and a null name prints as nothing.
void AppendRecord(std::string& out, const CallRecord* record, AdifLayout layout, AdifStrings strings, int depth) {
  out += '(';
  out += record->name != nullptr ? record->name : "";
  for (const ValueNode* item = record->args; item != nullptr; item = item->next) {
    switch (item->kind) {
      case kName: out += ' '; out += item->text; break;
      case kString: AppendString(out, item->text, strings); break;
      case kInteger: out += ' '; out += std::to_string(item->integer); break;
      case kDouble: out += ' '; out += kplatform::FormatShort(item->real, 6); break;
      case kCall:
        if (layout == AdifLayout::kLines) {
          out += '\n';
          out.append(static_cast<size_t>(depth + 1), ' ');
        }
        AppendRecord(out, item->call, layout, strings, depth + 1);
        break;
      default: out += "???????"; break;
    }
  }
  out += ')';
}

DatabaseBuffer& Current(Runtime& rt) { return Databases(rt).buffer(); }

// A push at kRecordLevels goes to rt.Fatal with the caller's message. Otherwise the record becomes
// the new top level.
void PushLevel(Runtime& rt, DatabaseBuffer& b, CallRecord* record, const char* fatal) {
  if (b.level >= kRecordLevels) rt.Fatal(fatal);
  b.levels[++b.level] = record;
}

// Appends `node` at the end of the record's items.
void AppendItem(CallRecord* record, ValueNode* node) {
  // Walking a pointer to the link lets an empty list and a non-empty one take the same store. The
  // cost grows with the number of items.
  ValueNode** tail = &record->args;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
}

// Stores the result cell's value of `kind` into `node` (strings copied into
// the buffer's pool); false for any other kind.
bool StoreItem(Runtime& rt, DatabaseBuffer& b, ValueNode* node, int kind) {
  // Strings are copied into the pool so that they outlive the next change to the result cell.
  switch (kind) {
    case kString:
      node->kind = kString;
      node->text = b.pool->CopyText(rt.result().text.c_str());
      return true;
    case kInteger: node->kind = kInteger; node->integer = rt.result().integer; return true;
    case kDouble: node->kind = kDouble; node->real = rt.result().real; return true;
    default: return false;
  }
}

// The single letters F, I, S, T, K and N read the buffer's entry data. Any other letter gives -1,
// so the caller falls back to item numbers.
int EntryData(Runtime& rt, const DatabaseBuffer& b, char what) {
  switch (what) {
    case 'F': return IntegerResult(rt, static_cast<int32_t>(b.flags));
    case 'I': return IntegerResult(rt, b.match_index);
    case 'S': return IntegerResult(rt, b.status);
    case 'T': return IntegerResult(rt, static_cast<int32_t>(b.time));
    case 'K': return StringResult(rt, b.key);
    case 'N': return StringResult(rt, b.database);
    default: return -1;
  }
}

// Item n of the current record: 0 its name; n the n-th item that is not a
// nested record.
int ItemAccess(Runtime& rt, DatabaseBuffer& b, int32_t n, ValueNode* value) {
  CallRecord* record = b.record();
  if (record == nullptr) return rt.Fail("No record LOADED");
  if (n == 0) {
    if (value == nullptr) return StringResult(rt, record->name);
    record->args = nullptr;
    return StringResult(rt, "Deleted Branch");
  }
  if (n < 0) return rt.Fail("$ what??");
  ValueNode* item = nullptr;
  int32_t seen = 0;
  for (ValueNode* node = record->args; node != nullptr; node = node->next) {
    if (node->kind == kCall) continue;
    if (++seen == n) {
      item = node;
      break;
    }
  }
  if (value == nullptr) {
    if (record->args == nullptr) return rt.Fail("$variable not found");
    if (item == nullptr) return rt.Fail("$variable not found - out of range");
    if (item->kind == kName) return StringResult(rt, item->text);
    return rt.EvaluateValueNode(item);
  }
  // The value is evaluated before any padding. Writing item 5 of a two-item record appends three
  // integer-kind nodes; if the value's kind cannot be stored, they stay and the call fails.
  const int kind = rt.Evaluate(value);
  while (item == nullptr) {
    auto* node = b.pool->New<ValueNode>();
    node->kind = kInteger;
    AppendItem(record, node);
    if (++seen == n) item = node;
  }
  if (!StoreItem(rt, b, item, kind)) return rt.Fail("Parameter Created but not assigned");
  return kind;
}

CallRecord* FindNested(CallRecord* record, std::string_view name) {
  for (ValueNode* node = record->args; node != nullptr; node = node->next) {
    if (node->kind == kCall && name == node->call->name) return node->call;
  }
  return nullptr;
}

// The new record's name is copied into the pool, and the record goes after the parent's existing
// items.
CallRecord* NewNested(DatabaseBuffer& b, CallRecord* parent, const std::string& name) {
  auto* record = b.pool->New<CallRecord>();
  record->name = b.pool->CopyText(name.c_str());
  auto* node = b.pool->New<ValueNode>();
  node->kind = kCall;
  node->call = record;
  AppendItem(parent, node);
  return record;
}

// "qso.band" descends through the nested qso and then band. A numeric component reads or writes
// that item of the record reached, so "qso.2" gives item 2 of qso, and anything after it is
// ignored. A missing record fails when reading but is created when writing. An empty component, as
// in "a..b", fails.
int FieldPath(Runtime& rt, DatabaseBuffer& b, std::string_view path, CallRecord* record, ValueNode* value) {
  for (;;) {
    const size_t dot = path.find('.');
    const std::string component(path.substr(0, dot));
    if (component.empty()) return rt.Fail("Bad Field Defn.");
    if (component[0] >= '0' && component[0] <= '9') {
      // The reached record is pushed only for ItemAccess, and the level is restored afterwards.
      const int saved = b.level;
      PushLevel(rt, b, record, "To many forall levels");
      const int r = ItemAccess(rt, b, CInteger(component.c_str()), value);
      b.level = saved;
      return r;
    }
    CallRecord* nested = FindNested(record, component);
    if (nested == nullptr) {
      if (value == nullptr) return rt.Fail("Field Not Found");
      nested = NewNested(b, record, component);
    }
    record = nested;
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  // A path that ends on a record reads its name; it holds no value to set.
  if (value != nullptr) return rt.Fail("Bad Field Defn.");
  return StringResult(rt, record->name);
}

// "+name" adds the branch to the record one level below the current one, not to the current one,
// so it fails at level 0. Values are stored in order until one cannot be stored. The result is the
// kind of the last stored value, or the name as a string when none was stored.
int AddBranch(Runtime& rt, DatabaseBuffer& b, const std::string& name, ValueNode* values) {
  if (name.empty()) return rt.Fail("No Ident");
  if (b.level == 0) return rt.Fail("can't create branch");
  CallRecord* parent = b.levels[b.level - 1];
  if (parent == nullptr || parent->args == nullptr) return rt.Fail("BRANCH?");
  CallRecord* branch = NewNested(b, parent, name);
  int last = kString;
  rt.result().text = name;
  for (ValueNode* v = values; v != nullptr; v = v->next) {
    const int kind = rt.Evaluate(v);
    auto* node = b.pool->New<ValueNode>();
    if (!StoreItem(rt, b, node, kind)) break;
    AppendItem(branch, node);
    last = kind;
  }
  return last;
}

// The nested records of `record` (all of them for an empty name).
std::vector<CallRecord*> NestedNamed(CallRecord* record, const std::string& name) {
  // The list is built before FORALL runs any statement, so records added during the loop are not
  // visited.
  std::vector<CallRecord*> found;
  for (ValueNode* node = record->args; node != nullptr; node = node->next) {
    if (node->kind == kCall && (name.empty() || name == node->call->name)) found.push_back(node->call);
  }
  return found;
}

// The nested record before (-1) or after (+1) `record` in `parent`, or the first (0).
CallRecord* Sibling(CallRecord* parent, CallRecord* record, int where) {
  // With where 0, the first nested record is returned whatever `record` is. A record that is not
  // among the parent's nested records gives nullptr.
  const std::vector<CallRecord*> all = NestedNamed(parent, "");
  if (all.empty()) return nullptr;
  if (where == 0) return all.front();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] != record) continue;
    if (where < 0) return i == 0 ? nullptr : all[i - 1];
    return i + 1 < all.size() ? all[i + 1] : nullptr;
  }
  return nullptr;
}

// The end of the record that opens at `open`: its closing parenthesis
// outside strings and comments, or npos when the text ends first.
size_t RecordEnd(const std::string& text, size_t open) {
  // Braces are comments and nest. Inside a string a backslash skips the next character, so the end
  // of (a "x)" {)}) is its last parenthesis.
  int depth = 0;
  int comments = 0;
  bool in_string = false;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (comments > 0) {
      if (c == '{') ++comments;
      if (c == '}') --comments;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++comments;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// The next "(" at or after `from` whose following characters are `name`,
// compared until the name ends or a character below "0" is met.
size_t FindNamedRecord(const std::string& text, size_t from, const std::string& name) {
  // The match ends once the name ends, so with name "qso" both "(qso)" and "(qsos" match.
  for (size_t open = text.find('(', from); open != std::string::npos; open = text.find('(', open + 1)) {
    size_t i = 0;
    for (; i < name.size(); ++i) {
      const size_t at = open + 1 + i;
      if (at >= text.size() || static_cast<unsigned char>(text[at]) < '0' || text[at] != name[i]) break;
    }
    const size_t at = open + 1 + i;
    if (i == name.size() || (at < text.size() && static_cast<unsigned char>(text[at]) < '0')) return open;
  }
  return std::string::npos;
}

}  // namespace

// `depth` sets where the indentation of nested lines starts.
std::string AdifText(const CallRecord* record, AdifLayout layout, AdifStrings strings, int depth) {
  std::string out;
  AppendRecord(out, record, layout, strings, depth);
  return out;
}

int RecordItemAccess(Runtime& rt, const char* text, ValueNode* value) {
  DatabaseBuffer& b = Current(rt);
  // A single letter is tried as entry data first. "+" means the item after field_counter, so "+"
  // after item 2 gives item 3. Any other text goes through CInteger.
  if (text[0] != '\0' && text[1] == '\0') {
    const int r = EntryData(rt, b, text[0]);
    if (r >= 0) return r;
  }
  int32_t n = 0;
  if (text[0] == '+' && text[1] == '\0') {
    n = b.field_counter + 1;
  } else {
    n = CInteger(text);
  }
  b.field_counter = n;
  return ItemAccess(rt, b, n, value);
}

int SendLoadedRecord(Runtime& rt) {
  const CallRecord* record = Current(rt).loaded();
  if (record == nullptr) return rt.Fail("No buffer to transfer");
  // The whole loaded record is sent as one line, in service layout with raw strings.
  const std::string text = AdifText(record, AdifLayout::kService, AdifStrings::kPlain) + "\n";
  if (Files(rt).service.Write(text.data(), text.size()) < 0) return rt.Fail("Couldn't print to socket");
  return IntegerResult(rt, 0);
}

int CmdSprint(Runtime& rt, ValueNode* args, int op) {
  // With no arguments and an open service connection, the loaded record is sent. In every other
  // case SPRINT behaves as PRINT.
  if (args == nullptr && Files(rt).service.open()) return SendLoadedRecord(rt);
  return CmdPrint(rt, args, op);
}

// The second argument, if present, is the value to write. It is passed unevaluated and only
// evaluated where it is stored.
int CmdField(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseBuffer& b = Current(rt);
  if (args == nullptr) return rt.Fail("#1");
  ValueNode* value = args->next;
  const int kind = rt.Evaluate(args);
  if (kind == kInteger) {
    const int32_t n = rt.result().integer;
    b.field_counter = n;
    return ItemAccess(rt, b, n, value);
  }
  if (kind != kString) return rt.Fail("#1");
  const std::string first = rt.result().text;
  if (!first.empty() && first[0] == '+') return AddBranch(rt, b, first.substr(1), value);
  // A leading '.' starts from the current level's record, and any other path starts from the
  // loaded record.
  const bool relative = !first.empty() && first[0] == '.';
  CallRecord* start = relative ? b.record() : b.loaded();
  if (start == nullptr) return rt.Fail("No loaded record");
  return FieldPath(rt, b, std::string_view(first).substr(relative ? 1 : 0), start, value);
}

// The statements run once for each nested record with that name (all of them for an empty name),
// each pushed as the current level. field_counter is reset once, not per record.
int CmdForall(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseBuffer& b = Current(rt);
  CallRecord* record = b.record();
  if (record == nullptr) return rt.Fail(nullptr);
  std::string name;
  if (!String(rt, args, &name)) return rt.Fail("#1");
  b.field_counter = 0;
  const int base = b.level;
  int32_t visited = 0;
  for (CallRecord* nested : NestedNamed(record, name)) {
    PushLevel(rt, b, nested, "To many forall levels");
    ++visited;
    for (ValueNode* statement = args->next; statement != nullptr; statement = statement->next) {
      const int r = rt.Evaluate(statement);
      // The continue signal ends this record's statements and moves on to the next record. A
      // return passes out, and a break fails the call.
      if (r == kContinueSignal) break;
      if (r == kReturnSignal || r == kBreakSignal) {
        b.level = base;
        return r == kReturnSignal ? r : rt.Fail(nullptr);
      }
    }
    b.level = base;
  }
  if (visited == 0) return rt.Fail("NO MATCH");
  return IntegerResult(rt, visited);
}

int CmdWalk(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseBuffer& b = Current(rt);
  if (b.record() == nullptr) return rt.Fail("No record active");
  char code = 0;
  const int kind = args == nullptr ? kNoKind : rt.Evaluate(args);
  if (kind == kString && !rt.result().text.empty()) code = rt.result().text[0];
  if (kind == kInteger) code = static_cast<char>(rt.result().integer);
  CallRecord* before = b.record();
  const int level_before = b.level;
  CallRecord* parent = b.level >= 1 ? b.levels[b.level - 1] : nullptr;
  CallRecord* to = nullptr;
  switch (code) {
    case 'F': to = parent != nullptr ? Sibling(parent, before, 0) : nullptr; break;
    case 'H': b.level = 0; break;
    case 'I':
      if (CallRecord* first = Sibling(before, nullptr, 0)) PushLevel(rt, b, first, "Too many WALK-IN's");
      break;
    case 'L': to = parent != nullptr ? Sibling(parent, before, -1) : nullptr; break;
    case 'O': if (b.level >= 1) --b.level; break;
    case 'R': to = parent != nullptr ? Sibling(parent, before, 1) : nullptr; break;
    default: return rt.Fail("?Arg1");
  }
  // A sibling move replaces the current level's entry instead of pushing a new one.
  if (to != nullptr) b.levels[b.level] = to;
  // H and F succeed even when nothing moved. Every other code must change the record or the level.
  if (b.record() == before && b.level == level_before && code != 'H' && code != 'F') return rt.Fail("Didn't walk");
  return StringResult(rt, b.record()->name);
}

// ISAVE always saves the loaded record, not the current level. The "w+" mode replaces the file's
// contents.
int CmdIsave(Runtime& rt, ValueNode* args, int /*op*/) {
  const CallRecord* record = Current(rt).loaded();
  std::string name;
  if (record == nullptr) return rt.Fail("No Record Loaded");
  if (!String(rt, args, &name)) return rt.Fail("No File Access");
  std::unique_ptr<ScriptFile> file = ScriptFile::Open(name, "w+");
  if (file == nullptr) return rt.Fail("No File Access");
  if (!file->Write(AdifText(record, AdifLayout::kLines, AdifStrings::kEscaped) + "\n") || !file->Flush()) {
    return rt.Fail("No File Access");
  }
  return StringResult(rt, name);
}

int CmdIload(Runtime& rt, ValueNode* args, int /*op*/) {
  RecordFile& f = Databases(rt).record_file;
  std::string file_name, name;
  const bool is_string = String(rt, args, &file_name);
  const bool named = args != nullptr && String(rt, args->next, &name);
  // Only a call that gives both a record name and the open file's name continues from f.pos. Any
  // other call reopens the file and starts over, so unnamed calls keep returning the first record.
  if (!(is_string && named && f.file != nullptr && file_name == f.name)) {
    f = RecordFile();
    if (!is_string) return rt.Fail("Closed");
    f.file = ScriptFile::Open(file_name, "r");
    if (f.file == nullptr) return rt.Fail("No File");
    f.name = file_name;
  }
  for (int c = f.file->Get(); c >= 0; c = f.file->Get()) f.text += static_cast<char>(c);
  const size_t open = named ? FindNamedRecord(f.text, f.pos, name) : f.text.find('(', f.pos);
  if (open == std::string::npos) {
    f.pos = f.text.size();
    // The position moves to the end, so later searches in the same file fail until it is reopened.
    return rt.Fail(named ? "No match" : "Faulty ADIF");
  }
  const size_t end = RecordEnd(f.text, open);
  // A record with no closing parenthesis takes the rest of the text.
  f.pos = end == std::string::npos ? f.text.size() : end + 1;
  DatabaseBuffer& b = Current(rt);
  if (!LoadRecordText(b, f.text.substr(open, f.pos - open))) return rt.Fail("Faulty ADIF");
  return IntegerResult(rt, 1);
}

int CmdDrec(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseState& s = Databases(rt);
  // The buffer defaults to the current one. The loaded record is printed to the console in lines
  // layout with raw strings, and the result is the buffer number.
  int32_t n = s.current;
  if (args != nullptr) {
    if (!Integer(rt, args, &n) || n < 0 || n >= kDatabaseBuffers) return rt.Fail("Out Of Range");
  }
  const CallRecord* record = s.buffers[n].loaded();
  if (record == nullptr) return rt.Fail("No Record Loaded");
  rt.console().PutText((AdifText(record, AdifLayout::kLines, AdifStrings::kPlain) + "\n").c_str());
  return IntegerResult(rt, n);
}

}  // namespace kmorv
