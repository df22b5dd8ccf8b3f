// The claim-form templates shipped in dist/: each parses, validates against
// a sample unit, and the text-file variants write the expected text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "repair/tests/claim_test_support.h"
#include "core/config/settings.h"
#include "repair/claim/claim_form.h"
#include "repair/claim/claim_printer_output.h"
#include "repair/tests/fake_print_device.h"
#include "repair/unit_completion.h"
#include "repair/tests/test_support.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

const fs::path kStandard = fs::path(KESTROVA_DIST_DIR) / "Config/English/Standard";
const fs::path kGolden = fs::path(KESTROVA_CLAIM_GOLDEN_DIR);

std::vector<fs::path> ShippedTemplates() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(KESTROVA_DIST_DIR)) {
    if (entry.path().extension() == ".wcf") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The sample unit with every job field a shipped form needs, and the
// station's company details set.
class ShippedForms : public ::testing::Test {
 protected:
  ShippedForms() {
    JobRecord& job = *unit_.job;
    job.telephone = "01632 960000";
    job.problem = "No display";
    job.date_received = "10/11/2023";
    job.warranty_ref = "W-77";
    job.purchase_date = "01/02/2023";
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

  testing::ScopedTimeZone utc_{"UTC"};
  DatalogRecord unit_ = testing::ClaimUnit();
};

TEST_F(ShippedForms, EveryTemplateParsesAndValidates) {
  std::vector<fs::path> templates = ShippedTemplates();
  EXPECT_GE(templates.size(), 4u);
  for (const fs::path& path : templates) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(CheckClaimFormSyntax(ktest::ReadFile(path.string())).result, 0);
    testing::ClaimRun run = testing::Validate(path.string(), unit_);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.boxes.empty()) << run.first_text();
    EXPECT_FALSE(GetClaimFormTitle(path.string()).empty());
    EXPECT_LT(GetClaimFormAssociation(path.string()), 5);
  }
}

TEST_F(ShippedForms, FormsListsNameTheirTemplates) {
  for (const char* set : {"WarrantyCodes/AllUnits", "NonWarrantyCodes/AllUnits"}) {
    SCOPED_TRACE(set);
    std::string list = ktest::ReadFile((kStandard / set / "Forms").string());
    for (size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
      EXPECT_TRUE(fs::exists(kStandard / set / list.substr(at, end - at)));
    }
  }
}

// The code sets the Index files name are the ones a unit gets: each of
// their Forms lists names shipped templates, which the completion checks.
TEST_F(ShippedForms, Issue34_EveryIndexedCodeSetListsAShippedTemplate) {
  int sets = 0;
  for (const char* kind : {"WarrantyCodes", "NonWarrantyCodes"}) {
    std::string index = ktest::ReadFile((kStandard / kind / "Index").string());
    for (size_t at = 0, end; (end = index.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = index.substr(at, end - at);
      const size_t tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      const fs::path list = kStandard / kind / line.substr(tab + 1) / "Forms";
      SCOPED_TRACE(list.string());
      ++sets;
      const std::vector<std::string> forms = LoadFormList(list.string());
      ASSERT_FALSE(forms.empty());
      for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(fs::exists(form));
        EXPECT_EQ(testing::Validate(form, unit_).result, 1);
        EXPECT_LT(GetClaimFormAssociation(form), 5);
      }
    }
  }
  EXPECT_EQ(sets, 3) << "General, Mobrik and Local";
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
  SetClaimFormHooks(ClaimFormHooks{nullptr, AnswerItems, nullptr, nullptr});
  ktest::TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());  // the forms write into the working directory
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.form);
    testing::ClaimRun run = testing::Print((kStandard / c.form).string(), unit_);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.boxes.empty()) << run.first_text();
    EXPECT_EQ(ktest::ReadFile(dir.Join(c.output)), ktest::ReadFile((kGolden / c.golden).string()));
  }
  fs::current_path(previous);
}

// ux-1: the shipped forms printed "Fault found: S01 - " for a code that
// asks no text. A form prints the codes of the path and then only the texts
// entered with them; no field gives a code's own description.
TEST_F(ShippedForms, UX1_AFaultPrintsItsCodesAndEnteredTextsWithNothingDangling) {
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> path;  // codes and entered values
    const char* want;  // in the printed text, in small letters
  };
  const Case kCases[] = {
      {"a code that asks nothing", {{"S01", ""}}, "found: s01 "},
      {"a code with a text", {{"S03", ": when hot"}}, "found: s03 when hot "},
      {"a sub-section code with a number", {{"S02", ""}, {"D03", ": 5"}}, "found: s02d03 5 "},
  };
  const char* kForms[] = {"WarrantyCodes/AllUnits/WarrantyClaim.wcf",
                          "WarrantyCodes/AllUnits/WarrantyClaimFile.wcf",
                          "NonWarrantyCodes/AllUnits/LocalRepair.wcf",
                          "NonWarrantyCodes/AllUnits/LocalRepairFile.wcf"};
  testing::PrintLog log;
  ClaimPrinterOutput printer([&log](std::optional<bool>) -> std::unique_ptr<PrintDevice> {
    return std::make_unique<testing::FakePrintDevice>(log);
  });
  SetClaimFormHooks(ClaimFormHooks{nullptr, AnswerItems, nullptr, &printer});
  const fs::path previous = fs::current_path();
  for (const Case& c : kCases) {
    for (const char* form : kForms) {
      SCOPED_TRACE(std::string(c.why) + " on " + form);
      DatalogRecord unit = testing::ClaimUnit();
      unit.repair[0].entries = {testing::CodeEntry(c.path)};
      ktest::TempDir dir;
      fs::current_path(dir.path());  // the text forms write into the working directory
      log = {};
      testing::ClaimRun run = testing::Print((kStandard / form).string(), unit);
      fs::current_path(previous);
      EXPECT_EQ(run.result, 1) << run.first_text();
      // The printed words, or the written text, with single blanks between words.
      std::string printed = log.PageText(1);
      for (const auto& file : fs::directory_iterator(dir.path())) {
        printed += ktest::ReadFile(file.path().string());
      }
      printed = std::regex_replace(printed, std::regex(R"([|\s]+)"), " ");
      std::transform(printed.begin(), printed.end(), printed.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      const size_t at = printed.find(c.want);
      ASSERT_NE(at, std::string::npos) << printed;
      EXPECT_NE(printed.substr(at + std::strlen(c.want), 1), "-") << printed;
    }
  }
}

// A form finds a unit's repair data by the keys of its code set's
// sections: each "$key:...$" of a form that a warranty code set lists must
// be a key of that code set, or completing a unit of it stops at the form.
// (The local code set, used only with LocalCodes, keeps LOCAL and LPARTS.)
TEST(ShippedCodeSets, Issue58_WarrantyFormsNameSectionsOfTheirCodeSet) {
  const std::regex section_ref(R"(\$([A-Za-z][A-Za-z0-9_]*)[:$])");
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  int forms_checked = 0;
  for (const char* code_set : {"General", "Mobrik"}) {
    SCOPED_TRACE(code_set);
    const fs::path dir = kStandard / "WarrantyCodes" / code_set;
    std::vector<std::string> keys;
    std::istringstream index(ktest::ReadFile((dir / "Index").string()));
    for (std::string line; std::getline(index, line);) {
      if (line.empty() || line[0] == '#') continue;
      const size_t first = line.find(',');
      keys.push_back(lower(line.substr(first + 1, line.find(',', first + 1) - first - 1)));
    }
    std::istringstream forms(ktest::ReadFile((dir / "Forms").string()));
    for (std::string form; std::getline(forms, form);) {
      if (!form.empty() && form.back() == '\r') form.pop_back();
      if (form.empty()) continue;
      SCOPED_TRACE(form);
      const std::string text = ktest::ReadFile((dir / form).string());
      for (std::sregex_iterator it(text.begin(), text.end(), section_ref), end; it != end; ++it) {
        const std::string key = lower((*it)[1]);
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << "$" << (*it)[1];
      }
      ++forms_checked;
    }
  }
  EXPECT_EQ(forms_checked, 2);
}

}  // namespace
}  // namespace kestrova
