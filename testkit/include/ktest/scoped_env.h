// An environment variable set (or unset) for the length of a scope, and put
// back as it was, unset included, when the scope ends.
#pragma once

#include <optional>
#include <string>

namespace ktest {

class ScopedEnv {
 public:
  // nullptr unsets the variable.
  ScopedEnv(const char* name, const char* value);
  // std::nullopt unsets the variable.
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace ktest
