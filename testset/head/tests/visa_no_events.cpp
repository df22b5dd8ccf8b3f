// A VISA library for tests: our libkvisa.so in every operation the library
// resolves, except that the I/O-completion event cannot be enabled.
#include <dlfcn.h>

#include "kvisa/visa.h"

namespace {

// The library is loaded once, on first use, into a function-local static. RTLD_LOCAL keeps its
// symbols out of global lookup, so dlsym on this handle returns the library's own functions and
// not the wrappers below. Null comes back if loading fails or the name is absent.
void* Real(const char* name) {
  static void* const library = dlopen(KVISA_FILE, RTLD_NOW | RTLD_LOCAL);
  return library != nullptr ? dlsym(library, name) : nullptr;
}

// Turns the looked-up symbol into the function pointer type F.
template <typename F>
F Op(const char* name) {
  return reinterpret_cast<F>(Real(name));
}

}  // namespace

// Defines an exported C function with the given parameter list. It looks up the symbol of the same
// name with #name and calls it with args.
#define KVISA_FORWARD(name, params, args)                              \
  extern "C" __attribute__((visibility("default"))) ViStatus name params { \
    return Op<ViStatus(*) params>(#name) args;                         \
  }

KVISA_FORWARD(viOpenDefaultRM, (ViPSession vi), (vi))
KVISA_FORWARD(viOpen, (ViSession s, ViConstRsrc n, ViAccessMode m, ViUInt32 t, ViPSession vi),
              (s, n, m, t, vi))
KVISA_FORWARD(viClose, (ViObject vi), (vi))
KVISA_FORWARD(viLock, (ViSession vi, ViAccessMode m, ViUInt32 t, ViConstKeyId k, ViChar a[]),
              (vi, m, t, k, a))
KVISA_FORWARD(viUnlock, (ViSession vi), (vi))
KVISA_FORWARD(viSetAttribute, (ViObject vi, ViAttr a, ViAttrState v), (vi, a, v))
KVISA_FORWARD(viGetAttribute, (ViObject vi, ViAttr a, void* v), (vi, a, v))
KVISA_FORWARD(viFlush, (ViSession vi, ViUInt16 m), (vi, m))
KVISA_FORWARD(viWrite, (ViSession vi, ViConstBuf b, ViUInt32 c, ViPUInt32 r), (vi, b, c, r))
KVISA_FORWARD(viReadAsync, (ViSession vi, ViPBuf b, ViUInt32 c, ViPJobId j), (vi, b, c, j))
KVISA_FORWARD(viInstallHandler, (ViSession vi, ViEventType e, ViHndlr h, ViAddr u), (vi, e, h, u))
KVISA_FORWARD(viUninstallHandler, (ViSession vi, ViEventType e, ViHndlr h, ViAddr u),
              (vi, e, h, u))
KVISA_FORWARD(viDisableEvent, (ViSession vi, ViEventType e, ViUInt16 m), (vi, e, m))

extern "C" __attribute__((visibility("default"))) ViStatus viEnableEvent(ViSession, ViEventType,
                                                                         ViUInt16, ViEventFilter) {
  // Returns without calling the library, so callers see the event mechanism as unsupported.
  return VI_ERROR_NSUP_MECH;
}
