// A unit's runs for the completion tests, from letters.
#pragma once

#include <cctype>
#include <string>

#include "core/results/results_store.h"

namespace kestrova::testing {

// A chain of runs from letters: P passed, F failed, A aborted, X aborted
// after a failure; lower case for a run that is not enabled.
class Runs {
 public:
  explicit Runs(const std::string& kinds) {
    RunRecord** tail = &first_;
    for (char c : kinds) {
      auto* run = new RunRecord;
      run->enabled = std::islower(static_cast<unsigned char>(c)) ? 0 : 1;
      switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'F':
          run->failed = 1;
          break;
        case 'A':
          run->aborted = 1;
          break;
        case 'X':
          run->failed = 1;
          run->aborted = 1;
          run->failed_and_aborted = 1;
          break;
        default:
          run->passed = 1;
          break;
      }
      *tail = run;
      tail = &run->next;
    }
  }
  ~Runs() { FreeRunChain(first_); }
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
  const RunRecord* first() const { return first_; }

 private:
  RunRecord* first_ = nullptr;
};

}  // namespace kestrova::testing
