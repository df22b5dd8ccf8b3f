// The TCH test-mode store: named configurations of the manual settings in
// named groups, one system type per group, in a directory of small files
// (cfg::TchTestDir):
//   "Index"             the groups of every system type (tch_list_file.h)
//   NNN.tgp             the configurations of group NNN
//   NNN.MMM             one configuration (tch_config_file.h)
//   "Index.new", NNN.tgn  the next list while a list is rewritten
// In memory it holds the groups of one system type and the configurations
// of one group, each sorted by name (byte order, an equal name after the
// existing one) behind a placeholder at index 0, so index 0 means "none"
// wherever an index is held and real entries start at 1.
//
// NOTES ON THE DESIGN
//   1. A list is rewritten by writing the whole next list to ".new"/".tgn",
//      syncing it, and renaming it over the list in one step. The list is
//      never removed first: a failed step leaves it whole (and the next
//      lines stay in ".new"/".tgn" when only the rename failed).
//   2. Between processes: readers take a shared lock on the file they read,
//      updates an exclusive one on the list and on its ".new"/".tgn" for the
//      whole update. A lock not granted counts as that open failing; nothing
//      waits.
//   3. Within the process only one thread works on the store at a time (the
//      manual-mode worker, or the window thread while the worker waits on
//      the bridge), so the arrays have no lock.
//   4. Number texts are 1-9 digits before they become file names.
//   5. Every failure is shown here (message boxes through the core's
//      helpers, caption "Kestrova"); operations that the caller must know
//      about also return false.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "manual/tch/tch_config_file.h"

namespace kestrova {

struct TchTestGroup {
  int system_type = 0;
  std::string name;
  std::string number;
};

struct TchTestConfig {
  std::string name;
  std::string number;
  TchTestConfigRecord record;  // not read when the list was loaded names-only
  std::string block;           // the command-line block (CommandBlock), "" none
};

enum class TchListOp { kLoad, kAdd, kRemove };

class TchTestStore {
 public:
  // `directory` gives the store's directory at each use; by default the
  // setting cfg::TchTestDir.
  explicit TchTestStore(std::function<std::string()> directory = {});

  // "Index": load the groups of `system_type`, or add or remove the group
  // `name` of that type. False when an add or remove failed (after its
  // message) or the name was refused; an add of an existing name and a
  // remove of a missing one change nothing and succeed.
  bool UpdateTchIndexFile(int system_type, std::string_view name, TchListOp op);
  // The ".tgp" of groups()[group_index]: load (names only, or with each
  // configuration file read; an unreadable one is left out), add or remove.
  // Index 0: load empties the configurations, add and remove do nothing.
  bool UpdateTchGroupFile(int group_index, std::string_view name, TchListOp op, bool names_only);

  void LoadTchGroupList(int system_type) { UpdateTchIndexFile(system_type, {}, TchListOp::kLoad); }
  void LoadTchConfigList(int group_index, bool read_files) {
    UpdateTchGroupFile(group_index, {}, TchListOp::kLoad, !read_files);
  }
  void SelectTchGroup(int group_index) { LoadTchConfigList(group_index, true); }

  // The first group named exactly `name` (0 when none), then SelectTchGroup
  // of it; true when found.
  bool FindTchGroupByName(std::string_view name, int* index);
  // The same lookup among the configurations, without a load.
  bool FindTchConfigByName(std::string_view name, int* index) const;

  // nullptr at or past the end (index 0 is the placeholder).
  const std::string* GetTchGroupName(int index) const;
  const std::string* GetTchConfigName(int index) const;
  // nullptr for index 0 or past the end.
  const TchTestConfig* GetTchConfig(int index) const;

  bool ReadTchConfigFile(const TchTestGroup& group, TchTestConfig* config);
  // Writes the configuration file as version 103 from `record` and the
  // block for `command`. False without a message when an index is 0 or out
  // of range.
  bool WriteTchConfigFile(int group_index, int config_index, const TchTestConfigRecord& record,
                          std::string_view command);
  void DeleteTchGroupFile(const TchTestGroup& group);
  void DeleteTchConfigFile(const TchTestGroup& group, const TchTestConfig& config);

  bool AddTchGroup(int system_type, std::string_view name) {
    return UpdateTchIndexFile(system_type, name, TchListOp::kAdd);
  }
  bool RemoveTchGroup(int system_type, std::string_view name);
  bool RemoveTchConfig(int system_type, std::string_view group_name,
                       std::string_view config_name);

  void FindTchSelection(int system_type, std::string_view group_name, int* group_index,
                        std::string_view config_name, int* config_index);
  void ReselectTchByName(int system_type, int* group_index, std::string_view group_name,
                         int* config_index, std::string_view config_name);
  // On entering TCH test mode: re-finds the selection by name, or clears it
  // when `restore` (the RestoreTchTest setting) is 0 or the groups held are
  // of another system type.
  void RestoreTchSelection(int system_type, int* group_index, int* config_index, bool restore);
  // The same with the RestoreTchTest setting.
  void RestoreTchSelection(int system_type, int* group_index, int* config_index);

  const std::vector<TchTestGroup>& groups() const { return groups_; }
  const std::vector<TchTestConfig>& configs() const { return configs_; }
  int groups_system_type() const { return groups_system_type_; }
  std::string Path(std::string_view name) const;

 private:
  void LoadIndex(int system_type);
  bool RewriteIndex(int system_type, std::string_view name, TchListOp op);
  void LoadGroup(const TchTestGroup& group, bool names_only);
  bool RewriteGroup(const TchTestGroup& group, std::string_view name, TchListOp op);

  std::function<std::string()> directory_;
  std::vector<TchTestGroup> groups_;
  std::vector<TchTestConfig> configs_;
  int groups_system_type_ = 0;
};

// The process's store (on cfg::TchTestDir).
TchTestStore& TchStore();

// Tests only: the n-th step of the following list replacements (create the
// next list, write, sync, close, rename; counted from 1 across calls) fails;
// 0 turns the fault off.
void SetTchReplaceFaultCountdown(int n);

}  // namespace kestrova
