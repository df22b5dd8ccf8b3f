// The repair configuration in memory: the Standard and Custom trees read as
// a whole, and the questions the rest of the program asks of them (which
// code set and parts apply to a unit, which maker and type a TAC belongs
// to, which names exist, where a set's Forms list lies).
//
// Loaded and freed on the window thread while no run is active; the lookups
// run there too, except FindManufacturerByTac, which a run's registration
// also calls. Nothing is locked: the configuration never changes during a
// run (reload is refused then).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repair/reference_files.h"

namespace kestrova {

struct RepairConfig {
  std::vector<RepairCodeSet> standard_warranty;
  std::vector<RepairCodeSet> standard_non_warranty;
  std::vector<RepairCodeSet> custom_warranty;
  std::vector<RepairCodeSet> custom_non_warranty;
  std::vector<PartsSet> standard_parts;
  std::vector<PartsSet> custom_parts;
  ImeiRefList standard_imei;
  ImeiRefList custom_imei;
  bool loaded = false;
};

// Dialog 215 as the window provides it: the index of the chosen candidate,
// -1 when none was chosen. Runs on the window thread.
using ManufacturerChooser = std::function<int(const ImeiRefList& candidates)>;

// The loaded configuration and the window's chooser. One per program; Reset
// gives what a fresh program has (the test fixtures call it between tests;
// the GPRS mode table, which a load reads too, has its own).
struct RepairConfigState {
  RepairConfig config;
  ManufacturerChooser chooser;

  void Reset();
};
RepairConfigState& TheRepairConfigState();
// TheRepairConfigState().config: the one configuration of the process.
RepairConfig& TheRepairConfig();

// Everything in this order: Standard warranty and non-warranty sets, Custom
// warranty and non-warranty sets, Standard and Custom parts sets, both
// Imei.Ref lists, the GPRS mode table. Missing directories are warned about
// once per run.
void LoadRepairConfig();
// Frees it all, the GPRS mode table too; nothing before the first load.
void FreeRepairConfig();

// <dir>\<kind>\Index, each set's section tree and the code definition files
// of its C sections. `kind` is "WarrantyCodes" or "NonWarrantyCodes".
std::vector<RepairCodeSet> LoadCodeSets(const std::string& dir, std::string_view kind);
// <dir>\Parts\Index and every file of each set's directory.
std::vector<PartsSet> LoadPartsSets(const std::string& dir);
// Both Imei.Ref lists.
void LoadImeiRef(RepairConfig* config);

// Exactly six digits.
bool IsTacName(std::string_view name);

// Custom TAC set, Standard TAC set, Custom maker set, Standard maker set,
// then the first "*" of Custom, else of Standard. `manufacturer` may be
// empty (no maker known).
const RepairCodeSet* FindCodeSet(const std::vector<RepairCodeSet>& standard,
                                 const std::vector<RepairCodeSet>& custom,
                                 std::string_view manufacturer, std::string_view imei,
                                 bool* from_standard);
// The same search over the parts sets: the files of the hit, or none.
const std::vector<PartsFile>* FindPartsFiles(std::string_view manufacturer,
                                             std::string_view imei);
// Every P section, at any depth, first loses the parts of an earlier unit,
// then takes the parts of the file of its name (exact), when there is one.
void AttachPartsToIndex(RepairIndexTree* tree, const std::vector<PartsFile>* files);

// The section tree of the unit's set of that kind with the unit's parts
// attached, or none; `forms_path` is emptied, then names the set's Forms
// list. Without a maker, the current unit's.
RepairIndexTree* GetWarrantyCodeSet(std::string_view imei, std::string* forms_path);
RepairIndexTree* GetNonWarrantyCodeSet(std::string_view imei, std::string* forms_path);
RepairIndexTree* GetCodeSetFor(bool warranty, std::string_view manufacturer,
                               std::string_view imei, std::string* forms_path);
// The Forms list path of the set of that name ("" when there is none).
void GetWarrantyFormsListPath(std::string_view set_name, std::string* path);
void GetNonWarrantyFormsListPath(std::string_view set_name, std::string* path);

// Distinct set names, Standard first.
std::vector<std::string> ListWarrantyCodeSetNames();
std::vector<std::string> ListNonWarrantyCodeSetNames();
// Distinct makers of both Imei.Ref lists, then of the code sets named by a
// maker.
std::vector<std::string> ListManufacturerNames();

// The Imei.Ref entry of the unit: Custom candidates, else Standard ones;
// several are offered to the operator (ChooseManufacturer).
std::optional<ImeiRefEntry> FindManufacturerByTac(std::string_view imei);

void SetManufacturerChooser(ManufacturerChooser chooser);
// The operator's choice among several candidates, asked on the window
// thread through the request bridge; none when the bridge refused at
// shutdown or the dialog ended without a choice. Without a chooser (no
// window) the first candidate.
std::optional<ImeiRefEntry> ChooseManufacturer(const ImeiRefList& candidates);

// Appends "TAC TAB maker TAB type CR LF" to the Custom Imei.Ref unless it
// lists the triple already (TAC on six characters), then reads the Custom
// list again. A file that cannot be opened is left alone without a word.
void AppendImeiRef(std::string_view tac, std::string_view manufacturer, std::string_view type);
// The Custom Imei.Ref, or when it is missing its directory, can be written.
bool IsImeiRefWritable();
// A maker or type as Imei.Ref can hold it: a TAB or line break becomes a
// blank.
std::string ImeiRefField(std::string_view text);

// The services of the core and the unit windows that wait for this module.
void InstallRepairConfigServices();
void RemoveRepairConfigServices();

}  // namespace kestrova
