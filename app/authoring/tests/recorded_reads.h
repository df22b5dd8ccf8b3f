// The wizard pages' reads of the test set, recorded by name in order; the
// names in `fail` answer an error and are not made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/connection/testset_session.h"

namespace kestrova {

class RecordedReads final : public TestSetCallObserver {
 public:
  explicit RecordedReads(std::vector<std::string> fail = {}) : fail_(std::move(fail)) {
    SetTestSetCallObserver(this);
  }
  ~RecordedReads() override { SetTestSetCallObserver(nullptr); }
  std::optional<int> BeforeCall(std::string_view name, std::string_view) override {
    names.emplace_back(name);
    for (const std::string& f : fail_) {
      if (f == name) return 1;
    }
    return std::nullopt;
  }
  std::vector<std::string> names;

 private:
  std::vector<std::string> fail_;
};

}  // namespace kestrova
