// The hive files as a store: a lock file that others remove, the litter of
// writers that died, and the decoded hive each process keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kplatform/registry.h"
#include "kplatform/textfile.h"
#include "registry_fixture.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::ReadFile;
using testing::Registry;
using testing::RunInChild;
using ktest::ScopedEnv;
using testing::StartGatedChild;
using testing::TestCrc32;

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// ---- the lock file ---------------------------------------------------------

// Deletes the hive's lock file again and again until killed, as a careless
// clean-up script or an operator would.
int RemoveLockFileForever(const std::string& lock_path) {
  for (;;) {
    ::unlink(lock_path.c_str());
    ::usleep(30000);
  }
}

TEST_F(Registry, Issue53_WritersLoseNothingWhileTheLockFileIsRemoved) {
  // Real time, bounded: each child ends itself after 60 s at most.
  constexpr int kPerWriter = 100;
  const std::string lock_path = RegistryDirectory() + "/HKEY_CURRENT_USER.lock";
  RegKey key = MakeKey("Shared");
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  auto writer = [](char tag) {
    ::alarm(60);
    RegKey shared;
    if (RegKey::Open(Hive::kCurrentUser, "Shared", &shared) != kErrorSuccess) return 1;
    for (int i = 0; i < kPerWriter; ++i) {
      if (shared.SetDword(std::string(1, tag) + std::to_string(i), 1) != kErrorSuccess) {
        std::fprintf(stderr, "%s\n", RegLastErrorDetail().c_str());
        return 2;
      }
    }
    return 0;
  };
  pid_t remover = StartGatedChild(gate[0], [&] {
    ::alarm(60);
    return RemoveLockFileForever(lock_path);
  });
  pid_t a = StartGatedChild(gate[0], [&] { return writer('A'); });
  pid_t b = StartGatedChild(gate[0], [&] { return writer('B'); });
  ASSERT_EQ(::write(gate[1], "ggg", 3), 3);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
  }
  ::kill(remover, SIGKILL);
  ::waitpid(remover, nullptr, 0);
  ::close(gate[0]);
  ::close(gate[1]);

  std::vector<RegValue> values;
  ASSERT_EQ(key.Values(&values), kErrorSuccess);
  std::set<std::string> names;
  for (const RegValue& v : values) names.insert(v.name);
  std::vector<std::string> lost;
  for (char tag : {'A', 'B'}) {
    for (int i = 0; i < kPerWriter; ++i) {
      std::string name = std::string(1, tag) + std::to_string(i);
      if (names.count(name) == 0) lost.push_back(name);
    }
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " values lost, the first " << lost.front();
}

// ---- litter of dead writers ---------------------------------------------------

TEST_F(Registry, Issue53_AWriterRemovesTheTemporaryFilesDeadWritersLeft) {
  RegKey key = MakeKey("K");
  const std::string dir = RegistryDirectory();
  struct Case {
    const char* name;
    bool removed;
  };
  const Case kCases[] = {
      {".HKEY_CURRENT_USER.hive.tmp.0123456789abcdef", true},  // as a killed writer leaves them
      {".HKEY_CURRENT_USER.hive.tmp.fedcba9876543210", true},
      // The other hive's writers take the other lock: one may be writing now.
      {".HKEY_LOCAL_MACHINE.hive.tmp.0123456789abcdef", false},
      {"HKEY_CURRENT_USER.hive.tmp.0123456789abcdef", false},  // not a name we give
      {".HKEY_CURRENT_USER.hive.bak", false},
      {"notes.txt", false},
  };
  for (const Case& c : kCases) ASSERT_EQ(AtomicWriteFile(dir + "/" + c.name, "stale"), 0);

  ASSERT_EQ(key.SetDword("Value", 5), kErrorSuccess) << RegLastErrorDetail();

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Exists(dir + "/" + c.name), !c.removed);
  }
  uint32_t value = 0;
  EXPECT_EQ(key.QueryDword("Value", &value), kErrorSuccess);
  EXPECT_EQ(value, 5u);
  EXPECT_TRUE(Exists(dir + "/HKEY_CURRENT_USER.lock"));  // never removed
}

// ---- the kept hive -------------------------------------------------------------

// What a read of K\Value finds.
struct Found {
  int rc;
  uint32_t value;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{rc " << f.rc << ", value " << f.value << "}";
}

Found ReadValue() {
  RegKey key;
  Found found{RegKey::Open(Hive::kCurrentUser, "K", &key), 0};
  if (found.rc == kErrorSuccess) found.rc = key.QueryDword("Value", &found.value);
  return found;
}

int SetValueTo(uint32_t value) {
  RegKey key;
  if (RegKey::Create(Hive::kCurrentUser, "K", &key) != kErrorSuccess) return 1;
  return key.SetDword("Value", value) == kErrorSuccess ? 0 : 2;
}

// Runs `change` and gives the file at `path` its former modification time
// back, as when a write falls into the same tick of the file system's clock.
void InTheSameClockTick(const std::string& path, const std::function<void()>& change) {
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  change();
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(Registry, TheNextReadSeesEveryChangeOfTheFile) {
  // Each change comes from outside this process's knowledge; most leave a
  // file of the same size.
  struct Case {
    const char* why;
    std::function<void(const std::string& hive_path)> change;
    Found want;
  };
  const Case kCases[] = {
      {"another process stores a value of the same size",
       [](const std::string&) { ASSERT_EQ(RunInChild([] { return SetValueTo(2); }), 0); },
       {kErrorSuccess, 2}},
      {"another process stores a value of the same size in the same clock tick",
       [](const std::string& hive_path) {
         InTheSameClockTick(hive_path,
                            [] { ASSERT_EQ(RunInChild([] { return SetValueTo(2); }), 0); });
       },
       {kErrorSuccess, 2}},
      {"another process deletes the value",
       [](const std::string&) {
         ASSERT_EQ(RunInChild([] {
                     RegKey key;
                     if (RegKey::Open(Hive::kCurrentUser, "K", &key) != kErrorSuccess) return 1;
                     return key.DeleteValue("Value");
                   }),
                   0);
       },
       {kErrorFileNotFound, 0}},
      {"an older copy of the file is put back in the same clock tick",
       [](const std::string& hive_path) {
         const std::string older = ReadFile(hive_path);
         ASSERT_EQ(SetValueTo(3), 0);
         ASSERT_EQ(ReadValue(), (Found{kErrorSuccess, 3}));  // now kept
         InTheSameClockTick(hive_path,
                            [&] { ASSERT_EQ(AtomicWriteFile(hive_path, older, 0600), 0); });
       },
       {kErrorSuccess, 1}},
      {"the file is removed",
       [](const std::string& hive_path) { ASSERT_EQ(::unlink(hive_path.c_str()), 0); },
       {kErrorFileNotFound, 0}},
      {"the file is damaged",
       [](const std::string& hive_path) {
         std::string damaged = ReadFile(hive_path);
         damaged.back() ^= 0x01;
         ASSERT_EQ(AtomicWriteFile(hive_path, damaged, 0600), 0);
       },
       {kErrorRegistryCorrupt, 0}},
  };
  int row = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ScopedEnv own_store("KESTROVA_REGISTRY", dir_.Join("row" + std::to_string(++row)));
    ASSERT_EQ(SetValueTo(1), 0);
    ASSERT_EQ(ReadValue(), (Found{kErrorSuccess, 1}));
    c.change(HiveFilePath(Hive::kCurrentUser));
    EXPECT_EQ(ReadValue(), c.want);
  }
}

TEST_F(Registry, ReadersInOneProcessSeeWholeHivesWhileAThreadWrites) {
  constexpr int kValues = 60;
  RegKey key = MakeKey("Threads");
  std::thread writer([&key] {
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(key.SetDword("v" + std::to_string(i), static_cast<uint32_t>(i)), kErrorSuccess);
    }
  });
  // Every read shows the writer's values in order, as a whole prefix.
  size_t seen = 0;
  while (seen < kValues) {
    std::vector<RegValue> values;
    ASSERT_EQ(key.Values(&values), kErrorSuccess);
    ASSERT_GE(values.size(), seen);
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(values[i].name, "v" + std::to_string(i));
      ASSERT_EQ(values[i].data, std::vector<uint8_t>({static_cast<uint8_t>(i), 0, 0, 0}));
    }
    seen = values.size();
  }
  writer.join();
}

TEST_F(Registry, StoringWhatAValueHoldsLeavesTheFileAlone) {
  RegKey key = MakeKey("K");
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  const std::vector<uint8_t> kData = {1, 2, 3, 4};
  ASSERT_EQ(key.SetValue("Value", kRegBinary, kData.data(), kData.size()), kErrorSuccess);
  ASSERT_EQ(key.SetValue("Empty", kRegSz, nullptr, 0), kErrorSuccess);
  struct Case {
    const char* why;
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
    bool rewritten;
  };
  const Case kCases[] = {
      {"the same type and bytes", "Value", kRegBinary, kData, false},
      {"the name in other case", "VALUE", kRegBinary, kData, false},
      {"no bytes again", "Empty", kRegSz, {}, false},
      {"another type", "Value", kRegDword, kData, true},
      {"one byte changed", "Value", kRegDword, {1, 2, 3, 5}, true},
      {"one byte more", "Value", kRegDword, {1, 2, 3, 5, 0}, true},
      {"bytes for an empty value", "Empty", kRegSz, {0}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string before = ReadFile(path);  // a write changes at least the generation
    ASSERT_EQ(key.SetValue(c.name, c.type, c.data.data(), c.data.size()), kErrorSuccess);
    EXPECT_EQ(ReadFile(path) != before, c.rewritten);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(key.QueryValue(c.name, &type, &data), kErrorSuccess);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
}

// A well-formed hive file whose root has `keys` sub-keys ("Key<n>") of
// `values` REG_BINARY values ("Value<n>", `data_bytes` bytes) each.
std::string MakeHiveFile(uint32_t keys, uint32_t values, uint32_t data_bytes) {
  std::string body;
  auto u16 = [&body](uint16_t v) {
    body.append({static_cast<char>(v), static_cast<char>(v >> 8)});
  };
  auto u32 = [&body](uint32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto name = [&](const std::string& text) {
    u16(static_cast<uint16_t>(text.size()));
    body += text;
  };
  u32(keys + 1);
  u32(0xFFFFFFFFu);  // the root: no parent, no name, no values
  u16(0);
  u32(0);
  const std::string data(data_bytes, '\x5A');
  for (uint32_t k = 0; k < keys; ++k) {
    u32(0);
    name("Key" + std::to_string(k));
    u32(values);
    for (uint32_t v = 0; v < values; ++v) {
      name("Value" + std::to_string(v));
      u32(kRegBinary);
      u32(data_bytes);
      body += data;
    }
  }
  std::string file = "KREGHIVE";
  file.append({1, 0, 32, 0, 0, 0, 0, 0});  // version 1, header size, flags
  file.append({1, 0, 0, 0, 0, 0, 0, 0});   // generation
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(body.size() >> (8 * i)));
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t crc =
      TestCrc32(reinterpret_cast<const uint8_t*>(body.data()), body.size(), TestCrc32(bytes, 28));
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(crc >> (8 * i)));
  return file + body;
}

// Times `reads` value reads spread over the hive's keys; stops early once
// `budget` is spent, so a slow store fails in about that time.
double TimeReads(uint32_t keys, uint32_t values, int reads, std::chrono::seconds budget,
                 int* done) {
  const auto start = std::chrono::steady_clock::now();
  *done = 0;
  for (int i = 0; i < reads; ++i) {
    RegKey key;
    uint32_t k = static_cast<uint32_t>(i * 7919) % keys;
    if (RegKey::Open(Hive::kCurrentUser, "Key" + std::to_string(k), &key) != kErrorSuccess) break;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    std::string value = "Value" + std::to_string(static_cast<uint32_t>(i) % values);
    if (key.QueryValue(value, &type, &data) != kErrorSuccess || data.size() != 40) break;
    ++*done;
    if (std::chrono::steady_clock::now() - start > budget) break;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file bytes of `file` as a write that raised its generation by one and
// changed nothing else but `data` at `offset` would leave them.
std::string AsRewritten(std::string file, size_t offset, const std::string& data) {
  file.replace(offset, data.size(), data);
  file[16] = static_cast<char>(file[16] + 1);  // generation, low byte
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const uint32_t crc = TestCrc32(bytes + 32, file.size() - 32, TestCrc32(bytes, 28));
  for (int i = 0; i < 4; ++i) file[28 + static_cast<size_t>(i)] = static_cast<char>(crc >> (8 * i));
  return file;
}

TEST_F(Registry, Issue53_AWriteKeepsEveryOtherKeyByteForByte) {
  // A hive read from its file keeps the values of the keys nobody touched as
  // the file's bytes; a write copies them. Nothing else may change.
  ASSERT_EQ(::mkdir(RegistryDirectory().c_str(), 0700), 0);
  const std::string path = HiveFilePath(Hive::kCurrentUser);
  const std::string original = MakeHiveFile(3, 3, 8);
  const size_t data_at = original.find("Value1", original.find("Key1")) + 6 + 8;
  const std::string kNew(8, '\x11');
  struct Case {
    const char* why;
    int fault_step;  // of the write; 0 for none
  };
  for (const Case& c : {Case{"the write succeeds", 0}, Case{"the write fails", 2}}) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(AtomicWriteFile(path, original, 0600), 0);  // a new file: read afresh
    RegKey key;
    ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, "Key1", &key), kErrorSuccess);
    SetAtomicWriteFaultCountdown(c.fault_step);
    const int rc = key.SetBinary("Value1", std::vector<uint8_t>(kNew.begin(), kNew.end()));
    SetAtomicWriteFaultCountdown(0);
    std::vector<uint8_t> data;
    uint32_t type = 0;
    ASSERT_EQ(key.QueryValue("Value1", &type, &data), kErrorSuccess);
    if (c.fault_step == 0) {
      ASSERT_EQ(rc, kErrorSuccess);
      EXPECT_EQ(ReadFile(path), AsRewritten(original, data_at, kNew));
      EXPECT_EQ(data, std::vector<uint8_t>(kNew.begin(), kNew.end()));
    } else {
      ASSERT_NE(rc, kErrorSuccess);
      EXPECT_EQ(ReadFile(path), original);
      EXPECT_EQ(data, std::vector<uint8_t>(8, 0x5A));  // what this process reads is unchanged
    }
    for (const char* other : {"Key0", "Key2"}) {
      RegKey sibling;
      ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, other, &sibling), kErrorSuccess);
      std::vector<RegValue> values;
      ASSERT_EQ(sibling.Values(&values), kErrorSuccess);
      ASSERT_EQ(values.size(), 3u);
      EXPECT_EQ(values[2].name, "Value2");
      EXPECT_EQ(values[2].data, std::vector<uint8_t>(8, 0x5A));
    }
  }
}

TEST_F(Registry, ThreadsThatFirstReadOneKeyTogetherAllSeeAllItsValues) {
  // The first reads of a key decode its values; the others wait for them.
  ASSERT_EQ(::mkdir(RegistryDirectory().c_str(), 0700), 0);
  ASSERT_EQ(AtomicWriteFile(HiveFilePath(Hive::kCurrentUser), MakeHiveFile(2, 2000, 4), 0600), 0);
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<size_t> seen(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      RegKey key;
      if (RegKey::Open(Hive::kCurrentUser, "Key1", &key) != kErrorSuccess) return;
      for (--waiting; waiting.load() > 0;) std::this_thread::yield();
      std::vector<RegValue> values;
      if (key.Values(&values) != kErrorSuccess) return;
      for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].name != "Value" + std::to_string(i) || values[i].data.size() != 4) return;
      }
      seen[static_cast<size_t>(t)] = values.size();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(seen, std::vector<size_t>(kThreads, 2000));
}

TEST_F(Registry, Issue53_ReadsOfALargeHiveTakeAboutAsLongAsOfASmallOne) {
  // Real time, bounded by the budget. A hive of 1000 keys of 1000 values is
  // about 60 MB, under the 64 MiB a hive may have.
  constexpr int kReads = 1000;
  constexpr auto kBudget = std::chrono::seconds(3);
  const std::string large = MakeHiveFile(1000, 1000, 40);
  ASSERT_GT(large.size(), 55u << 20);
  ASSERT_LT(large.size(), 64u << 20);

  ASSERT_EQ(::mkdir(RegistryDirectory().c_str(), 0700), 0);
  ASSERT_EQ(AtomicWriteFile(HiveFilePath(Hive::kCurrentUser), MakeHiveFile(10, 10, 40), 0600), 0);
  int small_done = 0;
  double small_s = TimeReads(10, 10, kReads, kBudget, &small_done);
  ASSERT_EQ(small_done, kReads);

  ASSERT_EQ(AtomicWriteFile(HiveFilePath(Hive::kCurrentUser), large, 0600), 0);
  // The first reads decode: the file once, and each key's values at its
  // first read. These reads touch every key.
  int first_done = 0;
  double first_s = TimeReads(1000, 1000, kReads, std::chrono::seconds(60), &first_done);
  ASSERT_EQ(first_done, kReads) << RegLastErrorDetail();
  int large_done = 0;
  double large_s = TimeReads(1000, 1000, kReads, kBudget, &large_done);
  // The main program stores its state twice at every start; each store
  // writes the whole file, so it takes what writing 60 MB takes.
  const auto write_start = std::chrono::steady_clock::now();
  RegKey state;
  ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, "Software\\Zorvik\\Kestrova", &state),
            kErrorSuccess);
  ASSERT_EQ(state.SetDword("OpenState", 1), kErrorSuccess);
  ASSERT_EQ(state.SetDword("OpenState", 0), kErrorSuccess);
  const double write_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - write_start).count();
  std::printf(
      "%d reads: small hive %.3f s; %zu-byte hive %.3f s after %.3f s for the first %d; "
      "three writes %.3f s\n",
      kReads, small_s, large.size(), large_s, first_s, kReads, write_s);
  EXPECT_EQ(large_done, kReads) << "only " << large_done << " reads in " << large_s << " s";
  EXPECT_LT(write_s, 3 * kBudget.count());
}

}  // namespace
}  // namespace kplatform
