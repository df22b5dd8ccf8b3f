// The VISA library, found by name at run time and its vi* operations
// resolved: the file named by $KESTROVA_VISA_LIBRARY, else a vendor VISA
// installed as libvisa.so, else our libkvisa.so beside the program (or beside
// this library). A set variable is the one choice: a file there that does not
// load is an error, never a reason to try the others.
#pragma once

#include <memory>
#include <string>

#include "cdlib.h"
#include "kplatform/module.h"
#include "kvisa/visa.h"

namespace cdlib {

struct VisaApi {
  ViStatus (*viOpenDefaultRM)(ViPSession) = nullptr;
  ViStatus (*viOpen)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession) = nullptr;
  ViStatus (*viClose)(ViObject) = nullptr;
  ViStatus (*viLock)(ViSession, ViAccessMode, ViUInt32, ViConstKeyId, ViChar*) = nullptr;
  ViStatus (*viUnlock)(ViSession) = nullptr;
  ViStatus (*viSetAttribute)(ViObject, ViAttr, ViAttrState) = nullptr;
  ViStatus (*viGetAttribute)(ViObject, ViAttr, void*) = nullptr;
  ViStatus (*viFlush)(ViSession, ViUInt16) = nullptr;
  ViStatus (*viWrite)(ViSession, ViConstBuf, ViUInt32, ViPUInt32) = nullptr;
  ViStatus (*viReadAsync)(ViSession, ViPBuf, ViUInt32, ViPJobId) = nullptr;
  ViStatus (*viInstallHandler)(ViSession, ViEventType, ViHndlr, ViAddr) = nullptr;
  ViStatus (*viUninstallHandler)(ViSession, ViEventType, ViHndlr, ViAddr) = nullptr;
  ViStatus (*viEnableEvent)(ViSession, ViEventType, ViUInt16, ViEventFilter) = nullptr;
  ViStatus (*viDisableEvent)(ViSession, ViEventType, ViUInt16) = nullptr;

  std::unique_ptr<kplatform::Module> module;
};

// Loads the library and fills every operation: TS_OK, or
// TS_ERR_VISA_SESSION (31) with a trace line that names the library or the
// operation that could not be had.
int LoadVisaLibrary(VisaApi* api);

}  // namespace cdlib
