// The repair tree without a window: root text per mode, sections, entered
// items and their count, the context menus and their greying, hand-entered
// parts.
#include "repair/repair_tree_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "ktest/temp_dir.h"

namespace kestrova {
namespace {

// A fifteen-digit IMEI used as the unit for every model; the root text repeats it as given.
constexpr char kImei[] = "490154203237518";

// Builds two code trees by hand instead of loading a configuration. warranty_ has a single
// section, a multiple one with a P child that lists parts_, a single part section, and a section
// whose file is never read; local_ has one section. Model() hands both to the tree model through
// its lookup callback.
class RepairTreeModelTest : public ::testing::Test {
 protected:
  RepairTreeModelTest() {
    // LocalCodes 0 selects warranty codes when a unit loads; the destructor sets it back so no
    // test inherits another's mode.
    cfg::LocalCodes = 0;
    // sym.txt gives three [Main] codes: A leads to SUB, B is a leaf, and E asks for text and leads
    // to SUB2. Its leaves are numbered in file order, depth first: Cracked 0, Note 1, No power 2,
    // Fixed 3.
    warranty_ = Read("C,SYM,Symptom,sym.txt,S\n"
                     "C,REP,Repair,rep.txt,M\n"
                     "P,PARTS,Parts,lcd,M,REP\n"
                     "P,ONE,One part,lcd,S\n"
                     "C,EMPTY,Broken file,none.txt,M\n",
                     {{"sym.txt", "[OPTIONS]\nPROMPT=Add &Fault\n[Main]\n"
                                  "A = Display, SUB\nB = No power\nE = Housing, $TEXT$, SUB2\n"
                                  "[SUB]\nC = Cracked, $RANGE,1,5$\nD = Note, $TEXT$\n"
                                  "[SUB2]\nF = Fixed\n"},
                      {"rep.txt", "[OPTIONS]\nTYPE=List\n[Main]\nR = Resoldered\n"}});
    local_ = Read("C,LOC,Local,loc.txt,M\n", {{"loc.txt", "[OPTIONS]\n[Main]\nL = Cleaned\n"}});
    parts_ = {{"P1", "M-1", "L-1", "9.99", "LCD", "Panel"}, {"P2", "M-2", "L-2", "1.00", "KEY", "Keys"}};
    // The pointer refers to a fixture member, so it stays valid for every model the test builds.
    warranty_[1].children[0].parts = &parts_;
  }
  ~RepairTreeModelTest() override { cfg::LocalCodes = 0; }

  // Writes the code files, reads the Index, and reads the code file of each C section and each C
  // child. P sections and the section naming none.txt are left without codes. Only one level of
  // children is read, which is all these Indexes have.
  RepairIndexTree Read(const std::string& index,
                       const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, text] : files) dir_.Write(name, text);
    RepairIndexTree tree = *ReadCodeIndex(dir_.Write("Index", index));
    for (RepairIndexNode& n : tree) {
      if (!n.part && n.file != "none.txt") n.codes = ReadCodeDefinition(dir_.Join(n.file));
      for (RepairIndexNode& c : n.children) {
        if (!c.part) c.codes = ReadCodeDefinition(dir_.Join(c.file));
      }
    }
    return tree;
  }
  // The callback stands in for the configuration lookup. It sets a forms path even when it returns
  // no tree, so forms paths are known for a unit without a code set.
  RepairTreeModel Model(bool with_sets = true) {
    return RepairTreeModel([this, with_sets](bool warranty, const std::string&,
                                             std::string* forms) -> const RepairIndexTree* {
      *forms = warranty ? "W/Forms" : "N/Forms";
      if (!with_sets) return nullptr;
      return warranty ? &warranty_ : &local_;
    });
  }
  // at() turns a wrong index into a test failure by exception instead of a read past the end.
  static RepairTreeItem* Child(const RepairTreeItem* item, size_t i) {
    return item->children.at(i).get();
  }
  static std::vector<std::string> Texts(const RepairTreeItem* item) {
    std::vector<std::string> texts;
    for (const auto& c : item->children) texts.push_back(c->text);
    return texts;
  }

  ktest::TempDir dir_;
  MessageBoxRecorder boxes_;
  RepairIndexTree warranty_, local_;
  std::vector<PartRecord> parts_;
};

// The root's text names the IMEI and the mode taken from LocalCodes. Only top-level sections hang
// under it, so the Parts child of Repair is absent.
TEST_F(RepairTreeModelTest, RootTextAndSectionsPerMode) {
  const std::string imei = kImei;
  struct Case {
    int local_codes;
    std::string root;
    std::vector<std::string> sections;
  };
  const Case kCases[] = {
      {0, "IMEI: 490154203237518 (Warranty Codes)",
       {"Symptom", "Repair", "One part", "Broken file"}},
      {1, "IMEI: 490154203237518 (Non-Warranty Codes)", {"Local"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.local_codes);
    cfg::LocalCodes = c.local_codes;
    RepairTreeModel model = Model();
    EXPECT_EQ(model.LoadUnit(&imei, false), 1);
    ASSERT_NE(model.root(), nullptr);
    EXPECT_EQ(model.root()->text, c.root);
    EXPECT_EQ(model.root()->data, -1);
    EXPECT_EQ(Texts(model.root()), c.sections);
    EXPECT_EQ(model.warranty_forms_path(), "W/Forms");
    EXPECT_EQ(model.non_warranty_forms_path(), "N/Forms");
    // Kept over a reload whatever the setting says now.
    cfg::LocalCodes = 1 - c.local_codes;
    model.LoadUnit(&imei, true);
    EXPECT_EQ(model.root()->text, c.root);
  }
  RepairTreeModel model = Model();
  model.LoadUnit(&imei, false);
  const RepairTreeItem* symptom = Child(model.root(), 0);
  // Sections carry negative data (-2 and -3 here) and the root -1, while entered items carry zero
  // or more.
  EXPECT_EQ(symptom->data, -2);
  EXPECT_EQ(symptom->image, kImageSection);
  EXPECT_EQ(symptom->selected_image, kImageSectionSelected);
  EXPECT_EQ(Child(model.root(), 1)->data, -3);
  EXPECT_TRUE(Child(model.root(), 1)->children.empty()) << "child sections hang under entries";
  // The IMEI text is replaced as given, dashes included, and the mode part stays.
  model.SetImeiText("49-015420-323751-8");
  EXPECT_EQ(model.root()->text, "IMEI: 49-015420-323751-8 (Warranty Codes)");
  // Loading no unit drops the tree; SetImeiText then returns 0, as there is no root to change.
  model.LoadUnit(nullptr, false);
  EXPECT_EQ(model.root(), nullptr);
  EXPECT_EQ(model.SetImeiText(imei), 0);
}

TEST_F(RepairTreeModelTest, AUnitWithoutACodeSetShowsOnlyTheRoot) {
  const std::string imei = kImei;
  RepairTreeModel model = Model(false);
  model.LoadUnit(&imei, false);
  ASSERT_NE(model.root(), nullptr);
  EXPECT_TRUE(model.root()->children.empty());
  // Without a root, nothing has a menu.
  EXPECT_FALSE(model.OpenMenu(nullptr).has_value());
}

// OpenMenu makes its item the target of the calls that follow (AddOption, AddListedPart,
// EnterNewPart, OnCommand), so every test opens a menu before adding or deleting.
TEST_F(RepairTreeModelTest, OptionMenuAndThePathTextOfALeaf) {
  const std::string imei = kImei;
  RepairTreeModel model = Model();
  model.LoadUnit(&imei, false);
  RepairTreeItem* symptom = Child(model.mutable_root(), 0);
  const std::optional<RepairMenu> menu = model.OpenMenu(symptom);
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(menu->resource_id, 130);
  ASSERT_EQ(menu->entries.size(), 2u);
  const RepairMenuEntry& add = menu->entries[0];
  EXPECT_EQ(add.text, "Add &Fault") << "the PROMPT replaces Add Data";
  EXPECT_FALSE(add.greyed);
  // Add holds two entries: Select with the option tree, and Enter Code.
  ASSERT_EQ(add.popup.size(), 2u);
  const RepairMenuEntry& select = add.popup[0];
  EXPECT_EQ(select.text, "&Select");
  ASSERT_EQ(select.popup.size(), 3u);
  EXPECT_EQ(select.popup[0].text, "Display");
  ASSERT_EQ(select.popup[0].popup.size(), 2u);
  // Option commands are 5000 plus the leaf number: Note, leaf 1, is 5001, and No power, leaf 2, is
  // 5002. Codes with a sub-section open a popup instead.
  EXPECT_EQ(select.popup[0].popup[1].id, 5001);
  EXPECT_EQ(select.popup[1].id, 5002);
  EXPECT_EQ(add.popup[1].id, ID_ENTER_CODE);
  EXPECT_EQ(menu->entries[1].id, ID_CLEAR_DATA);

  std::vector<std::string> asked;
  // Leaf 0 is Display/Cracked. Only Cracked takes a value, so the asker is called once, for C, and
  // its answer follows ": ". The new item's data is the leaf number.
  RepairTreeItem* item = model.AddOption(0, [&](const RepairCodeDef& code) {
    asked.push_back(code.code);
    return std::string("3");
  });
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text, "Display/Cracked: 3");
  EXPECT_EQ(item->data, 0);
  EXPECT_EQ(item->image, kImageCode);
  EXPECT_EQ(asked, std::vector<std::string>{"C"});
  EXPECT_EQ(model.data_item_count(), 1);
  // The file has four leaves, numbered 0 to 3, so 4 adds nothing.
  EXPECT_EQ(model.AddOption(4, nullptr), nullptr) << "no such leaf";

  // TYPE List: a plain Select... command.
  const std::optional<RepairMenu> list_menu = model.OpenMenu(Child(model.mutable_root(), 1));
  EXPECT_EQ(list_menu->entries[0].text, "&Add Data");
  EXPECT_EQ(list_menu->entries[0].popup[0].id, ID_SELECT_CODE);
  EXPECT_EQ(list_menu->entries[0].popup[0].text, "&Select...");
}

// Issue harden-2: a file of 2^28 code paths in a few kilobytes, each list
// holding an empty code (which begins any text) and "x", both naming the
// next sub-section. The option menu stops where the option commands stop,
// numbering its commands as the leaves are numbered, and a typed code is
// matched without trying every path.
TEST_F(RepairTreeModelTest, Harden2_MenusAndTypedCodesOfAWideFileStayBounded) {
  // Twenty-eight levels of two codes each give 2^28 leaves. Leaves number like binary choices,
  // empty code 0 and x 1, so taking x at every level reaches the last leaf, 2^28 - 1.
  constexpr int kLevels = 28;
  std::string text = "[OPTIONS]\n";
  for (int level = 0; level < kLevels; ++level) {
    text += level == 0 ? "[Main]\n" : "[S" + std::to_string(level) + "]\n";
    const std::string next = "S" + std::to_string(level + 1);
    text += " = skip, " + next + "\nx = take, " + next + "\n";
  }
  text += "[S" + std::to_string(kLevels) + "]\ny = leaf\n";
  RepairIndexNode node;
  node.identity = -2;
  node.key = "W";
  node.name = "Wide";
  node.multiple = true;
  node.codes = ReadCodeDefinition(dir_.Write("wide.txt", text));
  ASSERT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  warranty_.clear();
  warranty_.push_back(std::move(node));
  const RepairCodeFile& codes = warranty_[0].codes;
  // CodeWalkSteps counts the work of the code walks; the difference from this value at the end
  // bounds matching and menu building together.
  const uint64_t before = CodeWalkSteps();

  const std::string all_taken(kLevels, 'x');
  EXPECT_EQ(MatchTypedCode(codes, all_taken + "y"), (1 << kLevels) - 1);
  // An empty code consumes nothing, so the first fit takes it at the first 27 levels and x only at
  // the last, which is leaf 1.
  EXPECT_EQ(MatchTypedCode(codes, "xy"), 1) << "the first path that fits skips all but the last";
  EXPECT_EQ(MatchTypedCode(codes, all_taken + "z"), std::nullopt);

  const std::string imei = kImei;
  RepairTreeModel model = Model();
  model.LoadUnit(&imei, false);
  const std::optional<RepairMenu> menu = model.OpenMenu(Child(model.mutable_root(), 0));
  ASSERT_TRUE(menu.has_value());
  size_t entries = 0;
  std::vector<int> ids;
  std::string last_path;
  // Visits every menu entry depth first and counts it, keeping the command ids in order and the
  // slash-joined text path of the last command.
  const std::function<void(const std::vector<RepairMenuEntry>&, const std::string&)> walk =
      [&](const std::vector<RepairMenuEntry>& list, const std::string& path) {
        for (const RepairMenuEntry& e : list) {
          ++entries;
          const std::string here = path.empty() ? e.text : path + "/" + e.text;
          if (e.id != 0) {
            ids.push_back(e.id);
            last_path = here;
          }
          walk(e.popup, here);
        }
      };
  // Starts at the Select popup inside Add, where the option tree lies.
  walk(menu->entries[0].popup[0].popup, "");
  // The menu holds no more entries than there are option command ids.
  EXPECT_LE(entries, static_cast<size_t>(kLastOptionCommand - kFirstOptionCommand + 1));
  ASSERT_FALSE(ids.empty());
  EXPECT_LE(ids.back(), kLastOptionCommand);
  // The i-th command is leaf i, so command ids and leaf numbers agree as far as the menu reaches.
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], kFirstOptionCommand + int(i));
  std::string leaf_path;
  // LeafPath yields the codes from [Main] down to the leaf; joined by their texts, they must spell
  // the menu path to the last command.
  for (const RepairCodeDef* d : LeafPath(codes, ids.back() - kFirstOptionCommand)) {
    leaf_path += (leaf_path.empty() ? "" : "/") + d->text;
  }
  EXPECT_EQ(leaf_path, last_path) << "the last command is that leaf";
  // This bound is far below the 2^28 paths a full walk would visit.
  EXPECT_LE(CodeWalkSteps() - before, 200000u);
}

// The root's switch to non-warranty codes is greyed while any item is entered. A single section's
// Add is greyed once the section holds an item, a multiple section's never is, and a section with
// no [Main] codes always is.
TEST_F(RepairTreeModelTest, GreyingFollowsTheEntries) {
  const std::string imei = kImei;
  RepairTreeModel model = Model();
  model.LoadUnit(&imei, false);
  RepairTreeItem* root = model.mutable_root();
  const auto root_switch_greyed = [&] {
    const std::optional<RepairMenu> m = model.OpenMenu(root);
    // In warranty mode the root menu is resource 125; in non-warranty mode it is 124, as
    // PartsEnteredByHandAndClearAllData checks.
    EXPECT_EQ(m->resource_id, 125);
    EXPECT_TRUE(m->owned_by_window);
    EXPECT_EQ(m->entries[0].id, ID_USE_NON_WARRANTY_CODES);
    return m->entries[0].greyed;
  };
  EXPECT_FALSE(root_switch_greyed());

  RepairTreeItem* symptom = Child(root, 0);  // single
  model.OpenMenu(symptom);
  // Leaf 2 is No power, which takes no value, so no asker is needed.
  RepairTreeItem* entered = model.AddOption(2, nullptr);
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered->text, "No power");
  EXPECT_TRUE(root_switch_greyed());
  EXPECT_TRUE(model.OpenMenu(symptom)->entries[0].greyed) << "a single section with its item";

  RepairTreeItem* repair = Child(root, 1);  // multiple
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(model.OpenMenu(repair)->entries[0].greyed);
    model.AddOption(0, nullptr);
  }
  RepairTreeItem* one_part = Child(root, 2);
  // A part section has its own menu, resource 153, whose first entry is greyed once this single
  // section holds a part.
  EXPECT_EQ(model.OpenMenu(one_part)->resource_id, 153);
  EXPECT_FALSE(model.OpenMenu(one_part)->entries[0].greyed);
  model.EnterNewPart({"X", "M", "L", "1", "T", "Hand"});
  EXPECT_TRUE(model.OpenMenu(one_part)->entries[0].greyed);
  EXPECT_TRUE(model.OpenMenu(Child(root, 3))->entries[0].greyed) << "no [Main] codes";

  // Delete the single section's item; the other items still count.
  model.OpenMenu(entered);
  // An entered item's menu is resource 189. The count of 5 is No power, three Resoldered items and
  // the hand-entered part.
  EXPECT_EQ(model.OpenMenu(entered)->resource_id, 189);
  EXPECT_EQ(model.data_item_count(), 5);
  ASSERT_TRUE(model.OnCommand(ID_DELETE_ITEM));
  EXPECT_EQ(model.data_item_count(), 4);
  EXPECT_FALSE(model.OpenMenu(symptom)->entries[0].greyed);
  EXPECT_TRUE(root_switch_greyed());
  model.OpenMenu(repair);
  ASSERT_TRUE(model.OnCommand(ID_CLEAR_DATA));
  model.OpenMenu(one_part);
  // Clearing Repair's data and the part section's parts leaves nothing entered, so the root switch
  // is free again.
  ASSERT_TRUE(model.OnCommand(ID_CLEAR_PARTS));
  EXPECT_EQ(model.data_item_count(), 0);
  EXPECT_FALSE(root_switch_greyed());
}

// An entry in Repair gets Repair's child section Parts under it. A listed part's text joins its
// six fields with "/", and its data is its index in parts_. Deleting the entry also removes both
// parts below it, so the count drops from 3 to 0.
TEST_F(RepairTreeModelTest, DeletingAnItemWithTwoBelowLowersTheCountByThree) {
  const std::string imei = kImei;
  RepairTreeModel model = Model();
  model.LoadUnit(&imei, false);
  model.OpenMenu(Child(model.mutable_root(), 1));
  RepairTreeItem* entry = model.AddOption(0, nullptr);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(Texts(entry), std::vector<std::string>{"Parts"}) << "the section's child sections";
  RepairTreeItem* parts = Child(entry, 0);
  model.OpenMenu(parts);
  RepairTreeItem* listed = model.AddListedPart(1);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->text, "P2/M-2/L-2/1.00/KEY/Keys");
  EXPECT_EQ(listed->data, 1);
  EXPECT_EQ(listed->image, kImagePart);
  model.OpenMenu(parts);
  model.AddListedPart(0);
  // parts_ holds two parts, indexes 0 and 1, so 2 adds nothing.
  EXPECT_EQ(model.AddListedPart(2), nullptr);
  EXPECT_EQ(model.data_item_count(), 3);
  model.OpenMenu(entry);
  ASSERT_TRUE(model.OnCommand(ID_DELETE_ITEM));
  EXPECT_EQ(model.data_item_count(), 0);
  EXPECT_TRUE(Child(model.root(), 1)->children.empty());
}

// A section with no parts list takes hand-entered parts, whose data is 0x40000000 plus their
// number among new_parts. Clear All Data empties new_parts and the items but keeps the four
// sections. The root's switch then rebuilds the tree from local_ in non-warranty mode.
TEST_F(RepairTreeModelTest, PartsEnteredByHandAndClearAllData) {
  const std::string imei = kImei;
  RepairTreeModel model = Model();
  model.LoadUnit(&imei, false);
  model.OpenMenu(Child(model.mutable_root(), 1));
  RepairTreeItem* entry = model.AddOption(0, nullptr);
  RepairTreeItem* parts = Child(entry, 0);
  // Cleared after the entry was added, so the Parts item already exists but the section now has no
  // list.
  warranty_[1].children[0].parts = nullptr;  // no list: parts are entered by hand
  for (const char* id : {"H1", "H2"}) {
    model.OpenMenu(parts);
    model.EnterNewPart({id, "M", "L", "2.00", "T", "By hand"});
  }
  ASSERT_EQ(parts->children.size(), 2u);
  EXPECT_EQ(parts->children[0]->data, 0x40000000);
  EXPECT_EQ(parts->children[1]->data, 0x40000001);
  EXPECT_EQ(parts->children[1]->text, "H2/M/L/2.00/T/By hand");
  EXPECT_EQ(model.new_parts().size(), 2u);
  model.OpenMenu(model.mutable_root());
  ASSERT_TRUE(model.OnCommand(ID_CLEAR_ALL_DATA));
  EXPECT_TRUE(model.new_parts().empty());
  EXPECT_EQ(model.data_item_count(), 0);
  EXPECT_EQ(model.root()->children.size(), 4u);
  model.OpenMenu(model.mutable_root());
  ASSERT_TRUE(model.OnCommand(ID_USE_NON_WARRANTY_CODES));
  EXPECT_EQ(model.root()->text, "IMEI: 490154203237518 (Non-Warranty Codes)");
  EXPECT_EQ(Texts(model.root()), std::vector<std::string>{"Local"});
  EXPECT_EQ(model.OpenMenu(model.mutable_root())->resource_id, 124);
}

// MatchTypedCode tries each list's codes in file order and returns the first path that uses up the
// whole text and ends on a leaf, not the longest code. Codes compare with letter case. Leaves are
// numbered over the whole file, depth first, so leaves under earlier codes still count, as do
// leaves that did not fit: in the fourth case Q's two leaves come first and A is leaf 2.
TEST_F(RepairTreeModelTest, TypedCodesMatchTheFirstCompletePath) {
  struct Case {
    const char* why;
    const char* file;
    const char* typed;
    int leaf;          // -1: no match
    const char* path;  // the codes of that leaf
  };
  const Case kCases[] = {
      {"A then 1", "[Main]\nA = a, SA\n[SA]\nX = x\n1 = one\n", "A1", 1, "A 1"},
      {"AB listed first wins", "[Main]\nAB = ab\nA = a, SA\n[SA]\nB = b\n", "AB", 0, "AB"},
      {"A listed first wins", "[Main]\nA = a, SA\nAB = ab\n[SA]\nB = b\n", "AB", 0, "A B"},
      {"leaves of earlier codes counted", "[Main]\nQ = q, SQ\nA = a\n[SQ]\n1=1\n2=2\n", "A",
       2, "A"},
      {"a leaf with text left is counted", "[Main]\nA = a\nAB = ab\n", "AB", 1, "AB"},
      {"an empty code matches anything left", "[Main]\nA = a, SA\n[SA]\n = rest\n", "A", 0,
       "A "},
      {"text left after a leaf", "[Main]\nA = a\n", "AB", -1, ""},
      {"letter case counts", "[Main]\nA = a\n", "a", -1, ""},
      {"a code longer than the text", "[Main]\nABC = abc\n", "AB", -1, ""},
      {"ends inside a sub-section", "[Main]\nA = a, SA\n[SA]\nB = b\n", "A", -1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const RepairCodeFile f =
        ReadCodeDefinition(dir_.Write("typed.txt", std::string("[OPTIONS]\n") + c.file));
    ASSERT_EQ(boxes_.count(), 0u) << boxes_.last().text;
    const std::optional<int> leaf = MatchTypedCode(f, c.typed);
    EXPECT_EQ(leaf.value_or(-1), c.leaf);
    std::string path;
    for (const RepairCodeDef* d : LeafPath(f, leaf.value_or(-1))) {
      // LeafPath of -1 is empty, so a failed match gives an empty path; an empty code adds a
      // trailing space, as in "A ".
      path += (path.empty() ? "" : " ") + d->code;
    }
    EXPECT_EQ(path, c.path);
  }
}

// ChosenLeafNumber takes one index per level, [Main] first, and returns the leaf reached, in the
// same depth-first numbering: X 0, Y/1 1, Y/2 2, B 3, C/Z 4. Indexes that stop on a code with a
// sub-section, or that run past a list, give -1.
TEST_F(RepairTreeModelTest, ChosenCodesGiveTheLeafOfTheirPath) {
  const RepairCodeFile f = ReadCodeDefinition(dir_.Write(
      "chosen.txt", "[OPTIONS]\n[Main]\nA = a, SA\nB = b\nC = c, SC\n"
                    "[SA]\nX = x\nY = y, SY\n[SY]\n1 = one\n2 = two\n[SC]\nZ = z\n"));
  ASSERT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  struct Case {
    const char* why;
    std::vector<int> chosen;
    int leaf;  // -1: no leaf
  };
  const Case kCases[] = {
      {"first leaf of the first sub-section", {0, 0}, 0},
      {"second leaf below a nested sub-section", {0, 1, 1}, 2},
      {"a [Main] leaf after a whole sub-section", {1}, 3},
      {"a sub-section after a leaf", {2, 0}, 4},
      {"a code with a sub-section is no leaf", {0}, -1},
      {"an index past the list", {0, 5}, -1},
      {"nothing chosen", {}, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const int leaf = ChosenLeafNumber(f, c.chosen);
    EXPECT_EQ(leaf, c.leaf);
    if (leaf >= 0) {
      // The same leaf the option menu and the typed codes number.
      std::vector<int> walked;
      const std::vector<RepairCodeDef>* codes = &f.main_codes;
      for (const RepairCodeDef* d : LeafPath(f, leaf)) {
        const auto at = std::find_if(codes->begin(), codes->end(),
                                     [&](const RepairCodeDef& x) { return &x == d; });
        ASSERT_NE(at, codes->end());
        walked.push_back(static_cast<int>(at - codes->begin()));
        if (d->subsection >= 0) codes = &f.subsections[static_cast<size_t>(d->subsection)].codes;
      }
      EXPECT_EQ(walked, c.chosen);
    }
  }
}

// A selection lists the outer codes with their values, then the leaf. An outer code with an empty
// value drops ": ". A leaf that takes a value keeps ": " even when the value is empty, as Note
// does, while Dented takes no value and gets none.
TEST_F(RepairTreeModelTest, PathTextsOfChosenAndTypedCodes) {
  const RepairCodeFile f = ReadCodeDefinition(dir_.Write(
      "values.txt", "[OPTIONS]\n[Main]\nE = Housing, $TEXT$, SUB\nP = Plain, SUB\n"
                    "[SUB]\nC = Cracked, $RANGE,1,5$\nD = Dented\nN = Note, $TEXT$\n"));
  ASSERT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  const RepairCodeDef& housing = f.main_codes[0];
  const RepairCodeDef& plain = f.main_codes[1];
  const auto& sub = f.subsections[0].codes;

  // Selection: an empty value of an outer level leaves its ": " out, the
  // leaf's does not.
  EXPECT_EQ(ChosenPathText({{&housing, "back"}}, {&sub[0], "3"}), "Housing: back/Cracked: 3");
  EXPECT_EQ(ChosenPathText({{&housing, ""}}, {&sub[2], ""}), "Housing/Note: ");
  EXPECT_EQ(ChosenPathText({{&plain, ""}}, {&sub[1], ""}), "Plain/Dented");
  EXPECT_EQ(ChosenPathText({}, {&plain, ""}), "Plain");

  // Typed codes and options: the leaf is asked first, then outwards.
  std::vector<std::string> asked;
  // Answers "4" for the range code C and "front" for the text code E, recording the order of the
  // questions.
  const auto ask = [&](const RepairCodeDef& code) {
    asked.push_back(code.code);
    return code.code == "C" ? std::string("4") : std::string("front");
  };
  // The leaf is asked before the codes above it, so C comes before E.
  EXPECT_EQ(AskedCodePathText({&housing, &sub[0]}, ask), "Housing: front/Cracked: 4");
  EXPECT_EQ(asked, (std::vector<std::string>{"C", "E"}));
  asked.clear();
  EXPECT_EQ(AskedCodePathText({&plain, &sub[1]}, ask), "Plain/Dented");
  EXPECT_TRUE(asked.empty()) << "codes without a value are not asked";
}

// Rows sort on one column's text compared byte by byte, so capitals come before small letters and
// "10.00" before "9.99". A typed key is compared without letter case against the start of one key
// field, walking the rows in display order. An empty key, or one longer than every field, chooses
// nothing. Both functions return indexes into parts.
TEST_F(RepairTreeModelTest, PartsListSortAndTypedChoice) {
  const std::vector<PartRecord> parts = {{"P1", "M-9", "L-10", "9.99", "LCD", "Panel"},
                                         {"P2", "M-1", "l-1b", "10.00", "KEY", "Keys"},
                                         {"P3", "M-5", "L-1a", "1.00", "lcd", "panel"}};
  const std::vector<int> listed = {0, 1, 2};
  struct Sort {
    int column;
    std::vector<int> want;
  };
  const Sort kSorts[] = {
      {0, {0, 1, 2}},  {1, {1, 2, 0}},
      {2, {0, 2, 1}},  // "L-10" < "L-1a" < "l-1b": bytes, capitals first
      {3, {2, 1, 0}},  // "1.00" < "10.00" < "9.99": text, not numbers
      {4, {1, 0, 2}},  {5, {1, 0, 2}},
  };
  for (const Sort& s : kSorts) {
    SCOPED_TRACE(s.column);
    EXPECT_EQ(SortPartRows(parts, listed, s.column), s.want);
  }
  struct Typed {
    int key_field;
    std::vector<int> rows;
    const char* typed;
    std::optional<int> want;
  };
  // In the third row, sorting by column 3 gives the order 2, 1, 0, so L-1a in row 2 is met first.
  const Typed kTyped[] = {
      {2, listed, "L-1", 0},
      {2, listed, "l-1A", 2},
      {2, SortPartRows(parts, listed, 3), "L-1", 2},  // the first in display order
      {2, listed, "", std::nullopt},
      {2, listed, "L-2", std::nullopt},
      {2, listed, "L-100", std::nullopt},
      {0, listed, "p2", 1},
      {4, listed, "PAN", 0},
      {3, listed, "KEY", 1},
  };
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(t.typed);
    EXPECT_EQ(ChoosePartByTypedKey(parts, t.rows, t.key_field, t.typed), t.want);
  }
}

// ux-4: a typed key chose the first part whose key began with it, so with
// L-100 listed before L-10 the key L-10 could never choose its own part. An
// exact key (in any letter case) is chosen before a prefix.
TEST_F(RepairTreeModelTest, UX4_ATypedKeyChoosesItsOwnPartBeforeOneItBegins) {
  // A typed key equal to a whole key field, in any letter case, is chosen before any row whose key
  // only begins with it. Among equal keys, and among prefixes, the first in display order wins, so
  // L-10 reaches its own part though L-100 is listed first.
  const std::vector<PartRecord> parts = {{"P100", "TV-LCD-200", "L-100", "12.50", "LCD", "Display"},
                                         {"P101", "TV-HSG-200", "L-101", "4.75", "HOUSING", "Front"},
                                         {"P103", "GEN-BAT-02", "L-10", "9.00", "BATTERY", "Cell"},
                                         {"P104", "GEN-BAT-03", "l-10", "9.50", "BATTERY", "Cell"}};
  const std::vector<int> listed = {0, 1, 2, 3};
  struct Typed {
    const char* why;
    int key_field;
    std::vector<int> rows;
    const char* typed;
    std::optional<int> want;
  };
  const Typed kTyped[] = {
      {"an exact key after a longer one", 2, listed, "L-10", 2},
      {"exact in another letter case", 2, listed, "l-10", 2},
      {"the first exact one in display order", 2, {3, 0, 1, 2}, "L-10", 3},
      {"the longer key itself", 2, listed, "L-100", 0},
      {"a prefix of both: the first row", 2, listed, "L-1", 0},
      {"a prefix in display order", 2, {2, 0, 1, 3}, "L-1", 2},
      {"nothing longer matches", 2, listed, "L-1000", std::nullopt},
      {"another key field", 1, listed, "gen-bat-02", 2},
  };
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(t.why);
    EXPECT_EQ(ChoosePartByTypedKey(parts, t.rows, t.key_field, t.typed), t.want);
  }
}

// "code=value" per element of each entry's chain; parts by ID.
std::vector<std::string> Chains(const RepairSection& section) {
  // Gives one string per entry. A missing code text shows as "?", so a chain read without its text
  // is told apart from one that has it.
  std::vector<std::string> out;
  for (const RepairEntry& e : section.entries) {
    std::string chain;
    for (const RepairPathElement& el : e.path) {
      if (!chain.empty()) chain += " ";
      chain += el.part ? "part " + el.part->id + "|" + el.part->cost
                       : el.code + "=" + el.code_text.value_or("?") + el.value.value_or("");
    }
    out.push_back(chain);
  }
  return out;
}

// Loads the unit once in warranty mode. Add opens a section's menu and enters an item with its
// text, data and image given directly, so tests can feed texts the option menu would never build.
class RepairDataTest : public RepairTreeModelTest {
 protected:
  RepairDataTest() : model_(Model()) {
    const std::string imei = kImei;
    model_.LoadUnit(&imei, false);
    root_ = model_.mutable_root();
  }
  RepairTreeItem* Add(RepairTreeItem* section, const std::string& text, int32_t data, int image) {
    model_.OpenMenu(section);
    return model_.AddDataItem(text, data, image);
  }

  RepairTreeModel model_;
  RepairTreeItem* root_ = nullptr;
};

TEST_F(RepairDataTest, ReadsCodesValuesAndPartsOutOfTheTree) {
  // A model with no unit loaded gives no sections.
  EXPECT_TRUE(Model(false).GetRepairData().empty());
  // GetRepairData reads the tree back into sections in tree order, each with its key, name and
  // level. Each item becomes an entry whose chain is the code path of its leaf number, with texts
  // and values split from the item text. Listed and hand-entered parts appear in the child section
  // under their entry.
  Add(Child(root_, 0), "Display/Cracked: 3", 0, kImageCode);
  RepairTreeItem* repair = Add(Child(root_, 1), "Resoldered", 0, kImageCode);
  model_.OpenMenu(Child(repair, 0));
  model_.AddListedPart(1);
  model_.OpenMenu(Child(repair, 0));
  model_.EnterNewPart({"H1", "M", "L", "2.00", "T", "By hand"});

  const std::vector<RepairSection> data = model_.GetRepairData();
  ASSERT_EQ(data.size(), 4u);
  EXPECT_EQ(data[0].key, "SYM");
  EXPECT_EQ(data[0].name, "Symptom");
  EXPECT_EQ(data[0].level, 0);
  EXPECT_EQ(Chains(data[0]), std::vector<std::string>{"A=Display C=Cracked: 3"});
  EXPECT_EQ(Chains(data[1]), std::vector<std::string>{"R=Resoldered"});
  ASSERT_EQ(data[1].entries[0].children.size(), 1u);
  EXPECT_EQ(data[1].entries[0].children[0].key, "PARTS");
  EXPECT_EQ(Chains(data[1].entries[0].children[0]),
            (std::vector<std::string>{"part P2|1.00", "part H1|2.00"}));
  EXPECT_TRUE(data[2].entries.empty()) << "a section without items is still listed";
}

TEST_F(RepairDataTest, ValuesAreReadAsFarAsTheTextAllows) {
  struct Case {
    const char* text;
    int leaf;
    const char* want;
  };
  // The codes come from the leaf number, and values are taken from the item text only where it
  // lines up with the codes' texts. A value on the leaf keeps its slashes, while an outer value
  // ends where "/" and the next code's text follow. Text that does not line up, as "Housing:
  // plain" or "Renamed/Cracked: 3", gives the codes without those values.
  const Case kCases[] = {
      {"Display/Note: a/b", 1, "A=Display D=Note: a/b"},
      // A value holding "/" and the next code's text is split there.
      {"Housing: a/Fixed/Fixed", 3, "E=Housing: a F=Fixed"},
      {"Housing: plain", 3, "E=Housing F=Fixed"},
      {"Renamed/Cracked: 3", 0, "A=Display C=Cracked"},
      {"Display/Cracked", 0, "A=Display C=Cracked"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    model_.OpenMenu(root_);
    model_.OnCommand(ID_CLEAR_ALL_DATA);
    root_ = model_.mutable_root();
    Add(Child(root_, 0), c.text, c.leaf, kImageCode);
    const std::vector<RepairSection> data = model_.GetRepairData();
    EXPECT_EQ(Chains(data[0]), std::vector<std::string>{c.want});
  }
}

TEST_F(RepairDataTest, RestorePutsBackWhatStillMatches) {
  // Restoring matches saved entries against the current code set and parts list. P1's changed cost
  // still matches the listed part, which comes back with its new cost and listed data 0. P2's
  // changed description does not match, so the saved P2 returns as a hand-entered part with data
  // 0x40000000 and its saved description. The unknown code and the unknown section are dropped,
  // leaving the four items: Cracked, Resoldered and its two parts.
  Add(Child(root_, 0), "Display/Cracked: 3", 0, kImageCode);
  RepairTreeItem* repair = Add(Child(root_, 1), "Resoldered", 0, kImageCode);
  model_.OpenMenu(Child(repair, 0));
  model_.AddListedPart(0);
  model_.OpenMenu(Child(repair, 0));
  model_.AddListedPart(1);
  std::vector<RepairSection> saved = model_.GetRepairData();
  // Since then: P1 costs more (still the same part), P2's description changed,
  // and a code that no longer exists was saved too.
  parts_[0].cost = "19.99";
  parts_[1].desc = "Keypad";
  RepairEntry gone;
  gone.path.push_back({"Gone", std::nullopt, "Z"});
  saved[1].entries.insert(saved[1].entries.begin(), gone);
  RepairSection unknown;
  unknown.key = "NOPE";
  saved.push_back(unknown);

  model_.RestoreRepairData(saved, 1);
  root_ = model_.mutable_root();
  EXPECT_EQ(Texts(Child(root_, 0)), std::vector<std::string>{"Display/Cracked: 3"});
  EXPECT_EQ(Child(Child(root_, 0), 0)->data, 0);
  ASSERT_EQ(Texts(Child(root_, 1)), std::vector<std::string>{"Resoldered"});
  const RepairTreeItem* parts = Child(Child(Child(root_, 1), 0), 0);
  EXPECT_EQ(Texts(parts), (std::vector<std::string>{"P1/M-1/L-1/19.99/LCD/Panel",
                                                    "P2/M-2/L-2/1.00/KEY/Keys"}));
  EXPECT_EQ(parts->children[0]->data, 0);
  EXPECT_EQ(parts->children[1]->data, 0x40000000);
  ASSERT_EQ(model_.new_parts().size(), 1u);
  EXPECT_EQ(model_.new_parts()[0].desc, "Keys");
  EXPECT_EQ(model_.data_item_count(), 4);

  // Read back, the restored tree gives the same data.
  const std::vector<RepairSection> again = model_.GetRepairData();
  // The first section reads back as it was saved.
  EXPECT_EQ(Chains(again[0]), Chains(saved[0]));
}

TEST_F(RepairDataTest, RestoreWithoutARootDoesNothing) {
  // Without LoadUnit there is no root, so restoring adds nothing and creates none.
  RepairTreeModel model = Model();
  RepairSection s;
  s.key = "SYM";
  model.RestoreRepairData({s}, 0);
  EXPECT_EQ(model.root(), nullptr);
  EXPECT_EQ(model.data_item_count(), 0);
}

}  // namespace
}  // namespace kestrova
