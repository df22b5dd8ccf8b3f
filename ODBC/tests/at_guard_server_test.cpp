// harden-4: the "@" guard's table (at_guard_cases.h) on a throwaway
// PostgreSQL server through its ODBC driver: PostgreSQL may read a
// backslash in a literal as an escape (E'...', or any literal with
// standard_conforming_strings off), so "@" splices no backslash into a
// literal there, and nothing spliced reaches SQL outside its literal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "at_guard_cases.h"
#include "kxodbc.h"
#include "ktest/postgres_server.h"
#include "ktest/temp_dir.h"

namespace kxodbc::testing {
namespace {

struct Call {
  OD_Variable param{};
  OD_Variable count{};
  OD_Error error{};
  ~Call() { OD_TidyUpVariables(1, &param, 1, &count); }
};

TEST(AtGuardServer, HardenFour_AtGuardOnPostgresql) {
  ktest::PostgresServer server;
  const std::string why_not = server.Unavailable();
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  std::string why;
  ASSERT_TRUE(server.Create(&why)) << why;
  server.Query(kAtGuardSchema);
  server.UseDataSource();
  ktest::TempDir dir;
  for (const char* setting : {"on", "off"}) {
    SCOPED_TRACE(std::string("standard_conforming_strings ") + setting);
    for (const AtGuardCase& c : kAtGuardCases) {
      SCOPED_TRACE(c.why);
      const std::string path = dir.Write(
          "guard.odbc", std::string("1 = \"DSN=kestrova;UID=kestrova;PWD=kestrova\"\n{S}\n<B>\n") +
                            "1: $C = SELECT count(*) FROM people WHERE " + c.where + "\n");
      Call call;
      ASSERT_EQ(OD_InitParamVariable(&call.param, "V", OD_TYPE_STRING, c.value), 1);
      ASSERT_EQ(OD_InitReturnVariable(&call.count, "C", OD_TYPE_INTEGER), 1);
      const int result =
          OD_ExecuteScript(path.c_str(), "S", "B", 1, &call.param, 1, &call.count, -1, &call.error);
      ExpectAtGuardOutcome(c.postgres, result, call.error, call.count);
    }
    EXPECT_EQ(OD_TidyUpSQL(), 0);
    // The next round's connections read literals the other way.
    server.Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                 (std::strcmp(setting, "on") == 0 ? "off" : "on"));
  }
  EXPECT_EQ(server.Query("SELECT count(*) FROM people"), std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace kxodbc::testing
