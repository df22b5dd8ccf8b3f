// The repair subsystem's services as the core and the window call them:
// loading the customer library at start-up, the history thread's unit
// history, the job import of the Details page. The main window keeps one
// while it exists; its end removes every hook it set.
//
// The manager link and the ODBC exchange are not part of the program yet:
// until they are, units logged to the manager wait in the spool file and
// the exchange gives nothing.
#pragma once

#include "repair/customer_library.h"
#include "repair/data_sources.h"
#include "unit_services.h"

namespace kestrova {

// The repair configuration's hooks of the whole program: its load at
// start-up and on reload, its release at exit (after the window is gone),
// the core's Imei.Ref lookups, and dialog 215 for a TAC that several
// entries share, owned by the window that owns the program's dialogs.
void InstallRepairConfigHooks();
void RemoveRepairConfigHooks();

class RepairHooks {
 public:
  explicit RepairHooks(UnitServices& services);
  ~RepairHooks();
  RepairHooks(const RepairHooks&) = delete;
  RepairHooks& operator=(const RepairHooks&) = delete;

  DataSources& sources() { return sources_; }
  CustomerLibrary& customer_library() { return customer_; }

 private:
  UnitServices& services_;
  CustomerLibrary customer_;
  DataSources sources_{nullptr, nullptr, &customer_};
};

}  // namespace kestrova
