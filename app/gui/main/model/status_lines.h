// The two status lines of the main window: status texts, run counts, and
// the protocol state of a manual session (state name, event or manual
// action on line 1; the outcome of the last procedure on line 2). Line 2 is
// built from a prefix and a suffix and depends on the previous report, so
// the model keeps the previous state, event and detail word.
#pragma once

#include <string>

#include "core/bridge/ui_views.h"

namespace kestrova {

class StatusLineModel {
 public:
  const std::string& line1() const { return line1_; }
  const std::string& line2() const { return line2_; }

  // Line 1 := string(id).
  void SetStatusText(int string_id);
  // Line 2 := the three counts, or empty when `show` is 0.
  void SetRunCounts(int show, int tested, int passed, int failed);
  void ShowProtocolState(const ProtocolStateReport& report);
  void ShowManualAction(int action);
  void Clear() { line1_.clear(); line2_.clear(); }

  // The TCH mode of the manual session (3 silence, 4 test tone), which
  // names state 4.
  void SetTchMode(int mode) { tch_mode_ = mode; }
  std::string StateName(int state) const;
  static int EventNameId(int event);        // 0: the event has no name
  static int ManualActionNameId(int action);  // 0: none

 private:
  bool UpdatePrefix(const ProtocolStateReport& r);

  std::string line1_, line2_;
  std::string action_text_, prefix_, suffix_;
  int prev_state_ = 0, prev_event_ = 0, prev_detail_ = 0;
  int tch_mode_ = 0;
};

}  // namespace kestrova
