// The process switched to a locale with a decimal comma, as Qt does on a
// German or French desk: numbers sent to instruments and written to files
// must not follow it.
#pragma once

#include <string>

namespace ktest {

// In force for its lifetime when `active()`; a test without one skips its
// comma rows (GTEST_SKIP). When the system has no such locale installed, the
// one the build made with localedef is used.
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
  bool set_locpath_ = false;
};

}  // namespace ktest
