// A key's whole tree rewritten in one write: what the result holds, names
// merged as single writes merge them, refusals that write nothing, and a
// writer killed at every step of the write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kplatform/registry.h"
#include "kplatform/textfile.h"
#include "registry_fixture.h"

namespace kplatform::testing {
namespace {

using ktest::ReadFile;

// Only the first of the four data bytes is set, so Shape's first-byte view shows v itself; the
// expected strings below print this type as 4.
RegValue Dword(std::string name, uint8_t v) { return RegValue{std::move(name), kRegDword, {v, 0, 0, 0}}; }

// The contents of `key` as one string: values "name=type:first byte", keys
// "name{...}".
std::string Shape(const RegTree& tree) {
  // Values come first, in stored order, then each subkey recursively; empty data prints "-". For
  // example, value a=1 plus subkey S holding b=2 gives "a=4:1 S{b=4:2 } ".
  std::string out;
  for (const RegValue& v : tree.values) {
    out += v.name + "=" + std::to_string(v.type) + ":" +
           (v.data.empty() ? "-" : std::to_string(v.data[0])) + " ";
  }
  for (const auto& [name, sub] : tree.keys) out += name + "{" + Shape(sub) + "} ";
  return out;
}

std::string ShapeOf(Hive hive, std::string_view path) {
  RegKey key;
  if (RegKey::Open(hive, path, &key) != kErrorSuccess) return "<none>";
  std::string shape;
  // Reads the whole tree through EditTree, whose callback refuses, so nothing is written.
  EXPECT_EQ(key.EditTree("", [&](RegTree& contents) {
    shape = Shape(contents);
    return kErrorAccessDenied;  // read only
  }), kErrorAccessDenied);
  return shape;
}

TEST_F(Registry, EditTreeReplacesAKeysContentsAsSingleWritesWould) {
  RegKey base = MakeKey("Software\\App");
  ASSERT_EQ(base.SetDword("Old", 1), kErrorSuccess);
  ASSERT_EQ(MakeKey("Software\\App\\Sub").SetDword("Deep", 2), kErrorSuccess);
  ASSERT_EQ(MakeKey("Software\\Other").SetDword("Kept", 3), kErrorSuccess);
  struct Case {
    const char* why;
    RegTree tree;
    std::string want;
  };
  // Names match case-insensitively. In the twice-named case, "Name" keeps its first spelling and
  // place, and takes its data 9 from "NAME". The keys "K" and "k" merge into K before L: a=1 is
  // overwritten by A=5, and b=2 is added.
  const Case kCases[] = {
      {"empty", {}, ""},
      {"values in order", {{Dword("b", 1), Dword("A", 2)}, {}}, "b=4:1 A=4:2 "},
      {"a name twice: first spelling and place, last data",
       {{Dword("Name", 1), Dword("x", 2), Dword("NAME", 9)}, {}},
       "Name=4:9 x=4:2 "},
      {"a key twice: one key with both contents",
       {{}, {{"K", {{Dword("a", 1)}, {}}}, {"L", {}}, {"k", {{Dword("A", 5), Dword("b", 2)}, {}}}}},
       "K{a=4:5 b=4:2 } L{} "},
      {"nested", {{}, {{"A", {{}, {{"B", {{}, {{"C", {{Dword("v", 7)}, {}}}}}}}}}}}, "A{B{C{v=4:7 } } } "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    RegTree seen;
    ASSERT_EQ(base.EditTree("", [&](RegTree& contents) {
      // The untouched contents are kept so the next edit can restore them. The check after the
      // restore proves the callback received the whole tree, Sub included.
      seen = contents;
      contents = c.tree;
      return kErrorSuccess;
    }), kErrorSuccess) << RegLastErrorDetail();
    EXPECT_EQ(ShapeOf(Hive::kCurrentUser, "Software\\App"), c.want);
    // A sibling key must survive every rewrite of App.
    EXPECT_EQ(ShapeOf(Hive::kCurrentUser, "Software\\Other"), "Kept=4:3 ");
    ASSERT_EQ(base.EditTree("", [&](RegTree& contents) {
      contents = seen;  // back as it was, which the edit was shown whole
      return kErrorSuccess;
    }), kErrorSuccess);
    EXPECT_EQ(ShapeOf(Hive::kCurrentUser, "Software\\App"), "Old=4:1 Sub{Deep=4:2 } ");
  }
  uint32_t v = 0;
  // After its contents have been replaced and restored, the original handle still reads values.
  EXPECT_EQ(base.QueryDword("Old", &v), kErrorSuccess) << "the handle still works";
}

TEST_F(Registry, EditTreeCreatesTheKeyInItsOneWrite) {
  MakeKey("Software\\Other");
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  const std::string before = ReadFile(path);
  // Refused: neither the key nor its parents appear.
  EXPECT_EQ(RegKey::Root(Hive::kCurrentUser).EditTree("Software\\New\\Deep", [](RegTree&) {
    return kErrorAccessDenied;
  }), kErrorAccessDenied);
  // The refused edit on a path that does not exist leaves the hive file byte-for-byte unchanged.
  EXPECT_EQ(ReadFile(path), before);
  int calls = 0;
  EXPECT_EQ(RegKey::Root(Hive::kCurrentUser).EditTree("Software\\New\\Deep", [&](RegTree& contents) {
    ++calls;
    // The key and its parents do not exist yet, so the callback starts from an empty tree and runs
    // once.
    EXPECT_TRUE(contents.empty());
    contents.values.push_back(Dword("V", 1));
    return kErrorSuccess;
  }), kErrorSuccess);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ShapeOf(Hive::kCurrentUser, "Software\\New\\Deep"), "V=4:1 ");
  // One write: the generation (header bytes 16..23) grew by one.
  const std::string after = ReadFile(path);
  // Only the lowest byte of the generation is compared; creating New, Deep and the value in one
  // write raises it by exactly one.
  EXPECT_EQ(static_cast<uint8_t>(after[16]), static_cast<uint8_t>(before[16]) + 1);
}

TEST_F(Registry, EditTreeRefusesBadContentsAndWritesNothing) {
  RegKey base = MakeKey("Software\\App");
  ASSERT_EQ(base.SetDword("Old", 1), kErrorSuccess);
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  RegTree deep;
  // This gives 511 nested "k" keys under App, which is itself 2 levels below the hive, so the
  // deepest key sits 513 down.
  for (int i = 0; i < 511; ++i) deep = RegTree{{}, {{"k", std::move(deep)}}};
  struct Case {
    const char* why;
    RegTree tree;
  };
  const Case kCases[] = {
      {"empty key name", {{}, {{"", {}}}}},
      {"a \\ in a key name", {{}, {{"a\\b", {}}}}},
      {"a NUL in a key name", {{}, {{std::string("a\0b", 3), {}}}}},
      {"a key name of 256", {{}, {{std::string(256, 'k'), {}}}}},
      {"a NUL in a value name", {{RegValue{std::string("v\0", 2), kRegSz, {}}}, {}}},
      {"a value name of 16384", {{RegValue{std::string(16384, 'v'), kRegSz, {}}}, {}}},
      {"data past 1 MiB", {{RegValue{"v", kRegBinary, std::vector<uint8_t>((1u << 20) + 1)}}, {}}},
      {"deeper than 512 below the hive", deep},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string before = ReadFile(path);
    EXPECT_EQ(base.EditTree("", [&](RegTree& contents) {
      contents = c.tree;
      return kErrorSuccess;
    }), kErrorInvalidParameter);
    // Each refusal must leave the file identical, byte for byte.
    EXPECT_EQ(ReadFile(path), before);
  }
}

// A writer killed before each step of its one write leaves the hive file as
// it was or as it is after the write, byte for byte.
TEST_F(Registry, EditTreeKilledAtEveryStepLeavesTheOldOrTheNewHive) {
  RegKey base = MakeKey("Software\\App");
  // 50 old values against 500 new ones make the old and new hive files clearly different.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(base.SetDword("Old" + std::to_string(i), 1), 0);
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  const std::string old_hive = ReadFile(path);
  auto rewrite = [&] {
    return base.EditTree("", [](RegTree& contents) {
      contents = {};
      for (int i = 0; i < 500; ++i) contents.values.push_back(Dword("New" + std::to_string(i), 2));
      return kErrorSuccess;
    });
  };
  // An unfaulted run in a child records the bytes the finished write produces.
  ASSERT_EQ(RunInChild([&] { return rewrite(); }), 0);
  const std::string new_hive = ReadFile(path);
  int step = 1;
  for (; step <= 16; ++step) {
    SCOPED_TRACE(step);
    // Every run starts from the same old bytes.
    ktest::WriteFile(path, old_hive);
    const int status = RunInChild([&] {
      // The countdown kills the child just before its step-th step of the write.
      SetAtomicWriteFaultCountdown(step, AtomicWriteFault::kKill);
      return rewrite();
    });
    // Status 0 means the countdown outlasted the write, so no step was left to interrupt.
    if (status == 0) break;
    EXPECT_EQ(status, 100 + SIGKILL);
    const std::string left = ReadFile(path);
    // A kill before steps 1 to 5 leaves the old file; a kill before step 6 finds the rename
    // already done.
    EXPECT_EQ(left, step < 6 ? old_hive : new_hive) << "renamed only at step 5";
  }
  // Stopping at 7 shows the write has exactly six steps, and each one was interrupted once.
  EXPECT_EQ(step, 7);
}

}  // namespace
}  // namespace kplatform::testing
