// The manager function of the bundled configuration (dist/Manager), served
// by kmorv as the README's walk-through starts it: the link's units are
// acknowledged and kept, `kdbm -l units` lists them, and histories come back
// empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/bridge/message_box.h"
#include "repair/tests/fakes.h"
#include "ktest/free_port.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "manager_server.h"
#include "manager_station.h"
#include "repair/data_sources.h"
#include "repair/manager/manager_client.h"
#include "repair/tests/test_support.h"

namespace kestrova::station {
namespace {

TEST(DistManager, KeepsEveryUnitItAcknowledgesAndAnswersHistoriesEmpty) {
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  const int port = ktest::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ManagerServer server(dir, ktest::ReadFile(KESTROVA_DIST_DIR "/Manager/manager.kmv"));
  ASSERT_TRUE(server.stored());
  ASSERT_TRUE(server.Start(port)) << server.Errors();

  ManagerStation station(dir, port);
  auto& [link_ui, link, spool_ui, sources, settings] = station;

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

  const std::string listing = KdbmUnits(dir.path());
  EXPECT_NE(listing.find(imei + " [2]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("490154203237100 [1]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("TOTAL 2 RECORD(S)"), std::string::npos) << listing;

  const std::optional<DatalogList> history = link.QueryHistory(imei);
  ASSERT_TRUE(history.has_value()) << (link_ui.boxes.empty() ? "" : link_ui.boxes.front());
  EXPECT_TRUE(history->empty());
}

}  // namespace
}  // namespace kestrova::station
