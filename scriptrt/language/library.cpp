// Script libraries: functions loaded on first use from library databases of
// the record engine, the commands that steer the search, and the library
// variables (LVAR) kept in a database of their own.
//
// Libraries are opened in mode 1: a search never creates an empty database
// for a name it only looked at. Nothing here writes a library (LIBSAVE
// fails); kmorv-mklib does.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/library_entry.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// Longest library or variables database name kept; environment values, LIBSET names and LVAR's
// database name are all cut to it.
constexpr size_t kLibraryNameLimit = 203;
constexpr int kTypeVariable = 1;
constexpr char kStoredInteger = 2;
constexpr char kStoredDouble = 3;
// LIBLOAD and LIBSAVE share one command; this code tells them apart.
constexpr int kOpLibsave = 1;  // the keyword table's operation code

// Falls back only when the variable is unset; a set but empty variable gives an empty name.
std::string FromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return std::string(value != nullptr ? value : fallback).substr(0, kLibraryNameLimit);
}

enum class InstanceLookup { kFound, kNoKey, kDamaged };

// The last instance of `key`, following the chain from its first.
InstanceLookup LastInstance(krecdb::DatabaseSlot* slot, const char* key, krecdb::Instance* last) {
  const krecdb::KeySearch search = krecdb::SearchKey(*slot, key);
  if (!search.found) return InstanceLookup::kNoKey;
  std::vector<krecdb::Instance> chain;
  const krecdb::WalkEnd end = krecdb::ReadInstanceChain(*slot, search.entry.head, search.entry.count, &chain);
  if (end != krecdb::WalkEnd::kComplete || chain.empty()) return InstanceLookup::kDamaged;
  *last = std::move(chain.back());
  return InstanceLookup::kFound;
}

}  // namespace

// The three names are read from the environment only while the user name is still empty. The
// current name falls back to the user library each time it is found empty, so an empty LIBSET name
// reverts to it on the next call.
LibraryNames& Runtime::library_names() {
  if (libraries_.user.empty()) {
    libraries_.user = FromEnvironment("KMORVUSER", "kmorvuser");
    libraries_.cust = FromEnvironment("KMORVCUST", "kmorvcust");
    libraries_.lib = FromEnvironment("KMORVLIB", "kmorvlib");
  }
  if (libraries_.current.empty()) libraries_.current = libraries_.user;
  return libraries_;
}

// An open_library hook in the options takes over every library open; otherwise mode 1 opens only
// databases that already exist.
krecdb::DatabaseSlot* Runtime::OpenLibrary(const char* database) {
  if (options_.open_library) return options_.open_library(database);
  return krecdb::DbOpen(database, 1);
}

// Searches the named library (or the current one), then user, cust and lib, in that order. A
// database that will not open or lacks the key is skipped, but the first one holding the key
// decides. A damaged chain, wrong record type or undecodable entry fails without trying the rest.
// Returns 1 once registered, and 0 when the name is already defined or no database has it.
int Runtime::LoadLibraryFunction(const char* library, const char* name) {
  if (FindFunction(name) != nullptr) return 0;
  const LibraryNames& names = library_names();
  const std::string order[] = {library != nullptr ? library : names.current, names.user, names.cust,
                               names.lib};
  for (const std::string& database : order) {
    krecdb::DatabaseSlot* slot = OpenLibrary(database.c_str());
    if (slot == nullptr) continue;
    krecdb::Instance last;
    const InstanceLookup found = LastInstance(slot, name, &last);
    if (found == InstanceLookup::kNoKey) continue;
    if (found == InstanceLookup::kDamaged) return Fail("Corrupted database");
    if (last.header.type != kTypeLibrary) return Fail("Not a LIBRARY entry");
    ValueNode* forms = nullptr;
    // Decodes into the main pool, so the forms stay valid for every later call and not just the
    // current frame.
    if (!DecodeLibraryEntry(last.data, store_.main_pool(), &forms)) return Fail("Corrupted database");
    // The name is copied into the main pool as well, as the definition is.
    if (RegisterFunction(store_.main_pool().CopyText(name), forms->call) == nullptr) {
      return Fail("Couldn't instate FUNCTION");
    }
    return 1;
  }
  return 0;
}

// LIBSET [name]: the current library name, replaced by `name` when given.
int CmdLibset(Runtime& rt, ValueNode* args, int /*op*/) {
  LibraryNames& names = rt.library_names();
  std::string previous = names.current;
  if (args != nullptr) {
    // A non-string name fails and leaves the current library unchanged.
    if (rt.Evaluate(args) != kString) return rt.Fail("Bad Library Name");
    names.current = rt.result().text.substr(0, kLibraryNameLimit);
  }
  rt.result().text = std::move(previous);
  return kString;
}

// LIBLOAD and LIBSAVE (name [library]).
int CmdLibload(Runtime& rt, ValueNode* args, int op) {
  // Failure "#0" becomes the text "Requires arguments".
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#0");
  const std::string name = rt.result().text;
  std::string library = rt.library_names().current;
  if (args->next != nullptr) {
    if (rt.Evaluate(args->next) != kString) return rt.Fail("#1");
    library = rt.result().text;
  }
  // LIBSAVE still evaluates both arguments first, so their side effects happen before it fails.
  if (op == kOpLibsave) return kFailed;  // this run-time does not write libraries
  if (rt.LoadLibraryFunction(library.c_str(), name.c_str()) == 0) {
    rt.result().integer = 0;
    return kFailed;
  }
  rt.result().text = name;
  return kString;
}

namespace {

// The integer 42 is stored as the kStoredInteger character followed by "42"; a string is stored
// unprefixed. The write counts data.size() + 1 bytes, so the stored record keeps its terminating
// NUL.
int StoreVariable(Runtime& rt, const std::string& name, int kind) {
  std::string data;
  switch (kind) {
    case kString: data = rt.result().text; break;
    case kInteger: data = kStoredInteger + std::to_string(rt.result().integer); break;
    default: data = kStoredDouble + kplatform::FormatShort(rt.result().real, 6); break;
  }
  const std::string database = rt.library_names().variables;
  const int written = krecdb::DbWriteRecord(database.c_str(), name.c_str(), data.c_str(),
                                            static_cast<int>(data.size() + 1), 1, kTypeVariable);
  if (written < 0) return rt.Fail("couldn't save data");
  // Returns the value's kind, leaving the stored value in the result cell as LVAR's result.
  return kind;
}

int ReadVariable(Runtime& rt, const std::string& name) {
  krecdb::DatabaseSlot* slot = krecdb::DbOpen(rt.library_names().variables.c_str(), 1);
  if (slot == nullptr) {
    krecdb::DbClose(nullptr);
    return rt.Fail("Cannot access library");
  }
  krecdb::Instance last;
  const InstanceLookup found = LastInstance(slot, name.c_str(), &last);
  if (found == InstanceLookup::kNoKey) return rt.Fail("VARIABLE not in library");
  if (found == InstanceLookup::kDamaged) return rt.Fail("Corrupted database");
  if (last.header.type != kTypeVariable) return rt.Fail("Not a LIB Variable");
  // Only the text up to the first NUL counts, matching the NUL that StoreVariable writes.
  const std::string text = last.data.substr(0, last.data.find('\0'));
  if (!text.empty() && text[0] == kStoredInteger) {
    rt.result().integer = CInteger(text.c_str() + 1);
    return kInteger;
  }
  if (!text.empty() && text[0] == kStoredDouble) {
    rt.result().real = kplatform::LeadingDouble(text.c_str() + 1);
    return kDouble;
  }
  rt.result().text = text;
  return kString;
}

}  // namespace

// LVAR (name value), (name), or (n dbname) to choose the database.
int CmdLvar(Runtime& rt, ValueNode* args, int /*op*/) {
  // A string first argument is a variable name: a succeeding second argument stores, while a
  // missing or failing one reads. An integer first argument selects the variables database by its
  // second argument, and its own value is ignored.
  const int first = args == nullptr ? kFailed : rt.Evaluate(args);
  if (first == kString) {
    const std::string name = rt.result().text;
    const int value = args->next == nullptr ? kFailed : rt.Evaluate(args->next);
    if (Succeeded(value)) return StoreVariable(rt, name, value);
    return ReadVariable(rt, name);
  }
  if (first != kInteger) return rt.Fail("#1");
  if (args->next == nullptr || rt.Evaluate(args->next) != kString) return rt.Fail("#2");
  std::string previous = rt.library_names().variables;
  rt.library_names().variables = rt.result().text.substr(0, kLibraryNameLimit);
  // Returns the previous variables database name.
  rt.result().text = std::move(previous);
  return kString;
}

}  // namespace kmorv
