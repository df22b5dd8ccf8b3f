// The library writer; see library_writer.h.
#include "library_writer.h"

#include "language/compiler.h"
#include "engine/krecdb.h"
#include "language/keywords.h"
#include "language/library_entry.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

constexpr int kFunctionKeyword = 107;
constexpr int kStatus = 1;

}  // namespace

LibraryWrite WriteLibraryFunctions(const std::string& database, std::string_view text,
                                   const std::string& source) {
  LibraryWrite out;
  // The compiled forms live in this store's program pool, so the pointers walked below stay valid
  // only while `store` exists, which is the whole of this call.
  ValueStore store;
  ValueNode* forms = nullptr;
  CompileError error;
  if (!CompileScript(text, store.program_pool(), &forms, &error)) {
    // A compile error stops the call before any record is written, and is reported as
    // "source:line: message", for example "lib.k:12: ...".
    out.error = source + ":" + std::to_string(error.line) + ": " + error.message;
    return out;
  }
  for (ValueNode* form = forms; form != nullptr; form = form->next) {
    // Only top-level calls with this index are stored; every other form is passed over without
    // error.
    if (form->kind != kCall || form->call->index != kFunctionKeyword) continue;
    const ValueNode* head = form->call->args;
    if (head == nullptr || head->kind != kCall || head->call->index != kScriptFunctionCall) {
      out.error = source + ": a FUNCTION form without a (name param ...) head";
      return out;
    }
    ValueNode single = *form;
    // Cutting `next` on a copy hands the encoder this one form alone, while the original list
    // stays linked for the loop.
    single.next = nullptr;
    const std::string data = EncodeLibraryEntry(&single);
    const char* name = head->call->name;
    // A failed write stops at this function, but functions written earlier in the same text stay
    // in the database and stay listed in `out.functions`.
    if (krecdb::DbWriteRecord(database.c_str(), name, data.data(), static_cast<int>(data.size()), kStatus,
                              kTypeLibrary) < 0) {
      out.error = source + ": cannot write " + name + " into " + database + ": " +
                  krecdb::DbErrorText(krecdb::DbLastError());
      return out;
    }
    out.functions.push_back(name);
  }
  return out;
}

}  // namespace kmorv
