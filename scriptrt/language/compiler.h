// Script text to node forms. The notation is the record notation of the
// reader: (KEYWORD ...) is a keyword call found through LookupKeyword,
// (name ...) a call of a script function, name[i] an array element, and names,
// strings, integers and doubles stand for themselves. The headless runner and
// the library writer both compile through here, so stored and run scripts
// agree.
#pragma once

#include <string>
#include <string_view>

#include "language/node.h"

namespace kmorv {

class ValuePool;

struct CompileError {
  int line = 0;
  std::string message;
};

// Compiles every top-level item of `text` into a chain of nodes in `pool`.
bool CompileScript(std::string_view text, ValuePool& pool, ValueNode** forms, CompileError* error);

}  // namespace kmorv
