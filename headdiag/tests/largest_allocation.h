// Notes the largest single allocation made through operator new while it
// lives (the test program replaces the global operator new for this).
#pragma once

#include <cstddef>

namespace headdiag {

class LargestAllocation {
 public:
  LargestAllocation();
  ~LargestAllocation();
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;
  size_t bytes() const;
};

}  // namespace headdiag
