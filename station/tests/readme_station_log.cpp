// readme-station-log <manager port>: the walk-through's steps at the window
// (test the simulated handset, complete it) without the window. On the
// configuration that ./run.sh leaves (KESTROVA_REGISTRY, ODBCINI), the
// station logs one completed unit of the simulated handset as the program
// logs it, to the sample exchange and to the manager on `port`, with the
// job the exchange holds for it. The README test runs it between the
// walk-through's commands so that their queries find the unit.
//
// Exit 0 when the unit was logged without a box (a box is written to
// stderr and answered as an operator backing out would), 1 otherwise, 2
// for a bad argument.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/bridge/message_box.h"
#include "core/config/config.h"
#include "core/config/settings.h"
#include "kplatform/paths.h"
#include "repair/data_sources.h"
#include "repair/exchange/exchange.h"
#include "repair/manager/manager_client.h"
#include "repair/tests/test_support.h"

// The driver manager keeps its parsed ini files past the disconnect and
// unloads the driver at it: both are kept loaded so that the sanitizer
// build's leak check can name them, and what they keep is theirs.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libodbcinst.so\nleak:libsqlite3odbc\n";
}

namespace {

class BoxesToStderr final : public kestrova::MessageBoxSink {
 public:
  void Show(kestrova::UiMessageBoxArgs& args) override {
    std::fprintf(stderr, "readme-station-log: box \"%s\": %s\n", args.caption.c_str(),
                 args.text.c_str());
    args.result = kestrova::BackOutButton(args.flags);
    ++shown;
  }
  int shown = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova;
  const int port = argc == 2 ? std::atoi(argv[1]) : 0;
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "usage: readme-station-log <manager port>\n");
    return 2;
  }
  dlopen(KXODBC_SQLITE_DRIVER, RTLD_NOW | RTLD_NODELETE);
  dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  BoxesToStderr boxes;
  SetMessageBoxSink(&boxes);
  LoadStartupConfig();

  ManagerClient manager;
  manager.SetSettingsSource([port] {
    ManagerLinkSettings settings = ManagerLinkSettings::FromConfig();
    settings.port = port;
    return settings;
  });
  OdbcExchange exchange(
      [] { return kplatform::ResolvePathNoCase(kplatform::NormalizePath(cfg::ODBCfile)); });
  DataSources sources(&manager, &exchange, nullptr);
  sources.SetSettingsSource(&DataSourceSettings::FromConfig);
  manager.SetSpool(&sources.spool());

  const std::string imei = cfg::SimTAC + cfg::SimRest;
  DatalogRecord unit = testing::SmallUnit(imei);
  unit.manufacturer = "Telvaro";
  unit.type = "T-200 Classic";
  unit.notes = "walk-through";
  unit.job = sources.FetchJobData(JobKeyKind::kImei, "", imei);
  sources.LogUnitData(unit);
  exchange.CloseExchange();
  SetMessageBoxSink(nullptr);
  return boxes.shown == 0 && unit.job.has_value() ? 0 : 1;
}
