// The repair configuration: loading, freeing and the lookups.
#include "repair/repair_config.h"

#include <unistd.h>

#include <cstdio>

#include "core/config/config_dirs.h"
#include "core/unit/current_unit.h"
#include "core/unit/gprs_mode.h"
#include "core/config/services.h"
#include "core/bridge/ui_bridge.h"
#include "kplatform/paths.h"

namespace kestrova {
namespace {

// These are file and directory names under a configuration root; each is joined through Path, so
// the spelling on disk is settled by kplatform::ResolvePathNoCase.
constexpr const char* kWarrantyCodes = "WarrantyCodes";
constexpr const char* kNonWarrantyCodes = "NonWarrantyCodes";
constexpr const char* kIndex = "Index";
constexpr const char* kImeiRef = "Imei.Ref";
constexpr const char* kForms = "Forms";
// A TAC is an IMEI's first six characters; TAC-named sets and Imei.Ref entries are matched on it.
constexpr size_t kTacLength = 6;

// Empty components are skipped, so Path(dir, kind, "", kForms) gives the same path as Path(dir,
// kind, kForms); the joined path then goes through ResolvePathNoCase.
std::string Path(std::string_view dir, std::string_view a, std::string_view b = {},
                 std::string_view c = {}) {
  std::string path = kplatform::JoinPath(dir, a);
  if (!b.empty()) path = kplatform::JoinPath(path, b);
  if (!c.empty()) path = kplatform::JoinPath(path, c);
  return kplatform::ResolvePathNoCase(path);
}

// Depth first over the whole tree: every node that is not a part section reads its code file from
// the set's directory, and part nodes are still descended into for their children.
void LoadCodeFiles(const std::string& set_dir, RepairIndexTree* tree) {
  for (RepairIndexNode& node : *tree) {
    if (!node.part) node.codes = ReadCodeDefinition(Path(set_dir, node.file));
    LoadCodeFiles(set_dir, &node.children);
  }
}

// substr clamps, so an IMEI shorter than six characters comes back whole, such as "1234", and can
// never equal a six-digit set name.
std::string_view TacOf(std::string_view imei) { return imei.substr(0, kTacLength); }

// This search is shared by code sets and parts sets, which need only a name member. Each stage
// runs only when the earlier ones found nothing, and Custom is always tried before Standard within
// a stage.
template <typename Set>
const Set* FindSet(const std::vector<Set>& standard, const std::vector<Set>& custom,
                   std::string_view manufacturer, std::string_view imei, bool* from_standard) {
  const auto by_tac = [&](const std::vector<Set>& sets) -> const Set* {
    for (const Set& s : sets) {
      if (IsTacName(s.name) && kplatform::EqualNoCase(s.name, TacOf(imei))) return &s;
    }
    return nullptr;
  };
  const auto by_name = [&](const std::vector<Set>& sets, std::string_view name) -> const Set* {
    for (const Set& s : sets) {
      if (kplatform::EqualNoCase(s.name, name)) return &s;
    }
    return nullptr;
  };
  const Set* hit = nullptr;
  bool standard_hit = false;
  // The assignment chain sets standard_hit only when Custom missed and Standard hit.
  if ((hit = by_tac(custom)) == nullptr && (hit = by_tac(standard)) != nullptr) {
    standard_hit = true;
  }
  // An empty maker skips this stage entirely, so the search goes straight to the "*" sets.
  if (hit == nullptr && !manufacturer.empty()) {
    if ((hit = by_name(custom, manufacturer)) == nullptr &&
        (hit = by_name(standard, manufacturer)) != nullptr) {
      standard_hit = true;
    }
  }
  if (hit == nullptr && (hit = by_name(custom, "*")) == nullptr &&
      (hit = by_name(standard, "*")) != nullptr) {
    standard_hit = true;
  }
  // This stays false when nothing matched at all.
  if (from_standard != nullptr) *from_standard = standard_hit;
  return hit;
}

// The Forms list lies inside the set's own directory, under the root the set was found in:
// <root>\<kind>\<set directory>\Forms.
std::string FormsListPath(bool from_standard, std::string_view kind, const RepairCodeSet& set) {
  return Path(from_standard ? GetStandardConfigDir(0) : GetCustomConfigDir(0), kind,
              set.directory, kForms);
}

// The set name goes in as the maker with an empty IMEI, so the TAC stage cannot match. An unknown
// or empty name falls through to a "*" set when one exists, and then that set's Forms path is
// returned.
void GetFormsListPath(bool warranty, std::string_view set_name, std::string* path) {
  path->clear();
  const RepairConfig& c = TheRepairConfig();
  bool from_standard = false;
  const RepairCodeSet* set =
      warranty ? FindCodeSet(c.standard_warranty, c.custom_warranty, set_name, "", &from_standard)
               : FindCodeSet(c.standard_non_warranty, c.custom_non_warranty, set_name, "",
                             &from_standard);
  if (set != nullptr) {
    *path = FormsListPath(from_standard, warranty ? kWarrantyCodes : kNonWarrantyCodes, *set);
  }
}

// Comparison is exact and case-sensitive, so "ab" and "AB" both stay; the first occurrence keeps
// its position.
void AddDistinct(std::vector<std::string>* names, const std::string& name) {
  for (const std::string& n : *names) {
    if (n == name) return;
  }
  names->push_back(name);
}

std::vector<std::string> SetNames(const std::vector<RepairCodeSet>& standard,
                                  const std::vector<RepairCodeSet>& custom) {
  std::vector<std::string> names;
  for (const auto* sets : {&standard, &custom}) {
    for (const RepairCodeSet& s : *sets) AddDistinct(&names, s.name);
  }
  return names;
}

// An IMEI shorter than six characters yields no candidates. Each entry's whole tac must equal the
// IMEI's first six characters exactly, so a seven-character tac never matches.
ImeiRefList Candidates(const ImeiRefList& list, std::string_view imei) {
  ImeiRefList found;
  if (imei.size() < kTacLength) return found;
  for (const ImeiRefEntry& e : list) {
    if (e.tac == TacOf(imei)) found.push_back(e);
  }
  return found;
}

std::string CustomImeiRefPath() { return Path(GetCustomConfigDir(0), kImeiRef); }

}  // namespace

// This function-local static is built on first use and lives for the rest of the program.
RepairConfigState& TheRepairConfigState() {
  static RepairConfigState state;
  return state;
}

// The whole configuration is replaced, loaded flag included, and the chooser is dropped; the GPRS
// mode table is not touched here.
void RepairConfigState::Reset() {
  config = RepairConfig{};
  chooser = nullptr;
}

RepairConfig& TheRepairConfig() { return TheRepairConfigState().config; }

bool IsTacName(std::string_view name) {
  if (name.size() != kTacLength) return false;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A missing Index yields no sets. A set whose own Index can't be read is kept without sections.
std::vector<RepairCodeSet> LoadCodeSets(const std::string& dir, std::string_view kind) {
  std::vector<RepairCodeSet> sets = ReadCodeSetIndex(Path(dir, kind, kIndex)).value_or(
      std::vector<RepairCodeSet>{});
  for (RepairCodeSet& set : sets) {
    const std::string set_dir = Path(dir, kind, set.directory);
    std::optional<RepairIndexTree> tree = ReadCodeIndex(Path(set_dir, kIndex));
    if (!tree) continue;  // the set stays, with no sections
    set.sections = std::move(*tree);
    // This must come after the move, because LoadCodeFiles fills in the nodes of the tree the set
    // now holds.
    LoadCodeFiles(set_dir, &set.sections);
  }
  return sets;
}

// Each failure degrades to empty: no Index gives no sets, an unlistable directory gives no files,
// and an unreadable file keeps its entry with no parts.
std::vector<PartsSet> LoadPartsSets(const std::string& dir) {
  std::vector<PartsSet> sets =
      ReadPartsIndex(Path(dir, "Parts", kIndex)).value_or(std::vector<PartsSet>{});
  for (PartsSet& set : sets) {
    const std::string set_dir = Path(dir, "Parts", set.directory);
    set.files = ListPartsFiles(set_dir).value_or(std::vector<PartsFile>{});
    for (PartsFile& file : set.files) {
      file.parts = ReadPartsFile(Path(set_dir, file.name)).value_or(std::vector<PartRecord>{});
    }
  }
  return sets;
}

void LoadImeiRef(RepairConfig* config) {
  config->standard_imei =
      ReadImeiRef(Path(GetStandardConfigDir(1), kImeiRef)).value_or(ImeiRefList{});
  config->custom_imei = ReadImeiRef(Path(GetCustomConfigDir(1), kImeiRef)).value_or(ImeiRefList{});
}

// Every member is assigned rather than appended to, so a second load replaces the first. The
// loaded flag is set last, and only FreeRepairConfig reads it.
void LoadRepairConfig() {
  RepairConfig& c = TheRepairConfig();
  c.standard_warranty = LoadCodeSets(GetStandardConfigDir(1), kWarrantyCodes);
  c.standard_non_warranty = LoadCodeSets(GetStandardConfigDir(1), kNonWarrantyCodes);
  c.custom_warranty = LoadCodeSets(GetCustomConfigDir(1), kWarrantyCodes);
  c.custom_non_warranty = LoadCodeSets(GetCustomConfigDir(1), kNonWarrantyCodes);
  c.standard_parts = LoadPartsSets(GetStandardConfigDir(1));
  c.custom_parts = LoadPartsSets(GetCustomConfigDir(1));
  LoadImeiRef(&c);
  LoadGprsModeRef();
  c.loaded = true;
}

// Because of the guard, a free before any load leaves the GPRS table alone too. Afterwards loaded
// is false again, since the configuration is default-constructed.
void FreeRepairConfig() {
  RepairConfig& c = TheRepairConfig();
  if (!c.loaded) return;
  c = RepairConfig{};
  FreeGprsModeRef();
}

const RepairCodeSet* FindCodeSet(const std::vector<RepairCodeSet>& standard,
                                 const std::vector<RepairCodeSet>& custom,
                                 std::string_view manufacturer, std::string_view imei,
                                 bool* from_standard) {
  return FindSet(standard, custom, manufacturer, imei, from_standard);
}

// This uses the same priority as FindCodeSet but ignores where the hit came from. The pointer
// points into the configuration's parts sets, so it stays valid only until the next load or free.
const std::vector<PartsFile>* FindPartsFiles(std::string_view manufacturer,
                                             std::string_view imei) {
  const RepairConfig& c = TheRepairConfig();
  const PartsSet* set = FindSet(c.standard_parts, c.custom_parts, manufacturer, imei, nullptr);
  return set != nullptr ? &set->files : nullptr;
}

// The trees are shared by every unit, so clearing each P section first stops it from keeping the
// previous unit's parts when this unit's files lack its name. Sections that are not parts keep
// what they hold.
void AttachPartsToIndex(RepairIndexTree* tree, const std::vector<PartsFile>* files) {
  for (RepairIndexNode& node : *tree) {
    if (node.part) {
      node.parts = nullptr;
      if (files != nullptr) {
        for (const PartsFile& f : *files) {
          if (f.name == node.file) {
            node.parts = &f.parts;
            break;
          }
        }
      }
    }
    AttachPartsToIndex(&node.children, files);
  }
}

// The returned tree lives in the loaded configuration and is altered in place: a call for another
// unit re-attaches parts on the same tree. The pointer is valid until the next load or free.
RepairIndexTree* GetCodeSetFor(bool warranty, std::string_view manufacturer,
                               std::string_view imei, std::string* forms_path) {
  forms_path->clear();
  RepairConfig& c = TheRepairConfig();
  bool from_standard = false;
  const RepairCodeSet* set =
      warranty ? FindCodeSet(c.standard_warranty, c.custom_warranty, manufacturer, imei,
                             &from_standard)
               : FindCodeSet(c.standard_non_warranty, c.custom_non_warranty, manufacturer, imei,
                             &from_standard);
  if (set == nullptr) return nullptr;
  // The sets belong to this module; the lookup hands out the one it found.
  auto* tree = const_cast<RepairIndexTree*>(&set->sections);
  AttachPartsToIndex(tree, FindPartsFiles(manufacturer, imei));
  *forms_path = FormsListPath(from_standard, warranty ? kWarrantyCodes : kNonWarrantyCodes, *set);
  return tree;
}

RepairIndexTree* GetWarrantyCodeSet(std::string_view imei, std::string* forms_path) {
  // The maker comes from the current unit, not from the IMEI. An empty maker leaves only the TAC
  // and "*" stages.
  return GetCodeSetFor(true, TheCurrentUnit().manufacturer(), imei, forms_path);
}

RepairIndexTree* GetNonWarrantyCodeSet(std::string_view imei, std::string* forms_path) {
  return GetCodeSetFor(false, TheCurrentUnit().manufacturer(), imei, forms_path);
}

void GetWarrantyFormsListPath(std::string_view set_name, std::string* path) {
  GetFormsListPath(true, set_name, path);
}

void GetNonWarrantyFormsListPath(std::string_view set_name, std::string* path) {
  GetFormsListPath(false, set_name, path);
}

std::vector<std::string> ListWarrantyCodeSetNames() {
  const RepairConfig& c = TheRepairConfig();
  return SetNames(c.standard_warranty, c.custom_warranty);
}

std::vector<std::string> ListNonWarrantyCodeSetNames() {
  const RepairConfig& c = TheRepairConfig();
  return SetNames(c.standard_non_warranty, c.custom_non_warranty);
}

// Order: the makers of both Imei.Ref lists, then set names from the standard warranty, standard
// non-warranty, custom warranty and custom non-warranty lists, skipping TAC names and "*".
std::vector<std::string> ListManufacturerNames() {
  const RepairConfig& c = TheRepairConfig();
  std::vector<std::string> names;
  for (const auto* list : {&c.standard_imei, &c.custom_imei}) {
    for (const ImeiRefEntry& e : *list) AddDistinct(&names, e.manufacturer);
  }
  for (const auto* sets : {&c.standard_warranty, &c.standard_non_warranty, &c.custom_warranty,
                           &c.custom_non_warranty}) {
    for (const RepairCodeSet& s : *sets) {
      if (!IsTacName(s.name) && s.name != "*") AddDistinct(&names, s.name);
    }
  }
  return names;
}

std::optional<ImeiRefEntry> FindManufacturerByTac(std::string_view imei) {
  const RepairConfig& c = TheRepairConfig();
  // Any Custom match shadows Standard completely, even when Standard lists more entries for that
  // TAC.
  ImeiRefList candidates = Candidates(c.custom_imei, imei);
  if (candidates.empty()) candidates = Candidates(c.standard_imei, imei);
  if (candidates.empty()) return std::nullopt;
  // A single candidate is returned without asking the operator.
  if (candidates.size() == 1) return candidates.front();
  return ChooseManufacturer(candidates);
}

void SetManufacturerChooser(ManufacturerChooser chooser) {
  TheRepairConfigState().chooser = std::move(chooser);
}

std::optional<ImeiRefEntry> ChooseManufacturer(const ImeiRefList& candidates) {
  if (candidates.empty()) return std::nullopt;
  // 0 is the bridge's refusal, so the window's answer travels as index + 1.
  const int answer = OnWindowThread([&] {
    const ManufacturerChooser& chooser = TheRepairConfigState().chooser;
    // Without a chooser, 1 selects the first candidate. A chooser answer of -1 becomes 0, which is
    // treated like a refusal.
    return chooser ? chooser(candidates) + 1 : 1;
  });
  // Out-of-range answers give none: with 3 candidates, an index of 5 travels as 6, which is
  // greater than 3.
  if (answer < 1 || static_cast<size_t>(answer) > candidates.size()) return std::nullopt;
  return candidates[static_cast<size_t>(answer - 1)];
}

std::string ImeiRefField(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

// The duplicate check compares only the first six characters of each TAC, after cleaning, so
// "123456789" and "123456" count as the same TAC. It checks only the in-memory Custom list, not
// the file.
void AppendImeiRef(std::string_view tac, std::string_view manufacturer, std::string_view type) {
  const std::string maker = ImeiRefField(manufacturer), kind = ImeiRefField(type);
  const std::string code = ImeiRefField(tac);
  for (const ImeiRefEntry& e : TheRepairConfig().custom_imei) {
    if (TacOf(e.tac) == TacOf(code) && e.manufacturer == maker && e.type == kind) return;
  }
  const std::string path = CustomImeiRefPath();
  std::FILE* f = kplatform::FopenNoFollow(path, "ab+");
  if (f == nullptr) return;
  // A last line without its line end would otherwise swallow the new one.
  bool needs_break = false;
  // On an empty file this seek fails and needs_break stays false.
  if (std::fseek(f, -1, SEEK_END) == 0) needs_break = std::fgetc(f) != '\n';
  // C stdio requires a positioning call between reading and writing on an update stream; in append
  // mode the write lands at the end anyway.
  std::fseek(f, 0, SEEK_END);
  const std::string line =
      std::string(needs_break ? "\r\n" : "") + code + "\t" + maker + "\t" + kind + "\r\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
  // The list is read again from the file so memory matches it; if that read fails, the Custom list
  // is left empty.
  TheRepairConfig().custom_imei = ReadImeiRef(path).value_or(ImeiRefList{});
}

// When the file exists, its own write permission decides. Otherwise the directory's permission
// decides, since that is where the file would be created.
bool IsImeiRefWritable() {
  std::string found;
  if (kplatform::FindPathNoCase(kplatform::JoinPath(GetCustomConfigDir(0), kImeiRef), &found)) {
    return access(found.c_str(), W_OK) == 0;
  }
  const std::string dir = GetCustomConfigDir(0);
  return kplatform::FindPathNoCase(dir, &found) && access(found.c_str(), W_OK) == 0;
}

// Both hooks go through FindManufacturerByTac, so either may put up the operator's choice.
// find_imei_ref leaves its outputs untouched when nothing matches.
void InstallRepairConfigServices() {
  Services().find_imei_ref = [](const std::string& imei, std::string* manufacturer,
                                std::string* type) {
    std::optional<ImeiRefEntry> e = FindManufacturerByTac(imei);
    if (!e) return false;
    *manufacturer = e->manufacturer;
    *type = e->type;
    return true;
  };
  Services().find_manufacturer_by_tac = [](const std::string& imei) {
    std::optional<ImeiRefEntry> e = FindManufacturerByTac(imei);
    return e ? e->manufacturer : std::string();
  };
}

void RemoveRepairConfigServices() {
  Services().find_imei_ref = nullptr;
  Services().find_manufacturer_by_tac = nullptr;
}

}  // namespace kestrova
