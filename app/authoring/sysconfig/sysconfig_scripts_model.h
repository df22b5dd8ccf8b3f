// The Control Scripts, Lookup Files and Manual Test Configuration pages of
// the System Configuration sheet without their windows: the ordered list of
// control scripts and the Go/NoGo result actions, the lookup-file choices,
// and the TCH test-mode store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authoring/sysconfig/sysconfig_page.h"
#include "core/run/script_engine.h"

namespace kestrova {

// The stored list of control scripts is one text joined by "|" (the core's
// SplitControlScripts skips empty parts); joining puts one "|" between
// entries.
std::string JoinControlScripts(const std::vector<std::string>& scripts);

class ControlScriptPageModel : public ConfigPageModel {
 public:
  ControlScriptPageModel();

  // The window's set-up: the list from the stored text and the statuses
  // from "Status.Ref" (codes and texts index by index), each status list
  // selecting the entry that matches the stored code and text.
  void Init();
  // Appends a chosen script; a path holding "|" is refused with a message,
  // as it would come back as two entries.
  bool AddScript(const std::string& path);
  // Deletes the selected entry; the entry now at its place, else the new
  // last one, becomes selected.
  void RemoveSelected();
  // The selected entry one place up (delta < 0) or down (delta > 0), never
  // past either end; it stays selected.
  void MoveSelected(int delta);

  std::vector<std::string> scripts;
  int selected = -1;
  std::vector<std::string> status_codes;
  std::vector<std::string> status_texts;
  int pass_status = -1;  // index into the statuses, -1 none
  int fail_status = -1;
  int use_last_script;
  int log_results_pass, log_results_fail;
  int print_warranty_pass, print_warranty_fail;
  int print_local_pass, print_local_fail;
  int print_results_pass, print_results_fail;

  // Its checks are questions about the chosen statuses, which a page never
  // opened has not chosen.
  bool Validate(ConfigPageHost& host) override;

 protected:
  bool Check(ConfigPageHost& host) override;
  void Store() override;
};

class LookupPageModel : public ConfigPageModel {
 public:
  LookupPageModel();

  // The window's set-up from the keys of "Script.index" and of
  // "CableOffset.index": the stored type selected (the last entry of that
  // name), each stored cable method turned into its list position.
  void Init(std::vector<std::string> types, std::vector<std::string> tables);
  // The core's lookup files.
  void InitFromLookupFiles();

  // Entry 0 "User may specify table of values to use", then `format` (with
  // "%s") filled with each table name.
  std::vector<std::string> CableEntries(const std::string& format) const;
  bool ScriptTypesEnabled() const { return !script_types.empty(); }

  std::vector<std::string> script_types;
  std::vector<std::string> cable_tables;
  int script_type = -1;  // position in script_types
  int script_no_match;
  int cable_go_nogo = -1;  // list positions: 0 user, 1 + n table n
  int cable_advanced = -1;
  int cable_no_match;
  int channel_match;

  // A page never opened stores nothing, so even a type no longer listed
  // in "Script.index" is kept.
  void Apply(ConfigPageHost& host) override;

 protected:
  void Store() override;

 private:
  int CablePosition(int method, const std::string& table) const;
  void StoreCable(int position, int32_t* method, std::string* table) const;
};

class ManualTestPageModel : public ConfigPageModel {
 public:
  ManualTestPageModel();

  std::string tch_test_dir;
  int restore_tch_test;  // radio index

 protected:
  void Store() override;
};

}  // namespace kestrova
