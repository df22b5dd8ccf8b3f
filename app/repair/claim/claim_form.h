// The claim-form engine: checks a template (".wcf") against one unit, prints
// it, and reads its title and test-run association for the form lists.
// Each entry point parses the template once or twice; the grammar's
// actions do nothing, check or render according to the pass.
//
// Window-free: the operator is reached through hooks that the window side
// installs (the Claim Form Data prompt, the item dialog, the output-file
// dialog and the printer targets). Runs never overlap; all calls come from
// the window thread, one at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "repair/claim/claim_output.h"
#include "repair/repair_records.h"

namespace kestrova {

// "<associated script=...>": which test runs a form goes with.
enum class ClaimFormAssociation : int {
  kNone = 0,
  kAll = 1,
  kFaulty = 2,
  kPassed = 3,
  kFaultyAndPassed = 4,
  kAbsent = 5,
};

// One item of "<itemconfig" (a separator is kind 4).
struct ClaimFormItemDef {
  std::string name = "?? Name ??";
  std::string label;
  bool mandatory = false;
  int kind = 0;  // 1 edit, 2 combo, 3 check, 4 separator; 0: no type given
  std::string initial_text;
  int initial_index = -1;
  int lines = 1;
  std::vector<std::pair<std::string, std::string>> choices;  // shown, printed
  std::vector<std::pair<int, std::string>> disable_rules;    // state, item name
  std::string ticked_output = "?? On ??";
  std::string unticked_output = "?? Off ??";
};

struct ClaimFormHooks {
  // The Claim Form Data prompt: the text in its edit field when it closed.
  std::function<std::string(const std::string& prompt)> prompt;
  // RunItemConfigDialog: fills names and values (one pair per item, in
  // order) and returns true when the operator confirmed.
  std::function<bool(std::vector<ClaimFormItemDef>& items, std::vector<std::string>* names,
                     std::vector<std::string>* values)>
      item_dialog;
  // The save-as dialog of a "<file" without a name; nullopt: cancelled.
  std::function<std::optional<std::string>()> ask_file_name;
  // The graphic and draft printer targets; none: they fail.
  ClaimFormOutput* printer = nullptr;
  // Where a relative "<file" name goes (the station's data directory);
  // unset or "": the name as given, from the working directory.
  std::function<std::string()> output_directory;
};

// Installs the hooks for later runs (the previous ones are replaced).
void SetClaimFormHooks(ClaimFormHooks hooks);
const ClaimFormHooks& GetClaimFormHooks();

// 1 when the template parses and every check passes for this unit, else 0.
// Errors are shown only with `report_errors`.
int ValidateClaimForm(const std::string& template_path, const DatalogRecord& record,
                      bool report_errors);
// 1 when the form was printed or written, else 0. Errors are always shown.
int PrintClaimForm(const std::string& template_path, const DatalogRecord& record);
// The last "<title" of the template; empty without one or when the file
// cannot be opened. Syntax errors are shown.
std::string GetClaimFormTitle(const std::string& template_path);
// The last "<associated" value 0 to 4; 5 without one or when the file cannot
// be opened. Nothing is shown.
int GetClaimFormAssociation(const std::string& template_path);

// Reading a template for tests and tools: 0 accepted, 1 refused; the parse
// error's message and line when refused. Nothing is shown.
struct ClaimFormSyntax {
  int result = 0;
  std::string message;
  int line = 0;
};
ClaimFormSyntax CheckClaimFormSyntax(std::string text, size_t max_depth = SIZE_MAX);

}  // namespace kestrova
