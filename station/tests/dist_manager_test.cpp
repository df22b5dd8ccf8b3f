// The manager function of the bundled configuration (dist/Manager), served
// by kmorv as the README's walk-through starts it: the link's units are
// acknowledged and kept, `kdbm -l units` lists them, and histories come back
// empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "fakes.h"
#include "ktest/free_port.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "manager_server.h"
#include "repair/data_sources.h"
#include "repair/manager_client.h"
#include "test_support.h"

namespace kestrova::station {
namespace {

class DistLinkUi : public LinkUi {
 public:
  std::vector<std::string> boxes;
  int Message(const std::string& text, int flags) override {
    boxes.push_back(text);
    return BackOutButton(flags);
  }
  void Status(int) override {}
};

std::string Listing(const ktest::TempDir& dir) {
  const std::string cmd = std::string(KDBM_PATH) + " -n" + dir.path() + " -l units 2>/dev/null";
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(DistManager, KeepsEveryUnitItAcknowledgesAndAnswersHistoriesEmpty) {
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  const int port = ktest::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ManagerServer server(dir, ktest::ReadFile(KESTROVA_DIST_DIR "/Manager/manager.kmv"));
  ASSERT_TRUE(server.stored());
  ASSERT_TRUE(server.Start(port)) << server.Errors();

  DistLinkUi link_ui;
  ManagerClient link(link_ui);
  link.SetSettingsSource([port] {
    ManagerLinkSettings s;
    s.port = port;
    s.server_wait = 5;
    return s;
  });
  testing::FakeSpoolUi spool_ui;
  DataSources sources(&link, nullptr, nullptr, spool_ui);
  link.SetSpool(&sources.spool());
  DataSourceSettings settings;
  settings.log_manager = true;
  settings.spool_path = dir.Join("kestrova.spl");
  settings.server_wait = 5;
  sources.SetSettings(settings);

  // Two visits of one handset and one of another, with the bytes the
  // record format escapes in the notes.
  const std::string imei = "490154203237518";
  DatalogRecord first = testing::SmallUnit(imei);
  first.notes = "contacts @ 3\"";
  sources.LogUnitData(first);
  sources.LogUnitData(testing::SmallUnit("490154203237100"));
  DatalogRecord second = testing::SmallUnit(imei);
  second.start_time += 86400;
  sources.LogUnitData(second);
  ASSERT_TRUE(link_ui.boxes.empty()) << link_ui.boxes.front();
  EXPECT_TRUE(spool_ui.errors.empty());

  const std::string listing = Listing(dir);
  EXPECT_NE(listing.find(imei + " [2]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("490154203237100 [1]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("TOTAL 2 RECORD(S)"), std::string::npos) << listing;

  const std::optional<DatalogList> history = link.QueryHistory(imei);
  ASSERT_TRUE(history.has_value()) << (link_ui.boxes.empty() ? "" : link_ui.boxes.front());
  EXPECT_TRUE(history->empty());
}

}  // namespace
}  // namespace kestrova::station
