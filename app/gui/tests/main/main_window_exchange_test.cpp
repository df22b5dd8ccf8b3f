// The main window's ODBC exchange over a SQLite file through the SQLite
// ODBC driver: what the window opened is closed when the window ends.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/config/settings.h"
#include "gui/tests/gui_fixture.h"
#include "ktest/scoped_env.h"
#include "ktest/sqlite_file.h"
#include "ktest/temp_dir.h"
#include "gui/main/main_dlg.h"

namespace kestrova {
namespace {

// Whether a descriptor of this process refers to `path`.
bool ProcessHoldsOpen(const std::string& path) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    if (std::filesystem::read_symlink(fd.path(), ec) == path) return true;
  }
  return false;
}

// The data source "kxwindow" on a SQLite file, for the whole program: the
// driver manager reads its ini files once per process.
class OdbcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = std::make_unique<ktest::TempDir>();
    db = dir->Join("exchange.db");
    ktest::UseSqliteDataSource(*dir, "kxwindow", db, KXODBC_SQLITE_DRIVER);
  }
  void TearDown() override { dir.reset(); }
  std::unique_ptr<ktest::TempDir> dir;
  std::string db;
};
OdbcEnvironment* const odbc =
    static_cast<OdbcEnvironment*>(::testing::AddGlobalTestEnvironment(new OdbcEnvironment));

// A history block that connects and finds no visit: no error, so the
// connection stays open until the exchange is closed.
constexpr char kQuietHistoryScript[] =
    "1 = \"DSN=kxwindow;UID=u;PWD=p\"\r\n{History}\r\n<Session>\r\n"
    "1: $SKEY = SELECT name FROM sqlite_master WHERE name = 'none'\r\n";

using WindowExchange = testing::MainWindowTest;

// Issue 58: the exit sequence closes the exchange after the window, whose
// end had already removed the hook that closes it: every connection of the
// window's exchange, and the database file under it, stayed open.
TEST_F(WindowExchange, Issue58_TheWindowsEndClosesItsExchange) {
  ASSERT_STRNE(KXODBC_SQLITE_DRIVER, "") << "the SQLite ODBC driver (libsqliteodbc) is missing";
  ktest::TempDir dir;
  const std::string& db = odbc->db;
  const std::string script = dir.Write("quiet.odbc", kQuietHistoryScript);
  cfg::DbHistory = 2;
  cfg::ODBCfile = script;
  auto dlg = StartWindow();
  ASSERT_EQ(dlg->SetCurrentMobile("490154203237518", -1, 0), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->run_control().HistoryBusy() == 0; }, 5000));
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
  ASSERT_TRUE(ProcessHoldsOpen(db)) << "the history read connected";

  dlg.reset();
  EXPECT_FALSE(ProcessHoldsOpen(db));
  cfg::DbHistory = 0;
  cfg::ODBCfile.clear();
}

}  // namespace
}  // namespace kestrova
