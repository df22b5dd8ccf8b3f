// The ODBC exchange on a database server that goes away between two units
// and comes back: the sample exchange script on a throwaway PostgreSQL
// server through its ODBC driver.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ktest/postgres_server.h"
#include "repair/exchange/exchange.h"
#include "repair/tests/test_support.h"

namespace kestrova {
namespace {

class RecordingUi : public ExchangeUi {
 public:
  std::vector<std::string> messages;
  void Message(const std::string& text) override { messages.push_back(text); }
  void Status(int) override {}
};

// The unit logged while the server is away gives the exchange's box; once
// the server is back, histories and the next unit reach it again without
// a restart of the program.
TEST(ExchangeServer, Issue58_AServerBackAfterAnOutageTakesTheNextUnit) {
  ktest::PostgresServer server;
  const std::string why_not = server.Unavailable();
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  std::string why;
  ASSERT_TRUE(server.Create(&why)) << why;
  server.RunFile(KESTROVA_DIST_DIR "/Exchange/schema.sql");
  server.RunFile(KESTROVA_DIST_DIR "/Exchange/schema-postgresql.sql");
  server.UseDataSource();
  RecordingUi ui;
  OdbcExchange exchange([] { return std::string(KESTROVA_DIST_DIR "/Exchange/kestrova.odbc"); },
                        ui, [] { return int64_t{1234}; });

  exchange.LogToExchange(testing::SmallUnit("351234567890123"));
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  ASSERT_TRUE(server.Stop(&why)) << why;
  exchange.LogToExchange(testing::SmallUnit("490154203237518"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("Script Section: Datalog"), std::string::npos) << ui.messages[0];

  ASSERT_TRUE(server.Start(&why)) << why;
  std::optional<DatalogList> history = exchange.ReadUnitHistory("351234567890123");
  ASSERT_TRUE(history);
  EXPECT_EQ(history->size(), 1u);
  exchange.LogToExchange(testing::SmallUnit("490154203237518"));
  EXPECT_EQ(ui.messages.size(), 1u) << ui.messages.back();
  exchange.CloseExchange();
  EXPECT_EQ(server.Query("SELECT s.IMEI, count(r.REPORT_IKEY) FROM sessions s LEFT JOIN "
                         "testruns r ON r.IKEY = s.IKEY GROUP BY s.IMEI ORDER BY s.IMEI"),
            (std::vector<std::string>{"351234567890123|1", "490154203237518|1"}));
}

}  // namespace
}  // namespace kestrova
