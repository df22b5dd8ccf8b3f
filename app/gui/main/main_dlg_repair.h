// The main window's unit completion (Done, F4, request 104): the times of
// the unit's visit, the services the completion reaches, and the view the
// core's Done request is served by.
#pragma once

#include <cstdint>

#include "gui/unit/completed_phone_dlg.h"
#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"

namespace kestrova {

class CMainDlg;

class MainCompletion final : public UnitCompletionView {
 public:
  explicit MainCompletion(CMainDlg& main);

  // A new unit starts its visit and its stretch of work now.
  void UnitStarted();
  // A taken-over visit brings its start and its earlier repair time.
  void VisitTakenOver(int64_t session_start, int32_t repair_seconds);
  void CompleteUnit(int with_dialog) override;

  CompletionServices& services() { return services_; }
  // The inputs' clock (tests).
  std::function<int64_t()> now = [] { return static_cast<int64_t>(std::time(nullptr)); };

 private:
  CMainDlg& main_;
  CompletionServices services_;
  int64_t unit_start_ = 0;
  int64_t stretch_start_ = 0;
  int32_t earlier_seconds_ = 0;
  ScopedUiView<UnitCompletionView> registration_{this};
};

}  // namespace kestrova
