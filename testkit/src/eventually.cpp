/*
 * Checks the deadline only after a false result, so a predicate already true succeeds even with
 * zero bound.
 */
#include "ktest/eventually.h"

#include <thread>

namespace ktest {

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto limit = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace ktest
