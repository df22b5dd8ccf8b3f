// The over-temperature hook; see temperature.h.
#include "temperature.h"

#include <cstdio>
#include <mutex>

#include "trace.h"

namespace cdlib::head {

namespace {

struct Hook {
  CdlibTemperatureHook call = nullptr;
  void *context = nullptr;
};

// The hook is read under the lock and called outside it, so a hook that
// blocks for the operator never holds up a caller that replaces it.
std::mutex &HookLock() {
  static std::mutex mu;
  return mu;
}
Hook &CurrentHook() {
  static Hook hook;
  return hook;
}

}  // namespace

void ReportHeadTemperature(const std::string &text) {
  Hook hook;
  {
    std::lock_guard<std::mutex> lock(HookLock());
    hook = CurrentHook();
  }
  if (hook.call != nullptr) {
    hook.call(hook.context, text.c_str());
    return;
  }
  TraceReply(text);
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace cdlib::head

extern "C" CDLIB_API void SetHeadTemperatureHook(CdlibTemperatureHook hook, void *context) {
  std::lock_guard<std::mutex> lock(cdlib::head::HookLock());
  cdlib::head::CurrentHook() = {hook, context};
}
