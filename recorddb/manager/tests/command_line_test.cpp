// The command line in-process: what each switch sets, and which command
// lines run nothing.
#include <gtest/gtest.h>

#include "engine/krecdb.h"
#include "kdbm_fixture.h"

namespace kdbm::test {
namespace {

// Checks the command line and output channels in-process on the ManagerTest fixture, with no child
// process. ParseCommandLine is run on argument lists and the resulting ManagerState fields are
// checked. For loading commands, RunCommand is then called so its effect on the engine's
// flush-after-write setting can be seen. CutExtension is fed names with dots in several places.
// The error, warning, message, listing and question channels are checked against what the
// recording host receives.
class CommandLineTest : public ManagerTest {};

// Together -b and -q turn off every confirm and display setting checked here. "-x" after the first
// name is kept as a name, not read as a switch.
TEST_F(CommandLineTest, SwitchesSetTheirSettings) {
  std::vector<std::string> names;
  ASSERT_EQ(ParseCommandLine({"-b", "-q", "-aPS", "one.fti", "two", "-x"}, &names), 0);
  const ManagerState& m = Manager();
  EXPECT_EQ(m.command, 'a');
  EXPECT_EQ(m.statuses, "PS");
  EXPECT_FALSE(m.settings.confirm || m.settings.showErrors || m.settings.showMessages ||
               m.settings.listToWindow || m.settings.flushForLoad);
  EXPECT_FALSE(m.settings.listToFile);
  // Switches end at the first name.
  EXPECT_EQ(names, (std::vector<std::string>{"one.fti", "two", "-x"}));
}

// -r and -u set the engine's flushAfterWrite to 1 unless -q comes first, and -l leaves it at 0.
TEST_F(CommandLineTest, LoadingCommandsWriteWithFlushForLoad) {
  struct Row {
    std::vector<std::string> args;
    int flush;
  };
  const Row rows[] = {
      {{"-r", "none"}, 1},
      {{"-q", "-r", "none"}, 0},
      {{"-u", "none"}, 1},
      {{"-q", "-ud", "none"}, 0},
      {{"-l", "none"}, 0},
  };
  for (const Row& row : rows) {
    // The element before the last is the command switch, so the trace shows "-r", "-ud" and so on.
    SCOPED_TRACE(row.args[row.args.size() - 2]);
    ResetManager();
    SetOutputHost(&host_);
    // The engine flag starts at the opposite of the expected value, so a pass proves that
    // RunCommand set it.
    krecdb::DbSetFlush(row.flush ? 0 : 1);
    std::vector<std::string> names;
    ASSERT_EQ(ParseCommandLine(row.args, &names), 0);
    // "none" does not exist, so RunCommand fails and returns 1, yet the flush setting must already
    // be applied.
    EXPECT_EQ(RunCommand(names), 1);  // the database does not exist
    EXPECT_EQ(krecdb::EngineState().flushAfterWrite, row.flush);
  }
}

// Only a dot in the last path part counts, so "dir.x/orders" is kept whole; a leading dot counts
// too, so ".hidden" becomes "".
TEST_F(CommandLineTest, ExtensionsAreCutFromTheLastPathPart) {
  struct Row {
    const char* name;
    const char* database;
  };
  const Row rows[] = {
      {"orders.fti", "orders"}, {"orders", "orders"},   {"a.b.fdb", "a.b"},
      {"dir.x/orders", "dir.x/orders"}, {".hidden", ""}, {"dir/.fti", "dir/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CutExtension(row.name), row.database);
  }
}

// With showErrors off, neither the error nor the warning reaches a box; the message gets a box
// captioned "KDBM" and the listing goes to the pane.
TEST_F(CommandLineTest, ChannelsFollowTheirSettings) {
  ManagerState& m = Manager();
  m.settings.showErrors = false;
  ErrorText("e");
  WarningText("w");
  MessageText("m");
  ListingText("l");
  EXPECT_EQ(host_.boxes, std::vector<std::string>{"KDBM:m"});
  EXPECT_EQ(host_.pane, "l");
  // Questions are asked whatever the settings.
  m.settings.showMessages = false;
  host_.answers = {true};
  EXPECT_TRUE(Question("q"));
  EXPECT_EQ(host_.boxes.back(), "KDBM:q");
  // Each text is cut to 199 characters.
  ListingText(std::string(300, 'x'));
  // The pane already holds "l", so 300 x's add only 199 characters, for 200 in all.
  EXPECT_EQ(host_.pane.size(), 1u + 199u);
}

}  // namespace
}  // namespace kdbm::test
