// The variables one run works on: the caller's parameter and return arrays
// and the locals the block makes for itself. Names are found in the order
// parameters, returns, locals, each in array order, compared exactly.
//
// Locals live in a deque so that a pointer handed to a statement stays valid
// while later locals are made; they and their string buffers end with the
// run (the destructor). The deque is made at the first local: an empty one
// already allocates, and most runs make no local. A block may make many thousands of them, so they
// are found by a hash index of their names beside the deque, which keeps
// their order. The caller's arrays are searched in order: they are few, and
// a name may stand twice in them (the first wins).
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kxodbc.h"

namespace kxodbc {

enum class VariableKind { kParameter, kReturn, kLocal };

struct FoundVariable {
  OD_Variable* variable = nullptr;
  VariableKind kind = VariableKind::kLocal;
  explicit operator bool() const { return variable != nullptr; }
};

class RunVariables {
 public:
  RunVariables(std::span<OD_Variable> parameters, std::span<OD_Variable> returns)
      : parameters_(parameters), returns_(returns) {}
  ~RunVariables();
  RunVariables(const RunVariables&) = delete;
  RunVariables& operator=(const RunVariables&) = delete;

  FoundVariable Find(std::string_view name);
  // An unknown name becomes a new untyped local without value. Nothing when
  // it cannot be made (out of memory) or the name does not fit a record.
  FoundVariable FindOrMake(std::string_view name);

  std::span<OD_Variable> parameters() const { return parameters_; }
  size_t local_count() const { return locals_ ? locals_->size() : 0; }

 private:
  std::span<OD_Variable> parameters_;
  std::span<OD_Variable> returns_;
  std::optional<std::deque<OD_Variable>> locals_;
  // Views into the locals' own name fields, which never move.
  std::unordered_map<std::string_view, OD_Variable*> local_index_;
};

// The variable's name as text, up to its terminator or the field's end.
std::string_view NameOf(const OD_Variable& variable);

// Stores `text` as the value of a string variable: the buffer becomes the
// text's length plus one (malloc'd, the library's). False when out of
// memory; the variable is then unchanged.
[[nodiscard]] bool StoreString(OD_Variable* variable, std::string_view text);

// The text of a string variable with a value; empty for no buffer.
std::string_view StringOf(const OD_Variable& variable);

}  // namespace kxodbc
