// The lookup index files: the template language, the index and table
// lookups with their tie-breaks, Custom over Standard, the cable lookup
// with channel gathering and interpolation, the remembered table, and
// references that lead back to themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/config_dirs.h"
#include "core/unit/gprs_mode.h"
#include "core/config/language.h"
#include "core/unit/lookup_files.h"
#include "core/unit/lookup_state.h"
#include "core/config/settings.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

// Fixture for the lookup files. Each test gets empty Standard and Custom directories, a cleared
// lookup state, empty dialog hooks and a unit whose fields are what the template variables expand
// to. For example, IMEI 490154203237518 gives %i as 490154, and band bits 2|4 give %f as 900+1800.
class LookupTest : public testing::CoreTest {
 protected:
  LookupTest() {
    cfg::Configdir = config_.path();
    std::filesystem::create_directories(config_.Join("English/Standard"));
    std::filesystem::create_directories(config_.Join("English/Custom"));
    ResetConfigDirWarnings();
    Lookup().Reset();
    // Empty hooks leave no dialog answer from an earlier test in force; CableTest installs its own
    // hooks later.
    LookupDialogHooks() = LookupDialogs{};
    unit_.imei = "490154203237518";
    unit_.manufacturer = "Telvaro";
    unit_.band_bits = 2 | 4;
    unit_.band_index = 0;
    unit_.arfcn = 16;
    unit_.power_class = 4;
    unit_.revision = 2;
  }
  ~LookupTest() override { LookupDialogHooks() = LookupDialogs{}; }

  // Writes a file below Config/English/<dir> with CR LF line ends.
  void Write(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = config_.Join("English/" + dir);
    std::filesystem::create_directories(path);
    // Each LF becomes CR LF. A text that already held "\r\n" would come out as "\r\r\n", so the
    // cases write "\n" only.
    std::string crlf;
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    std::ofstream(path + "/" + name, std::ios::binary) << crlf;
  }
  std::string Script() {
    std::string path;
    return ResolveScriptFromIndex(unit_, "", &path) == 1 ? path : "<none>";
  }
  std::string LastBox() { return boxes_.count() ? boxes_.last().text : "<no box>"; }

  testing::TempDir config_;
  PhoneBandInfo unit_;
};

TEST_F(LookupTest, TemplateVariables) {
  Write("Standard", "Script.index", "[SCRIPT]\n");
  // The index file must exist where FindLookupFile looks before the variables are set, so the
  // check guards the cases below.
  ASSERT_FALSE(FindLookupFile("Script.index", 0).empty());
  cfg::LookupScriptType = "Quick";
  // The arguments "alpha  beta gamma" with a double space still give exactly %0 to %2. With 1 as
  // the second argument, %x expands to "RX".
  SetLookupVariables(unit_, 1, "alpha  beta gamma");
  struct Case {
    const char* text;
    const char* want;
  };
  const Case kCases[] = {
      {"%i", "490154"}, {"%m", "Telvaro"}, {"%f", "900+1800"}, {"%e", "E"}, {"%b", "900"},
      {"%p", "4"},      {"%r", "2"},       {"%s", "Quick"},    {"%x", "RX"}, {"%c", "16"},
      {"%0/%1/%2", "alpha/beta/gamma"},    {"100%%", "100%"},  {"[a,b]<c>", "[a,b]<c>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string out;
    // With an empty index path and false as the fourth argument, "[a,b]<c>" comes back as written.
    // With true, as in BadTemplatesAreReported, brackets are resolved: "[X,k]" gives "v".
    EXPECT_EQ(ExpandLookupText("", c.text, &out, false, "16"), kLookupFound);
    EXPECT_EQ(out, c.want);
  }
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(LookupTest, HandsetBandsText) {
  struct Case {
    int bits;
    const char* bands;
    const char* letter;
  };
  // Only bits 2|4 give the letter E, and 32|4|8 gives R; every other mix gives P. Bits 0 give an
  // empty band text. Bit 32 adds nothing of its own to the band text.
  const Case kCases[] = {
      {1, "900", "P"},        {2 | 4, "900+1800", "E"}, {32 | 4 | 8, "900+1800+1900", "R"},
      {16, "850", "P"},       {16 | 8, "850+1900", "P"}, {4, "1800", "P"},
      {4 | 8, "1800+1900", "P"}, {8, "1900", "P"},       {0, "", "P"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bits);
    unit_.band_bits = c.bits;
    SetLookupVariables(unit_, 0, "");
    std::string out;
    ASSERT_EQ(ExpandLookupText("", "%f|%e", &out, false, "1"), kLookupFound);
    EXPECT_EQ(out, std::string(c.bands) + "|" + c.letter);
  }
}

TEST_F(LookupTest, BadTemplatesAreReported) {
  Write("Standard", "Script.index", "[X]\nk=v\n");
  const std::string index = FindLookupFile("Script.index", 0);
  SetLookupVariables(unit_, 0, "one");
  struct Case {
    const char* text;
    const char* box;
  };
  // Argument 1 is missing because only "one" was given as %0. The entry bodies "<t.tab,%i>" and
  // "<t.tab,?,?>" show that a table reference needs exactly one "?" result field.
  const Case kCases[] = {
      {"%1", "Lookup Argument 1 not specified"},
      {"%q", "Invalid % specifier in Lookup tables"},
      {"[X,k", "Mismatched [ section specifier in Lookup tables"},
      {"[Xk]", "Expecting comma in Lookup entry"},
      {"<t.tab", "Mismatched < section specifier in Lookup tables"},
      {"<t.tab>", "Expecting comma in Lookup entry"},
      {"<t.tab,%i>", "No result field specified"},
      {"<t.tab,?,?>", "More than 1 result field specified"},
      {"<missing.tab,%i,?>", "Error - file not found: missing.tab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    boxes_.Clear();
    std::string out;
    EXPECT_EQ(ExpandLookupText(index, c.text, &out, true, "1"), kLookupError);
    EXPECT_EQ(LastBox(), c.box);
  }
  std::string out;
  EXPECT_EQ(ExpandLookupText(index, "[X,k]", &out, true, "1"), kLookupFound);
  EXPECT_EQ(out, "v");
}

TEST_F(LookupTest, ScriptByTacTable) {
  // The SCRIPT entry reads tac.tab keyed by %i, the six-digit TAC 490154. The "?" picks the column
  // that holds the result.
  Write("Standard", "Script.index", "[TYPES]\nQuick=\n[SCRIPT]\nSCRIPT=<tac.tab,%i,?>\n");
  struct Case {
    const char* why;
    const char* table;
    const char* want;
    const char* box;
  };
  // Lines starting with ';' and blank lines are skipped, and fields after the result are ignored.
  // An exact key beats a "*" default. Two exact matches, or two defaults with no exact match, are
  // refused with their own boxes. Keys are compared as written, so "ABC" never matches.
  const Case kCases[] = {
      {"exact TAC", "; TAC script\n  \n490154 a.seq\n351234 b.seq\n* d.seq\n", "a.seq", ""},
      {"one default", "351234 b.seq\n* d.seq extra fields ignored\n", "d.seq", ""},
      {"two exact", "490154 a.seq\n490154 b.seq\n", "<none>",
       "Error - Multiple matching entries"},
      {"two defaults", "* a.seq\n* b.seq\n", "<none>",
       "Error - No exact match found, but multiple entries found using default entries."},
      {"no match", "351234 b.seq\n", "<none>", "No match found in script table - aborting"},
      {"short line", "490154\n", "<none>", "Too few fields in line: 490154"},
      {"case of words", "ABC x.seq\n", "<none>", "No match found in script table - aborting"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    Write("Standard", "tac.tab", c.table);
    EXPECT_EQ(Script(), c.want);
    // A case that expects no box compares an empty string rather than "<no box>".
    EXPECT_EQ(boxes_.count() ? LastBox() : "", c.box);
  }
}

// A Custom index replaces the Standard one entirely, its types list too. Its tables are then read
// from the Custom directory only, as LookupDirectory shows.
TEST_F(LookupTest, CustomFileWinsOverStandard) {
  Write("Standard", "Script.index", "[TYPES]\nStd=\n[SCRIPT]\nSCRIPT=standard.seq\n");
  EXPECT_EQ(Script(), "standard.seq");
  EXPECT_EQ(ListScriptIndexTypes(0), std::vector<std::string>{"Std"});

  Write("Custom", "Script.index",
        "[TYPES]\nSite=\nOther=\n[SCRIPT]\nSCRIPT=<tac.tab,%i,?>\n");
  Write("Standard", "tac.tab", "* from-standard.seq\n");
  Write("Custom", "tac.tab", "* from-custom.seq\n");
  EXPECT_EQ(Script(), "from-custom.seq");
  EXPECT_EQ(ListScriptIndexTypes(0), (std::vector<std::string>{"Site", "Other"}));
  EXPECT_EQ(LookupDirectory(), GetCustomConfigDir(0));

  // A table the Custom directory lacks is not taken from Standard; a name
  // that is a path outside the lookup directory is not read (issue 53).
  const std::string elsewhere = config_.Join("elsewhere.tab");
  // The table below is given by an absolute path outside the lookup directory. It is refused, and
  // the box names it exactly as written in the index.
  std::ofstream(elsewhere) << "490154 by-path.seq\n";
  Write("Custom", "Script.index", "[SCRIPT]\nSCRIPT=<" + elsewhere + ",%i,?>\n");
  boxes_.Clear();
  EXPECT_EQ(Script(), "<none>");
  EXPECT_EQ(LastBox(), "Error - file not found: " + elsewhere);
  // This name exists only in Standard, and it is not found there either, because the Custom index
  // is the one in use.
  Write("Custom", "Script.index", "[SCRIPT]\nSCRIPT=<only-standard.tab,%i,?>\n");
  Write("Standard", "only-standard.tab", "* x.seq\n");
  boxes_.Clear();
  EXPECT_EQ(Script(), "<none>");
  EXPECT_EQ(LastBox(), "Error - file not found: only-standard.tab");
}

TEST_F(LookupTest, NamesAreFoundWithoutRegardToCase) {
  // Files written on a system that ignored case, naming each other with
  // backslashes.
  Write("Standard", "SCRIPT.INDEX", "[script]\nscript=<Tables\\TAC.TAB,%i,?>\n");
  // The index names "Tables\TAC.TAB" while the file is tables/Tac.Tab. A match therefore needs
  // both case folding and backslashes read as separators.
  Write("Standard/tables", "Tac.Tab", "490154 found.seq\n");
  EXPECT_EQ(Script(), "found.seq") << LastBox();
}

TEST_F(LookupTest, VariablesCannotLeadATableNameElsewhere) {
  Write("Standard", "Script.index", "[SCRIPT]\nSCRIPT=<%m.tab,%i,?>\n");
  Write("Standard", "Telvaro.tab", "490154 telvaro.seq\n");
  std::ofstream(config_.Join("secret.tab")) << "* leaked.seq\n";
  EXPECT_EQ(Script(), "telvaro.seq");
  // %m puts the manufacturer into the table name. Either separator style is refused, so secret.tab
  // at the configuration root is never read, and the box names the expanded name.
  for (const char* maker : {"../../secret", "..\\..\\secret"}) {
    SCOPED_TRACE(maker);
    unit_.manufacturer = maker;
    boxes_.Clear();
    EXPECT_EQ(Script(), "<none>");
    EXPECT_EQ(LastBox(), std::string("Error - file not found: ") + maker + ".tab");
  }
}

// Table names written in an index file stay inside the lookup directory,
// as names built from variables do.
TEST_F(LookupTest, Issue53_IndexTableNamesStayInsideTheLookupDirectory) {
  Write("Standard/sub", "inner.tab", "* inner.seq\n");
  Write("Standard", "top.tab", "* top.seq\n");
  std::ofstream(config_.Join("secret.tab")) << "* leaked.seq\n";
  std::ofstream(config_.Join("English/secret.tab")) << "* leaked.seq\n";
  const std::string absolute = config_.Join("secret.tab");
  struct Case {
    std::string table;
    const char* want;
  };
  // Plain relative names, with either separator and an optional "./", are read. Absolute and
  // drive-letter names are refused, and so is any name with a ".." part, even "sub/../top.tab",
  // whose target lies inside.
  const Case kCases[] = {
      {"top.tab", "top.seq"},
      {"sub/inner.tab", "inner.seq"},
      {"sub\\inner.tab", "inner.seq"},
      {"./top.tab", "top.seq"},
      {absolute, "<none>"},
      {"\\" + absolute.substr(1), "<none>"},
      {"c:\\secret.tab", "<none>"},
      {"../secret.tab", "<none>"},
      {"../../secret.tab", "<none>"},
      {"..\\secret.tab", "<none>"},
      {"..", "<none>"},
      {"sub/../../secret.tab", "<none>"},
      {"sub\\..\\..\\secret.tab", "<none>"},
      {"sub/../top.tab", "<none>"},
      {"sub/..", "<none>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.table);
    Write("Standard", "Script.index", "[SCRIPT]\nSCRIPT=<" + c.table + ",%i,?>\n");
    boxes_.Clear();
    EXPECT_EQ(Script(), c.want);
    if (std::string(c.want) == "<none>") {
      EXPECT_EQ(LastBox(), "Error - file not found: " + c.table);
      // Exactly one box per refusal.
      EXPECT_EQ(boxes_.count(), 1u);
    } else {
      EXPECT_EQ(boxes_.count(), 0u) << LastBox();
    }
  }
}

// Entries that each refer several times to the next one: the expansion
// work grows as width^depth unless it is bounded.
std::string WideIndex(int width, int depth) {
  // Entry k1 to k(depth-1) each holds width references to the next entry, and the last holds "a",
  // so SCRIPT expands to width^(depth-1) letters. For width 3 and depth 5: 3^4 = 81 letters, with
  // 3+9+27+81 references plus SCRIPT's own, 121 in all.
  std::string text = "[K]\n";
  for (int k = 1; k < depth; ++k) {
    text += "k" + std::to_string(k) + "=";
    for (int i = 0; i < width; ++i) text += "[K,k" + std::to_string(k + 1) + "]";
    text += "\n";
  }
  text += "k" + std::to_string(depth) + "=a\n[SCRIPT]\nSCRIPT=[K,k1].seq\n";
  return text;
}

TEST_F(LookupTest, Issue53_WideReferencesAreBoundedAndTheIndexIsReadOnce) {
  struct Case {
    const char* why;
    int width, depth;
    std::string want;  // "<none>": refused
  };
  // The two refused cases need far more references: 8 wide and 12 deep would need 8^11 letters.
  // The refusal uses the same box as a true self-reference.
  const Case kCases[] = {
      {"12 entries of 8 references each", 8, 12, "<none>"},
      {"10 entries of 4 references each", 4, 10, "<none>"},
      {"one reference per entry", 1, 12, "a.seq"},
      {"3 wide, 5 deep: 121 references", 3, 5, std::string(81, 'a') + ".seq"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Write("Standard", "Script.index", WideIndex(c.width, c.depth));
    boxes_.Clear();
    const LookupWork before = LookupWorkDone();
    EXPECT_EQ(Script(), c.want);
    const LookupWork after = LookupWorkDone();
    // The index is read once per lookup however many references are expanded, and the reference
    // counter never exceeds kMaxLookupReferences.
    EXPECT_EQ(after.index_reads - before.index_reads, 1) << "once per lookup";
    EXPECT_LE(after.references - before.references, kMaxLookupReferences);
    if (c.want == "<none>") {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(LastBox(), "Lookup references nested too deeply (an entry refers back to itself)");
    } else {
      EXPECT_EQ(boxes_.count(), 0u) << LastBox();
    }
  }
}

TEST_F(LookupTest, MissingIndexFile) {
  // Without the English directory, Custom is warned about first and then Standard, before the
  // index error.
  std::filesystem::remove_all(config_.Join("English"));
  EXPECT_EQ(Script(), "<none>");
  const std::string dir = config_.path() + "/English/";
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "WARNING: Configuration Directory (" + dir + "Custom) does not exist.");
  EXPECT_EQ(boxes[1].text, "WARNING: Configuration Directory (" + dir + "Standard) does not exist.");
  EXPECT_EQ(boxes[2].text, "Error - No index file found: Script.index");
  // Each directory warns once per run.
  boxes_.Clear();
  int tx = 0, rx = 0;
  // The cable lookup in the same run repeats neither directory warning, so only its own index
  // error appears.
  EXPECT_EQ(ResolveCableOffsetTable(unit_, "", &tx, &rx), 0);
  EXPECT_EQ(LastBox(), "Error - No index file found: CableOffset.index");
  EXPECT_EQ(boxes_.count(), 1u);
}

TEST_F(LookupTest, NoScriptMatchMayBeChosenByHand) {
  Write("Standard", "Script.index", "[SCRIPT]\nOTHER=x\n");
  cfg::LookupScriptNoMatch = 1;
  // With LookupScriptNoMatch set to 1, a missing match asks a Yes/No question instead of only
  // reporting. The recorded answer No leaves no script.
  boxes_.Answer({kIdNo});
  EXPECT_EQ(Script(), "<none>");
  EXPECT_EQ(LastBox(), "No match found in script table  - Select script manually ?");
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconQuestion);
}

TEST(ChannelInterpolation, NearestAndInterpolated) {
  const std::vector<ChannelValue> ten_twenty = {{10, 10}, {20, 30}};
  struct Case {
    const char* why;
    std::vector<ChannelValue> channels;
    int v;
    bool interpolate;
    bool found;
    int want;
  };
  // Between two channels the value is linear: at 16 between (10,10) and (20,30) it is 10 + 0.6 ×
  // 20 = 22. Halves round away from zero, outside the range the nearest end is used, and a tie
  // takes the lower channel. Channels 955, 1000 and 1020 act as the number minus 1024. So 0 lies
  // between 1020 (−4) and 3, giving 4/7 × 7 = 4 interpolated, or 9 from channel 3 as the nearest.
  const Case kCases[] = {
      {"interpolated", ten_twenty, 16, true, true, 22},
      {"half rounds away from zero", {{10, 0}, {14, 1}}, 12, true, true, 1},
      {"negative half rounds away from zero", {{10, 0}, {14, -1}}, 12, true, true, -1},
      {"nearest above", ten_twenty, 16, false, true, 30},
      {"equal distance takes the lower", ten_twenty, 15, false, true, 10},
      {"only below", ten_twenty, 25, true, true, 30},
      {"only above", ten_twenty, 5, false, true, 10},
      {"none", {}, 5, true, false, 0},
      {"1020 is below 0", {{1020, 7}, {3, 9}}, 0, false, true, 9},
      {"1020 and 3 around 0", {{1020, 0}, {3, 7}}, 0, true, true, 4},
      {"1000 counts as -24", {{1000, 5}, {10, 50}}, 955, false, true, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The −999 start value would show up if a found value were never written.
    int value = -999;
    EXPECT_EQ(ChannelValueFor(c.channels, c.v, c.interpolate, &value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.want);
    }
  }
}

// Three cable entries: Bench reads bench.tab by direction and channel; ByKey reads the [CH TX] or
// [CH RX] section keyed by channel; "*" catches every other table name with flat.tab by direction
// only. Values come back in tenths, so 1.0 gives 10.
class CableTest : public LookupTest {
 protected:
  CableTest() {
    Write("Standard", "CableOffset.index",
          "[TABLES]\nBench=<bench.tab,%x,%c,?>\nByKey=[CH %x,%c]\n*=<flat.tab,%x,?>\n"
          "[CH TX]\n10=1.0\n20=2.0\n[CH RX]\n10=-1.0\n30=-3.0\n");
    Write("Standard", "bench.tab", "TX 10 1.0\nTX 20 3.0\nRX 10 -1.0\nRX 20 -3.0\n");
    Write("Standard", "flat.tab", "TX 0.5\nRX -0.5\n");
    cfg::CableLookupMethod2 = 1;
  }
  // The cable lookup of one table: "tx/rx" or "none".
  std::string Gains(const std::string& table) {
    cfg::CableTable2 = table;
    int tx = 0, rx = 0;
    if (ResolveCableOffsetTable(unit_, "", &tx, &rx) != 1) return "none";
    return std::to_string(tx) + "/" + std::to_string(rx);
  }
};

TEST_F(CableTest, ChannelGatheringAndInterpolation) {
  struct Case {
    const char* table;
    int channel_match;
    int arfcn;
    const char* want;
  };
  // ChannelMatch 1 gathers and interpolates, 0 takes the nearest channel, and 2 takes only the
  // channel in use. For ByKey at 25 with nearest, TX has 10 and 20, so 20 gives 20; RX has 10 and
  // 30, so 30 gives −30.
  const Case kCases[] = {
      {"Bench", 1, 16, "22/-22"},  // 1.0 + 0.6 * 2.0, -1.0 - 0.6 * 2.0
      {"Bench", 0, 16, "30/-30"},  // nearest: 20
      {"Bench", 0, 15, "10/-10"},  // equal distance: the lower
      {"Bench", 1, 10, "10/-10"},  // a value of its own
      {"Bench", 2, 16, "none"},    // no gathering: only the channel itself
      {"ByKey", 1, 16, "16/-16"},  // gathered from the keys of the sections
      {"ByKey", 0, 25, "20/-30"},
      {"Other", 1, 16, "5/-5"},    // key "*"
  };
  cfg::CableNoMatch1 = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.table << " ChannelMatch " << c.channel_match
                                      << " channel " << c.arfcn);
    cfg::ChannelMatch = c.channel_match;
    unit_.arfcn = c.arfcn;
    EXPECT_EQ(Gains(c.table), c.want) << LastBox();
  }
}

TEST_F(CableTest, MissingValueIsAskedFor) {
  cfg::ChannelMatch = 2;
  unit_.arfcn = 16;
  CableGainEntry shown;
  // ChannelMatch 2 and channel 16 leave both directions unfound in Bench. The hook then gets the
  // entry with both found flags false, and its typed 11 and −11 are returned.
  LookupDialogHooks().cable_gain = [&](const CableGainEntry& entry, int* tx, int* rx) {
    shown = entry;
    *tx = 11;
    *rx = -11;
    return 1;
  };
  EXPECT_EQ(Gains("Bench"), "11/-11");
  EXPECT_EQ(shown.table, "Bench");
  EXPECT_FALSE(shown.tx_found);
  EXPECT_FALSE(shown.rx_found);
  EXPECT_EQ(RememberedCableTable(), "");  // typed values are not remembered
}

TEST_F(CableTest, ChosenTableIsRememberedUntilTheUnitIsCleared) {
  // Method 0 offers every table of the index. The choice is remembered for this unit, asked again
  // for another IMEI and after ForgetCableTableChoice.
  cfg::CableLookupMethod2 = 0;
  cfg::ChannelMatch = 1;
  Write("Standard", "CableOffset.index",
        "[TABLES]\nBench=<bench.tab,%x,%c,?>\nFlat=<flat.tab,%x,?>\n");
  int dialogs = 0;
  std::vector<CableGainEntry> offered;
  LookupDialogHooks().cable_gain_select = [&](const std::vector<CableGainEntry>& entries,
                                              int* chosen, int* tx, int* rx) {
    ++dialogs;
    offered = entries;
    *chosen = 1;
    *tx = entries[1].tx;
    *rx = entries[1].rx;
    return 1;
  };
  int tx = 0, rx = 0;
  ASSERT_EQ(ResolveCableOffsetTable(unit_, "", &tx, &rx), 1);
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].table, "Bench");
  // Bench at 16 interpolates 1.0 and 3.0 into 22 before the dialog. Choosing index 1 takes Flat's
  // 5.
  EXPECT_EQ(offered[0].tx, 22);
  EXPECT_EQ(tx, 5);
  EXPECT_EQ(RememberedCableTable(), "Flat");

  ASSERT_EQ(ResolveCableOffsetTable(unit_, "", &tx, &rx), 1);
  EXPECT_EQ(dialogs, 1);  // the same unit: no choice
  EXPECT_EQ(rx, -5);

  PhoneBandInfo other = unit_;
  other.imei = "351234000000000";
  ASSERT_EQ(ResolveCableOffsetTable(other, "", &tx, &rx), 1);
  EXPECT_EQ(dialogs, 2);  // another unit chooses again

  ForgetCableTableChoice();
  ASSERT_EQ(ResolveCableOffsetTable(unit_, "", &tx, &rx), 1);
  EXPECT_EQ(dialogs, 3);
}

TEST_F(CableTest, Issue11_SelfReferenceDoesNotRecurse) {
  // Loop refers to itself, A and B refer to each other, and Deep nests twice and ends. Each loop
  // is refused with one box. Deep gives 1.5, that is 15, for both directions, because its key has
  // no direction.
  Write("Standard", "CableOffset.index",
        "[TABLES]\nLoop=[TABLES,Loop]\nA=[TABLES,B]\nB=[TABLES,A]\n"
        "Deep=[T1,x]\n[T1]\nx=[T2,x]\n[T2]\nx=1.5\n");
  cfg::ChannelMatch = 1;
  for (const char* table : {"Loop", "A"}) {
    SCOPED_TRACE(table);
    boxes_.Clear();
    EXPECT_EQ(Gains(table), "none");
    EXPECT_EQ(LastBox(), "Lookup references nested too deeply (an entry refers back to itself)");
    EXPECT_EQ(boxes_.count(), 1u);
  }
  // Nesting that ends is fine.
  EXPECT_EQ(Gains("Deep"), "15/15");
}

// A gathered cable lookup looks the entry up again for each channel it
// gathered; the index file is read once for each pass all the same.
TEST_F(CableTest, Issue53_GatheringReadsTheIndexOncePerPass) {
  cfg::ChannelMatch = 1;
  unit_.arfcn = 16;
  const LookupWork before = LookupWorkDone();
  // 16/−16 matches the ByKey case of ChannelGatheringAndInterpolation. There are two passes, and
  // each pass does three reference lookups.
  EXPECT_EQ(Gains("ByKey"), "16/-16");
  const LookupWork after = LookupWorkDone();
  EXPECT_EQ(after.index_reads - before.index_reads, 2) << "one transmit and one receive pass";
  // Each pass: the channel in use, then channels 10 and 20 (or 10 and 30).
  EXPECT_EQ(after.references - before.references, 6);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The reference files shipped in dist/Config work out of the box, in every
// language directory.
TEST(BundledConfig, LookupsWorkOutOfTheBox) {
  // The shipped files are read from KESTROVA_DIST_DIR with the settings tables at their defaults.
  // The registry variable points at an empty temporary directory, so stored values cannot change
  // them.
  testing::TempDir registry;
  testing::ScopedEnv env("KESTROVA_REGISTRY", registry.path().c_str());
  MessageBoxRecorder boxes;
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  cfg::Configdir = std::string(KESTROVA_DIST_DIR) + "/Config";
  const std::string scripts = std::string(KESTROVA_DIST_DIR) + "/Scripts/";
  struct Language {
    int primary, sub;
    const char* dir;
  };
  const Language kLanguages[] = {{kLangEnglish, 1, "English"},
                                 {kLangFrench, 1, "French"},
                                 {kLangGerman, 1, "German"},
                                 {kLangChinese, 2, "Chinese-Simplified"},
                                 {kLangChinese, 1, "Chinese-Traditional"}};
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.dir);
    // Setting the language moves every lookup to that language's directory. LanguageDirName
    // confirms the name before any file is read.
    TheLanguage().primary = l.primary;
    TheLanguage().sub = l.sub;
    ASSERT_STREQ(LanguageDirName(), l.dir);
    ResetConfigDirWarnings();
    // The remembered table choice and the directory warnings are cleared so each language is
    // checked from the same start.
    ForgetCableTableChoice();

    ASSERT_EQ(ListScriptIndexTypes(1), (std::vector<std::string>{"Quick", "Full"}));
    PhoneBandInfo unit;
    unit.imei = "490154203237518";
    unit.band_bits = 2 | 4;
    unit.arfcn = 62;
    std::string path;
    for (const char* type : {"Quick", "Full"}) {
      cfg::LookupScriptType = type;
      ASSERT_EQ(ResolveScriptFromIndex(unit, "", &path), 1);
      // Each resolved script must exist below the shipped Scripts directory.
      EXPECT_TRUE(std::filesystem::exists(scripts + path)) << path;
    }

    EXPECT_EQ(ListCableOffsetTables(), (std::vector<std::string>{"Bench 1", "Direct Lead"}));
    cfg::CableLookupMethod2 = 1;
    cfg::ChannelMatch = 1;
    struct Cable {
      const char* table;
      int band_index, arfcn, tx, rx;
    };
    // Table rows give the expected gains in tenths per band index and channel. Channel 1000 is one
    // of those read as below zero.
    const Cable kCables[] = {{"Bench 1", 0, 62, -5, -6},    {"Bench 1", 0, 93, -6, -7},
                             {"Bench 1", 1, 600, -9, -10}, {"Bench 1", 5, 128, -3, -4},
                             {"Bench 1", 0, 1000, -4, -5},  {"Direct Lead", 1, 700, -2, -2}};
    for (const Cable& c : kCables) {
      SCOPED_TRACE(::testing::Message() << c.table << " " << c.arfcn);
      cfg::CableTable2 = c.table;
      unit.band_index = c.band_index;
      unit.arfcn = c.arfcn;
      int tx = 0, rx = 0;
      ASSERT_EQ(ResolveCableOffsetTable(unit, "", &tx, &rx), 1);
      EXPECT_EQ(tx, c.tx);
      EXPECT_EQ(rx, c.rx);
    }

    FreeGprsModeRef();
    LoadGprsModeRef();
    // The shipped GprsMode.Ref gives A (0) for 351234, B (1) for 490154, and a default of B.
    EXPECT_EQ(LookupGprsMode("351234000000000").mode, 0);
    EXPECT_EQ(LookupGprsMode("490154203237518").mode, 1);
    EXPECT_EQ(GetDefaultGprsMode(), 1);
    FreeGprsModeRef();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last().text;
  }
  // Only the primary language is put back to English after the loop.
  TheLanguage().primary = kLangEnglish;
}

}  // namespace
}  // namespace kestrova
