// The claim-form templates shipped in dist/, in every bundled language:
// each parses; each form a code set offers finds its sections where that
// set files them and, for a unit of the set, validates and prints every
// part fitted; the English text-file variants write the expected text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge/message_box_recorder.h"
#include "core/config/config_dirs.h"
#include "core/config/language.h"
#include "core/config/settings.h"
#include "core/unit/gprs_mode.h"
#include "repair/claim/claim_form.h"
#include "repair/claim/claim_printer_output.h"
#include "repair/repair_config.h"
#include "repair/repair_tree_model.h"
#include "repair/tests/claim_test_support.h"
#include "repair/tests/fake_print_device.h"
#include "repair/tests/test_support.h"
#include "repair/unit_completion.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

const fs::path kConfig = fs::path(KESTROVA_DIST_DIR) / "Config";
const fs::path kStandard = kConfig / "English/Standard";
const fs::path kGolden = fs::path(KESTROVA_CLAIM_GOLDEN_DIR);

struct Language {
  const char* dir;
  int primary, sub;
};
const Language kLanguages[] = {{"English", kLangEnglish, 1},
                               {"French", kLangFrench, 1},
                               {"German", kLangGerman, 1},
                               {"Chinese-Simplified", kLangChinese, 2},
                               {"Chinese-Traditional", kLangChinese, 1}};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Words with single blanks between them (a printed page's words come
// joined by "|").
std::string Words(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([|\s]+)"), " ");
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<fs::path> ShippedTemplates() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(KESTROVA_DIST_DIR)) {
    if (entry.path().extension() == ".wcf") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// One language's bundled repair configuration, loaded as the program
// loads it at start-up.
class BundledConfig {
 public:
  explicit BundledConfig(const Language& language) : language_(language) {
    TheLanguage().primary = language.primary;
    TheLanguage().sub = language.sub;
    cfg::Configdir = kConfig.string();
    ResetConfigDirWarnings();
    TheRepairConfigState().Reset();
    TheGprsModes().Reset();
    LoadRepairConfig();
  }
  ~BundledConfig() {
    TheRepairConfigState().Reset();
    TheGprsModes().Reset();
    TheLanguage().Reset();
    cfg::Configdir.clear();
    cfg::LocalCodes = 0;
  }

  // A code set of an Index, with the Forms list it offers.
  struct Set {
    bool warranty;
    const RepairCodeSet* set;
    fs::path forms;
  };
  std::vector<Set> IndexedSets() const {
    std::vector<Set> sets;
    const fs::path standard = kConfig / language_.dir / "Standard";
    for (const RepairCodeSet& s : TheRepairConfig().standard_warranty) {
      sets.push_back({true, &s, standard / "WarrantyCodes" / s.directory / "Forms"});
    }
    for (const RepairCodeSet& s : TheRepairConfig().standard_non_warranty) {
      sets.push_back({false, &s, standard / "NonWarrantyCodes" / s.directory / "Forms"});
    }
    return sets;
  }

  MessageBoxRecorder boxes;  // what the load complained of

 private:
  Language language_;
};

// The forms a set offers: those its Forms list names, and the templates
// beside them (the printer forms beside the text-file ones), which a site
// may list instead.
std::vector<fs::path> FormsOf(const BundledConfig::Set& set) {
  std::set<fs::path> forms;
  for (const std::string& listed : LoadFormList(set.forms.string())) {
    const fs::path form = fs::weakly_canonical(listed);
    forms.insert(form);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(form.parent_path(), ec)) {
      if (entry.path().extension() == ".wcf") forms.insert(entry.path());
    }
  }
  return {forms.begin(), forms.end()};
}

// A part fitted to a unit and how many times.
struct Fitted {
  PartRecord part;
  int times = 0;
};

// The repair data of a unit of the set, as the operator fills its repair
// tree through its menus: one code in a single section, two in a multiple
// one (values "7"), and under each code parts of its parts sections from
// the set's parts list in turn (two under the first, then one), so that a
// part list of two fits one part twice.
std::vector<RepairSection> RepairOf(const BundledConfig::Set& set, std::vector<Fitted>* fitted) {
  const std::string& name = set.set->name;
  const std::string maker = name == "*" || IsTacName(name) ? "" : name;
  const std::string imei = IsTacName(name) ? name + "000000000" : "000000000000000";
  RepairTreeModel model([&](bool warranty, const std::string& unit, std::string* forms) {
    return GetCodeSetFor(warranty, maker, unit, forms);
  });
  cfg::LocalCodes = set.warranty ? 0 : 1;
  model.LoadUnit(&imei, false);
  int next_part = 0;
  int parts_each = 2;
  std::function<void(RepairTreeItem*)> fill = [&](RepairTreeItem* section) {
    const RepairIndexNode& node = *section->section;
    if (node.part) {
      if (node.parts == nullptr || node.parts->empty()) return;
      for (int i = 0; i < parts_each; ++i) {
        const size_t at = static_cast<size_t>(next_part++) % node.parts->size();
        model.OpenMenu(section);
        ASSERT_NE(model.AddListedPart(static_cast<int>(at)), nullptr) << node.key;
        const PartRecord& part = (*node.parts)[at];
        auto same = [&](const Fitted& f) { return f.part.id == part.id; };
        auto it = std::find_if(fitted->begin(), fitted->end(), same);
        if (it == fitted->end()) it = fitted->insert(fitted->end(), Fitted{part, 0});
        ++it->times;
      }
      parts_each = 1;
      return;
    }
    for (int leaf = 0; leaf < (node.multiple ? 2 : 1); ++leaf) {
      model.OpenMenu(section);
      RepairTreeItem* entry = model.AddOption(leaf, [](const RepairCodeDef&) { return "7"; });
      ASSERT_NE(entry, nullptr) << node.key;
      for (const auto& child : entry->children) fill(child.get());
    }
  };
  for (const auto& section : model.mutable_root()->children) fill(section.get());
  return model.GetRepairData();
}

// The operator takes every item's first choice, its initial text, or ticks it.
bool AnswerItems(std::vector<ClaimFormItemDef>& items, std::vector<std::string>* names,
                 std::vector<std::string>* values) {
  for (const ClaimFormItemDef& item : items) {
    if (item.kind == 4) continue;
    names->push_back(item.name);
    if (item.kind == 2) {
      values->push_back(item.choices.empty() ? "" : item.choices.front().second);
    } else if (item.kind == 3) {
      values->push_back(item.ticked_output);
    } else {
      values->push_back(item.initial_text);
    }
  }
  return true;
}

// What printing `form` for `unit` put on paper and into files, as words.
std::string PrintedWords(const fs::path& form, const DatalogRecord& unit, testing::ClaimRun* run) {
  testing::PrintLog log;
  ClaimPrinterOutput printer([&log](std::optional<bool>) -> std::unique_ptr<PrintDevice> {
    return std::make_unique<testing::FakePrintDevice>(log);
  });
  ClaimFormHooks hooks;
  hooks.item_dialog = AnswerItems;
  hooks.printer = &printer;
  SetClaimFormHooks(std::move(hooks));
  ktest::TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());  // the text forms write into the working directory
  *run = testing::Print(form.string(), unit);
  fs::current_path(previous);
  SetClaimFormHooks({});
  std::string printed;
  for (int page = 1; page <= log.pages; ++page) printed += log.PageText(page) + " ";
  for (const auto& file : fs::directory_iterator(dir.path())) {
    printed += ktest::ReadFile(file.path().string());
  }
  return Words(printed);
}

// The sample unit with every job field a shipped form needs, and the
// station's company details set.
class ShippedForms : public ::testing::Test {
 protected:
  ShippedForms() {
    cfg::Name = "Kestrova Repairs";
    cfg::Address = "2 Mill Lane++++Leeds";
    cfg::Telephone = "0113 4960000";
  }
  ~ShippedForms() override {
    cfg::Name.clear();
    cfg::Address.clear();
    cfg::Telephone.clear();
    SetClaimFormHooks({});
  }

  // The sample unit with the repair data given.
  static DatalogRecord Unit(std::vector<RepairSection> repair) {
    DatalogRecord unit = testing::ClaimUnit();
    JobRecord& job = *unit.job;
    job.telephone = "01632 960000";
    job.problem = "No display";
    job.date_received = "10/11/2023";
    job.warranty_ref = "W-77";
    job.purchase_date = "01/02/2023";
    unit.repair = std::move(repair);
    return unit;
  }

  testing::ScopedTimeZone utc_{"UTC"};
};

// Every template parses, names its title and its runs, and checks clean
// against a unit of a code set that offers it.
TEST_F(ShippedForms, EveryTemplateParsesAndValidates) {
  std::set<fs::path> validated;
  for (const Language& language : kLanguages) {
    BundledConfig config(language);
    for (const BundledConfig::Set& set : config.IndexedSets()) {
      std::vector<Fitted> fitted;
      const DatalogRecord unit = Unit(RepairOf(set, &fitted));
      for (const fs::path& form : FormsOf(set)) {
        if (!validated.insert(form).second) continue;
        SCOPED_TRACE(form.string());
        testing::ClaimRun run = testing::Validate(form.string(), unit);
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(run.boxes.empty()) << run.first_text();
      }
    }
  }
  const std::vector<fs::path> templates = ShippedTemplates();
  EXPECT_EQ(templates.size(), 4u * std::size(kLanguages));
  for (const fs::path& path : templates) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(CheckClaimFormSyntax(ktest::ReadFile(path.string())).result, 0);
    EXPECT_FALSE(GetClaimFormTitle(path.string()).empty());
    EXPECT_LT(GetClaimFormAssociation(path.string()), 5);
    EXPECT_EQ(validated.count(fs::weakly_canonical(path)), 1u) << "offered by no code set";
  }
}

TEST_F(ShippedForms, FormsListsNameTheirTemplates) {
  for (const Language& language : kLanguages) {
    for (const char* set : {"WarrantyCodes/AllUnits", "NonWarrantyCodes/AllUnits"}) {
      const fs::path dir = kConfig / language.dir / "Standard" / set;
      SCOPED_TRACE(dir.string());
      std::string list = ktest::ReadFile((dir / "Forms").string());
      for (size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
        EXPECT_TRUE(fs::exists(dir / list.substr(at, end - at)));
      }
    }
  }
}

// The code sets the Index files name are the ones a unit gets: each of
// their Forms lists names shipped templates, which the completion checks.
// ux-5: four languages listed Warranty.wcf and Local.wcf, which no one
// shipped.
TEST_F(ShippedForms, Issue34_EveryIndexedCodeSetListsAShippedTemplate) {
  int sets = 0;
  for (const Language& language : kLanguages) {
    BundledConfig config(language);
    EXPECT_EQ(config.boxes.count(), 0u) << config.boxes.last().text;
    for (const BundledConfig::Set& set : config.IndexedSets()) {
      SCOPED_TRACE(set.forms.string());
      ++sets;
      std::vector<Fitted> fitted;
      const DatalogRecord unit = Unit(RepairOf(set, &fitted));
      const std::vector<std::string> forms = LoadFormList(set.forms.string());
      ASSERT_FALSE(forms.empty());
      for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(fs::exists(form));
        EXPECT_EQ(testing::Validate(form, unit).result, 1);
        EXPECT_LT(GetClaimFormAssociation(form), 5);
      }
    }
  }
  EXPECT_EQ(sets, 3 * static_cast<int>(std::size(kLanguages))) << "General, Mobrik and Local";
}

// ux-5: the bundled forms looped over parts at the top of the unit's
// repair data, while every bundled code set files its parts under a repair
// code, so a claim form printed "Parts fitted:" and nothing under it.
// Every form a code set offers, in every language, prints each part fitted
// as often as it was fitted, wherever the set files it.
TEST_F(ShippedForms, UX5_EveryFormPrintsEveryPartFitted) {
  int forms_checked = 0;
  for (const Language& language : kLanguages) {
    BundledConfig config(language);
    for (const BundledConfig::Set& set : config.IndexedSets()) {
      std::vector<Fitted> fitted;
      const DatalogRecord unit = Unit(RepairOf(set, &fitted));
      ASSERT_GE(fitted.size(), 2u) << set.forms << ": the set's parts are listed";
      for (const fs::path& form : FormsOf(set)) {
        SCOPED_TRACE(form.string());
        testing::ClaimRun run;
        const std::string printed = PrintedWords(form, unit, &run);
        EXPECT_EQ(run.result, 1) << run.first_text();
        for (const Fitted& f : fitted) {
          EXPECT_EQ(Count(printed, f.part.desc), f.times) << f.part.id << " in: " << printed;
          EXPECT_GE(Count(printed, f.part.man_stock_code) + Count(printed, f.part.user_stock_code),
                    f.times)
              << f.part.id << " in: " << printed;
        }
        ++forms_checked;
      }
    }
  }
  EXPECT_EQ(forms_checked, 6 * static_cast<int>(std::size(kLanguages)));
}

// ux-6: the text layout counted bytes. Under Chinese-Simplified the job's
// address was wrapped at byte 78, inside a character, so the file was not
// UTF-8 and the character was lost (and under Chinese-Traditional the same);
// the customer "Zo\u00eb M\u00fcller" put the right edge of the warranty
// forms' line 2 columns left and started the local forms' Job column 2
// columns early. Every shipped text form, under every language, with the
// issue's addresses: whole UTF-8, every character of the name and the
// address in order, every frame edge in its column, and the local form's
// second column where it begins.
TEST_F(ShippedForms, UX6_TextFormsKeepEveryCharacterAndTheirColumns) {
  const std::string kName = "Zo\u00eb M\u00fcller";
  const std::vector<std::string> kAddresses = {
      "\u5317\u4eac\u5e02\u6d77\u6dc0\u533a\u4e2d\u5173\u6751\u5357\u5927\u8857"
      "15\u53f7\u96623\u53f7\u697c2\u5355\u514312\u5c421203\u5ba4"
      "\uff08\u90ae\u7f16100081\uff09",
      "\u53f0\u5317\u5e02\u4fe1\u7fa9\u5340\u4fe1\u7fa9\u8def\u4e94\u6bb57\u865f"
      "89\u6a13\u4e4b3\uff08\u53f0\u5317101\u5927\u6a13\uff09\u8fa6\u516c\u5ba4"
      "\u6771\u5074",
      "1 High St++++Leeds"};
  ClaimFormHooks hooks;
  hooks.item_dialog = AnswerItems;
  int printed = 0;
  for (const Language& language : kLanguages) {
    BundledConfig config(language);
    for (const BundledConfig::Set& set : config.IndexedSets()) {
      std::vector<Fitted> fitted;
      DatalogRecord unit = Unit(RepairOf(set, &fitted));
      unit.job->name = kName;
      for (const fs::path& form : FormsOf(set)) {
        if (form.stem().string().find("File") == std::string::npos) continue;
        for (const std::string& address : kAddresses) {
          SCOPED_TRACE(form.string() + ", " + address);
          unit.job->address = address;
          SetClaimFormHooks(hooks);
          ktest::TempDir dir;
          const fs::path previous = fs::current_path();
          fs::current_path(dir.path());  // the forms write into the working directory
          testing::ClaimRun run = testing::Print(form.string(), unit);
          fs::current_path(previous);
          EXPECT_EQ(run.result, 1);
          EXPECT_TRUE(run.boxes.empty()) << run.first_text();
          std::string text;
          for (const auto& file : fs::directory_iterator(dir.path())) {
            if (file.path().extension() == ".txt") text += ktest::ReadFile(file.path().string());
          }
          ++printed;
          EXPECT_TRUE(testing::IsUtf8(text)) << text;
          const std::vector<std::string> lines = testing::TextLines(text);
          std::vector<std::string> cells;
          EXPECT_THAT(testing::FrameProblems(lines, &cells), ::testing::IsEmpty()) << text;
          std::string outside;  // the text outside framed tables
          for (const std::string& line : lines) {
            if (line.empty() || (line[0] != '+' && line[0] != '|')) outside += line;
          }
          cells.push_back(testing::Unblanked(outside));
          auto kept = [&](const std::string& value) {
            return std::any_of(cells.begin(), cells.end(), [&](const std::string& cell) {
              return cell.find(testing::Unblanked(value)) != std::string::npos;
            });
          };
          EXPECT_TRUE(kept(kName)) << text;
          if (!set.warranty) {
            // The local form prints no address; its second column starts in
            // column 30 on the name's line, after a blank.
            const auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
              return l.find(kName) != std::string::npos;
            });
            ASSERT_NE(named, lines.end()) << text;
            EXPECT_EQ(testing::FromColumn(*named, 29).substr(0, 1), " ") << *named;
            EXPECT_NE(testing::FromColumn(*named, 30).substr(0, 1), " ") << *named;
            EXPECT_NE(testing::FromColumn(*named, 30), "") << *named;
            continue;
          }
          std::string address_text = address;
          if (const size_t cut = address_text.find("++++"); cut != std::string::npos) {
            EXPECT_TRUE(kept(address_text.substr(cut + 4))) << text;
            address_text.resize(cut);
          }
          EXPECT_TRUE(kept(address_text)) << text;
        }
      }
    }
  }
  // General, Mobrik and Local, with three addresses each.
  EXPECT_EQ(printed, 3 * 3 * static_cast<int>(std::size(kLanguages)));
}

TEST_F(ShippedForms, TextFileVariantsWriteTheExpectedText) {
  struct Case {
    const char* form;
    const char* output;
    const char* golden;
  };
  const Case kCases[] = {
      {"WarrantyCodes/AllUnits/WarrantyClaimFile.wcf", "WarrantyClaim.txt",
       "warranty_claim.txt"},
      {"NonWarrantyCodes/AllUnits/LocalRepairFile.wcf", "LocalRepair.txt", "local_repair.txt"},
  };
  // The English General and Local sets' units.
  std::vector<DatalogRecord> units;
  {
    BundledConfig config(kLanguages[0]);
    for (const BundledConfig::Set& set : config.IndexedSets()) {
      if (set.set->name != "*") continue;
      std::vector<Fitted> fitted;
      units.push_back(Unit(RepairOf(set, &fitted)));
    }
  }
  ASSERT_EQ(units.size(), 2u);
  ClaimFormHooks hooks;
  hooks.item_dialog = AnswerItems;
  SetClaimFormHooks(std::move(hooks));
  ktest::TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());  // the forms write into the working directory
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.form);
    testing::ClaimRun run = testing::Print((kStandard / c.form).string(), units[i]);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.boxes.empty()) << run.first_text();
    EXPECT_EQ(ktest::ReadFile(dir.Join(c.output)), ktest::ReadFile((kGolden / c.golden).string()));
  }
  fs::current_path(previous);
}

// ux-1: the shipped forms printed "Fault found: S01 - " for a code that
// asks no text. A form prints the codes of the path and then only the texts
// entered with them; no field gives a code's own description. The warranty
// forms print the fault, the local forms the work done.
TEST_F(ShippedForms, UX1_AFaultPrintsItsCodesAndEnteredTextsWithNothingDangling) {
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> path;  // codes and entered values
    const char* want;  // after the form's label, in small letters
  };
  const Case kCases[] = {
      {"a code that asks nothing", {{"S01", ""}}, " s01 "},
      {"a code with a text", {{"S03", ": when hot"}}, " s03 when hot "},
      {"a sub-section code with a number", {{"S02", ""}, {"D03", ": 5"}}, " s02d03 5 "},
  };
  struct Form {
    const char* path;
    const char* key;    // the section of the codes
    const char* label;  // in small letters
  };
  const Form kForms[] = {{"WarrantyCodes/AllUnits/WarrantyClaim.wcf", "FAULT", "found:"},
                         {"WarrantyCodes/AllUnits/WarrantyClaimFile.wcf", "FAULT", "found:"},
                         {"NonWarrantyCodes/AllUnits/LocalRepair.wcf", "LOCAL", "work done:"},
                         {"NonWarrantyCodes/AllUnits/LocalRepairFile.wcf", "LOCAL", "work done:"}};
  for (const Case& c : kCases) {
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(c.why) + " on " + form.path);
      const DatalogRecord unit =
          Unit({RepairSection{"Codes", {testing::CodeEntry(c.path)}, form.key, 0}});
      testing::ClaimRun run;
      const std::string printed = Lower(PrintedWords(kStandard / form.path, unit, &run));
      EXPECT_EQ(run.result, 1) << run.first_text();
      const std::string want = std::string(form.label) + c.want;
      const size_t at = printed.find(want);
      ASSERT_NE(at, std::string::npos) << printed;
      EXPECT_NE(printed.substr(at + want.size(), 1), "-") << printed;
    }
  }
}

// What a template does with the unit's sections: its loops, each as the
// names of the loops from the outermost to it, and its "$key:field$"
// references with the loops around them; all keys in small letters.
struct FormShape {
  struct Ref {
    std::vector<std::string> loops;
    std::string key, field;
  };
  std::vector<std::vector<std::string>> loops;
  std::vector<Ref> refs;
  std::vector<std::string> optional_sections;  // "$key$" of the optional list
  bool balanced = true;
};

FormShape ShapeOf(std::string text) {
  text = std::regex_replace(text, std::regex(R"(<!--[\s\S]*?-->)"), " ");
  FormShape shape;
  const std::regex optional_tag(R"(<optional\s+fields\s*=([^>]*)>)", std::regex::icase);
  const std::regex whole_section(R"(\$([^$:\s,]+)\$)");
  std::smatch tag;
  while (std::regex_search(text, tag, optional_tag)) {
    const std::string fields = tag[1];
    for (std::sregex_iterator it(fields.begin(), fields.end(), whole_section), end; it != end;
         ++it) {
      shape.optional_sections.push_back(Lower((*it)[1]));
    }
    text = std::string(tag.prefix()) + std::string(tag.suffix());
  }
  const std::regex token(
      R"re(<loop\s+name\s*=\s*"([^"]*)"\s*>|</loop\s*>|\$([^$:\s]+):([^$\s]*)\$)re",
      std::regex::icase);
  std::vector<std::string> open;
  for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      open.push_back(Lower(m[1]));
      shape.loops.push_back(open);
    } else if (m[2].matched) {
      shape.refs.push_back({open, Lower(m[2]), Lower(m[3])});
    } else if (open.empty()) {
      shape.balanced = false;
    } else {
      open.pop_back();
    }
  }
  if (!open.empty()) shape.balanced = false;
  return shape;
}

const RepairIndexNode* FindKey(const RepairIndexTree& list, const std::string& key) {
  for (const RepairIndexNode& node : list) {
    if (Lower(node.key) == key) return &node;
  }
  return nullptr;
}

// The keys from the top of the tree to `key`, or none when the set has no
// such section.
std::optional<std::vector<std::string>> PathOf(const RepairIndexTree& list,
                                               const std::string& key) {
  for (const RepairIndexNode& node : list) {
    if (Lower(node.key) == key) return std::vector<std::string>{key};
    if (auto below = PathOf(node.children, key)) {
      below->insert(below->begin(), Lower(node.key));
      return below;
    }
  }
  return std::nullopt;
}

std::string Joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += (text.empty() ? "" : ">") + key;
  return text.empty() ? "the top" : text;
}

// How a form meets the set's tree: each loop must name a section filed
// right there (at the top, or under the section the enclosing loop walks),
// or one the set does not have at all and the form lists as optional (then
// nothing inside it is read); each reference a section at the top or under
// a walked one, a parts section only inside a loop over it (else one part
// prints); and every parts section of the set must be walked down its own
// path with a part field printed inside. What does not hold, one line each.
std::vector<std::string> Misfits(const FormShape& shape, const RepairIndexTree& tree) {
  std::vector<std::string> misfits;
  auto optional = [&](const std::string& key) {
    return std::find(shape.optional_sections.begin(), shape.optional_sections.end(), key) !=
           shape.optional_sections.end();
  };
  // The sections a loop path walks; none when it is skipped or misplaced.
  auto walk = [&](const std::vector<std::string>& loops, bool report,
                  std::vector<const RepairIndexNode*>* walked) {
    const RepairIndexTree* here = &tree;
    std::vector<std::string> above;
    for (const std::string& key : loops) {
      const RepairIndexNode* node = FindKey(*here, key);
      if (node == nullptr) {
        const auto filed = PathOf(tree, key);
        if (report && filed) {
          const std::vector<std::string> parent(filed->begin(), filed->end() - 1);
          misfits.push_back(key + " is filed under " + Joined(parent) + ", looped under " +
                            Joined(above));
        } else if (report && !optional(key)) {
          misfits.push_back(key + " is no section of the set and not optional");
        }
        return false;
      }
      walked->push_back(node);
      here = &node->children;
      above.push_back(key);
    }
    return true;
  };
  for (const std::vector<std::string>& loops : shape.loops) {
    std::vector<const RepairIndexNode*> walked;
    if (!walk({loops.begin(), loops.end() - 1}, false, &walked)) continue;  // said already
    walked.clear();
    walk(loops, true, &walked);
  }
  std::set<std::vector<std::string>> parts_printed;
  const std::set<std::string> part_fields = {"id", "manstockcode", "userstockcode", "desc"};
  for (const FormShape::Ref& ref : shape.refs) {
    std::vector<const RepairIndexNode*> walked;
    if (!walk(ref.loops, false, &walked)) continue;  // skipped, or reported with its loop
    const RepairIndexNode* node = FindKey(tree, ref.key);
    for (const RepairIndexNode* w : walked) {
      if (node == nullptr) node = FindKey(w->children, ref.key);
    }
    const std::string what = "$" + ref.key + ":" + ref.field + "$ in " + Joined(ref.loops);
    if (node == nullptr) {
      misfits.push_back(what + " finds no section");
    } else if (node->part && (walked.empty() || walked.back() != node)) {
      misfits.push_back(what + " prints one part only");
    } else if (node->part && part_fields.count(ref.field) != 0) {
      parts_printed.insert(ref.loops);
    }
  }
  std::function<void(const RepairIndexTree&, std::vector<std::string>)> each_parts_section =
      [&](const RepairIndexTree& list, std::vector<std::string> above) {
        for (const RepairIndexNode& node : list) {
          std::vector<std::string> path = above;
          path.push_back(Lower(node.key));
          if (node.part && parts_printed.count(path) == 0) {
            misfits.push_back("no part of " + Joined(path) + " is printed");
          }
          each_parts_section(node.children, path);
        }
      };
  each_parts_section(tree, {});
  return misfits;
}

// ux-5: the shipped-forms check once asked only that a form's keys exist
// in its code set, so a loop over PARTS at the top passed while every set
// files PARTS under a repair. Each form a bundled code set offers, in
// every language, finds each section where that set files it.
TEST(ShippedCodeSets, UX5_EachFormFindsItsSectionsWhereTheCodeSetFilesThem) {
  int forms_checked = 0;
  for (const Language& language : kLanguages) {
    BundledConfig config(language);
    for (const BundledConfig::Set& set : config.IndexedSets()) {
      for (const fs::path& form : FormsOf(set)) {
        SCOPED_TRACE(form.string());
        ASSERT_TRUE(fs::exists(form));
        const FormShape shape = ShapeOf(ktest::ReadFile(form.string()));
        EXPECT_TRUE(shape.balanced);
        EXPECT_FALSE(shape.refs.empty());
        EXPECT_EQ(Misfits(shape, set.set->sections), std::vector<std::string>{});
        ++forms_checked;
      }
    }
  }
  EXPECT_EQ(forms_checked, 6 * static_cast<int>(std::size(kLanguages)));
}

}  // namespace
}  // namespace kestrova
