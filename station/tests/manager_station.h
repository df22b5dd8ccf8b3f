// One station's logging to the manager server on a loopback port, wired as
// the program wires it (the link, its spool, the data sources), for the
// station tests.
#pragma once

#include <string>
#include <vector>

#include "core/bridge/message_box.h"
#include "repair/tests/fakes.h"
#include "ktest/temp_dir.h"
#include "repair/data_sources.h"
#include "repair/manager/manager_client.h"

namespace kestrova::station {

// Keeps every box of the link, answered as a user backing out would.
class BoxLinkUi : public LinkUi {
 public:
  std::vector<std::string> boxes;
  int Message(const std::string& text, int flags) override {
    boxes.push_back(text);
    return BackOutButton(flags);
  }
  void Status(int) override {}
};

// The link and the data sources of a station that logs to the manager on
// `port` only, spooling in `dir`.
struct ManagerStation {
  ManagerStation(const ktest::TempDir& dir, int port)
      : link(link_ui), sources(&link, nullptr, nullptr, spool_ui) {
    link.SetSettingsSource([port] {
      ManagerLinkSettings s;
      s.port = port;
      s.server_wait = 5;
      return s;
    });
    link.SetSpool(&sources.spool());
    settings.log_manager = true;
    settings.spool_path = dir.Join("kestrova.spl");
    settings.server_wait = 5;
    sources.SetSettings(settings);
  }
  BoxLinkUi link_ui;
  ManagerClient link;
  testing::FakeSpoolUi spool_ui;
  DataSources sources;
  DataSourceSettings settings;
};

}  // namespace kestrova::station
