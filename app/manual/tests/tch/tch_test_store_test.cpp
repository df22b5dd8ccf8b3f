/*
 * Tests TchTestStore's files: an "Index" of numbered groups, each tagged with a system type, a
 * list per group named after its number with ".tgp", and a binary file per configuration named
 * group number dot configuration number. Each test gives the store a fresh directory through a
 * lambda, acts through the store's add, remove, load and find calls, and compares file bytes and
 * recorded boxes. Other tests cover lines and files that fail to parse, number texts that are not
 * plain digits, replacements that fail at each injected step, and locks held through another
 * descriptor.
 */
#include "manual/tch/tch_test_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/bridge/test_seams.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/locks.h"
#include "ktest/temp_dir.h"
#include "manual/tests/band_codes.h"

namespace kestrova {
namespace {

using namespace std::string_literals;

using testing::kGsm900;
using testing::kGsm1800;
using testing::kGsm850;

// A path counts as existing when stat succeeds on it.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class TchStoreTest : public ::testing::Test {
 protected:
  // tmp_ and dir_ are built before store_, whose lambda reads dir_ on every call; one test
  // reassigns dir_ later.
  TchStoreTest() : dir_(tmp_.Join("store")), store_([this] { return dir_; }) {
    ::mkdir(dir_.c_str(), 0755);
  }
  // Clears any fault countdown a test left set, so it cannot reach the next test.
  ~TchStoreTest() override { TestSeams().Reset(); }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) { ktest::WriteFile(At(name), bytes); }
  std::string Get(const std::string& name) { return ktest::ReadFile(At(name)); }

  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    // Indices start at 1 because slot 0 is the placeholder; the loop stops at the first nullptr.
    for (int i = 1; const std::string* n = store_.GetTchGroupName(i); ++i) names.push_back(*n);
    return names;
  }
  std::vector<std::string> ConfigNames() const {
    std::vector<std::string> names;
    for (int i = 1; const std::string* n = store_.GetTchConfigName(i); ++i) names.push_back(*n);
    return names;
  }
  // Adds the configuration `name` to group `group` and writes its file.
  bool SaveConfig(int system_type, const std::string& group, const std::string& name,
                  const TchTestConfigRecord& record, const std::string& command) {
    // Looks up the group, appends the name to its list, and reloads the list so the name gets an
    // index. Only then is that index's file written. It fails if the group is not found (g == 0)
    // or if any step fails.
    int g = 0, c = 0;
    store_.FindTchSelection(system_type, group, &g, name, &c);
    if (g == 0 || !store_.UpdateTchGroupFile(g, name, TchListOp::kAdd, false)) return false;
    store_.LoadTchConfigList(g, false);
    return store_.FindTchConfigByName(name, &c) && store_.WriteTchConfigFile(g, c, record, command);
  }

  MessageBoxRecorder boxes_;
  ktest::TempDir tmp_;
  std::string dir_;
  TchTestStore store_;
};

TEST_F(TchStoreTest, EmptyDirectoryLoadsEmptyAndTheFirstAddWritesOneLine) {
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(store_.groups().size(), 1u) << "the placeholder only";
  EXPECT_EQ(store_.GetTchGroupName(1), nullptr);

  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
  // The first group takes number 001, and no Index.new is left behind once the write succeeds.
  EXPECT_EQ(Get("Index"), "001\tGSM900\tBench\r\n");
  EXPECT_FALSE(Exists(At("Index.new")));
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(TchStoreTest, IndexKeepsCommentsAndNumbersContinueOverEverySystemType) {
  // The lines are written with LF and mixed separators. The rewrite keeps the comment, the blank
  // line and each entry's text, but ends every line with CR LF.
  Put("Index", "# stations\n\n001\tGSM900\tBench\n004 GSM1800   Lab 2  \n");
  ASSERT_TRUE(store_.AddTchGroup(kGsm850, "Field"));
  // The new group takes 005, one past the highest number 004, whatever system type holds it.
  const std::string after_add =
      "# stations\r\n\r\n001\tGSM900\tBench\r\n004 GSM1800   Lab 2  \r\n005\tGSM850\tField\r\n";
  EXPECT_EQ(Get("Index"), after_add);

  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench")) << "a repeated name is no failure";
  EXPECT_EQ(Get("Index"), after_add) << "and changes nothing";
  EXPECT_FALSE(Exists(At("Index.new")));

  ASSERT_TRUE(store_.AddTchGroup(kGsm1800, "Bench")) << "the same name of another type";
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "bench")) << "names are case-sensitive";
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Bench", "bench"}));

  // 001.tgp belongs to Bench, group 001. Removing Lab 2, group 004, must not delete it.
  Put("001.tgp", "001\tA\r\n");
  store_.LoadTchGroupList(kGsm1800);
  // Names come back sorted, and trailing blanks are kept.
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Bench", "Lab 2  "}));
  ASSERT_TRUE(store_.RemoveTchGroup(kGsm1800, "Lab 2  "));
  EXPECT_EQ(Get("Index"),
            "# stations\r\n\r\n001\tGSM900\tBench\r\n005\tGSM850\tField\r\n"
            "006\tGSM1800\tBench\r\n007\tGSM900\tbench\r\n");
  EXPECT_TRUE(Exists(At("001.tgp"))) << "another group's list";
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(TchStoreTest, GroupListGoldenAfterAddsAndRemoves) {
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
  // The list already uses 003, so the next two configurations take 004 and 005.
  Put("001.tgp", "# configurations\n003\tHigh power\n");
  TchTestConfigRecord record;
  record.tchArfcn = 62;
  ASSERT_TRUE(SaveConfig(kGsm900, "Bench", "Low", record, "abc"));
  ASSERT_TRUE(SaveConfig(kGsm900, "Bench", "Mid", record, ""));
  EXPECT_EQ(Get("001.tgp"), "# configurations\r\n003\tHigh power\r\n004\tLow\r\n005\tMid\r\n");
  ASSERT_TRUE(Exists(At("001.004")));
  ASSERT_TRUE(Exists(At("001.005")));

  // Removing Low drops its line and deletes 001.004. The list is replaced in full, and no 001.tgn
  // is left behind.
  ASSERT_TRUE(store_.RemoveTchConfig(kGsm900, "Bench", "Low"));
  EXPECT_EQ(Get("001.tgp"), "# configurations\r\n003\tHigh power\r\n005\tMid\r\n");
  EXPECT_FALSE(Exists(At("001.004")));
  EXPECT_TRUE(Exists(At("001.005")));
  EXPECT_FALSE(Exists(At("001.tgn")));
}

// The whole store as the tests write it: CR LF lists and a little-endian
// version 103 file with its byte sum.
TEST_F(TchStoreTest, StoreHoldsExactlyItsFormatBytes) {
  ASSERT_TRUE(store_.AddTchGroup(kGsm1800, "Bench"));
  TchTestConfigRecord r;
  r.tchArfcn = 700;
  r.tchTimeslot = 2;
  r.msPowerLevel = -300;
  r.traceKind = 1;
  r.includeExtApp = 1;
  r.extAppWait = 1;
  // SaveConfig does not touch r.commandLength; the store computes it from the command.
  ASSERT_TRUE(SaveConfig(kGsm1800, "Bench", "Cal run", r, "abc"));
  EXPECT_EQ(Get("Index"), "001\tGSM1800\tBench\r\n");
  EXPECT_EQ(Get("001.tgp"), "001\tCal run\r\n");
  // The entire configuration file is compared with this literal.
  const std::string want =
      "\x67\x00\x00\x00"
      "\xbc\x02\x00\x00\x02\x00\x00\x00\xd4\xfe\xff\xff\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00"
      "\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00"
      "\x04\x00\x00\x00\x00\x00\x00\x00"
      "abc\x00"
      "\xbe\x05\x00\x00"s;
  EXPECT_EQ(Get("001.001"), want);

  int g = 0, c = 0;
  store_.FindTchSelection(kGsm1800, "Bench", &g, "Cal run", &c);
  ASSERT_NE(store_.GetTchConfig(c), nullptr);
  // "abc" plus its NUL gives 4, so the reread record equals r only with that field set.
  r.commandLength = 4;
  EXPECT_EQ(store_.GetTchConfig(c)->record, r);
  EXPECT_EQ(CommandFromBlock(store_.GetTchConfig(c)->block), "abc");
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(TchStoreTest, BadListLinesAreReportedAndSkipped) {
  // The lines have, in order: an unknown type, a missing name, a number that is not digits, ten
  // digits, and a sign. The last line is accepted despite its leading blanks, lowercase type and
  // space separators.
  Put("Index",
      "001\tGSM900\tGood\n"
      "002\tGSM901\tUnknown type\n"
      "003\tGSM900\n"
      "../../x\tGSM900\tEscape\n"
      "1234567890\tGSM900\tTen digits\n"
      "-5\tGSM900\tNegative\n"
      "  006 gsm900 Late\n");
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Good", "Late"}));
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  // One box for each of the five bad lines, in file order; boxes[2] belongs to the third of them.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].text, "Syntax Error:- " + At("Index") + "\n\n002\tGSM901\tUnknown type");
  EXPECT_EQ(boxes[0].caption, "Kestrova");
  EXPECT_EQ(boxes[0].flags, kMbIconExclamation);
  EXPECT_EQ(boxes[2].text, "Syntax Error:- " + At("Index") + "\n\n../../x\tGSM900\tEscape");

  // A rewrite drops them without a message.
  boxes_.Clear();
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "New"));
  // The rewrite drops the bad lines, keeps the accepted line as written, and numbers the new group
  // 007.
  EXPECT_EQ(Get("Index"), "001\tGSM900\tGood\r\n  006 gsm900 Late\r\n007\tGSM900\tNew\r\n");
  EXPECT_EQ(boxes_.count(), 0u);
}

// Number texts become file names: one that is not plain digits must never
// reach a path, whatever the operation.
TEST_F(TchStoreTest, Issue23_NumberTextsNeverReachAPathOutsideTheDirectory) {
  // Both files sit in tmp_, one level above dir_, where a path starting with "../" from dir_ would
  // land.
  const std::string victim_list = tmp_.Write("victim.tgp", "001\tX\r\n");
  const std::string victim_config = tmp_.Write("victim.001", "keep");
  Put("Index", "../victim\tGSM900\tEvil\n001\tGSM900\tBench\n");
  Put("001.tgp", "../victim\tEvil cfg\n");
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Bench"}));
  // The line with "../victim" never loads, so Evil is not a group, and removing it succeeds
  // without doing anything.
  EXPECT_TRUE(store_.RemoveTchGroup(kGsm900, "Evil")) << "not a group: nothing to do";
  EXPECT_TRUE(store_.RemoveTchConfig(kGsm900, "Bench", "Evil cfg"));
  EXPECT_TRUE(store_.RemoveTchGroup(kGsm900, "Bench"));
  // With the bad line dropped and Bench removed, no number is left in use, so Evil takes 001.
  EXPECT_TRUE(store_.AddTchGroup(kGsm900, "Evil"));
  EXPECT_EQ(ktest::ReadFile(victim_list), "001\tX\r\n");
  EXPECT_EQ(ktest::ReadFile(victim_config), "keep");
  EXPECT_EQ(Get("Index"), "001\tGSM900\tEvil\r\n");
}

TEST_F(TchStoreTest, Issue23_NamesThatWouldNotReadBackAreRefused) {
  struct Case {
    const char* why;
    std::string name;
  };
  // "001\tGSM900\t" is 11 characters, so a 501-character name makes a 512-character line, one past
  // the limit.
  const Case kCases[] = {
      {"empty", ""},
      {"leading blank", " Bench"},
      {"leading tab", "\tBench"},
      {"CR", "Ben\rch"},
      {"LF", "Ben\nch"},
      {"line past 511 characters", std::string(512 - 11, 'n')},
  };
  Put("Index", "# kept\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    EXPECT_FALSE(store_.AddTchGroup(kGsm900, c.name));
    EXPECT_EQ(Get("Index"), "# kept\n");
    ASSERT_EQ(boxes_.count(), 1u);
    // Each refusal raises one box whose text starts with string 27499 and ":- ". The Index keeps
    // its LF bytes because it is never rewritten.
    EXPECT_EQ(boxes_.last().text.rfind(LoadStr(27499) + ":- ", 0), 0u);
  }
  // The longest that fits, and blanks inside or behind, read back the same.
  for (const std::string& name : {std::string(511 - 11, 'n'), "Bench  "s, "a\tb"s}) {
    // 500 characters plus the 11-character prefix make a 511-character line. Inner and trailing
    // blanks or tabs survive the reload.
    ASSERT_TRUE(store_.AddTchGroup(kGsm900, name));
  }
  store_.LoadTchGroupList(kGsm900);
  // Byte order sorts 'B' before 'a' before 'n'.
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Bench  ", "a\tb", std::string(500, 'n')}));

  // The same rule for configuration names.
  int g = 0;
  ASSERT_TRUE(store_.FindTchGroupByName("Bench  ", &g));
  boxes_.Clear();
  // A configuration name with a line feed is refused the same way, with a single box.
  EXPECT_FALSE(store_.UpdateTchGroupFile(g, "two\nlines", TchListOp::kAdd, false));
  EXPECT_EQ(boxes_.count(), 1u);
}

TEST_F(TchStoreTest, NoNumberPastNineDigits) {
  // The next number would need ten digits, so the add fails. The Index keeps its LF line end
  // because it is not rewritten.
  Put("Index", "999999999\tGSM900\tLast\n");
  EXPECT_FALSE(store_.AddTchGroup(kGsm900, "Next"));
  EXPECT_EQ(Get("Index"), "999999999\tGSM900\tLast\n");
  EXPECT_EQ(boxes_.last().text, "No free number is left in " + At("Index"));
}

TEST_F(TchStoreTest, MissingDirectoryLoadsEmptyAndAddFailsNamingIndexNew) {
  // The store's lambda reads dir_ again, so the store now points at a directory that does not
  // exist. Loading gives only the placeholder and raises no box.
  dir_ = tmp_.Join("absent");
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(store_.groups().size(), 1u);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_FALSE(store_.AddTchGroup(kGsm900, "Bench"));
  ASSERT_EQ(boxes_.count(), 1u);
  // The add fails opening Index.new, which is the file written before Index is touched.
  EXPECT_EQ(boxes_.last().text, "Failed to open file " + At("Index.new") + " for Write");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  EXPECT_EQ(boxes_.last().flags, kMbOk);
}

// Each step of the replacement failing in turn: "Index" stays whole; a
// failed rename names "Index" and leaves the new lines in "Index.new".
TEST_F(TchStoreTest, Issue23_AFailedIndexReplaceLeavesIndexWhole) {
  const std::string before = "# groups\r\n001\tGSM900\tBench\r\n002\tGSM1800\tLab\r\n";
  // The countdown makes the step-th step fail. The loop ends at the first step that succeeds, and
  // that must be step 6.
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    // A rename failure in the previous pass left Index.new behind, so the next statement removes
    // it.
    Put("Index", before);
    ::unlink(At("Index.new").c_str());
    boxes_.Clear();
    SetTchReplaceFaultCountdown(step);
    const bool added = store_.AddTchGroup(kGsm850, "Field");
    // Cleared at once, so the checks and the reload run without injected faults.
    SetTchReplaceFaultCountdown(0);
    if (added) {
      EXPECT_EQ(Get("Index"), before + "003\tGSM850\tField\r\n");
      EXPECT_EQ(step, 6) << "five steps can fail";
      break;
    }
    ASSERT_LT(step, 6);
    EXPECT_EQ(Get("Index"), before);
    ASSERT_EQ(boxes_.count(), 1u);
    // Steps 1 to 4 fail on Index.new, and no Index.new is left. Step 5, the rename, names Index
    // and leaves the new lines in Index.new.
    const bool rename_step = step == 5;
    EXPECT_EQ(boxes_.last().text,
              "Failed to open file " + At(rename_step ? "Index" : "Index.new") + " for Write");
    EXPECT_EQ(Exists(At("Index.new")), rename_step);
    if (rename_step) {
      EXPECT_EQ(Get("Index.new"), before + "003\tGSM850\tField\r\n");
    }

    // The next load still finds every group.
    store_.LoadTchGroupList(kGsm900);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Bench"}));
  }
}

TEST_F(TchStoreTest, Issue23_AFailedGroupListReplaceIsReportedAndKeepsTheList) {
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
  const std::string before = "001\tLow\r\n002\tHigh\r\n";
  Put("001.tgp", before);
  // These bytes do not form a valid configuration file, so each load raises its own box.
  Put("001.001", "low");
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    int g = 0;
    store_.LoadTchGroupList(kGsm900);
    ASSERT_TRUE(store_.FindTchGroupByName("Bench", &g));
    boxes_.Clear();  // the load's own complaint about the stand-in file
    SetTchReplaceFaultCountdown(step);
    // Every one of the five steps fails. The list stays as it was, and the file of Low stays
    // because Low is still listed. Steps 1 to 4 name 001.tgn, and step 5 names 001.tgp.
    EXPECT_FALSE(store_.UpdateTchGroupFile(g, "Low", TchListOp::kRemove, true));
    SetTchReplaceFaultCountdown(0);
    EXPECT_EQ(Get("001.tgp"), before);
    EXPECT_TRUE(Exists(At("001.001"))) << "the file of a still listed configuration";
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text,
              "Failed to open file " + At(step == 5 ? "001.tgp" : "001.tgn") + " for Write");
  }
}

TEST_F(TchStoreTest, DamagedConfigurationFilesAreReportedAndLeftOut) {
  TchTestConfigRecord record;
  std::string good;
  ASSERT_TRUE(EncodeTchConfig(record, CommandBlock("abc"), &good));
  // Returns a copy with one byte replaced.
  auto with_byte = [](std::string s, size_t at, char c) {
    s[at] = c;
    return s;
  };
  // Writes length little-endian into the four bytes at offset 68 (4 + 64) of a copy.
  auto with_length = [&](uint32_t length) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[4 + 64 + i] = static_cast<char>(length >> (8 * i));
    return s;
  };
  struct Case {
    const char* why;
    const char* bytes_or_null;  // nullptr: no file
    std::string bytes;
    std::string message;
  };
  const std::string file = At("001.002");
  // A file cut to 50 bytes fails as a read. A missing file fails as an open. Each other damage is
  // reported as a wrong format.
  const Case kCases[] = {
      {"short", "", good.substr(0, 50), "Failed to read data from settings file " + file},
      {"one byte changed", "", with_byte(good, 10, '\x01'),
       "Settings file " + file + " is not in the correct format"},
      {"version 104", "", with_byte(good, 0, '\x68'),
       "Settings file " + file + " is not in the correct format"},
      {"L 0x7fffffff", "", with_length(0x7fffffff),
       "Settings file " + file + " is not in the correct format"},
      {"block without NUL", "", with_byte(good, 79, 'x'),
       "Settings file " + file + " is not in the correct format"},
      {"missing", nullptr, "", "Failed to open file " + file + " for Read"},
  };
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
  // The damaged file is the middle entry. Its neighbours still load, so only Broken is left out.
  Put("001.tgp", "001\tFirst\r\n002\tBroken\r\n003\tLast\r\n");
  Put("001.001", good);
  Put("001.003", good);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ::unlink(file.c_str());
    if (c.bytes_or_null != nullptr) Put("001.002", c.bytes);
    boxes_.Clear();
    int g = 0;
    store_.LoadTchGroupList(kGsm900);
    ASSERT_TRUE(store_.FindTchGroupByName("Bench", &g));
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"First", "Last"}));
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, c.message);
    EXPECT_EQ(boxes_.last().flags, kMbOk);
  }
}

TEST_F(TchStoreTest, ALockHeldElsewhereCountsAsTheOpenFailing) {
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
  // A second descriptor on the same Index. The lock covers the first 1u << 30 bytes, 1073741824,
  // which is far more than the file holds.
  const int other = ::open(At("Index").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(kplatform::LockRange(other, 0, 1u << 30, kplatform::LockMode::kExclusive),
            kplatform::LockResult::kLocked);

  // While another descriptor holds the exclusive lock, a load yields only the placeholder, and an
  // add fails with the Read message.
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(store_.groups().size(), 1u) << "an update elsewhere: nothing to read";
  EXPECT_FALSE(store_.AddTchGroup(kGsm900, "Lab"));
  EXPECT_EQ(boxes_.last().text, "Failed to open file " + At("Index") + " for Read");
  EXPECT_EQ(Get("Index"), "001\tGSM900\tBench\r\n");

  // A reader elsewhere lets this process read but not update.
  ASSERT_EQ(kplatform::LockRange(other, 0, 1u << 30, kplatform::LockMode::kShared),
            kplatform::LockResult::kLocked);
  store_.LoadTchGroupList(kGsm900);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Bench"}));
  // Under the shared lock the add still fails. Closing the descriptor releases the lock, and the
  // next add succeeds.
  EXPECT_FALSE(store_.AddTchGroup(kGsm900, "Lab"));
  ::close(other);
  EXPECT_TRUE(store_.AddTchGroup(kGsm900, "Lab"));
}

TEST_F(TchStoreTest, ReselectionFindsByNameOrSaysWhatIsGone) {
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "B group"));
  // A group takes number 002 but sorts first, so B group is at index 2.
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "A group"));
  TchTestConfigRecord record;
  ASSERT_TRUE(SaveConfig(kGsm900, "B group", "Cfg", record, ""));
  int g = 0, c = 0;
  store_.FindTchSelection(kGsm900, "B group", &g, "Cfg", &c);
  ASSERT_EQ(g, 2);
  ASSERT_EQ(c, 1);
  boxes_.Clear();

  // The selection is still valid, so the indices stay as they are and no box is raised.
  store_.RestoreTchSelection(kGsm900, &g, &c, true);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(boxes_.count(), 0u);

  // The setting decides; another system type clears the selection too.
  struct Case {
    const char* why;
    int setting;
    int system_type;
    int want_group, want_config;
  };
  const Case kCases[] = {
      {"restore on", 1, kGsm900, 2, 1},
      {"restore off", 0, kGsm900, 0, 0},
      {"groups of another type", 1, kGsm1800, 0, 0},
  };
  // The global setting is saved and put back after the loop, so other tests see its value.
  const int32_t saved = cfg::RestoreTchTest;
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.why);
    int rg = 0, rc = 0;
    // Each row starts again from group 2, config 1.
    store_.FindTchSelection(kGsm900, "B group", &rg, "Cfg", &rc);
    cfg::RestoreTchTest = row.setting;
    store_.RestoreTchSelection(row.system_type, &rg, &rc);
    EXPECT_EQ(rg, row.want_group);
    EXPECT_EQ(rc, row.want_config);
  }
  cfg::RestoreTchTest = saved;
  EXPECT_EQ(boxes_.count(), 0u);
  // Refreshes g and c after the loop cleared the local copies.
  store_.FindTchSelection(kGsm900, "B group", &g, "Cfg", &c);

  ASSERT_TRUE(store_.RemoveTchConfig(kGsm900, "B group", "Cfg"));
  // The group is still found at 2. The configuration is gone, so c becomes 0 and a "not found" box
  // is raised.
  store_.ReselectTchByName(kGsm900, &g, "B group", &c, "Cfg");
  EXPECT_EQ(g, 2);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(boxes_.last().text, "Tch Test Mode: Configuration name not found:- Cfg");

  ASSERT_TRUE(store_.RemoveTchGroup(kGsm900, "B group"));
  // Removing the group also deleted its list file.
  EXPECT_FALSE(Exists(At("001.tgp")));
  boxes_.Clear();
  c = 1;
  store_.ReselectTchByName(kGsm900, &g, "B group", &c, "Cfg");
  EXPECT_EQ(g, 0);
  EXPECT_EQ(c, 0);
  // With the group gone, both indices become 0; the first of the two boxes names the group.
  ASSERT_EQ(boxes_.count(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Tch Test Mode: Group name not found:- B group");
  // A group keeps its number 002 after 001 is removed; numbers are never reassigned.
  EXPECT_EQ(Get("Index"), "002\tGSM900\tA group\r\n");
}

TEST_F(TchStoreTest, RemovingAGroupDeletesItsListedFiles) {
  ASSERT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
  TchTestConfigRecord record;
  ASSERT_TRUE(SaveConfig(kGsm900, "Bench", "One", record, ""));
  ASSERT_TRUE(SaveConfig(kGsm900, "Bench", "Two", record, "x"));
  ASSERT_TRUE(Exists(At("001.001")));
  ASSERT_TRUE(Exists(At("001.002")));
  ASSERT_TRUE(store_.RemoveTchGroup(kGsm900, "Bench"));
  // Removing the group deletes each listed configuration file and its list, and the Index is left
  // empty.
  for (const char* gone : {"001.001", "001.002", "001.tgp"}) {
    EXPECT_FALSE(Exists(At(gone))) << gone;
  }
  EXPECT_EQ(Get("Index"), "");
}

}  // namespace
}  // namespace kestrova
