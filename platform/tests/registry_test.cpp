/*
 * Exercises the registry store end to end through RegKey: typed values that round-trip between
 * forked processes, names that compare without case but keep their first spelling, insertion-order
 * enumeration, deletion rules, limits on paths and names, and concurrent writers in processes and
 * threads. The Registry fixture gives each test its own store directory through the environment,
 * so the hive files never leak between tests. The damaged-file tests edit the bytes of a real hive
 * and recompute its size and checksum with Reseal, so that only the intended damage is judged. The
 * write-fault test and the FIFO test check that failures are reported with the file's path and
 * never overwrite what is there.
 */
#include "kplatform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "ktest/fifo_trap.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "registry_fixture.h"

namespace kplatform {
namespace {

using ktest::ReadFile;
using testing::RunInChild;
using ktest::ScopedEnv;
using testing::StartGatedChild;
using testing::TestCrc32;
using Bytes = std::vector<uint8_t>;
using testing::Registry;

// The three value kinds the suite stores, with bytes that catch truncation at
// a '\0', sign extension and byte order.
struct Sample {
  std::string text = "C:\\Kestrova\\Config";
  uint32_t dword = 0xFEDCBA98u;
  Bytes binary = {0x00, 0xFF, 0x01, 0x00, 0x80, 0x7F};
};

// Each failing step returns its own code, 1 to 4, so a child's exit status tells which write
// broke.
int WriteSample(std::string_view key_path, const Sample& s) {
  RegKey key;
  if (RegKey::Create(Hive::kCurrentUser, key_path, &key) != kErrorSuccess) return 1;
  if (key.SetString("Text", s.text) != kErrorSuccess) return 2;
  if (key.SetDword("Number", s.dword) != kErrorSuccess) return 3;
  if (key.SetBinary("Blob", s.binary) != kErrorSuccess) return 4;
  return 0;
}

// Uses codes 11 to 16, distinct from WriteSample's, so a nonzero exit names the failing check.
int CheckSample(std::string_view key_path, const Sample& s) {
  RegKey key;
  if (RegKey::Open(Hive::kCurrentUser, key_path, &key) != kErrorSuccess) return 11;
  std::string text;
  uint32_t dword = 0, type = 0;
  Bytes blob, raw;
  if (key.QueryString("Text", &text) != kErrorSuccess || text != s.text) return 12;
  if (key.QueryDword("Number", &dword) != kErrorSuccess || dword != s.dword) return 13;
  if (key.QueryValue("Blob", &type, &blob) != kErrorSuccess || type != kRegBinary ||
      blob != s.binary) {
    return 14;
  }
  // A DWORD's raw bytes must be four bytes in little-endian order; for 0xFEDCBA98 that is 98 BA DC
  // FE.
  if (key.QueryValue("Number", &type, &raw) != kErrorSuccess || type != kRegDword ||
      raw != Bytes({static_cast<uint8_t>(s.dword), static_cast<uint8_t>(s.dword >> 8),
                    static_cast<uint8_t>(s.dword >> 16), static_cast<uint8_t>(s.dword >> 24)})) {
    return 15;
  }
  // The raw string is the text plus exactly one trailing zero byte.
  if (key.QueryValue("Text", &type, &raw) != kErrorSuccess || type != kRegSz ||
      raw.size() != s.text.size() + 1 || raw.back() != 0) {
    return 16;
  }
  return 0;
}

TEST_F(Registry, AllThreeTypesRoundTripBetweenProcesses) {
  Sample sample;
  ASSERT_EQ(RunInChild([&] { return WriteSample("Software\\Zorvik\\Kestrova", sample); }), 0);
  EXPECT_EQ(CheckSample("Software\\Zorvik\\Kestrova", sample), 0);

  sample.text = "second";
  sample.dword = 7;
  sample.binary = {0xAA};
  ASSERT_EQ(WriteSample("Software\\Zorvik\\Kestrova", sample), 0);
  EXPECT_EQ(RunInChild([&] { return CheckSample("Software\\Zorvik\\Kestrova", sample); }), 0);
}

TEST_F(Registry, StoresStringWithItsTerminatingZero) {
  // The configuration export copies the raw bytes: "x" must be 78 00.
  RegKey key = MakeKey("Software\\Zorvik\\Kestrova");
  ASSERT_EQ(key.SetString("A", "x"), kErrorSuccess);
  uint32_t type = 0;
  Bytes data;
  ASSERT_EQ(key.QueryValue("A", &type, &data), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(data, Bytes({0x78, 0x00}));
}

TEST_F(Registry, KeepsRawBytesAndUnknownTypes) {
  RegKey key = MakeKey("K");
  const Bytes odd = {1, 2, 3};
  // A DWORD of three bytes and an unknown type 7 are both stored exactly as given, without checks.
  ASSERT_EQ(key.SetValue("Dword3", kRegDword, odd.data(), odd.size()), kErrorSuccess);
  ASSERT_EQ(key.SetValue("Multi", 7, odd.data(), odd.size()), kErrorSuccess);
  ASSERT_EQ(key.SetValue("Empty", kRegBinary, nullptr, 0), kErrorSuccess);
  ASSERT_EQ(key.SetValue("NoZero", kRegSz, "ab", 2), kErrorSuccess);
  std::vector<RegValue> values;
  ASSERT_EQ(key.Values(&values), kErrorSuccess);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].type, kRegDword);
  EXPECT_EQ(values[0].data, odd);
  EXPECT_EQ(values[1].type, 7u);
  EXPECT_TRUE(values[2].data.empty());
  uint32_t dword = 0;
  // The typed DWORD reader refuses a DWORD value that does not hold four bytes.
  EXPECT_EQ(key.QueryDword("Dword3", &dword), kErrorUnsupportedType);
  std::string text;
  // A string stored without a terminating zero still reads back as its text.
  EXPECT_EQ(key.QueryString("NoZero", &text), kErrorSuccess);
  EXPECT_EQ(text, "ab");
}

TEST_F(Registry, TypedHelpersRefuseOtherTypes) {
  RegKey key = MakeKey("K");
  ASSERT_EQ(key.SetDword("D", 5), kErrorSuccess);
  ASSERT_EQ(key.SetString("S", "5"), kErrorSuccess);
  ASSERT_EQ(key.SetBinary("B4", {1, 0, 0, 0}), kErrorSuccess);
  std::string text;
  uint32_t dword = 0;
  EXPECT_EQ(key.QueryString("D", &text), kErrorUnsupportedType);
  EXPECT_EQ(key.QueryDword("S", &dword), kErrorUnsupportedType);
  EXPECT_EQ(key.QueryDword("B4", &dword), kErrorSuccess);  // RRF_RT_DWORD takes it
  EXPECT_EQ(dword, 1u);
  EXPECT_EQ(key.QueryDword("Missing", &dword), kErrorFileNotFound);
}

TEST_F(Registry, QueryIntoBufferFollowsRegQueryValueEx) {
  RegKey key = MakeKey("K");
  ASSERT_EQ(key.SetString("Path", "abcdef"), kErrorSuccess);  // 7 bytes
  uint32_t type = 0, size = 0;
  // A null buffer asks only for the size: 7 is six characters plus the zero.
  ASSERT_EQ(key.QueryValue("Path", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(size, 7u);

  char small[4] = {'#', '#', '#', '#'};
  size = sizeof small;
  // A buffer that is too small gets kErrorMoreData and the needed size, and none of its bytes are
  // written.
  EXPECT_EQ(key.QueryValue("Path", &type, small, &size), kErrorMoreData);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(small[0], '#');  // untouched

  char big[16];
  size = sizeof big;
  ASSERT_EQ(key.QueryValue("Path", &type, big, &size), kErrorSuccess);
  EXPECT_EQ(size, 7u);
  EXPECT_STREQ(big, "abcdef");
  // A buffer given without a size pointer is refused outright.
  EXPECT_EQ(key.QueryValue("Path", &type, big, nullptr), kErrorInvalidParameter);
}

TEST_F(Registry, NamesCompareWithoutCaseButKeepTheirSpelling) {
  RegKey key = MakeKey("Software\\Zorvik\\Kestrova");
  ASSERT_EQ(key.SetString("InstallDir", "/opt/a"), kErrorSuccess);
  // Names compare without case, so this overwrites InstallDir.
  ASSERT_EQ(key.SetString("INSTALLDIR", "/opt/b"), kErrorSuccess);

  RegKey again;
  bool created = true;
  // `created` is preset to true, so the false read after the call proves Create found the existing
  // key.
  ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, "SOFTWARE\\zorvik\\KESTROVA", &again, &created),
            kErrorSuccess);
  EXPECT_FALSE(created);
  std::vector<RegValue> values;
  ASSERT_EQ(again.Values(&values), kErrorSuccess);
  ASSERT_EQ(values.size(), 1u);
  // The value keeps the spelling of its first write and holds the data of its last.
  EXPECT_EQ(values[0].name, "InstallDir");
  std::string text;
  ASSERT_EQ(again.QueryString("installdir", &text), kErrorSuccess);
  EXPECT_EQ(text, "/opt/b");

  std::vector<std::string> names;
  ASSERT_EQ(RegKey::Root(Hive::kCurrentUser).SubKeyNames(&names), kErrorSuccess);
  // The root has a single sub-key, spelled as it was first created.
  EXPECT_EQ(names, std::vector<std::string>({"Software"}));
  RegKey opened;
  EXPECT_EQ(RegKey::Open(Hive::kCurrentUser, "software\\ZORVIK", &opened), kErrorSuccess);
}

TEST_F(Registry, EnumeratesInInsertionOrder) {
  RegKey key = MakeKey("Order");
  for (const char* name : {"zeta", "Alpha", "mid"}) {
    RegKey sub;
    ASSERT_EQ(key.CreateSubKey(name, &sub), kErrorSuccess);
    ASSERT_EQ(key.SetDword(name, 1), kErrorSuccess);
  }
  ASSERT_EQ(key.SetDword("ALPHA", 2), kErrorSuccess);  // overwriting keeps the place

  std::vector<std::string> keys, values;
  // Enumerates by increasing index until kErrorNoMoreItems; any other error ends the test.
  for (uint32_t i = 0;; ++i) {
    std::string name;
    int rc = key.EnumKey(i, &name);
    if (rc == kErrorNoMoreItems) break;
    ASSERT_EQ(rc, kErrorSuccess);
    keys.push_back(name);
  }
  for (uint32_t i = 0;; ++i) {
    RegValue value;
    int rc = key.EnumValue(i, &value);
    if (rc == kErrorNoMoreItems) break;
    ASSERT_EQ(rc, kErrorSuccess);
    values.push_back(value.name);
  }
  const std::vector<std::string> kOrder = {"zeta", "Alpha", "mid"};
  EXPECT_EQ(keys, kOrder);
  EXPECT_EQ(values, kOrder);
  uint32_t alpha = 0;
  ASSERT_EQ(key.QueryDword("alpha", &alpha), kErrorSuccess);
  EXPECT_EQ(alpha, 2u);
}

TEST_F(Registry, DeletesValuesAndKeys) {
  RegKey base = MakeKey("Base");
  RegKey child = MakeKey("Base\\Child\\Grandchild");
  ASSERT_EQ(base.SetDword("Keep", 1), kErrorSuccess);
  ASSERT_EQ(base.SetDword("Drop", 2), kErrorSuccess);

  // The name differs only in case and still matches; the second delete finds nothing.
  EXPECT_EQ(base.DeleteValue("DROP"), kErrorSuccess);
  EXPECT_EQ(base.DeleteValue("Drop"), kErrorFileNotFound);
  std::vector<RegValue> values;
  ASSERT_EQ(base.Values(&values), kErrorSuccess);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Keep");

  // RegDeleteKey refuses a key that still has sub-keys; RegDeleteTree does not.
  EXPECT_EQ(base.DeleteSubKey("Child"), kErrorAccessDenied);
  // The leaf is removed through a path in other case, which leaves Child with no sub-keys.
  EXPECT_EQ(base.DeleteSubKey("child\\grandchild"), kErrorSuccess);
  EXPECT_EQ(base.DeleteSubKey("Child\\Grandchild"), kErrorFileNotFound);
  MakeKey("Base\\Child\\Again");
  // DeleteTree removes Child together with its new sub-key Again.
  EXPECT_EQ(base.DeleteTree("CHILD"), kErrorSuccess);
  RegKey gone;
  EXPECT_EQ(RegKey::Open(Hive::kCurrentUser, "Base\\Child", &gone), kErrorFileNotFound);

  // A handle whose key went away says so instead of recreating it.
  uint32_t dword = 0;
  EXPECT_EQ(child.SetDword("X", 1), kErrorKeyDeleted);
  EXPECT_EQ(child.QueryDword("X", &dword), kErrorKeyDeleted);
  RegKey sub;
  EXPECT_EQ(child.CreateSubKey("Y", &sub), kErrorKeyDeleted);

  // "" deletes the key itself (leaf only); the root cannot go.
  RegKey leaf = MakeKey("Base\\Leaf");
  EXPECT_EQ(leaf.DeleteSubKey(""), kErrorSuccess);
  EXPECT_EQ(RegKey::Open(Hive::kCurrentUser, "Base\\Leaf", &gone), kErrorFileNotFound);
  EXPECT_EQ(RegKey::Root(Hive::kCurrentUser).DeleteSubKey(""), kErrorAccessDenied);

  // DeleteTree("") empties the key but keeps it.
  MakeKey("Base\\More");
  EXPECT_EQ(base.DeleteTree(""), kErrorSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(base.SubKeyNames(&names), kErrorSuccess);
  ASSERT_EQ(base.Values(&values), kErrorSuccess);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(values.empty());
}

TEST_F(Registry, HivesAreSeparate) {
  RegKey machine = MakeKey("Software\\Zorvik\\Kestrova\\Install", Hive::kLocalMachine);
  ASSERT_EQ(machine.SetString("InstallDir", "/opt/kestrova"), kErrorSuccess);
  RegKey user;
  EXPECT_EQ(RegKey::Open(Hive::kCurrentUser, "Software\\Zorvik\\Kestrova\\Install", &user),
            kErrorFileNotFound);
  // Each hive has a file of its own.
  EXPECT_NE(HiveFilePath(Hive::kLocalMachine), HiveFilePath(Hive::kCurrentUser));
}

TEST_F(Registry, RefusesBadNamesWithWin32Codes) {
  struct Case {
    const char* why;
    std::string path;
    int want;
  };
  // The 256-character component and the 513 levels ("k" plus 512 more) are the smallest inputs
  // that break each limit.
  const Case kCases[] = {
      {"leading backslash", "\\Software", kErrorBadPathname},
      {"empty component", "Software\\\\Zorvik", kErrorBadPathname},
      {"component of 256 characters", "A\\" + std::string(256, 'k'), kErrorInvalidParameter},
      {"NUL inside", std::string("Soft\0ware", 9), kErrorInvalidParameter},
      {"513 levels",
       [] {
         std::string p = "k";
         for (int i = 0; i < 512; ++i) p += "\\k";
         return p;
       }(),
       kErrorInvalidParameter},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    RegKey key;
    EXPECT_EQ(RegKey::Create(Hive::kCurrentUser, c.path, &key), c.want);
    // A refused Create leaves the key closed and always sets a detail text.
    EXPECT_FALSE(key.is_open());
    EXPECT_FALSE(RegLastErrorDetail().empty());
  }
  RegKey key;
  // A single trailing backslash is accepted and dropped from the stored path.
  EXPECT_EQ(RegKey::Create(Hive::kCurrentUser, "Trailing\\", &key), kErrorSuccess);
  EXPECT_EQ(key.path(), "Trailing");
  // Value names may have at most 16383 characters; one more is refused.
  EXPECT_EQ(key.SetDword(std::string(16384, 'v'), 1), kErrorInvalidParameter);
  EXPECT_EQ(key.SetDword(std::string(16383, 'v'), 1), kErrorSuccess);
  RegKey closed;
  // A default-constructed RegKey was never opened, so every call on it reports an invalid handle.
  EXPECT_EQ(closed.SetDword("x", 1), kErrorInvalidHandle);
}

// ---- concurrent writers ----------------------------------------------------

int WriteMany(char tag, int count) {
  RegKey key;
  if (RegKey::Create(Hive::kCurrentUser, "Shared\\Key", &key) != kErrorSuccess) return 1;
  for (int i = 0; i < count; ++i) {
    std::string name = std::string(1, tag) + std::to_string(i);
    if (key.SetDword(name, static_cast<uint32_t>(i)) != kErrorSuccess) return 2;
    // Both also create sub-keys of the same parent at the same moment.
    RegKey sub;
    // Both writers also add a sub-key under the same parent on each round, so key creation
    // interleaves too.
    if (key.CreateSubKey(name, &sub) != kErrorSuccess) return 3;
  }
  return 0;
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kPerWriter = 120;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  // Each child blocks reading one byte from the gate; writing two bytes releases both at about the
  // same moment.
  pid_t a = StartGatedChild(gate[0], [] { return WriteMany('A', kPerWriter); });
  pid_t b = StartGatedChild(gate[0], [] { return WriteMany('B', kPerWriter); });
  ASSERT_EQ(::write(gate[1], "gg", 2), 2);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
  }
  ::close(gate[0]);
  ::close(gate[1]);

  RegKey key;
  ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, "Shared\\Key", &key), kErrorSuccess);
  std::vector<RegValue> values;
  std::vector<std::string> subkeys;
  ASSERT_EQ(key.Values(&values), kErrorSuccess);
  ASSERT_EQ(key.SubKeyNames(&subkeys), kErrorSuccess);
  // Each writer adds 120 values and 120 sub-keys, so any lost update shows up as a count below
  // 240.
  EXPECT_EQ(values.size(), 2u * kPerWriter);
  EXPECT_EQ(subkeys.size(), 2u * kPerWriter);
  for (char tag : {'A', 'B'}) {
    int next = 0;  // each writer's own values keep its order
    for (const RegValue& v : values) {
      if (v.name[0] != tag) continue;
      EXPECT_EQ(v.name, std::string(1, tag) + std::to_string(next));
      // The DWORD is stored little-endian, and `next` stays below 120, so only the first byte is
      // nonzero.
      EXPECT_EQ(v.data, Bytes({static_cast<uint8_t>(next), 0, 0, 0}));
      ++next;
    }
    EXPECT_EQ(next, kPerWriter) << tag;
  }
}

TEST_F(Registry, ThreadsOfOneProcessLoseNothing) {
  RegKey key = MakeKey("Threads");
  auto writer = [&key](char tag) {
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(key.SetDword(std::string(1, tag) + std::to_string(i), 1), kErrorSuccess);
    }
  };
  // Both threads share one RegKey object and interleave their writes on it.
  std::thread t1(writer, 'x'), t2(writer, 'y');
  t1.join();
  t2.join();
  std::vector<RegValue> values;
  ASSERT_EQ(key.Values(&values), kErrorSuccess);
  // 40 values from each thread, with distinct names.
  EXPECT_EQ(values.size(), 80u);
}

// ---- damaged files -----------------------------------------------------------

void PutLe32(std::string* file, size_t offset, uint32_t v) {
  // An ASSERT inside a void helper returns only from the helper; the caller then goes on with the
  // unchanged file.
  ASSERT_LE(offset + 4, file->size());
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  file->replace(offset, 4, bytes, 4);
}

// at() throws on an offset past the end instead of writing beyond the string.
std::string FlipBits(std::string file, size_t offset, uint8_t bits) {
  file.at(offset) = static_cast<char>(file.at(offset) ^ bits);
  return file;
}

// Rewrites the body size and checksum so that only the damage we made counts.
std::string Reseal(std::string file) {
  // As laid out here, the body size sits at offset 24 and the checksum at 28, and the body starts
  // at 32. The checksum is chained: the CRC of the first 28 header bytes seeds the CRC of the
  // body.
  PutLe32(&file, 24, static_cast<uint32_t>(file.size() - 32));
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t crc = TestCrc32(bytes + 32, file.size() - 32, TestCrc32(bytes, 28));
  PutLe32(&file, 28, crc);
  return file;
}

class DamagedHive : public Registry {
 protected:
  void SetUp() override {
    // Builds a small hive with a string, a DWORD and a binary value in a sub-key, then keeps its
    // path and exact bytes as the base that each case damages.
    RegKey key = MakeKey("Software\\Zorvik\\Kestrova");
    ASSERT_EQ(key.SetString("Name", "Shop"), kErrorSuccess);
    ASSERT_EQ(key.SetDword("TesterType", 1), kErrorSuccess);
    RegKey sub = MakeKey("Software\\Zorvik\\Kestrova\\Install");
    ASSERT_EQ(sub.SetBinary("Blob", {1, 2, 3}), kErrorSuccess);
    path_ = HiveFilePath(Hive::kCurrentUser);
    good_ = ReadFile(path_);
    // The file must have a body beyond the 32-byte header, so that the offsets the cases edit
    // exist.
    ASSERT_GT(good_.size(), 32u);
  }

  // Puts `damaged` in place and checks that reads and writes refuse it and
  // that the refused writes leave it byte for byte.
  void ExpectRefused(const std::string& damaged) {
    // AtomicWriteFile puts in a new file, so the store has to read it afresh rather than reuse
    // what it decoded before.
    ASSERT_EQ(AtomicWriteFile(path_, damaged, 0600), 0);
    RegKey key;
    EXPECT_EQ(RegKey::Open(Hive::kCurrentUser, "Software", &key), kErrorRegistryCorrupt);
    std::string detail = RegLastErrorDetail();
    // The detail has to name the damaged file's path and use the word "damaged".
    EXPECT_NE(detail.find(path_), std::string::npos) << detail;
    EXPECT_NE(detail.find("damaged"), std::string::npos) << detail;
    EXPECT_EQ(RegKey::Create(Hive::kCurrentUser, "Software\\New", &key), kErrorRegistryCorrupt);
    RegKey root = RegKey::Root(Hive::kCurrentUser);
    EXPECT_EQ(root.SetDword("x", 1), kErrorRegistryCorrupt);
    EXPECT_EQ(root.DeleteTree(""), kErrorRegistryCorrupt);
    std::vector<std::string> names;
    EXPECT_EQ(root.SubKeyNames(&names), kErrorRegistryCorrupt);
    // None of the refused writes may have touched the damaged file.
    EXPECT_EQ(ReadFile(path_), damaged);
    // The other hive is not affected.
    RegKey machine;
    // A damaged current-user hive must not block the local-machine hive.
    EXPECT_EQ(RegKey::Create(Hive::kLocalMachine, "Software", &machine), kErrorSuccess);
  }

  std::string path_;
  std::string good_;
};

TEST_F(DamagedHive, IsReportedAndNeverOverwritten) {
  struct Case {
    const char* why;
    std::function<std::string(std::string)> damage;
  };
  // The size-changing cases and the two plain flips are left unsealed, so the size or checksum
  // check must catch them. The resealed cases carry a valid checksum and test the header fields at
  // offsets 0, 8 and 12, the key count at 32 and the root's parent at 36.
  const Case kCases[] = {
      {"empty file", [](std::string) { return std::string(); }},
      {"cut inside the header", [](std::string f) { return f.substr(0, 20); }},
      {"header only", [](std::string f) { return f.substr(0, 32); }},
      {"last byte missing", [](std::string f) { return f.substr(0, f.size() - 1); }},
      {"cut in half", [](std::string f) { return f.substr(0, f.size() / 2); }},
      {"a byte appended", [](std::string f) { return f + "x"; }},
      {"body byte flipped", [](std::string f) { return FlipBits(f, 40, 0x01); }},
      {"checksum flipped", [](std::string f) { return FlipBits(f, 28, 0x80); }},
      {"other magic", [](std::string f) { return Reseal(FlipBits(f, 0, 0x20)); }},
      {"newer version", [](std::string f) { return Reseal(FlipBits(f, 8, 0x03)); }},
      {"unknown flags", [](std::string f) { return Reseal(FlipBits(f, 12, 0x01)); }},
      {"zero keys",
       [](std::string f) {
         PutLe32(&f, 32, 0);
         return Reseal(f);
       }},
      {"key count too large",
       [](std::string f) {
         PutLe32(&f, 32, 0xFFFFFFF0u);
         return Reseal(f);
       }},
      {"root with a parent",
       [](std::string f) {
         PutLe32(&f, 36, 0);
         return Reseal(f);
       }},
      {"trailing record bytes", [](std::string f) { return Reseal(f + std::string(12, '\0')); }},
      {"body removed", [](std::string f) { return Reseal(f.substr(0, 32)); }},
      {"not a hive", [](std::string) { return std::string("[Section]\r\nkey=value\r\n"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ExpectRefused(c.damage(good_));
  }
}

TEST_F(DamagedHive, RepeatedSiblingNamesAreDamage) {
  // Two sub-keys of one parent whose names differ only in case.
  RegKey kestrova = MakeKey("Software\\Zorvik\\Kestrova");
  RegKey other;
  ASSERT_EQ(kestrova.CreateSubKey("INSTALX", &other), kErrorSuccess);
  std::string file = ReadFile(path_);
  size_t at = file.find("INSTALX");
  ASSERT_NE(at, std::string::npos);
  file[at + 6] = 'L';  // now "INSTALL", the same as "Install" ignoring case
  ExpectRefused(Reseal(file));
}

TEST_F(DamagedHive, RepeatedValueNamesAreDamage) {
  // Two values of one key whose names differ only in case.
  RegKey kestrova = MakeKey("Software\\Zorvik\\Kestrova");
  ASSERT_EQ(kestrova.SetDword("NAMX", 7), kErrorSuccess);
  std::string file = ReadFile(path_);
  size_t at = file.find("NAMX");
  ASSERT_NE(at, std::string::npos);
  file[at + 3] = 'E';  // now "NAME", the same as "Name" ignoring case
  ExpectRefused(Reseal(file));
}

// Reads every key and value below `key`, as a program walking its settings
// would; false when any read fails.
bool ReadEverything(const RegKey& key, int depth = 0) {
  std::vector<RegValue> values;
  std::vector<std::string> names;
  if (key.Values(&values) != kErrorSuccess || key.SubKeyNames(&names) != kErrorSuccess) {
    return false;
  }
  for (const RegValue& v : values) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // Each enumerated value, read again by its name, has to give the same bytes.
    if (key.QueryValue(v.name, &type, &data) != kErrorSuccess || data != v.data) return false;
  }
  for (const std::string& name : names) {
    RegKey sub;
    // The good hive is only four levels deep, so passing depth 8 can only come from a damaged
    // structure and counts as a failed read.
    if (depth > 8 || key.OpenSubKey(name, &sub) != kErrorSuccess) return false;
    if (!ReadEverything(sub, depth + 1)) return false;
  }
  return true;
}

TEST_F(DamagedHive, NoByteChangeOrCutCrashesTheReader) {
  // Every single-byte change (resealed, so the structure itself is tested)
  // and every cut either reads cleanly or is reported as damage.
  for (size_t i = 32; i < good_.size(); ++i) {
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      ASSERT_EQ(AtomicWriteFile(path_, Reseal(FlipBits(good_, i, flip)), 0600), 0);
      RegKey key;
      int rc = RegKey::Open(Hive::kCurrentUser, "Software", &key);
      // kErrorFileNotFound is accepted because a flip inside "Software" renames the key.
      ASSERT_TRUE(rc == kErrorSuccess || rc == kErrorRegistryCorrupt || rc == kErrorFileNotFound)
          << "byte " << i << " rc " << rc;
      // A file that reads cleanly reads cleanly all through: values are
      // decoded only when first used.
      if (rc != kErrorRegistryCorrupt) {
        ASSERT_TRUE(ReadEverything(RegKey::Root(Hive::kCurrentUser))) << "byte " << i;
      }
    }
  }
  // Every proper prefix of the file, including the empty one, must be refused as damage.
  for (size_t n = 0; n < good_.size(); ++n) {
    ASSERT_EQ(AtomicWriteFile(path_, good_.substr(0, n), 0600), 0);
    RegKey key;
    ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, "Software", &key), kErrorRegistryCorrupt) << n;
  }
}

TEST_F(Registry, Issue53_FifoInPlaceOfTheHiveFailsAtOnce) {
  MakeKey("Software");  // creates the directory
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  // Removes the hive file that MakeKey created, so the FIFO can take its name.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ktest::FifoTrap fifo(path);
  RegKey key;
  // Opening must fail with an I/O error and return, rather than wait for a writer on the FIFO.
  EXPECT_EQ(RegKey::Open(Hive::kCurrentUser, "Software", &key), kErrorRegistryIoFailed);
  EXPECT_NE(RegLastErrorDetail().find(path), std::string::npos) << RegLastErrorDetail();
  EXPECT_EQ(RegKey::Root(Hive::kCurrentUser).SetDword("x", 1), kErrorRegistryIoFailed);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a refused write leaves it in place";
  EXPECT_EQ(RegKey::Create(Hive::kLocalMachine, "Software", &key), kErrorSuccess)
      << "the other hive is not affected";
  EXPECT_FALSE(fifo.Release()) << "a reader blocked on the FIFO";
}

TEST_F(Registry, FailedWriteStepsLeaveTheHiveWhole) {
  RegKey key = MakeKey("K");
  ASSERT_EQ(key.SetDword("Old", 1), kErrorSuccess);
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  const std::string before = ReadFile(path);
  // Steps: create temp, write, fsync, close, rename, directory fsync.
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE(step);
    // The countdown is armed for this one SetDword and reset to 0 at once, so the following reads
    // and deletes run without faults.
    SetAtomicWriteFaultCountdown(step);
    int rc = key.SetDword("New", 2);
    SetAtomicWriteFaultCountdown(0);
    EXPECT_EQ(rc, kErrorRegistryIoFailed);
    EXPECT_NE(RegLastErrorDetail().find(path), std::string::npos);
    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(DirectoryPart(path), &entries), 0);
    // No temporary file may remain after any failed step.
    for (const DirEntry& e : entries) EXPECT_EQ(e.name.find(".tmp"), std::string::npos) << e.name;
    // For steps 1 to 5 the rename never happened, so both the file and this process's view stay as
    // before. At step 6 the rename is done, so the value is visible and has to be deleted before
    // the next round.
    if (step < 6) {
      EXPECT_EQ(ReadFile(path), before);  // the rename never happened
      uint32_t v = 0;                     // nor does this process believe it did
      EXPECT_EQ(key.QueryDword("New", &v), kErrorFileNotFound);
    } else {
      uint32_t v = 0;  // renamed, only its durability is unproven
      EXPECT_EQ(key.QueryDword("New", &v), kErrorSuccess);
      ASSERT_EQ(key.DeleteValue("New"), kErrorSuccess);
    }
  }
  // With the countdown reset to 0, writes work again.
  EXPECT_EQ(key.SetDword("New", 3), kErrorSuccess);
}

TEST(RegistryLocation, FollowsEnvironment) {
  {
    ScopedEnv reg("KESTROVA_REGISTRY", "/srv/reg/");
    // A trailing slash in the variable is dropped.
    EXPECT_EQ(RegistryDirectory(), "/srv/reg");
    EXPECT_EQ(HiveFilePath(Hive::kCurrentUser), "/srv/reg/HKEY_CURRENT_USER.hive");
  }
  // With KESTROVA_REGISTRY removed, the location falls back to XDG_CONFIG_HOME, and when that is
  // removed too, to HOME/.config.
  ScopedEnv reg("KESTROVA_REGISTRY", std::nullopt);
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/home/u/cfg");
    EXPECT_EQ(RegistryDirectory(), "/home/u/cfg/kestrova/registry");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(RegistryDirectory(), "/home/u/.config/kestrova/registry");
}

TEST(RegistryErrors, EveryCodeHasItsText) {
  for (int code : {kErrorSuccess, kErrorFileNotFound, kErrorAccessDenied, kErrorInvalidHandle,
                   kErrorOutOfMemory, kErrorInvalidParameter, kErrorDiskFull, kErrorBadPathname,
                   kErrorMoreData, kErrorNoMoreItems, kErrorRegistryCorrupt, kErrorRegistryIoFailed,
                   kErrorKeyDeleted, kErrorUnsupportedType}) {
    SCOPED_TRACE(code);
    // Every listed code must have a text of its own rather than the fallback text.
    EXPECT_EQ(RegErrorText(code).find("Unknown"), std::string::npos);
  }
  EXPECT_EQ(RegErrorText(2), "The system cannot find the file specified.");
  // A code that has no text gets "Unknown error" followed by the number.
  EXPECT_EQ(RegErrorText(99999), "Unknown error 99999");
}

}  // namespace
}  // namespace kplatform
