// The manager server keeping the units it acknowledges: kmorv serving the
// history manager fixture stores each unit the link sends in its own
// database, `kdbm -l` lists it there, and a HISTORY request for the IMEI
// brings back the visits as the link's history reader parses them.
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

TEST(ManagerHistory, UnitsTheServerAcknowledgedAreStoredAndComeBackAsHistory) {
  ktest::TempDir dir;
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  const int port = ktest::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ManagerServer server(dir, ktest::ReadFile(HISTORY_MANAGER_KMV));
  ASSERT_TRUE(server.stored());
  ASSERT_TRUE(server.Start(port)) << server.Errors();
  ManagerStation station(dir, port);

  const std::string imei = "490154203237100";
  DatalogRecord first = testing::SmallUnit(imei);
  first.notes = "keypad sticks; \\ and @ kept";
  station.sources.LogUnitData(first);
  ASSERT_TRUE(station.link_ui.boxes.empty()) << station.link_ui.boxes.front();

  const std::string listing = KdbmUnits(dir.path());
  EXPECT_NE(listing.find(imei + " [1]"), std::string::npos) << listing;

  // A visit of another handset, then a second visit of the first.
  station.sources.LogUnitData(testing::SmallUnit("490154203237200"));
  DatalogRecord second = testing::SmallUnit(imei);
  second.status_code = "F";
  second.status_text = "Failed";
  second.start_time += 86400;
  second.operator_name = "second shift";
  station.sources.LogUnitData(second);
  ASSERT_TRUE(station.link_ui.boxes.empty()) << station.link_ui.boxes.front();
  EXPECT_NE(KdbmUnits(dir.path()).find(imei + " [2]"), std::string::npos) << KdbmUnits(dir.path());

  const std::optional<DatalogList> visits = station.link.QueryHistory(imei);
  ASSERT_TRUE(visits.has_value())
      << (station.link_ui.boxes.empty() ? "" : station.link_ui.boxes.front());
  ASSERT_EQ(visits->size(), 2u);
  const DatalogRecord* sent[] = {&first, &second};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const DatalogRecord& got = (*visits)[i];
    EXPECT_EQ(got.imei, imei);
    EXPECT_EQ(got.status_code, sent[i]->status_code);
    EXPECT_EQ(got.status_text, sent[i]->status_text);
    EXPECT_EQ(got.start_time, sent[i]->start_time);
    EXPECT_EQ(got.end_time, sent[i]->end_time);
    EXPECT_EQ(got.operator_name, sent[i]->operator_name);
    EXPECT_EQ(got.notes, sent[i]->notes);
    ASSERT_NE(got.runs, nullptr);
    ASSERT_NE(got.runs->results, nullptr);
    EXPECT_EQ(got.runs->results->kind, kMeasureRxLev);
    EXPECT_EQ(got.runs->results->int_value, 30);
  }

  const std::optional<DatalogList> none = station.link.QueryHistory("490154203237999");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(station.spool_ui.errors.empty());
}

}  // namespace
}  // namespace kestrova::station
