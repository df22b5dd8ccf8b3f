/*
 * Holds, in memory, the group list of one system type and the configuration list of one group.
 * Each list has a placeholder at index 0, so real entries start at 1 and 0 means none. A load
 * parses "Index" or "NNN.tgp" and inserts the entries sorted by name. An update runs RewriteList,
 * which holds the list's exclusive lock while it reads the list, edits it with EditList and
 * replaces it through its next file; only after that does it delete the files of removed entries.
 * Each configuration has its own file, named after the group number and the configuration number.
 * The selection helpers reload the lists and look entries up again by name.
 */
#include "manual/tch/tch_test_store.h"

#include <unistd.h>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "manual/tch/tch_list_file.h"
#include "manual/tch/tch_store_io.h"

namespace kestrova {
namespace {

constexpr const char* kIndex = "Index";
constexpr const char* kIndexNext = "Index.new";
// Name of the placeholder entry at index 0 of both lists; name searches start at index 1, so it is
// never found.
constexpr const char* kPlaceholderName = "\x01";
// The largest configuration file of any version, with room for an old
// one's text-mode line ends; anything behind it is not read.
constexpr size_t kMaxConfigFileBytes = 4096;

void ShowPathMessage(int text_id, const std::string& path) {
  std::string text = LoadStr(text_id);
  // Only the first %1 is replaced.
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, path);
  ShowMessageText(text.c_str(), kStrKestrova, kMbOk, 0);
}

void ShowSyntaxError(const std::string& path, const std::string& line) {
  ShowMessageDetail(kStrKestrova, kStrTchSyntaxError, (path + "\n\n" + line).c_str());
}

// Inserts before the first real entry whose name is greater: after the
// placeholder and after equal names.
template <typename T>
void InsertByName(std::vector<T>* list, T entry) {
  // The list must already hold the placeholder. Inserting B into [placeholder, A, C] stops at C,
  // and a second A goes after the first, so equal names keep their file order.
  auto at = list->begin() + 1;
  while (at != list->end() && !(entry.name < at->name)) ++at;
  list->insert(at, std::move(entry));
}

// What an edit of a list's lines decided.
enum class Edit { kUnchanged, kChanged, kRefused };

// Shows why an update ended early; false for the caller.
bool ReportReplace(ReplaceStep step, const std::string& list_path, const std::string& next_path) {
  if (step == ReplaceStep::kDone) return true;
  // A failed rename is reported on the list, which still holds its old lines; any other failure is
  // reported on the next file.
  ShowPathMessage(kStrTchOpenForWrite, step == ReplaceStep::kRenameFailed ? list_path : next_path);
  return false;
}

// Applies an add or remove to the lines of a list; `prefix` gives the
// start of a new line for a number. Syntax errors are dropped silently.
Edit EditList(const std::vector<TchListLine>& lines, std::string_view name, TchListOp op,
              int system_type, const std::string& list_path,
              const std::function<std::string(int number)>& prefix,
              std::vector<std::string>* out, std::vector<std::string>* removed_numbers) {
  bool matched = false;
  int largest = 0;
  for (const TchListLine& line : lines) {
    if (line.comment) {
      out->push_back(line.text);
      continue;
    }
    // Invalid lines are left out of the rewritten file.
    if (!line.valid) continue;
    // Group files are parsed without a type, so both sides are -1 there and only the name decides.
    const bool match = line.system_type == system_type && line.name == name;
    matched = matched || match;
    // The largest number counts every valid line of any type or name, so a new number never
    // repeats one still in the file.
    largest = std::max(largest, line.value);
    if (match && op == TchListOp::kRemove) {
      // Every matching line is removed, duplicates included, and its number is kept so its file
      // can be deleted after the replace.
      removed_numbers->push_back(line.number);
      continue;
    }
    out->push_back(line.text);
  }
  if (op == TchListOp::kRemove) return matched ? Edit::kChanged : Edit::kUnchanged;
  // Adding a name that is already present changes nothing and still counts as success.
  if (matched) return Edit::kUnchanged;
  // The next number would need 10 digits, which the reader does not accept.
  if (largest >= kMaxListNumber) {
    ShowPathMessage(kStrTchNumbersUsedUp, list_path);
    return Edit::kRefused;
  }
  // With a largest number of 7, the new line starts "008" and a tab (in Index, followed by the
  // type name and a tab).
  const std::string start = prefix(largest + 1);
  // A name that would not read back the same is refused: one that is empty, holds a line break, or
  // makes the line longer than 511 characters.
  if (!NameReadsBack(start, name)) {
    ShowMessageDetail(kStrKestrova, kStrTchNameRefused, std::string(name).c_str());
    return Edit::kRefused;
  }
  out->push_back(start + std::string(name));
  return Edit::kChanged;
}

// The read-modify-replace of one list file under its lock. After a
// successful replace, `removed` is called for each removed line's number.
bool RewriteList(const std::string& list_path, const std::string& next_path, bool with_type,
                 const std::function<Edit(const std::vector<TchListLine>&,
                                          std::vector<std::string>*, std::vector<std::string>*)>&
                     edit,
                 const std::function<void(const std::string& number)>& removed) {
  TchFile list = OpenForUpdate(list_path);
  std::string text;
  // A missing list is taken as empty, so the first add creates it.
  if (!list.open() && errno != ENOENT) {
    // A list that is there but cannot be had is never taken for an empty
    // one: that would rebuild it from nothing.
    ShowPathMessage(kStrTchOpenForRead, list_path);
    return false;
  }
  // Bytes past kMaxTextFileBytes are not read.
  if (list.open() && !ReadUpTo(list, kplatform::kMaxTextFileBytes, &text)) {
    ShowPathMessage(kStrTchReadFailed, list_path);
    return false;
  }
  std::vector<std::string> out;
  std::vector<std::string> removed_numbers;
  const Edit decided = edit(ParseTchList(text, with_type), &out, &removed_numbers);
  if (decided == Edit::kRefused) return false;
  // When nothing needs writing, the call succeeds without touching the file.
  if (decided == Edit::kUnchanged) return true;
  const ReplaceStep step =
      ReplaceThroughNext(list_path, next_path, kplatform::JoinTextLines(out, "\r\n"));
  if (!ReportReplace(step, list_path, next_path)) return false;
  // Files are deleted only after the list no longer names them, so a failed replace never leaves a
  // listed entry without its file.
  for (const std::string& number : removed_numbers) removed(number);
  return true;
}

// Reads a list file for a load under its shared lock; "" when it is missing
// or cannot be had.
std::string ReadList(const std::string& path) {
  TchFile file = OpenForRead(path);
  std::string text;
  // A missing or locked list loads as empty.
  if (!file.open() || !ReadUpTo(file, kplatform::kMaxTextFileBytes, &text)) return {};
  return text;
}

}  // namespace

TchTestStore::TchTestStore(std::function<std::string()> directory)
    : directory_(std::move(directory)) {
  // Without a directory function, the configured TchTestDir is read on each Path call.
  if (!directory_) directory_ = [] { return cfg::TchTestDir; };
}

std::string TchTestStore::Path(std::string_view name) const {
  return kplatform::JoinPath(directory_(), name);
}

bool TchTestStore::UpdateTchIndexFile(int system_type, std::string_view name, TchListOp op) {
  if (op == TchListOp::kLoad) {
    LoadIndex(system_type);
    return true;
  }
  return RewriteIndex(system_type, name, op);
}

void TchTestStore::LoadIndex(int system_type) {
  // The list starts again from the placeholder alone, even when the file cannot be read.
  groups_.assign(1, TchTestGroup{0, kPlaceholderName, ""});
  // Kept so that RestoreTchSelection can tell whether the loaded lists belong to the system type
  // it is asked about.
  groups_system_type_ = system_type;
  const std::string path = Path(kIndex);
  for (const TchListLine& line : ParseTchList(ReadList(path), true)) {
    if (line.comment) continue;
    if (!line.valid) {
      // Each bad line is reported on every load, and the rest of the file still loads.
      ShowSyntaxError(path, line.text);
      continue;
    }
    // Index holds the groups of every system type; only this type's groups are kept.
    if (line.system_type != system_type) continue;
    InsertByName(&groups_, TchTestGroup{line.system_type, line.name, line.number});
  }
}

bool TchTestStore::RewriteIndex(int system_type, std::string_view name, TchListOp op) {
  const char* type_name = TchSystemTypeName(system_type);
  // A system type with no name is refused before any file is opened.
  if (type_name == nullptr) return false;
  const std::string path = Path(kIndex);
  auto prefix = [&](int number) {
    return TchNumberText(number) + "\t" + type_name + "\t";
  };
  return RewriteList(
      path, Path(kIndexNext), true,
      [&](const std::vector<TchListLine>& lines, std::vector<std::string>* out,
          std::vector<std::string>* removed) {
        return EditList(lines, name, op, system_type, path, prefix, out, removed);
      },
      [&](const std::string& number) {
        // Only the group's list file is deleted here; RemoveTchGroup removes the group's
        // configurations first.
        DeleteTchGroupFile(TchTestGroup{system_type, std::string(name), number});
      });
}

bool TchTestStore::UpdateTchGroupFile(int group_index, std::string_view name, TchListOp op,
                                      bool names_only) {
  // Index 0 and indexes past the end of the list are not real groups.
  const bool real = group_index > 0 && group_index < static_cast<int>(groups_.size());
  if (op == TchListOp::kLoad) {
    // The configuration list is reset even when the group is not real, which leaves only the
    // placeholder.
    configs_.assign(1, TchTestConfig{kPlaceholderName, "", {}, ""});
    if (real) LoadGroup(groups_[group_index], names_only);
    return true;
  }
  if (!real) return false;
  return RewriteGroup(groups_[group_index], name, op);
}

void TchTestStore::LoadGroup(const TchTestGroup& group, bool names_only) {
  const std::string path = Path(group.number + ".tgp");
  for (const TchListLine& line : ParseTchList(ReadList(path), false)) {
    if (line.comment) continue;
    if (!line.valid) {
      ShowSyntaxError(path, line.text);
      continue;
    }
    TchTestConfig config{line.name, line.number, {}, ""};
    // A configuration whose file cannot be read or decoded is shown in a message and left out of
    // the list.
    if (!names_only && !ReadTchConfigFile(group, &config)) continue;
    InsertByName(&configs_, std::move(config));
  }
}

bool TchTestStore::RewriteGroup(const TchTestGroup& group, std::string_view name, TchListOp op) {
  const std::string path = Path(group.number + ".tgp");
  auto prefix = [](int number) { return TchNumberText(number) + "\t"; };
  const TchTestGroup kept = group;  // the group array may not move meanwhile, but be sure
  return RewriteList(
      path, Path(group.number + ".tgn"), false,
      [&](const std::vector<TchListLine>& lines, std::vector<std::string>* out,
          std::vector<std::string>* removed) {
        return EditList(lines, name, op, -1, path, prefix, out, removed);
      },
      [&](const std::string& number) {
        DeleteTchConfigFile(kept, TchTestConfig{std::string(name), number, {}, ""});
      });
}

bool TchTestStore::FindTchGroupByName(std::string_view name, int* index) {
  *index = 0;
  for (size_t i = 1; i < groups_.size(); ++i) {
    if (groups_[i].name == name) {
      *index = static_cast<int>(i);
      break;
    }
  }
  // The result is selected even when nothing matched, in which case index 0 is selected.
  SelectTchGroup(*index);
  return *index != 0;
}

bool TchTestStore::FindTchConfigByName(std::string_view name, int* index) const {
  *index = 0;
  for (size_t i = 1; i < configs_.size(); ++i) {
    if (configs_[i].name == name) {
      *index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

const std::string* TchTestStore::GetTchGroupName(int index) const {
  // Index 0 gives the placeholder's name; callers loop from index 1 until they get nullptr.
  if (index < 0 || index >= static_cast<int>(groups_.size())) return nullptr;
  return &groups_[index].name;
}

const std::string* TchTestStore::GetTchConfigName(int index) const {
  if (index < 0 || index >= static_cast<int>(configs_.size())) return nullptr;
  return &configs_[index].name;
}

const TchTestConfig* TchTestStore::GetTchConfig(int index) const {
  // Unlike the name getters, index 0 gives nullptr, because the placeholder has no configuration.
  if (index <= 0 || index >= static_cast<int>(configs_.size())) return nullptr;
  return &configs_[index];
}

bool TchTestStore::ReadTchConfigFile(const TchTestGroup& group, TchTestConfig* config) {
  // These are cleared first, so a failed read leaves an empty record and block.
  config->record = TchTestConfigRecord{};
  config->block.clear();
  // Group "003" and configuration "012" give the file "003.012".
  const std::string path = Path(group.number + "." + config->number);
  TchFile file = OpenForRead(path);
  if (!file.open()) {
    ShowPathMessage(kStrTchOpenForRead, path);
    return false;
  }
  std::string bytes;
  // Bytes past kMaxConfigFileBytes are not read; DecodeTchConfig judges the bytes that were read.
  if (!ReadUpTo(file, kMaxConfigFileBytes, &bytes)) {
    ShowPathMessage(kStrTchReadFailed, path);
    return false;
  }
  TchTestConfigRecord record;
  std::string block;
  switch (DecodeTchConfig(bytes, &record, &block)) {
    case TchConfigError::kShort:
      ShowPathMessage(kStrTchReadFailed, path);
      return false;
    case TchConfigError::kBadFormat:
      ShowPathMessage(kStrTchBadFormat, path);
      return false;
    case TchConfigError::kNone:
      break;
  }
  config->record = record;
  config->block = std::move(block);
  return true;
}

bool TchTestStore::WriteTchConfigFile(int group_index, int config_index,
                                      const TchTestConfigRecord& record,
                                      std::string_view command) {
  // The placeholder entries at index 0 cannot be written.
  if (group_index <= 0 || group_index >= static_cast<int>(groups_.size()) || config_index <= 0 ||
      config_index >= static_cast<int>(configs_.size())) {
    return false;
  }
  const std::string path =
      Path(groups_[group_index].number + "." + configs_[config_index].number);
  std::string bytes;
  // The line keeps its NUL even when empty (L = 1), as every station
  // writes it.
  std::string block(command);
  block.push_back('\0');
  // The command must leave room for its NUL, so a size of kMaxCommandBlock or more is refused.
  if (command.size() >= static_cast<size_t>(kMaxCommandBlock) ||
      !EncodeTchConfig(record, block, &bytes)) {
    ShowPathMessage(kStrTchWriteFailed, path);
    return false;
  }
  // The file is truncated in place under its lock rather than replaced through a next file.
  TchFile file = CreateForWrite(path);
  if (!file.open()) {
    ShowPathMessage(kStrTchOpenForWrite, path);
    return false;
  }
  // A failed close fails the save as well.
  if (!WriteAllBytes(file, bytes) || !file.Close()) {
    ShowPathMessage(kStrTchWriteFailed, path);
    return false;
  }
  return true;
}

void TchTestStore::DeleteTchGroupFile(const TchTestGroup& group) {
  ::unlink(Path(group.number + ".tgp").c_str());
}

void TchTestStore::DeleteTchConfigFile(const TchTestGroup& group, const TchTestConfig& config) {
  ::unlink(Path(group.number + "." + config.number).c_str());
}

bool TchTestStore::RemoveTchGroup(int system_type, std::string_view name) {
  int group = 0;
  // A group that is not in the loaded list counts as already removed.
  if (!FindTchGroupByName(name, &group)) return true;
  std::vector<std::string> names;
  // The names are taken from the configuration list as it is currently loaded.
  for (size_t i = 1; i < configs_.size(); ++i) names.push_back(configs_[i].name);
  for (const std::string& config : names) {
    // Stop at the first failure: the group's line stays, so nothing that is
    // still listed loses its file.
    if (!UpdateTchGroupFile(group, config, TchListOp::kRemove, false)) return false;
  }
  // The Index line is removed last, and removing it deletes the group's list file.
  return UpdateTchIndexFile(system_type, name, TchListOp::kRemove);
}

// system_type is not used; the group is found by name in the loaded list.
bool TchTestStore::RemoveTchConfig(int /*system_type*/, std::string_view group_name,
                                   std::string_view config_name) {
  int group = 0;
  if (!FindTchGroupByName(group_name, &group)) return true;
  return UpdateTchGroupFile(group, config_name, TchListOp::kRemove, false);
}

void TchTestStore::FindTchSelection(int system_type, std::string_view group_name,
                                    int* group_index, std::string_view config_name,
                                    int* config_index) {
  // The group list is reloaded from Index before both lookups; the configuration is then looked up
  // in the list as FindTchGroupByName left it.
  LoadTchGroupList(system_type);
  FindTchGroupByName(group_name, group_index);
  FindTchConfigByName(config_name, config_index);
}

void TchTestStore::ReselectTchByName(int system_type, int* group_index,
                                     std::string_view group_name, int* config_index,
                                     std::string_view config_name) {
  LoadTchGroupList(system_type);
  // When no group is chosen, both indexes become 0 and no group is selected.
  if (*group_index == 0) {
    *config_index = 0;
    SelectTchGroup(0);
    return;
  }
  // When the group is not found, a message is shown and the index is 0.
  if (!FindTchGroupByName(group_name, group_index)) {
    ShowMessageDetail(kStrKestrova, kStrTchGroupNotFound, std::string(group_name).c_str());
  }
  // A configuration index of 0 stays 0 without a lookup.
  if (*config_index != 0 && !FindTchConfigByName(config_name, config_index)) {
    ShowMessageDetail(kStrKestrova, kStrTchConfigNotFound, std::string(config_name).c_str());
  }
}

void TchTestStore::RestoreTchSelection(int system_type, int* group_index, int* config_index,
                                       bool restore) {
  std::string group_name;
  std::string config_name;
  // Indexes from lists loaded for another system type have no meaning now, so they are dropped, as
  // they are when restoring is off.
  if (!restore || system_type != groups_system_type_) {
    *group_index = 0;
    *config_index = 0;
  } else {
    // The names are read from the current lists before ReselectTchByName reloads them.
    const std::string* g = *group_index > 0 ? GetTchGroupName(*group_index) : nullptr;
    const std::string* c = *config_index > 0 ? GetTchConfigName(*config_index) : nullptr;
    if (g != nullptr) group_name = *g;
    if (c != nullptr) config_name = *c;
  }
  ReselectTchByName(system_type, group_index, group_name, config_index, config_name);
}

void TchTestStore::RestoreTchSelection(int system_type, int* group_index, int* config_index) {
  RestoreTchSelection(system_type, group_index, config_index, cfg::RestoreTchTest != 0);
}

TchTestStore& TchStore() {
  // The store is never destroyed, so code that runs during exit can still use it.
  static TchTestStore* store = new TchTestStore;  // lives through exit
  return *store;
}

void SetTchReplaceFaultCountdown(int n) { SetTchReplaceFaultCountdownForIo(n); }

}  // namespace kestrova
