#include "service_windows.h"

#include "cdlib.h"
#include "core/bridge/message_box.h"
#include "debug_trace.h"
#include "gui/main/model/startup_sequence.h"
#include "testset_info_dlg.h"

namespace kestrova {

namespace {
inline constexpr int kStrWarning = 27423;
}  // namespace

void InstallTraceHooks() {
  AppHooks().open_debug_log = [] { (void)OpenDebugLog(); };
  AppHooks().close_debug_log = [] { CloseDebugLog(); };
  AppHooks().show_debug_window = [] { (void)ShowDebugWindow(); };
}

void RemoveTraceHooks() {
  AppHooks().open_debug_log = nullptr;
  AppHooks().close_debug_log = nullptr;
  AppHooks().show_debug_window = nullptr;
}

void InstallServiceWindowHooks(QWidget* owner, std::function<void()> refresh_commands) {
  AppHooks().test_set_information = [owner, refresh_commands] {
    ShowTestsetInformation(owner);
    if (refresh_commands) refresh_commands();
  };
  SetHeadTemperatureHook(&ShowHeadTemperatureWarning, nullptr);
}

void RemoveServiceWindowHooks() {
  // The head's reader may still be in the hook; the bridge, shut down by
  // now, lets it return.
  SetHeadTemperatureHook(nullptr, nullptr);
  AppHooks().test_set_information = nullptr;
}

void ShowHeadTemperatureWarning(void*, const char* text) {
  // Through the request bridge from the reader thread; the reader waits.
  (void)ShowMessageText(text, kStrWarning, kMbOk | kMbIconStop, 0);
}

}  // namespace kestrova
