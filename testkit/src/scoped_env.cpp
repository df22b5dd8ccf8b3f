/*
 * Sets or unsets one environment variable for the object's lifetime, then restores it exactly on
 * destruction: the earlier value, or unset if there was none.
 */
#include "ktest/scoped_env.h"

#include <stdlib.h>

namespace ktest {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The value is copied before setenv, which may invalidate the pointer getenv returned.
  if (const char* old = ::getenv(name)) old_ = old;
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value)
    : ScopedEnv(name, value ? value->c_str() : nullptr) {}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace ktest
