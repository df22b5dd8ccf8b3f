// Argument helpers shared by the database and record commands.
#pragma once

#include <cstdint>
#include <string>

#include "language/command_results.h"
#include "db/db_buffers.h"
#include "language/runtime.h"

namespace kmorv::dbargs {

inline ValueNode* Nth(ValueNode* args, int n) {
  for (int i = 0; i < n && args != nullptr; ++i) args = args->next;
  return args;
}

// The string of `arg`, or false when it does not give one.
inline bool String(Runtime& rt, ValueNode* arg, std::string* text) {
  if (arg == nullptr || rt.Evaluate(arg) != kString) return false;
  *text = rt.result().text;
  return true;
}

// A database name or key from a script: at most 199 characters.
inline bool Name(Runtime& rt, ValueNode* arg, std::string* text) {
  if (!String(rt, arg, text)) return false;
  if (text->size() > kDatabaseNameLimit) text->resize(kDatabaseNameLimit);
  return true;
}

inline bool Integer(Runtime& rt, ValueNode* arg, int32_t* value) {
  if (arg == nullptr || rt.Evaluate(arg) != kInteger) return false;
  *value = rt.result().integer;
  return true;
}

}  // namespace kmorv::dbargs
