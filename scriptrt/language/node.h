// The node form of the script run-time: every piece of script, every argument
// list a command receives and every element of a variable is a chain of
// ValueNodes; a parenthesised form is a CallRecord behind a call node.
//
// Windows kept a string address, a CallRecord address or half a double in
// one 32-bit word; here each has a typed field of its own. Nodes live in the
// value pools (value_store.h), never on the heap one by one.
#pragma once

#include <cstdint>

namespace kmorv {

// Kinds of node, and the success kinds an evaluation returns.
enum NodeKind : int32_t {
  kNoKind = 0,      // an element SDIM has not filled, or a failure
  kName = 202,      // a variable or special name
  kString = 204,
  kInteger = 205,
  kCall = 206,
  kDouble = 207,
};

struct CallRecord;
struct StringCell;
struct ScriptVariable;

// A name remembers the variable it resolved to with the run-time's scope
// stamp at that moment (Runtime::FindVariable); a name node never holds a
// double or a call, so the two share their room.
struct ValueNode {
  NodeKind kind = kNoKind;
  int32_t integer = 0;            // kInteger; kName: 0, or the place of the parameter it found
  union {
    double real = 0;              // kDouble
    uint64_t found_stamp;         // kName: 0, or the scope stamp of `found`
  };
  const char* text = nullptr;     // kName, kString: NUL-terminated
  union {
    CallRecord* call = nullptr;   // kCall
    ScriptVariable* found;        // kName: valid while found_stamp is current
  };
  StringCell* cell = nullptr;     // set when `text` lies in a cell this node owns
  ValueNode* next = nullptr;      // next node of the same list
};

// Index values of a CallRecord besides the keyword numbers 1-149.
constexpr int kScriptFunctionCall = -1;
constexpr int kArrayElement = -2;

struct CallRecord {
  int index = 0;                  // keyword 1-149, kScriptFunctionCall, kArrayElement
  const char* name = nullptr;     // function or array name; a record's first word
  ValueNode* args = nullptr;      // first argument (for an element: the index node)
  CallRecord* next = nullptr;     // used by the library loader only
  // The last lookup of `name`, valid while found_stamp is the current stamp
  // of its kind: a function call's definition (function table stamp) or an
  // element's variable (scope stamp).
  uint64_t found_stamp = 0;
  CallRecord* found_definition = nullptr;
  ScriptVariable* found_variable = nullptr;
};

}  // namespace kmorv
