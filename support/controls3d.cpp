// The 3D look of dialog controls through "CTL3D32.Dll". On Linux no such
// module ships, so both calls normally give 0 and the callers keep the plain
// look; a module of that name found by the platform's module rule is used
// exactly as on Windows (register, auto-subclass, unregister, unload).
#include <memory>
#include <mutex>

#include "kplatform/module.h"
#include "tolvex32.h"

namespace {

using Ctl3dCall = int (*)(void* instance);

constexpr const char* kCtl3dModule = "CTL3D32.Dll";

// The module stays loaded from Enable3D to Disable3D. The callers use one
// thread; the lock only keeps a stray second thread from tearing the handle.
std::mutex g_mu;
std::unique_ptr<kplatform::Module> g_ctl3d;

int CallEntry(const kplatform::Module& module, const char* name, void* instance) {
  auto entry = module.Function<Ctl3dCall>(name);
  if (entry == nullptr) return 0;
  entry(instance);  // its own result was never looked at
  return 1;
}

}  // namespace

extern "C" {

int Enable3D(void* instance) {
  try {
    std::lock_guard<std::mutex> lock(g_mu);
    g_ctl3d = kplatform::LoadModule(kCtl3dModule);
    if (g_ctl3d == nullptr) return 0;
    if (CallEntry(*g_ctl3d, "Ctl3dRegister", instance) == 0) return 0;
    return CallEntry(*g_ctl3d, "Ctl3dAutoSubclass", instance);
  } catch (...) {
    return 0;
  }
}

int Disable3D(void* instance) {
  try {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_ctl3d == nullptr) return 0;
    if (CallEntry(*g_ctl3d, "Ctl3dUnregister", instance) == 0) return 0;
    g_ctl3d.reset();
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
