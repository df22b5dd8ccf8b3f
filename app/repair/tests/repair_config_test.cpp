// The repair configuration as a whole: loading both trees, the lookups'
// precedence, the Imei.Ref choice and append, the hooks the core calls.
#include "repair/repair_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/config/config_dirs.h"
#include "core/unit/current_unit.h"
#include "core/unit/gprs_mode.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "ktest/temp_dir.h"

namespace kestrova {

// Google Test finds a PrintTo overload by argument-dependent lookup, so it sits in the namespace
// of ImeiRefEntry and makes a failed comparison print an entry as {tac|maker|type} instead of raw
// bytes.
void PrintTo(const ImeiRefEntry& e, std::ostream* os) {
  *os << "{" << e.tac << "|" << e.manufacturer << "|" << e.type << "}";
}

namespace {

// Each test gets its own temporary configuration directory. It starts and ends with the global
// repair state, GPRS modes, installed services and the current unit's maker emptied, so no test
// sees what another loaded.
class RepairConfigTest : public ::testing::Test {
 protected:
  RepairConfigTest() {
    // Every path the loader reads is built below this directory; the helpers write below its
    // English/ subdirectory, where the Standard and Custom trees are looked for.
    cfg::Configdir = dir_.path();
    // The missing-directory warning is given once per run; clearing it here lets each test see its
    // own warning again.
    ResetConfigDirWarnings();
    TheRepairConfigState().Reset();
    TheGprsModes().Reset();
  }
  ~RepairConfigTest() override {
    TheRepairConfigState().Reset();
    TheGprsModes().Reset();
    // Some tests put hooks into the shared Services table; removing them here keeps them out of
    // later tests.
    RemoveRepairConfigServices();
    // Tests that give the current unit a maker and type would otherwise leave them for the next
    // test's lookups.
    TheCurrentUnit().SetManufacturerType("", "");
  }

  // Writes below English/.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.Join("English/" + name);
    // Creating the parent directories first lets a test write a deep file such as
    // Standard/WarrantyCodes/Any/Index in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ktest::WriteFile(path, text);
    return path;
  }
  // Creating both trees empty keeps LoadRepairConfig from warning that one is missing, which tests
  // that count boxes would see.
  void MakeDirs() {
    std::filesystem::create_directories(dir_.Join("English/Standard"));
    std::filesystem::create_directories(dir_.Join("English/Custom"));
  }
  // A code set "name dir" in the Index of one tree and kind, with one C
  // section of one code.
  void CodeSet(const std::string& tree, const std::string& kind, const std::string& name,
               const std::string& dir) {
    // The kind's Index gets one "name dir" line per set. The set's own Index gets a C section
    // named "<tree> <name>", so Found reports which tree and name won: CodeSet("Custom",
    // "WarrantyCodes", "490154", "490154") is found as "Custom 490154".
    const std::string index = tree + "/" + kind + "/Index";
    std::string old;
    // The old Index is read and written back with the new line appended, so several sets share one
    // kind's Index; CR LF ends each line.
    if (std::filesystem::exists(dir_.Join("English/" + index))) {
      old = ktest::ReadFile(dir_.Join("English/" + index));
    }
    Write(index, old + name + " " + dir + "\r\n");
    Write(tree + "/" + kind + "/" + dir + "/Index", "C,K," + tree + " " + name + ",c.txt,S\r\n");
    Write(tree + "/" + kind + "/" + dir + "/c.txt", "[OPTIONS]\r\n[Main]\r\nA = a\r\n");
  }
  // The section name of the set a lookup found.
  std::string Found(bool warranty, const std::string& maker, const std::string& imei,
                    std::string* forms = nullptr) {
    std::string path;
    RepairIndexTree* tree = GetCodeSetFor(warranty, maker, imei, &path);
    if (forms != nullptr) *forms = path;
    // An empty tree is reported like a failed lookup, so both read as "none".
    return tree == nullptr || tree->empty() ? "none" : tree->front().name;
  }

  ktest::TempDir dir_;
  // Catches the message boxes the loader would show, so tests can count them and read their
  // caption and text.
  MessageBoxRecorder boxes_;
};

// Reset gives what a fresh program has: nothing loaded and no chooser, so
// the first of several candidates is taken.
TEST(RepairConfigState, ResetForgetsTheLoadAndTheChooser) {
  RepairConfigState& state = TheRepairConfigState();
  state.config.custom_imei.push_back({"490154", "Zed", "Z1"});
  state.config.loaded = true;
  state.chooser = [](const ImeiRefList&) { return 1; };
  state.Reset();
  EXPECT_FALSE(TheRepairConfig().loaded);
  EXPECT_TRUE(TheRepairConfig().custom_imei.empty());
  EXPECT_FALSE(FindManufacturerByTac("490154203237518").has_value());
  const ImeiRefList two = {{"490154", "Zed", "Z1"}, {"490154", "Yon", "Y1"}};
  const std::optional<ImeiRefEntry> chosen = ChooseManufacturer(two);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->manufacturer, "Zed");
}

// The table walks the lookup order: Custom TAC, Standard TAC, Custom maker, Standard maker, Custom
// "*", Standard "*". Maker names compare without letter case, and an empty maker skips both maker
// steps. A five-digit name is compared as a maker name, never as a TAC.
TEST_F(RepairConfigTest, FindCodeSetPrecedence) {
  struct Case {
    const char* why;
    std::vector<std::pair<const char*, const char*>> sets;  // tree, name
    const char* maker;
    const char* want;
  };
  const Case kCases[] = {
      {"Custom TAC first",
       {{"Custom", "490154"}, {"Standard", "490154"}, {"Custom", "Maker"}, {"Custom", "*"}},
       "Maker", "Custom 490154"},
      {"Standard TAC before any maker set",
       {{"Standard", "490154"}, {"Custom", "Maker"}, {"Standard", "Maker"}},
       "Maker", "Standard 490154"},
      {"Custom maker, any case", {{"Custom", "Maker"}, {"Standard", "Maker"}}, "MAKER",
       "Custom Maker"},
      {"Standard maker", {{"Standard", "maker"}, {"Custom", "*"}}, "Maker", "Standard maker"},
      {"Custom star", {{"Standard", "*"}, {"Custom", "*"}, {"Standard", "Other"}}, "Maker",
       "Custom *"},
      {"Standard star", {{"Standard", "*"}, {"Custom", "490155"}}, "Maker", "Standard *"},
      {"no maker known: TAC or star only", {{"Custom", "Maker"}, {"Standard", "*"}}, "",
       "Standard *"},
      {"nothing", {{"Custom", "Other"}}, "Maker", "none"},
      {"a five-digit name is a maker name", {{"Custom", "49015"}}, "Maker", "none"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case rebuilds the tree from nothing, so sets from an earlier case cannot win.
    std::filesystem::remove_all(dir_.Join("English"));
    for (const auto& [tree, name] : c.sets) {
      // The "*" set lives in a directory named "star"; every other set's directory carries its own
      // name.
      const std::string d = std::string(name) == "*" ? "star" : std::string(name);
      CodeSet(tree, "WarrantyCodes", name, d);
    }
    // Called after the sets are written, so the tree a case did not use still exists and no
    // warning box appears.
    MakeDirs();
    FreeRepairConfig();
    LoadRepairConfig();
    // The IMEI's first six digits, 490154, are the TAC compared against set names.
    EXPECT_EQ(Found(true, c.maker, "490154203237518"), c.want);
    // Only WarrantyCodes sets were written, so the non-warranty lookup must find nothing in every
    // case.
    EXPECT_EQ(Found(false, c.maker, "490154203237518"), "none") << "the other kind is separate";
  }
  // A single check covers all cases: no case may show a box, and on failure the last box's text is
  // printed.
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
}

// The Forms path is the found set's own directory plus "Forms", in whichever tree and kind it was
// found. Here that is a Standard TAC set for warranty and the Custom "*" set for non-warranty.
TEST_F(RepairConfigTest, FormsListPathLiesWhereTheSetWasFound) {
  CodeSet("Standard", "WarrantyCodes", "490154", "Tac");
  CodeSet("Custom", "WarrantyCodes", "Maker", "MakerSet");
  CodeSet("Custom", "NonWarrantyCodes", "*", "Local");
  LoadRepairConfig();
  std::string forms;
  EXPECT_EQ(Found(true, "Maker", "490154203237518", &forms), "Standard 490154");
  EXPECT_EQ(forms, dir_.Join("English/Standard/WarrantyCodes/Tac/Forms"));
  EXPECT_EQ(Found(false, "Maker", "490154203237518", &forms), "Custom *");
  EXPECT_EQ(forms, dir_.Join("English/Custom/NonWarrantyCodes/Local/Forms"));
  // A lookup that finds nothing empties the path instead of leaving the caller's old value.
  std::string path = "old";
  EXPECT_EQ(GetCodeSetFor(true, "Nobody", "111111", &path), nullptr);
  EXPECT_EQ(path, "");

  // These calls take a maker alone: "maker" reaches the Custom "Maker" set without letter case,
  // and the non-warranty "*" set takes any maker.
  GetWarrantyFormsListPath("maker", &path);
  EXPECT_EQ(path, dir_.Join("English/Custom/WarrantyCodes/MakerSet/Forms"));
  GetNonWarrantyFormsListPath("anything", &path);
  EXPECT_EQ(path, dir_.Join("English/Custom/NonWarrantyCodes/Local/Forms"));
  GetWarrantyFormsListPath("Nobody", &path);
  EXPECT_EQ(path, "");

  // TAC 111111 names no set, so GetWarrantyCodeSet falls back to the current unit's maker and
  // finds the Custom "Maker" set.
  TheCurrentUnit().SetManufacturerType("Maker", "T");
  EXPECT_NE(GetWarrantyCodeSet("111111000000000", &forms), nullptr);
  EXPECT_EQ(forms, dir_.Join("English/Custom/WarrantyCodes/MakerSet/Forms"));
  EXPECT_NE(GetNonWarrantyCodeSet("111111000000000", &forms), nullptr);
}

// Directory and file names differ in letter case from how the Indexes name them (INDEX,
// warrantycodes, any against Any, Disp.TXT against disp.txt, TWO.txt against two.txt), and every
// file is still found and read.
TEST_F(RepairConfigTest, LoadReadsTheWholeTreeWithCaseFreeNames) {
  Write("Standard/warrantycodes/INDEX", "* Any\r\n");
  Write("Standard/warrantycodes/any/index",
        "C,DISP,Display,Disp.TXT,S\r\n"
        "P,LCD,Display parts,lcd,M,DISP\r\n"
        "C,TWO,Second,two.txt,S\r\n");
  Write("Standard/warrantycodes/any/disp.txt", "[OPTIONS]\r\n[Main]\r\nD1 = Dead pixels\r\n");
  Write("Standard/warrantycodes/any/TWO.txt", "[OPTIONS]\r\n[Main]\r\nX = x\r\n");
  Write("Standard/Parts/Index", "* all\r\n");
  Write("Standard/Parts/All/lcd", "P1 M-1 L-1 9.99 LCD Panel\r\n");
  Write("Standard/Parts/All/keys", "K1 M-2 L-2 1.00 KEY Keypad\r\n");
  Write("Standard/Imei.Ref", "490154\tNorvik\tNX 200\r\n");
  Write("Custom/Imei.Ref", "351234 Tessla T 1\r\n");
  Write("Standard/GprsMode.Ref", "[TAC]\r\n490154 A\r\n");
  LoadRepairConfig();
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  const RepairConfig& c = TheRepairConfig();
  EXPECT_TRUE(c.loaded);
  ASSERT_EQ(c.standard_warranty.size(), 1u);
  const RepairIndexTree& tree = c.standard_warranty[0].sections;
  ASSERT_EQ(tree.size(), 2u);
  ASSERT_EQ(tree[0].codes.main_codes.size(), 1u);
  EXPECT_EQ(tree[0].codes.main_codes[0].text, "Dead pixels");
  ASSERT_EQ(tree[0].children.size(), 1u);
  // The P line names DISP as its parent, so it becomes the child of the first C section; P
  // sections hold parts, not codes.
  EXPECT_TRUE(tree[0].children[0].codes.main_codes.empty()) << "P sections get no codes";
  EXPECT_EQ(tree[1].codes.main_codes.size(), 1u);
  ASSERT_EQ(c.standard_parts.size(), 1u);
  ASSERT_EQ(c.standard_parts[0].files.size(), 2u);
  // The parts files come in name order, keys before lcd, though lcd was written first.
  EXPECT_EQ(c.standard_parts[0].files[0].name, "keys");
  EXPECT_EQ(c.standard_parts[0].files[1].parts[0].desc, "Panel");
  // Standard separates fields with tabs and Custom with spaces; each file gives one entry.
  EXPECT_EQ(c.standard_imei.size(), 1u);
  EXPECT_EQ(c.custom_imei.size(), 1u);
  EXPECT_TRUE(GprsModeRefLoaded());
  EXPECT_EQ(LookupGprsMode("490154203237518").mode, 0);

  // Freeing drops the trees and the GPRS table; a second free with nothing loaded is harmless.
  FreeRepairConfig();
  EXPECT_FALSE(TheRepairConfig().loaded);
  EXPECT_TRUE(TheRepairConfig().standard_warranty.empty());
  EXPECT_FALSE(GprsModeRefLoaded());
  FreeRepairConfig();  // nothing loaded: nothing happens
}

// The first set's Index has "X" where S or M belongs, and the second set's directory does not
// exist. Each failure shows one box, in Index order, and both sets are still kept, with no
// sections.
TEST_F(RepairConfigTest, AnUnreadableSetIndexLeavesTheSetWithoutSections) {
  MakeDirs();
  Write("Standard/WarrantyCodes/Index", "* Any\r\nNorvik Norvik\r\n");
  Write("Standard/WarrantyCodes/Any/Index", "C,K1,Name,file,X\r\n");
  LoadRepairConfig();
  const RepairConfig& c = TheRepairConfig();
  ASSERT_EQ(c.standard_warranty.size(), 2u);
  EXPECT_TRUE(c.standard_warranty[0].sections.empty());
  EXPECT_TRUE(c.standard_warranty[1].sections.empty());
  const std::vector<RecordedBox> shown = boxes_.boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].text.find("Illegal Single/Multiple Specifier (S, M):- X"), std::string::npos);
  EXPECT_EQ(shown[1].text,
            "File not found::- " + dir_.Join("English/Standard/WarrantyCodes/Norvik/Index"));
}

// Only Standard exists, so the single box names the Custom directory. A reload in the same run
// shows no second box; only ResetConfigDirWarnings, as the fixture calls it, rearms the warning.
TEST_F(RepairConfigTest, MissingDirectoriesAreWarnedOncePerRun) {
  std::filesystem::create_directories(dir_.Join("English/Standard"));
  LoadRepairConfig();
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  EXPECT_EQ(boxes_.last().text, "WARNING: Configuration Directory (" +
                                    dir_.Join("English/Custom") + ") does not exist.");
  FreeRepairConfig();
  LoadRepairConfig();
  EXPECT_EQ(boxes_.count(), 1u) << "a reload in the same run";
}

// Parts files are attached to the P sections of the set a lookup returns, chosen per unit from the
// Parts Index: TAC 490154 gives the Norvik files and maker Tessla gives the Tessla files. All
// three lookups return the same "* Any" code tree, so each one must replace or clear what the one
// before attached.
TEST_F(RepairConfigTest, Issue33_AttachClearsThePartsOfAnEarlierUnit) {
  MakeDirs();
  Write("Standard/WarrantyCodes/Index", "* Any\r\n");
  Write("Standard/WarrantyCodes/Any/Index",
        "C,K1,Display,disp.txt,S\r\n"
        "P,K2,Display parts,lcd,M,K1\r\n"
        "P,K3,Keys,keys,M\r\n");
  Write("Standard/WarrantyCodes/Any/disp.txt", "[OPTIONS]\r\n[Main]\r\nD = d\r\n");
  Write("Standard/Parts/Index", "490154 Norvik\r\nTessla Tessla\r\n");
  Write("Standard/Parts/Norvik/lcd", "P1 M L 1 LCD Norvik panel\r\n");
  Write("Standard/Parts/Norvik/keys", "K1 M L 1 KEY Norvik keys\r\n");
  Write("Standard/Parts/Tessla/lcd", "P2 M L 1 LCD Tessla panel\r\n");
  LoadRepairConfig();
  // Gives the first part's description, or "none" when the section has no parts list or an empty
  // one.
  const auto parts_of = [](const RepairIndexNode& n) {
    return n.parts == nullptr || n.parts->empty() ? std::string("none") : n.parts->front().desc;
  };
  std::string forms;
  // With no maker, the Parts Index's TAC line selects the Norvik files.
  RepairIndexTree* tree = GetCodeSetFor(true, "", "490154203237518", &forms);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(parts_of((*tree)[0].children[0]), "Norvik panel");
  EXPECT_EQ(parts_of((*tree)[1]), "Norvik keys");
  // A Tessla unit: its set has no keys file; a unit with no parts set at all.
  tree = GetCodeSetFor(true, "Tessla", "111111000000000", &forms);
  EXPECT_EQ(parts_of((*tree)[0].children[0]), "Tessla panel");
  // The Tessla set has no keys file, so the Norvik keys from the lookup before must not remain.
  EXPECT_EQ(parts_of((*tree)[1]), "none");
  // No Parts Index line fits this unit, so every section's parts are cleared.
  tree = GetCodeSetFor(true, "Nobody", "111111000000000", &forms);
  EXPECT_EQ(parts_of((*tree)[0].children[0]), "none");
  EXPECT_EQ(parts_of((*tree)[1]), "none");
}

// Manufacturer names come from Standard and then Custom Imei.Ref, followed by set names that are
// neither a TAC nor "*". Names compare with letter case and each appears once, so "Alpha" is
// listed once and "norvik" stands beside "Norvik". Set-name lists put Standard before Custom and
// drop repeats.
TEST_F(RepairConfigTest, NameLists) {
  MakeDirs();
  Write("Standard/Imei.Ref", "490154 Norvik A\r\n490155 Tessla B\r\n490156 Norvik C\r\n");
  Write("Custom/Imei.Ref", "351234 Zelo Z\r\n351235 Tessla T\r\n");
  CodeSet("Standard", "WarrantyCodes", "490154", "t");
  CodeSet("Standard", "WarrantyCodes", "Alpha", "a");
  CodeSet("Standard", "NonWarrantyCodes", "Beta", "b");
  CodeSet("Custom", "WarrantyCodes", "*", "s");
  CodeSet("Custom", "WarrantyCodes", "Alpha", "a2");
  CodeSet("Custom", "NonWarrantyCodes", "norvik", "n");
  LoadRepairConfig();
  EXPECT_EQ(ListManufacturerNames(),
            (std::vector<std::string>{"Norvik", "Tessla", "Zelo", "Alpha", "Beta", "norvik"}));
  EXPECT_EQ(ListWarrantyCodeSetNames(), (std::vector<std::string>{"490154", "Alpha", "*"}));
  EXPECT_EQ(ListNonWarrantyCodeSetNames(), (std::vector<std::string>{"Beta", "norvik"}));
}

// The two files hold eight entries: two Standard entries share 490154, 351234 is in both trees,
// 888888 appears twice in Custom, and 12345 is a five-digit TAC. A recording chooser is installed.
class ImeiRefTest : public RepairConfigTest {
 protected:
  ImeiRefTest() {
    MakeDirs();
    Write("Standard/Imei.Ref",
          "490154 Norvik NX 1\r\n"
          "490154 Tessla T 1\r\n"
          "351234 Norvik N 2\r\n"
          "777777 Std Only\r\n"
          "12345 Short tac\r\n");
    Write("Custom/Imei.Ref",
          "351234 Zelo Z 9\r\n"
          "888888 Local A\r\n"
          "888888 Local\tB\tb\r\n");
    LoadRepairConfig();
    // The chooser keeps each candidate list it is offered and the thread it ran on, and answers
    // with choice_, an index into that list.
    SetManufacturerChooser([this](const ImeiRefList& candidates) {
      offered_.push_back(candidates);
      chooser_thread_ = std::this_thread::get_id();
      return choice_;
    });
  }
  std::string Custom() { return ktest::ReadFile(dir_.Join("English/Custom/Imei.Ref")); }

  std::vector<ImeiRefList> offered_;
  // 1 picks the second candidate.
  int choice_ = 1;
  std::thread::id chooser_thread_;
};

// A Custom entry wins over Standard without asking, and several entries in the tree that answers
// go to the chooser. An IMEI shorter than fifteen digits still matches on its first six, while a
// five-digit TAC matches nothing. The type is everything after the maker, tabs included, as in
// "B\tb".
TEST_F(ImeiRefTest, FindManufacturerByTac) {
  struct Case {
    const char* why;
    const char* imei;
    std::optional<ImeiRefEntry> want;
    size_t offered;  // candidates shown, 0: no dialog
  };
  const Case kCases[] = {
      {"Custom entry wins without a dialog", "351234000000000", ImeiRefEntry{"351234", "Zelo", "Z 9"},
       0},
      {"one Standard entry", "777777123", ImeiRefEntry{"777777", "Std", "Only"}, 0},
      {"two Standard entries: the second chosen", "490154203237518",
       ImeiRefEntry{"490154", "Tessla", "T 1"}, 2},
      {"two Custom entries only", "888888000000000", ImeiRefEntry{"888888", "Local", "B\tb"}, 2},
      {"a short TAC never matches", "12345", std::nullopt, 0},
      {"a short TAC never matches a longer IMEI", "123450000000000", std::nullopt, 0},
      {"unknown", "999999000000000", std::nullopt, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    offered_.clear();
    EXPECT_EQ(FindManufacturerByTac(c.imei), c.want);
    if (c.offered == 0) {
      EXPECT_TRUE(offered_.empty());
    } else {
      ASSERT_EQ(offered_.size(), 1u);
      EXPECT_EQ(offered_[0].size(), c.offered);
      // Every candidate offered carries the TAC being looked up.
      for (const ImeiRefEntry& e : offered_[0]) EXPECT_EQ(e.tac, c.want->tac);
    }
  }
}

TEST_F(ImeiRefTest, ChooserOutOfRangeOrAbsent) {
  // A negative answer gives no entry at all, not the first one.
  choice_ = -1;  // the dialog ended without a choice
  EXPECT_EQ(FindManufacturerByTac("490154203237518"), std::nullopt);
  SetManufacturerChooser(nullptr);  // no window at all: the first
  EXPECT_EQ(FindManufacturerByTac("490154203237518"),
            (ImeiRefEntry{"490154", "Norvik", "NX 1"}));
}

// No window exists in the test, so the chooser runs on the thread that asked, here a worker, and
// its choice_ decides the entry.
TEST_F(ImeiRefTest, WithoutAWindowTheChooserRunsOnTheCallingThread) {
  std::optional<ImeiRefEntry> found;
  std::thread worker([&] { found = FindManufacturerByTac("490154203237518"); });
  const std::thread::id worker_id = worker.get_id();
  worker.join();
  EXPECT_EQ(found, (ImeiRefEntry{"490154", "Tessla", "T 1"}));
  EXPECT_EQ(chooser_thread_, worker_id);
}

// Installing puts two lookups into the shared Services table. find_imei_ref fills maker and type
// and returns whether the TAC is known; find_manufacturer_by_tac returns the maker or an empty
// string. Removing sets them back to null.
TEST_F(ImeiRefTest, CoreHooksGiveMakerAndType) {
  InstallRepairConfigServices();
  std::string maker, type;
  ASSERT_TRUE(Services().find_imei_ref("351234000000000", &maker, &type));
  EXPECT_EQ(maker, "Zelo");
  EXPECT_EQ(type, "Z 9");
  EXPECT_FALSE(Services().find_imei_ref("999999000000000", &maker, &type));
  EXPECT_EQ(Services().find_manufacturer_by_tac("777777000000000"), "Std");
  EXPECT_EQ(Services().find_manufacturer_by_tac("999999000000000"), "");
  RemoveRepairConfigServices();
  EXPECT_EQ(Services().find_imei_ref, nullptr);
}

// AppendImeiRef writes only a triple the Custom file lacks, comparing the TAC on its first six
// characters; a triple known only in Standard is still written. Tabs and line breaks inside a
// field become one space each, so "Two\r\nLines" turns into "Two  Lines". Each line ends in CR LF.
TEST_F(ImeiRefTest, AppendWritesOneCrLfLine) {
  const std::string before = Custom();
  AppendImeiRef("351234", "Zelo", "Z 9");
  EXPECT_EQ(Custom(), before) << "the triple is listed";
  AppendImeiRef("3512349999", "Zelo", "Z 9");
  EXPECT_EQ(Custom(), before) << "the TAC compares on six characters";
  AppendImeiRef("490154", "Norvik", "NX 1");
  EXPECT_EQ(Custom(), before + "490154\tNorvik\tNX 1\r\n") << "listed in Standard only";
  AppendImeiRef("555555", "Pasted\tMaker", "Two\r\nLines");
  EXPECT_EQ(Custom(), before + "490154\tNorvik\tNX 1\r\n555555\tPasted Maker\tTwo  Lines\r\n");
  // The Custom list was read again: a new entry is found at once.
  AppendImeiRef("666666", "Zelo", "Z\t10");
  EXPECT_EQ(FindManufacturerByTac("666666000000000"), (ImeiRefEntry{"666666", "Zelo", "Z 10"}));
}

// With no Custom file, the first append creates it. A file whose last line lacks CR LF gets one
// before the new line, and neither case shows a box.
TEST_F(ImeiRefTest, AppendCreatesTheFileAndEndsAnOpenLastLine) {
  std::filesystem::remove(dir_.Join("English/Custom/Imei.Ref"));
  FreeRepairConfig();
  LoadRepairConfig();
  AppendImeiRef("111111", "New", "N");
  EXPECT_EQ(Custom(), "111111\tNew\tN\r\n");
  ktest::WriteFile(dir_.Join("English/Custom/Imei.Ref"), "222222 Open line");
  AppendImeiRef("333333", "Next", "X");
  EXPECT_EQ(Custom(), "222222 Open line\r\n333333\tNext\tX\r\n");
  EXPECT_EQ(boxes_.count(), 0u);
}

// Without the Custom directory, the append neither creates it nor writes anything, and the file
// counts as not writable.
TEST_F(ImeiRefTest, AppendWithoutACustomDirectoryDoesNothing) {
  std::filesystem::remove_all(dir_.Join("English/Custom"));
  AppendImeiRef("111111", "New", "N");
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("English/Custom")));
  EXPECT_FALSE(IsImeiRefWritable());
}

// The file counts as writable when it is writable, or, when it does not exist, when its directory
// is. Root ignores permission bits, so the read-only checks are skipped for it.
TEST_F(ImeiRefTest, WritableWhenTheFileOrItsDirectoryIs) {
  EXPECT_TRUE(IsImeiRefWritable());
  std::filesystem::remove(dir_.Join("English/Custom/Imei.Ref"));
  EXPECT_TRUE(IsImeiRefWritable()) << "the directory can take a new file";
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  chmod(dir_.Join("English/Custom").c_str(), 0555);
  EXPECT_FALSE(IsImeiRefWritable());
  // Write access is given back first, so the empty file can be written and the temporary directory
  // removed afterwards.
  chmod(dir_.Join("English/Custom").c_str(), 0755);
  Write("Custom/Imei.Ref", "");
  chmod(dir_.Join("English/Custom/Imei.Ref").c_str(), 0444);
  EXPECT_FALSE(IsImeiRefWritable());
}

#ifdef KESTROVA_DIST_DIR
// Runs only when the distribution directory is known at build time. The shipped configuration must
// load without any box and fill every list, and each Standard warranty set must have sections.
// Each bundled TAC must resolve to a maker with a type free of CR, and the set taken for an
// unknown unit must have a readable, nonempty Forms list.
TEST_F(RepairConfigTest, BundledSampleTreeLoadsWithoutAWord) {
  cfg::Configdir = std::string(KESTROVA_DIST_DIR) + "/Config";
  ResetConfigDirWarnings();
  LoadRepairConfig();
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  const RepairConfig& c = TheRepairConfig();
  EXPECT_FALSE(c.standard_imei.empty());
  EXPECT_FALSE(c.standard_warranty.empty());
  EXPECT_FALSE(c.standard_non_warranty.empty());
  EXPECT_FALSE(c.standard_parts.empty());
  EXPECT_TRUE(GprsModeRefLoaded());
  for (const RepairCodeSet& set : c.standard_warranty) {
    SCOPED_TRACE(set.name);
    EXPECT_FALSE(set.sections.empty());
  }
  // Every TAC of the bundled Imei.Ref names its maker and type.
  InstallRepairConfigServices();
  for (const ImeiRefEntry& e : c.standard_imei) {
    SCOPED_TRACE(e.tac);
    std::string maker, type;
    // Nine zeros pad the six-digit TAC to a fifteen-digit IMEI.
    ASSERT_TRUE(Services().find_imei_ref(e.tac + "000000000", &maker, &type));
    EXPECT_EQ(type.find('\r'), std::string::npos);
    EXPECT_FALSE(maker.empty());
  }
  std::vector<std::string> codes, texts;
  ReadStatusRef(&codes, &texts);
  EXPECT_GE(codes.size(), 4u);
  std::string forms;
  ASSERT_NE(GetCodeSetFor(true, "", "000000000000000", &forms), nullptr);
  const std::optional<std::vector<std::string>> names = ReadFormsList(forms);
  ASSERT_TRUE(names.has_value()) << forms;
  EXPECT_FALSE(names->empty());
}
#endif

}  // namespace
}  // namespace kestrova
