/*
 * Tests the engine's process-wide settings and helpers: error texts, the database directory and
 * its name limit, date conversion, DbLocalTime, the wait hook and the flush flag. DirectoryTest
 * resets EngineState to a default DatabaseEngineState before and after each test, because the
 * directory, once known, is kept there. The date tests set TZ through a scoped guard and call
 * tzset on entry and on exit, so each case converts in its own zone. WaitSeconds is checked both
 * against a fake clock and with a host hook installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "engine/krecdb.h"
#include "engine_fixture.h"
#include "kplatform/clock.h"
#include "ktest/scoped_env.h"

namespace krecdb {
namespace {

TEST(DbErrorText, EveryCode) {
  struct Case {
    int code;
    const char* text;
  };
  // Codes 1 to 14 have fixed texts, except 11. Code 11 and the codes outside the range (0, 15 and
  // negative ones) get "Internal error" followed by the number.
  const Case kCases[] = {
      {1, "Write error on FTI file"},
      {2, "Write error on FDB file"},
      {3, "Mismatched \"'s in ADIF record"},
      {4, "Illegal mode"},
      {5, "Unexpected error"},
      {6, "Database open error"},
      {7, "Database lock error"},
      {8, "Unable to locate key"},
      {9, "Unable to create database"},
      {10, "Unbalanced ()'s in ADIF record"},
      {11, "Internal error 11"},
      {12, "Database name too long"},
      {13, "Invalid database header"},
      {14, "Illegal database name"},
      {0, "Internal error 0"},
      {15, "Internal error 15"},
      {-3, "Internal error -3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(DbErrorText(c.code), c.text);
  }
}

class DirectoryTest : public ::testing::Test {
 protected:
  // Resetting the state makes the next DbDirectory(nullptr) look at KDBASE again instead of
  // returning a directory kept from another test.
  DirectoryTest() { EngineState() = DatabaseEngineState(); }
  ~DirectoryTest() override { EngineState() = DatabaseEngineState(); }
};

TEST_F(DirectoryTest, TakenFromKdbaseOnceAndCutAt195) {
  {
    // With KDBASE unset, the directory is the current one, ".".
    ktest::ScopedEnv env("KDBASE", nullptr);
    EXPECT_STREQ(DbDirectory(nullptr), ".");
  }
  // Resetting clears the "." just kept, so the next call reads KDBASE again.
  EngineState() = DatabaseEngineState();
  // The path is 301 characters long; the kept directory is cut to its first 195, whether it comes
  // from KDBASE or from an argument (as the last check shows).
  const std::string long_dir = "/" + std::string(300, 'd');
  {
    ktest::ScopedEnv env("KDBASE", long_dir.c_str());
    EXPECT_EQ(std::string(DbDirectory(nullptr)), long_dir.substr(0, 195));
  }
  // Known now: a changed environment no longer counts.
  ktest::ScopedEnv env("KDBASE", "/elsewhere");
  EXPECT_EQ(std::string(DbDirectory(nullptr)), long_dir.substr(0, 195));
  EXPECT_STREQ(DbDirectory("/set/at/run/time"), "/set/at/run/time");
  EXPECT_STREQ(DbDirectory(nullptr), "/set/at/run/time");
  EXPECT_EQ(std::string(DbDirectory(long_dir.c_str())).size(), 195u);
}

TEST_F(DirectoryTest, SettingTheDirectoryClosesLockAndLogFiles) {
  DatabaseEngineState& s = EngineState();
  // dup(0) gives real descriptors for the directory change to close. Afterwards both handles read
  // -1 and lockHeld reads 0.
  s.lockFileHandle = ::dup(0);
  s.logFileHandle = ::dup(0);
  s.lockHeld = 1;
  DbDirectory("/tmp");
  EXPECT_EQ(s.lockFileHandle, -1);
  EXPECT_EQ(s.logFileHandle, -1);
  EXPECT_EQ(s.lockHeld, 0);
}

TEST_F(DirectoryTest, NameLimitFromTheDirectoryElseEight) {
  ktest::TempDir dir;
  DbDirectory(dir.path().c_str());
  // The limit is the directory's NAME_MAX minus 4, leaving room for a four-character extension
  // such as ".fdb". For a missing directory, pathconf cannot answer and the limit falls back to 8.
  EXPECT_EQ(DbMaxNameLength(), int(::pathconf(dir.path().c_str(), _PC_NAME_MAX)) - 4);
  DbDirectory((dir.path() + "/missing").c_str());
  EXPECT_EQ(DbMaxNameLength(), 8);
}

TEST_F(DirectoryTest, DatabaseNames) {
  ktest::TempDir dir;
  DbDirectory(dir.path().c_str());
  struct Case {
    const char* why;
    std::string name;
    int error;
  };
  // In the temporary directory, 127 characters pass and 128 are refused. Blanks, control
  // characters and bytes of 0x80 or more are illegal, while DEL (0x7F) is allowed. Empty names,
  // "." and "..", and any name holding a slash or backslash are refused, so a name cannot point
  // outside the directory.
  const Case kCases[] = {
      {"plain", "orders", 0},
      {"with a dot", "kmorv.lib", 0},
      {"127 characters", std::string(127, 'n'), 0},
      {"128 characters", std::string(128, 'n'), kErrNameTooLong},
      {"blank", "two words", kErrIllegalName},
      {"tab", "a\tb", kErrIllegalName},
      {"byte 0x80", "caf\x80", kErrIllegalName},
      {"byte 0xFF", "\xff", kErrIllegalName},
      {"DEL is allowed", "a\x7f", 0},
      // Issue 37: names that reach outside the directory.
      {"Issue37 empty", "", kErrIllegalName},
      {"Issue37 dot", ".", kErrIllegalName},
      {"Issue37 dot dot", "..", kErrIllegalName},
      {"Issue37 slash", "sub/db", kErrIllegalName},
      {"Issue37 parent", "../db", kErrIllegalName},
      {"Issue37 absolute", "/etc/db", kErrIllegalName},
      {"Issue37 backslash", "a\\b", kErrIllegalName},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CheckDatabaseName(c.name.c_str()), c.error);
  }
  DbDirectory((dir.path() + "/missing").c_str());  // limit 8
  // With the limit at 8, eight characters pass and nine do not.
  EXPECT_EQ(CheckDatabaseName("eightchr"), 0);
  EXPECT_EQ(CheckDatabaseName("ninechars"), kErrNameTooLong);
}

// Local time zones set through TZ for one test.
class TimeZone {
 public:
  // tzset is called after TZ changes so that the C library's local-time conversions use the new
  // zone.
  explicit TimeZone(const char* tz) : env_(std::make_unique<ktest::ScopedEnv>("TZ", tz)) {
    ::tzset();
  }
  ~TimeZone() {
    // The old TZ is restored before tzset runs again, so later tests convert in the zone they
    // started with.
    env_.reset();
    ::tzset();
  }

 private:
  std::unique_ptr<ktest::ScopedEnv> env_;
};

TEST(DbDateToTime, LastSecondOf1999InTwoZones) {
  struct Case {
    const char* tz;
    time_t want;
  };
  // 946684799 is 1999-12-31 23:59:59 in UTC. Five hours behind UTC, the same wall-clock time comes
  // 5 hours later; one hour ahead, it comes an hour earlier.
  const Case kCases[] = {
      {"UTC0", 946684799},
      {"EST5EDT,M3.2.0,M11.1.0", 946684799 + 5 * 3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 946684799 - 3600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tz);
    TimeZone zone(c.tz);
    struct tm date {};
    date.tm_year = 99;
    date.tm_mon = 11;
    date.tm_mday = 31;
    date.tm_hour = 23;
    date.tm_min = 59;
    date.tm_sec = 59;
    EXPECT_EQ(DbDateToTime(date), c.want);
  }
}

TEST(DbDateToTime, SummerTimeAndDatesThatNeverComeAround) {
  TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* why;
    int year, mon, mday, hour, min, sec;
    time_t want;
  };
  // In summer this zone is UTC+2, so 12:00 local time is 10:00 UTC. A time in the hour skipped
  // when summer time starts gives -1, and so do month 12 and day 32: out-of-range fields are
  // refused, not carried over.
  const Case kCases[] = {
      {"summer time", 124, 6, 1, 12, 0, 0, 1719828000},  // 2024-07-01 10:00 UTC
      {"the epoch in Berlin", 70, 0, 1, 1, 0, 0, 0},
      {"hour skipped by summer time", 124, 2, 31, 2, 30, 0, -1},
      {"month 12", 99, 12, 1, 0, 0, 0, -1},
      {"day 32", 99, 0, 32, 0, 0, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    struct tm date {};
    date.tm_year = c.year;
    date.tm_mon = c.mon;
    date.tm_mday = c.mday;
    date.tm_hour = c.hour;
    date.tm_min = c.min;
    date.tm_sec = c.sec;
    EXPECT_EQ(DbDateToTime(date), c.want);
  }
}

TEST(DbLocalTime, Issue37_ReturnsItsArgumentAtOnce) {
  // Stored times are clock times; no clock is stepped to find that out.
  for (time_t t : {time_t(0), time_t(946684799), time_t(-1), time_t(0x7FFFFFFF)}) {
    // The flag makes no difference: every value, including -1 and the largest 32-bit value, comes
    // back unchanged.
    EXPECT_EQ(DbLocalTime(t, 0), t);
    EXPECT_EQ(DbLocalTime(t, 1), t);
  }
}

// Adds up the seconds the engine asked the hook to wait.
int g_waited = 0;
void CountWait(int seconds) { g_waited += seconds; }

TEST(WaitSeconds, TheHostsHookElseTheClockSeam) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  const kplatform::TimePoint start = clock.Now();
  // With no hook, one second of waiting advances the fake clock by exactly 1000 ms.
  WaitSeconds(1);
  EXPECT_EQ(clock.Now() - start, kplatform::Millis(1000));

  g_waited = 0;
  // While a hook is set, WaitSeconds hands the seconds to it and the clock does not move; passing
  // nullptr removes the hook.
  SetWaitSecondsHook(&CountWait);
  WaitSeconds(1);
  WaitSeconds(1);
  SetWaitSecondsHook(nullptr);
  EXPECT_EQ(g_waited, 2);
  EXPECT_EQ(clock.Now() - start, kplatform::Millis(1000)) << "the hook waits, not the engine";
}

TEST_F(EngineTest, DbSetFlushAndDbInit) {
  // The fixture starts with flushing on. DbSetFlush stores 0 for zero and 1 for any other value, 5
  // included.
  EXPECT_EQ(EngineState().flushAfterWrite, 1);
  DbSetFlush(0);
  EXPECT_EQ(EngineState().flushAfterWrite, 0);
  DbSetFlush(5);
  EXPECT_EQ(EngineState().flushAfterWrite, 1);
  EXPECT_EQ(DbInit(), 0);
}

}  // namespace
}  // namespace krecdb
