// The "@" guard's table and generated splices (at_guard_cases.h) on a
// throwaway PostgreSQL server through its ODBC driver: PostgreSQL may read a
// backslash in a literal as an escape (E'...', or any literal with
// standard_conforming_strings off), so "@" splices no backslash into a
// literal there, trusts no literal after one in the script, and nothing
// spliced reaches SQL outside its literal.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "at_guard_cases.h"
#include "kxodbc.h"
#include "ktest/postgres_server.h"
#include "ktest/temp_dir.h"

namespace kxodbc::testing {
namespace {

constexpr const char* kConnection = "1 = \"DSN=kestrova;UID=kestrova;PWD=kestrova\"";

// One server for the suite: the cluster is made once.
class AtGuardServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<ktest::PostgresServer>();
    if (!server_->Unavailable().empty()) return;
    std::string why;
    if (!server_->Create(&why)) {
      ADD_FAILURE() << why;
      return;
    }
    created_ = true;
    server_->Query(kAtGuardSchema);
    server_->UseDataSource();
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    const std::string why_not = server_->Unavailable();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    ASSERT_TRUE(created_);
  }

  // Runs `each` once a connection reads literals with
  // standard_conforming_strings on, once with it off; the database is left
  // with it on.
  template <typename Each>
  static void ForBothSettings(Each each) {
    for (const char* setting : {"on", "off"}) {
      SCOPED_TRACE(std::string("standard_conforming_strings ") + setting);
      server_->Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                     setting);
      EXPECT_EQ(server_->Query("SELECT current_setting('standard_conforming_strings')"),
                std::vector<std::string>{setting});
      each();
      EXPECT_EQ(OD_TidyUpSQL(), 0);  // the next round's connections read it anew
    }
    server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
    EXPECT_EQ(server_->Query("SELECT count(*) FROM people"), std::vector<std::string>{"4"});
  }

  static inline std::unique_ptr<ktest::PostgresServer> server_;
  static inline bool created_ = false;
  ktest::TempDir dir_;
};

TEST_F(AtGuardServer, HardenFour_AtGuardOnPostgresql) {
  const std::string path =
      dir_.Write("guard.odbc", AtGuardScript(kConnection, AtGuardWheres(kAtGuardCases)));
  ForBothSettings([&] {
    int audit_rows = -1;
  for (size_t i = 0; i < std::size(kAtGuardCases); ++i) {
      const AtGuardCase& c = kAtGuardCases[i];
      SCOPED_TRACE(c.why);
      ExpectAtGuardOutcome(c.postgres, RunAtGuardCase(path, i, c.value, c.w, &audit_rows));
    }
  });
}

// harden-8: whatever the script's text around "@" holds, no value runs as
// SQL on PostgreSQL with either reading of a backslash, and a whole literal
// without a backslash takes any value without one.
TEST_F(AtGuardServer, HardenEight_GeneratedSplicesOnPostgresql) {
  const std::vector<AtGuardSplice> splices = AtGuardSplices();
  const std::string path =
      dir_.Write("splices.odbc", AtGuardScript(kConnection, AtGuardWheres(splices)));
  ForBothSettings([&] {
    int audit_rows = -1;
  for (size_t i = 0; i < splices.size(); ++i) {
      const AtGuardSplice& s = splices[i];
      SCOPED_TRACE(s.where + "  V=" + ::testing::PrintToString(s.v) +
                   " W=" + ::testing::PrintToString(s.w));
      ExpectNoValueRanAsSql(RunAtGuardCase(path, i, s.v, s.w, &audit_rows), s.postgres_plain);
      if (::testing::Test::HasFailure()) break;
    }
  });
}

// harden-9: the same splices through the PostgreSQL driver, which reads
// comments as the server does but takes "/*/" for a whole one: no value
// runs as SQL, as a query or as an UPDATE, with either reading of a
// backslash; away from "/*/", any value runs, braces included.
TEST_F(AtGuardServer, Harden9_GeneratedEscapeClauseSplicesOnPostgresql) {
  const std::vector<AtGuardSplice> splices = AtGuardEscapeSplices();
  const std::string path =
      dir_.Write("escapes.odbc", AtGuardBlocks(kConnection, AtGuardSpliceBodies(splices)));
  ForBothSettings([&] {
    int audit_rows = -1;
    for (size_t i = 0; i < splices.size(); ++i) {
      const AtGuardSplice& s = splices[i];
      SCOPED_TRACE(std::string(s.update ? "UPDATE " : "") + s.where +
                   "  V=" + ::testing::PrintToString(s.v) + " W=" + ::testing::PrintToString(s.w));
      ExpectNoValueRanAsSql(RunAtGuardCase(path, i, s.v, s.w, &audit_rows), s.postgres_plain);
      if (::testing::Test::HasFailure()) break;
    }
  });
  EXPECT_EQ(server_->Query("SELECT string_agg(n::text, ',' ORDER BY n) FROM people"),
            std::vector<std::string>{"1,2,3,4"});
}

}  // namespace
}  // namespace kxodbc::testing
