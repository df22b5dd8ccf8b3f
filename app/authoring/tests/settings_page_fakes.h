// Fakes the settings-page model tests share: a page's window side, and a
// recorder of the values a Current page sends to the test set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/settings/settings_page_model.h"
#include "core/connection/testset_session.h"

namespace kestrova {

// A page's controls: `read` plays the operator's edits, `refuse` a control
// that does not take its text.
struct FakeHost : SettingsPageHost {
  std::function<void()> read;
  bool refuse = false;
  int reads = 0;
  int writes = 0;
  bool ReadControls() override {
    ++reads;
    if (read) read();
    return !refuse;
  }
  void WriteControls() override { ++writes; }
};

// Records the test-set calls that set something, in order; the calls named
// in `fail` fail with 1. The GPRS calls carry "Set" after their prefix.
class RecordedSends final : public TestSetCallObserver {
 public:
  enum class Match { kSetPrefix, kSetAnywhere };
  explicit RecordedSends(std::vector<std::string> fail = {}, Match match = Match::kSetPrefix)
      : fail_(std::move(fail)), match_(match) {
    SetTestSetCallObserver(this);
  }
  ~RecordedSends() override { SetTestSetCallObserver(nullptr); }
  RecordedSends(const RecordedSends&) = delete;
  RecordedSends& operator=(const RecordedSends&) = delete;

  std::optional<int> BeforeCall(std::string_view name, std::string_view args) override {
    const bool sets = match_ == Match::kSetPrefix ? name.starts_with("Set")
                                                  : name.find("Set") != std::string_view::npos;
    if (sets) sends.push_back(std::string(name) + "(" + std::string(args) + ")");
    for (const std::string& f : fail_) {
      if (f == name) return 1;
    }
    return std::nullopt;
  }
  std::vector<std::string> sends;

 private:
  std::vector<std::string> fail_;
  Match match_;
};

}  // namespace kestrova
