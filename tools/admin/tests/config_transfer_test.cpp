// Export and import against a registry store of the test's own: the export
// rules, "Install" at every depth, round trips, bad files that must leave
// the hive file byte-identical, and store failures during an import.
#include "config_transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config_records.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kadmin {
namespace {

using kplatform::Hive;
using kplatform::kErrorSuccess;
using kplatform::RegKey;

using testing::KeyRecord;
using testing::ManyValues;
using testing::ValueRecord;
using testing::WithSum;
using testing::Word;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class ConfigTransfer : public ::testing::Test {
 protected:
  ktest::TempDir dir_;
  std::unique_ptr<ktest::ScopedEnv> env_ =
      std::make_unique<ktest::ScopedEnv>("KESTROVA_REGISTRY", dir_.Join("registry").c_str());

  // A key below the base key ("" the base key itself), created.
  RegKey Key(const std::string& sub) {
    RegKey key;
    const std::string path =
        sub.empty() ? std::string(kBaseKeyPath) : std::string(kBaseKeyPath) + "\\" + sub;
    EXPECT_EQ(RegKey::Create(Hive::kCurrentUser, path, &key), kErrorSuccess);
    return key;
  }
  bool HasKey(const std::string& sub) {
    RegKey key;
    return RegKey::Open(Hive::kCurrentUser, std::string(kBaseKeyPath) + "\\" + sub, &key) ==
           kErrorSuccess;
  }
  // Switches to an empty store in another directory.
  void UseFreshRegistry(const std::string& name) {
    // The old variable goes first: it puts back the value from before the
    // test, which must not outlive the new one (it names the user's store).
    env_.reset();
    env_ = std::make_unique<ktest::ScopedEnv>("KESTROVA_REGISTRY", dir_.Join(name).c_str());
  }
  std::string HiveBytes() { return ktest::ReadFile(kplatform::HiveFilePath(Hive::kCurrentUser)); }
  // The configuration as an export sees it.
  std::string Exported() {
    RegKey base;
    if (RegKey::Open(Hive::kCurrentUser, kBaseKeyPath, &base) != kErrorSuccess) return "<none>";
    ConfigTree tree;
    AdminMessage failure;
    if (!ExportKey(base, &tree, &failure))
      return std::string("<failed: ") + MessageText(failure) + ">";
    return EncodeRecords(tree);
  }

  // Strings, DWORDs, binary, an unusual type code, nested keys, an
  // "Install" that must stay where it is.
  void FillConfiguration() {
    RegKey base = Key("");
    ASSERT_EQ(base.SetString("ScriptDir", "/opt/kestrova/Scripts"), kErrorSuccess);
    ASSERT_EQ(base.SetDword("TesterType", 1), kErrorSuccess);
    ASSERT_EQ(base.SetBinary("Limit", {0, 0, 0, 0, 0, 0, 0xf0, 0x3f}), kErrorSuccess);
    ASSERT_EQ(base.SetValue("Odd", 11, "\x01\x02\x03\x04\x05\x06\x07\x08", 8), kErrorSuccess);
    ASSERT_EQ(Key("Install").SetString("InstallDir", "/opt/kestrova"), kErrorSuccess);
    ASSERT_EQ(Key("Printer\\Fonts").SetBinary("Small", std::vector<uint8_t>(60, 7)), kErrorSuccess);
    ASSERT_EQ(Key("Printer").SetString("Name", "PDF"), kErrorSuccess);
    Key("Empty");
  }
};

TEST_F(ConfigTransfer, ExportWritesTheWorkedExample) {
  RegKey base = Key("");
  ASSERT_EQ(base.SetString("A", "x"), kErrorSuccess);
  Key("B");
  const std::string file = dir_.Join("Kestrova.Cfg");
  ASSERT_EQ(ExportConfig(file), AdminMessage::kExportDone);
  EXPECT_EQ(ktest::ReadFile(file),
            std::string("\xf9\x01\x00\x00"
                        "\x56\x01\x00\x00\x00\x41\x01\x00\x00\x00\x02\x00\x00\x00\x78\x00"
                        "\x4B\x01\x00\x00\x00\x42\x2B\x2D",
                        28));
}

TEST_F(ConfigTransfer, InstallIsSkippedByExactNameAtEveryDepth) {
  ASSERT_EQ(Key("Install").SetDword("Inhibit", 1), kErrorSuccess);
  ASSERT_EQ(Key("A\\install").SetDword("Lower", 2), kErrorSuccess);
  ASSERT_EQ(Key("A\\Deep\\Install").SetDword("Kept", 3), kErrorSuccess);
  ASSERT_EQ(Key("B\\INSTALL").SetDword("Upper", 4), kErrorSuccess);
  RegKey base = Key("");
  ConfigTree tree;
  AdminMessage failure;
  ASSERT_TRUE(ExportKey(base, &tree, &failure));
  ASSERT_EQ(tree.keys.size(), 2u);
  EXPECT_EQ(tree.keys[0].first, "A");
  const ConfigTree& a = tree.keys[0].second;
  ASSERT_EQ(a.keys.size(), 2u);
  EXPECT_EQ(a.keys[0].first, "install");
  EXPECT_EQ(a.keys[0].second.values.size(), 1u);
  EXPECT_EQ(a.keys[1].first, "Deep");
  EXPECT_TRUE(a.keys[1].second.empty()) << "Deep\\Install was exported";
  EXPECT_EQ(tree.keys[1].second.keys.at(0).first, "INSTALL");
}

TEST_F(ConfigTransfer, ClearKeepsInstallAndTheKeysThatHoldOne) {
  ASSERT_EQ(Key("Install").SetDword("Inhibit", 1), kErrorSuccess);
  ASSERT_EQ(Key("A").SetDword("Gone", 1), kErrorSuccess);
  ASSERT_EQ(Key("A\\install").SetDword("Lower", 2), kErrorSuccess);
  ASSERT_EQ(Key("A\\Deep\\Install").SetDword("Kept", 3), kErrorSuccess);
  ASSERT_EQ(Key("A\\Deep").SetDword("Gone", 3), kErrorSuccess);
  ASSERT_EQ(Key("B\\C").SetDword("Gone", 4), kErrorSuccess);
  ASSERT_EQ(Key("").SetDword("Gone", 5), kErrorSuccess);
  int calls = 0;
  ASSERT_EQ(RegKey::Root(Hive::kCurrentUser)
                .EditTree(kBaseKeyPath,
                          [&](ConfigTree& configuration) {
                            ++calls;
                            ClearKey(&configuration);
                            return kErrorSuccess;
                          }),
            kErrorSuccess);
  EXPECT_EQ(calls, 1);

  uint32_t v = 0;
  EXPECT_EQ(Key("Install").QueryDword("Inhibit", &v), kErrorSuccess);
  EXPECT_EQ(Key("A\\Deep\\Install").QueryDword("Kept", &v), kErrorSuccess);
  EXPECT_FALSE(HasKey("A\\install"));
  EXPECT_FALSE(HasKey("B"));
  EXPECT_EQ(Key("A").QueryDword("Gone", &v), kplatform::kErrorFileNotFound);
  EXPECT_EQ(Key("A\\Deep").QueryDword("Gone", &v), kplatform::kErrorFileNotFound);
  EXPECT_EQ(Key("").QueryDword("Gone", &v), kplatform::kErrorFileNotFound);
}

TEST_F(ConfigTransfer, ImportIntoAnEmptyRegistryReproducesTheExport) {
  FillConfiguration();
  const std::string first = dir_.Join("first.cfg"), second = dir_.Join("second.cfg");
  ASSERT_EQ(ExportConfig(first), AdminMessage::kExportDone);
  const std::string before = Exported();

  UseFreshRegistry("empty");
  ASSERT_EQ(ImportConfig(first), AdminMessage::kImportDone);
  EXPECT_EQ(Exported(), before);
  ASSERT_EQ(ExportConfig(second), AdminMessage::kExportDone);
  EXPECT_EQ(ktest::ReadFile(second), ktest::ReadFile(first));
  uint32_t type = 0;
  std::vector<uint8_t> data;
  ASSERT_EQ(Key("").QueryValue("Odd", &type, &data), kErrorSuccess);
  EXPECT_EQ(type, 11u);
  EXPECT_FALSE(HasKey("Install")) << "an import wrote an Install key";
}

TEST_F(ConfigTransfer, ImportReplacesTheConfigurationButNotInstall) {
  FillConfiguration();
  const std::string file = dir_.Join("in.cfg");
  ktest::WriteFile(file, WithSum(ValueRecord("TesterType", 4, Word(0)) + KeyRecord("New", "")));
  ASSERT_EQ(ImportConfig(file), AdminMessage::kImportDone);
  EXPECT_EQ(Exported(), ValueRecord("TesterType", 4, Word(0)) + KeyRecord("New", ""));
  std::string dir;
  EXPECT_EQ(Key("Install").QueryString("InstallDir", &dir), kErrorSuccess);
  EXPECT_EQ(dir, "/opt/kestrova");
}

TEST_F(ConfigTransfer, OversizedValueEndsTheExportWithoutAFile) {
  ASSERT_EQ(Key("").SetBinary("Big", std::vector<uint8_t>(16385, 1)), kErrorSuccess);
  const std::string fresh = dir_.Join("fresh.cfg");
  EXPECT_EQ(ExportConfig(fresh), AdminMessage::kErrorRetrievingData);
  EXPECT_FALSE(Exists(fresh));
  const std::string old = dir_.Write("old.cfg", "old bytes");
  EXPECT_EQ(ExportConfig(old), AdminMessage::kErrorRetrievingData);
  EXPECT_EQ(ktest::ReadFile(old), "old bytes");
}

TEST_F(ConfigTransfer, FailedExportWritesLeaveTheOldFile) {
  FillConfiguration();
  const std::string old = dir_.Write("old.cfg", "old bytes");
  // Steps of the replacement: create, write, fsync, close, rename.
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    kplatform::SetAtomicWriteFaultCountdown(step);
    const AdminMessage got = ExportConfig(old);
    kplatform::SetAtomicWriteFaultCountdown(0);
    EXPECT_EQ(got, AdminMessage::kErrorWritingExportFile);
    EXPECT_EQ(ktest::ReadFile(old), "old bytes");
  }
  EXPECT_EQ(ExportConfig(dir_.Join("no such dir/x.cfg")), AdminMessage::kErrorOpeningExportFile);
}

// As written for Windows, a failed export left 00 00 00 00, and importing
// that cleared the whole configuration.
TEST_F(ConfigTransfer, Issue47_NothingToExportWritesNoFileAndEmptyFilesDoNotImport) {
  const std::string file = dir_.Join("Kestrova.Cfg");
  EXPECT_EQ(CheckExportable(), AdminMessage::kNoDataToExport) << "no base key";
  EXPECT_EQ(ExportConfig(file), AdminMessage::kNoDataToExport);
  ASSERT_EQ(Key("Install").SetDword("Inhibit", 1), kErrorSuccess);
  EXPECT_EQ(CheckExportable(), AdminMessage::kNoDataToExport) << "only Install";
  EXPECT_EQ(ExportConfig(file), AdminMessage::kNoDataToExport);
  EXPECT_FALSE(Exists(file));
  const std::string old = dir_.Write("old.cfg", "old bytes");
  EXPECT_EQ(ExportConfig(old), AdminMessage::kNoDataToExport);
  EXPECT_EQ(ktest::ReadFile(old), "old bytes");

  FillConfiguration();
  EXPECT_EQ(CheckExportable(), AdminMessage::kNone);
  const std::string before = HiveBytes();
  ktest::WriteFile(file, std::string(4, '\0'));
  EXPECT_EQ(ImportConfig(file), AdminMessage::kInvalidFormat);
  EXPECT_EQ(HiveBytes(), before);
}

// As written for Windows, the import cleared the configuration after
// checking only the sum, then stopped at the first broken record.
TEST_F(ConfigTransfer, Issue47_BadFilesLeaveTheHiveFileByteIdentical) {
  FillConfiguration();
  const std::string good = WithSum(ValueRecord("A", 1, std::string("x\0", 2)) + KeyRecord("B", ""));
  std::string last_changed = good;
  last_changed.back() ^= 1;
  struct Case {
    const char* why;
    std::string file;
    AdminMessage want;
  };
  const Case kCases[] = {
      {"last byte changed", last_changed, AdminMessage::kInvalidFormat},
      {"a cut V after good records",
       WithSum(KeyRecord("B", "") + ValueRecord("A", 1, "xyz").substr(0, 12)),
       AdminMessage::kErrorReadingInputFile},
      {"a K without name", WithSum(ValueRecord("A", 4, "1234") + KeyRecord("", "")),
       AdminMessage::kInvalidFormat},
      {"+ without K", WithSum(ValueRecord("A", 4, "1234") + "+-"), AdminMessage::kInvalidFormat},
      {"unbalanced +", WithSum(ValueRecord("A", 4, "1234") + std::string("K\x01\0\0\0B+", 7)),
       AdminMessage::kInvalidFormat},
      {"a name of 1024", WithSum(ValueRecord(std::string(1024, 'n'), 1, "")),
       AdminMessage::kInvalidFormat},
      {"data of 16385", WithSum(ValueRecord("A", 3, std::string(16385, 'd'))),
       AdminMessage::kInvalidFormat},
      {"\\ in a key name", WithSum(KeyRecord("Printer\\..\\Install", "")),
       AdminMessage::kInvalidFormat},
      {"no records", std::string(4, '\0'), AdminMessage::kInvalidFormat},
      {"random bytes", std::string("\x93\x11\xfe\x00\x42K+-V", 9), AdminMessage::kInvalidFormat},
      {"shorter than its checksum", "\x01", AdminMessage::kErrorReadingInputFile},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string before = HiveBytes();
    const std::string file = dir_.Write("bad.cfg", c.file);
    EXPECT_EQ(ImportConfig(file), c.want);
    EXPECT_EQ(HiveBytes(), before);
  }
  EXPECT_EQ(ImportConfig(dir_.Join("missing.cfg")), AdminMessage::kErrorOpeningImportFile);
}

// The store bounds a key's whole path, base key included: a file that
// nests deeper than what is left below the base key is refused before the
// configuration is cleared, never half imported and put back.
TEST_F(ConfigTransfer, KeysNestedPastTheStoresPathLimitAreRefusedUntouched) {
  ASSERT_EQ(kMaxImportDepth, 509);
  struct Case {
    int levels;
    AdminMessage want;
  };
  const Case kCases[] = {{509, AdminMessage::kImportDone},
                         {510, AdminMessage::kInvalidFormat},
                         {512, AdminMessage::kInvalidFormat},
                         {513, AdminMessage::kInvalidFormat}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.levels);
    UseFreshRegistry("registry" + std::to_string(c.levels));
    FillConfiguration();
    std::string nested = ValueRecord("Leaf", 4, "1234");
    std::string deepest;
    for (int i = 0; i < c.levels; ++i) {
      nested = KeyRecord("k", nested);
      deepest += i == 0 ? "k" : "\\k";
    }
    const std::string before = HiveBytes();
    const std::string file = dir_.Write("deep.cfg", WithSum(nested));
    EXPECT_EQ(ImportConfig(file), c.want);
    if (c.want == AdminMessage::kImportDone) {
      RegKey leaf;
      ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, std::string(kBaseKeyPath) + "\\" + deepest, &leaf),
                kErrorSuccess);
      EXPECT_FALSE(HasKey("Printer")) << "the import replaced the configuration";
    } else {
      EXPECT_EQ(HiveBytes(), before);
    }
  }
}

// With no configuration yet, a bad file must not even create the base key.
TEST_F(ConfigTransfer, Issue47_BadFileDoesNotCreateTheBaseKey) {
  RegKey other;
  ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, "Software\\Other", &other), kErrorSuccess);
  const std::string before = HiveBytes();
  const std::string file = dir_.Write("bad.cfg", WithSum(KeyRecord("", "")));
  EXPECT_EQ(ImportConfig(file), AdminMessage::kInvalidFormat);
  EXPECT_EQ(HiveBytes(), before);
  EXPECT_EQ(Exported(), "<none>");
}

// A "K" record could name "Install" and write into the installation's key.
TEST_F(ConfigTransfer, Issue47_ImportNeverWritesIntoInstall) {
  FillConfiguration();
  ASSERT_EQ(Key("Printer\\Install").SetDword("Kept", 1), kErrorSuccess);
  struct Case {
    const char* why;
    std::string records;
    AdminMessage want;
  };
  const Case kCases[] = {
      {"Install by name", KeyRecord("Install", ValueRecord("InstallDir", 1, "/x")),
       AdminMessage::kInvalidFormat},
      {"Install by name deeper", KeyRecord("New", KeyRecord("Install", "")),
       AdminMessage::kInvalidFormat},
      {"install where Install exists", KeyRecord("install", ValueRecord("InstallDir", 1, "/x")),
       AdminMessage::kInvalidFormat},
      {"INSTALL where Install exists deeper", KeyRecord("printer", KeyRecord("INSTALL", "")),
       AdminMessage::kInvalidFormat},
      {"a path through \\", KeyRecord("Printer\\Install", ""), AdminMessage::kInvalidFormat},
      {"install where none exists",
       KeyRecord("New", KeyRecord("install", ValueRecord("V", 4, Word(1)))),
       AdminMessage::kImportDone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string before = HiveBytes();
    const std::string file = dir_.Write("in.cfg", WithSum(c.records));
    EXPECT_EQ(ImportConfig(file), c.want);
    if (c.want != AdminMessage::kImportDone) {
      EXPECT_EQ(HiveBytes(), before);
    }
    std::string installed;
    EXPECT_EQ(Key("Install").QueryString("InstallDir", &installed), kErrorSuccess);
    EXPECT_EQ(installed, "/opt/kestrova");
    uint32_t kept = 0;
    EXPECT_EQ(Key("Printer\\Install").QueryDword("Kept", &kept), kErrorSuccess);
  }
}

// A store that fails part way through the import once lost the rest of the
// configuration. The import is now one replacement of the hive file: a
// failed step before its rename leaves the old configuration, a failed
// directory sync after it the new one (its durability unproven, which is
// reported); never a part of either.
TEST_F(ConfigTransfer, Issue47_StoreFailureDuringImportPutsTheOldConfigurationBack) {
  FillConfiguration();
  const std::string old_config = Exported();
  const std::string file = dir_.Join("new.cfg");
  const std::string new_records =
      ValueRecord("TesterType", 4, Word(0)) + ValueRecord("Name", 1, "Shop") +
      KeyRecord("Printer",
                ValueRecord("Name", 1, "Laser") + KeyRecord("Fonts", ValueRecord("Big", 3, "bb")));
  ktest::WriteFile(file, WithSum(new_records));
  // Create, write, fsync, close, rename, directory sync.
  constexpr int kSteps = 6;
  for (int step = 1; step <= kSteps; ++step) {
    SCOPED_TRACE(step);
    const std::string before = HiveBytes();
    kplatform::SetAtomicWriteFaultCountdown(step);
    const AdminMessage got = ImportConfig(file);
    kplatform::SetAtomicWriteFaultCountdown(0);
    EXPECT_EQ(got, AdminMessage::kErrorWritingValue) << MessageText(got);
    if (step < kSteps) {
      EXPECT_EQ(HiveBytes(), before);
      EXPECT_EQ(Exported(), old_config);
    } else {
      EXPECT_EQ(Exported(), new_records);
    }
    std::string installed;
    EXPECT_EQ(Key("Install").QueryString("InstallDir", &installed), kErrorSuccess);
  }
  ASSERT_EQ(ImportConfig(file), AdminMessage::kImportDone);
  EXPECT_EQ(Exported(), new_records);
}

// An import in a child process, which kills itself before step `step` of
// the hive's replacement (0: never), or is killed by this process after
// `kill_after` (zero: never). True when it died of the kill.
bool ImportInAChild(const std::string& file, int step,
                    std::chrono::microseconds kill_after = std::chrono::microseconds(0)) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (step > 0) kplatform::SetAtomicWriteFaultCountdown(step, kplatform::AtomicWriteFault::kKill);
    ::_exit(ImportConfig(file) == AdminMessage::kImportDone ? 0 : 3);
  }
  if (kill_after.count() > 0) {
    std::this_thread::sleep_for(kill_after);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return false;
}

// Each value of an import was once a write of its own: a kill part way
// through left the configuration cleared and some of the file's values.
TEST_F(ConfigTransfer, Harden6_AnImportKilledAtAnyMomentLeavesTheOldOrTheNewHive) {
  FillConfiguration();
  const std::string hive_path = kplatform::HiveFilePath(Hive::kCurrentUser);
  const std::string file = dir_.Write("large.cfg", EncodeConfigFile(ManyValues(5000)));
  const std::string old_hive = HiveBytes();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(ImportInAChild(file, 0));
  const auto whole_import = std::chrono::steady_clock::now() - start;
  const std::string new_hive = HiveBytes();
  ASSERT_NE(new_hive, old_hive);
  EXPECT_EQ(Exported(), EncodeRecords(ManyValues(5000)));

  // Killed before each step of the write in turn, until one runs through.
  int step = 1;
  for (; step <= 64; ++step) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    ktest::WriteFile(hive_path, old_hive);
    if (!ImportInAChild(file, step)) break;
    const std::string left = HiveBytes();
    EXPECT_TRUE(left == old_hive || left == new_hive) << "a mix of " << left.size() << " bytes";
    // Before the rename the old hive, from the directory sync on the new.
    EXPECT_EQ(left == new_hive, step == 6);
  }
  EXPECT_EQ(step, 7) << "create, write, fsync, close, rename, directory sync";

  // Killed at moments spread over a whole import's time, reading the file
  // and building the tree included.
  std::mt19937 random(83);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole_import);
  for (int k = 0; k < 8; ++k) {
    const auto at = std::chrono::microseconds(
        1 + std::uniform_int_distribution<int64_t>(0, span.count())(random));
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us");
    ktest::WriteFile(hive_path, old_hive);
    ImportInAChild(file, 0, at);
    const std::string left = HiveBytes();
    EXPECT_TRUE(left == old_hive || left == new_hive) << "a mix of " << left.size() << " bytes";
  }
  // A later write clears what the killed writers left.
  ASSERT_EQ(Key("").SetDword("After", 1), kErrorSuccess);
  std::vector<kplatform::DirEntry> entries;
  ASSERT_EQ(kplatform::ListDirectory(dir_.Join("registry"), &entries), 0);
  for (const auto& e : entries) EXPECT_EQ(e.name.find(".tmp."), std::string::npos) << e.name;
}

// kestrova may write the registry while an import runs: each program's
// writes are whole under the registry's lock, and the import replaces only
// the base key's tree.
TEST_F(ConfigTransfer, Harden6_AnotherProgramWritingMeanwhileLosesNothing) {
  FillConfiguration();
  const std::string file = dir_.Write("large.cfg", EncodeConfigFile(ManyValues(2000)));
  constexpr int kWrites = 60;
  const pid_t pid = ::fork();
  if (pid == 0) {
    RegKey other;
    bool ok = RegKey::Create(Hive::kCurrentUser, "Software\\Other", &other) == kErrorSuccess;
    for (int i = 0; i < kWrites && ok; ++i) ok = other.SetDword("V" + std::to_string(i), i) == 0;
    ::_exit(ok ? 0 : 3);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ImportConfig(file), AdminMessage::kImportDone);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  RegKey other;
  ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, "Software\\Other", &other), kErrorSuccess);
  for (int i = 0; i < kWrites; ++i) {
    uint32_t v = 0;
    EXPECT_EQ(other.QueryDword("V" + std::to_string(i), &v), kErrorSuccess) << i;
  }
  EXPECT_EQ(Exported(), EncodeRecords(ManyValues(2000)));
  std::string installed;
  EXPECT_EQ(Key("Install").QueryString("InstallDir", &installed), kErrorSuccess);
}

}  // namespace
}  // namespace kadmin
