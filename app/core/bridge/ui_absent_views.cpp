// The absent views' answers that need a body, and the one object of each.
#include "core/bridge/ui_absent_views.h"

namespace kestrova {

// Shows the box on the calling thread, as when there is no window at all.
void AbsentMessageBoxView::ShowBox(UiMessageBoxArgs& args) { ShowMessageBoxHere(args); }

// Leaves an empty, terminated string when there is room for one and answers 0; a null buffer or
// zero size is left untouched.
int AbsentMainWindowView::GetCurrentImei(char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

namespace {

// One function-local static per absent class, built on its first call and shared by every caller
// for the rest of the run.
template <class Absent>
Absent& The() {
  static Absent absent;
  return absent;
}

}  // namespace

// Each interface's Absent() returns the single shared object of its absent class, so repeated
// calls always get the same object.
MessageBoxView& MessageBoxView::Absent() { return The<AbsentMessageBoxView>(); }
MainWindowView& MainWindowView::Absent() { return The<AbsentMainWindowView>(); }
UnitCompletionView& UnitCompletionView::Absent() { return The<AbsentUnitCompletionView>(); }
AutoResultsView& AutoResultsView::Absent() { return The<AbsentAutoResultsView>(); }
TraceView& TraceView::Absent() { return The<AbsentTraceView>(); }
ManualDisplayView& ManualDisplayView::Absent() { return The<AbsentManualDisplayView>(); }
ManualSettingsView& ManualSettingsView::Absent() { return The<AbsentManualSettingsView>(); }
MobileInfoView& MobileInfoView::Absent() { return The<AbsentMobileInfoView>(); }
SmsView& SmsView::Absent() { return The<AbsentSmsView>(); }
GoNogoView& GoNogoView::Absent() { return The<AbsentGoNogoView>(); }
ExecutionWarningView& ExecutionWarningView::Absent() { return The<AbsentExecutionWarningView>(); }
HandoffView& HandoffView::Absent() { return The<AbsentHandoffView>(); }
ManagerBacklogView& ManagerBacklogView::Absent() { return The<AbsentManagerBacklogView>(); }
ManagerLogView& ManagerLogView::Absent() { return The<AbsentManagerLogView>(); }
TchSettingsView& TchSettingsView::Absent() { return The<AbsentTchSettingsView>(); }
ImportJobView& ImportJobView::Absent() { return The<AbsentImportJobView>(); }

}  // namespace kestrova
