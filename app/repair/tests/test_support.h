// Shared fixtures of the repair tests: a fixed time zone and a sample unit.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/bridge/ui_bridge.h"
#include "repair/repair_records.h"

namespace kestrova::testing {

// Sets TZ for the scope and restores it after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// A unit with job details, an enabled run holding every special result
// kind and rows of each value format, an inhibited run, and nested repair.
DatalogRecord FullUnit();

// A small unit with one run of one passed result, under the given IMEI.
DatalogRecord SmallUnit(const std::string& imei);

// A window that takes every request and never answers: a thread that asks
// through the bridge must then be served by the window thread's own wait.
class QuietWindow : public UiWindow {
 public:
  bool PostUiRequest(const UiRequest&) override { return true; }
};

}  // namespace kestrova::testing
