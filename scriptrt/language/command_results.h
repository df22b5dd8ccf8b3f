// What script commands share: reading a text argument, and storing a
// result with the kind the command returns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "language/runtime.h"

namespace kmorv {

// The text of `arg` into `out` and 1; a failure with `faulty` when it gives
// no string.
inline int TextArg(Runtime& rt, ValueNode* arg, const char* faulty, std::string* out) {
  if (arg == nullptr || rt.Evaluate(arg) != kString) return rt.Fail(faulty);
  *out = rt.result().text;
  return 1;
}

inline int IntegerResult(Runtime& rt, int32_t value) {
  rt.result().integer = value;
  return kInteger;
}

inline int StringResult(Runtime& rt, std::string text) {
  rt.result().text = std::move(text);
  return kString;
}

}  // namespace kmorv
