/*
 * Switches the whole process to the first German or French locale that loads, retrying once with
 * LOCPATH pointed at the build's locales, and counts it active only if its decimal point is a
 * comma; the destructor restores both.
 */
#include "ktest/comma_locale.h"

#include <clocale>
#include <cstdlib>

namespace ktest {
namespace {

bool TryNames() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) return true;
  }
  return false;
}

}  // namespace

CommaLocale::CommaLocale() {
  // Copied because the returned string may be overwritten by the next setlocale call.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  saved_ = previous != nullptr ? previous : "C";
  active_ = TryNames();
#ifdef KTEST_LOCPATH
  if (!active_ && std::getenv("LOCPATH") == nullptr) {
    setenv("LOCPATH", KTEST_LOCPATH, 1);
    set_locpath_ = true;
    active_ = TryNames();
  }
#endif
  // A loaded locale without a comma stays set but inactive.
  if (active_) active_ = *std::localeconv()->decimal_point == ',';
}

CommaLocale::~CommaLocale() {
  std::setlocale(LC_ALL, saved_.c_str());
  if (set_locpath_) unsetenv("LOCPATH");
}

}  // namespace ktest
