// readme-station-log <manager port>: the walk-through's steps at the window
// (test the simulated handset, enter its repair, complete it) without the
// window. On the configuration that ./run.sh leaves (KESTROVA_REGISTRY,
// ODBCINI), the station fills the unit's repair tree from the bundled
// repair configuration as the walk-through enters it, writes the claim
// forms of its code set where the program writes them, and logs the unit
// as the program logs it, to the sample exchange and to the manager on
// `port`, with the job the exchange holds for it. The README test runs it
// between the walk-through's commands so that their queries find the unit.
//
// Exit 0 when the forms were written and the unit logged without a box (a
// box is written to stderr and answered as an operator backing out would),
// 1 otherwise, 2 for a bad argument.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/bridge/message_box.h"
#include "core/config/config.h"
#include "core/config/settings.h"
#include "kplatform/paths.h"
#include "repair/claim/claim_form.h"
#include "repair/data_sources.h"
#include "repair/exchange/exchange.h"
#include "repair/manager/manager_client.h"
#include "repair/printing/printer_setup.h"
#include "repair/repair_config.h"
#include "repair/repair_tree_model.h"
#include "repair/tests/test_support.h"
#include "repair/unit_completion.h"

// The driver manager keeps its parsed ini files past the disconnect and
// unloads the driver at it: both are kept loaded so that the sanitizer
// build's leak check can name them, and what they keep is theirs.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libodbcinst.so\nleak:libsqlite3odbc\n";
}

namespace {

class BoxesToStderr final : public kestrova::MessageBoxSink {
 public:
  void Show(kestrova::UiMessageBoxArgs& args) override {
    std::fprintf(stderr, "readme-station-log: box \"%s\": %s\n", args.caption.c_str(),
                 args.text.c_str());
    args.result = kestrova::BackOutButton(args.flags);
    ++shown;
  }
  int shown = 0;
};

// One code of a section by its typed code, its values asked as `value`.
kestrova::RepairTreeItem* EnterCode(kestrova::RepairTreeModel& tree,
                                    kestrova::RepairTreeItem* section, const char* code,
                                    const char* value) {
  if (section == nullptr || section->section == nullptr) return nullptr;
  const std::optional<int> leaf = kestrova::MatchTypedCode(section->section->codes, code);
  if (!leaf || !tree.OpenMenu(section)) return nullptr;
  return tree.AddOption(*leaf, [value](const kestrova::RepairCodeDef&) { return value; });
}

// The walk-through's step 4 in the unit's tree: No power, Resoldered joints
// with 3, and for it the battery from Parts Fitted. None when the bundled
// configuration no longer offers them.
std::vector<kestrova::RepairSection> WalkThroughRepair(kestrova::RepairTreeModel& tree,
                                                       const std::string& imei) {
  using namespace kestrova;
  tree.LoadUnit(&imei, false);
  RepairTreeItem* root = tree.mutable_root();
  if (root == nullptr || root->children.size() < 2) return {};
  RepairTreeItem* repair = EnterCode(tree, root->children[1].get(), "R01", "3");
  if (EnterCode(tree, root->children[0].get(), "S01", "") == nullptr || repair == nullptr ||
      repair->children.empty()) {
    return {};
  }
  RepairTreeItem* parts = repair->children[0].get();
  if (parts->section == nullptr || parts->section->parts == nullptr) return {};
  std::vector<int> rows(parts->section->parts->size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  const std::optional<int> battery =
      ChoosePartByTypedKey(*parts->section->parts, rows, 1, "GEN-BAT-01");
  if (!battery || !tree.OpenMenu(parts) || tree.AddListedPart(*battery) == nullptr) return {};
  return tree.GetRepairData();
}

// The item dialog taken as it opens (OK): each item's offered value.
bool OfferedItems(std::vector<kestrova::ClaimFormItemDef>& items, std::vector<std::string>* names,
                  std::vector<std::string>* values) {
  for (const kestrova::ClaimFormItemDef& item : items) {
    if (item.kind == 4) continue;
    names->push_back(item.name);
    if (item.kind == 2) {
      values->push_back(item.choices.empty() ? "" : item.choices.front().second);
    } else if (item.kind == 3) {
      values->push_back(item.unticked_output);
    } else {
      values->push_back(item.initial_text);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova;
  const int port = argc == 2 ? std::atoi(argv[1]) : 0;
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "usage: readme-station-log <manager port>\n");
    return 2;
  }
  dlopen(KXODBC_SQLITE_DRIVER, RTLD_NOW | RTLD_NODELETE);
  dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  BoxesToStderr boxes;
  SetMessageBoxSink(&boxes);
  LoadStartupConfig();

  ManagerClient manager;
  manager.SetSettingsSource([port] {
    ManagerLinkSettings settings = ManagerLinkSettings::FromConfig();
    settings.port = port;
    return settings;
  });
  OdbcExchange exchange(
      [] { return kplatform::ResolvePathNoCase(kplatform::NormalizePath(cfg::ODBCfile)); });
  DataSources sources(&manager, &exchange, nullptr);
  sources.SetSettingsSource(&DataSourceSettings::FromConfig);
  manager.SetSpool(&sources.spool());

  const std::string imei = cfg::SimTAC + cfg::SimRest;
  DatalogRecord unit = testing::SmallUnit(imei);
  unit.manufacturer = "Telvaro";
  unit.type = "T-200 Classic";
  unit.notes = "walk-through";
  unit.job = sources.FetchJobData(JobKeyKind::kImei, "", imei);

  LoadRepairConfig();
  RepairTreeModel tree(ConfigCodeSetLookup());
  unit.repair = WalkThroughRepair(tree, imei);
  // The claim forms, ticked: written where the program writes them, beside
  // the PDF printer's files.
  ClaimFormHooks hooks;
  hooks.item_dialog = OfferedItems;
  hooks.output_directory = [] { return PrintFileDirectory(); };
  SetClaimFormHooks(std::move(hooks));
  const std::vector<std::string> forms = LoadFormList(tree.warranty_forms_path());
  bool printed = !forms.empty();
  for (const std::string& form : forms) {
    printed = printed && ValidateClaimForm(form, unit, true) == 1 &&
              PrintClaimForm(form, unit) == 1;
  }
  SetClaimFormHooks({});

  sources.LogUnitData(unit);
  exchange.CloseExchange();
  FreeRepairConfig();
  SetMessageBoxSink(nullptr);
  if (unit.repair.empty()) std::fprintf(stderr, "readme-station-log: no repair entered\n");
  if (!printed) std::fprintf(stderr, "readme-station-log: no claim form written\n");
  return boxes.shown == 0 && unit.job.has_value() && !unit.repair.empty() && printed ? 0 : 1;
}
