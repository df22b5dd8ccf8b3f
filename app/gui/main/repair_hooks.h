// The repair subsystem's services as the core and the window call them:
// loading the customer library at start-up, the history thread's unit
// history, the job import of the Details page. The main window keeps one
// while it exists; its end removes every hook it set.
//
// The main window sets show_hints_window to its Repair Hints window
// (CHintsWnd::ShowHints); without it, fetched hints are shown nowhere.
#pragma once

#include <functional>
#include <string>

#include "repair/customer_library.h"
#include "repair/data_sources.h"
#include "repair/exchange/exchange.h"
#include "repair/manager/manager_client.h"
#include "gui/unit/job_details_dlg.h"
#include "gui/unit/unit_services.h"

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

  // The Repair Hints window over fetched hints (the hints, the run's
  // failures, the IMEI text and the run's row text); false when it shows
  // nothing.
  std::function<bool(HintList hints, RunChain failures, const std::string& imei_text,
                     const std::string& row_text)>
      show_hints_window;

 private:
  UnitServices& services_;
  CustomerLibrary customer_;
  ManagerClient manager_;
  OdbcExchange exchange_;
  DataSources sources_{&manager_, &exchange_, &customer_};
  ImportJobPrompt import_prompt_;
};

}  // namespace kestrova
