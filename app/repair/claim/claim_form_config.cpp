// The Forms lists of the code sets.
#include "repair/claim/claim_form_config.h"

#include <algorithm>
#include <fstream>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"
#include "repair/claim/claim_form.h"
#include "repair/repair_config.h"

namespace kestrova {
namespace {

// The texts behind the kStr constants of claim_form_config.h, with the same ids; they are
// registered by RegisterFormsConfigStrings.
constexpr StringEntry kFormsConfigStrings[] = {
    {27455, "Failed to open %1 for Write"},
    {27456, "No forms have been selected. Are you sure ?"},
    {27464, "Note: This set of repair codes/forms is used for more than one Manufacturer. "
            "Changing the configuration will affect all of them."},
    {28012, "Manufacturer/TAC"},
    {28013, "Configuration file"},
};

// Everything before the last slash or backslash, so "C:\Forms\list.txt" gives "C:\Forms"; a bare
// file name gives "".
std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// One name per line. Trailing CR and 0x1A bytes are stripped, so CR LF files read cleanly. Empty
// lines are kept as empty names. A file that cannot be opened gives an empty list, because getline
// fails at once.
std::vector<std::string> ListedNames(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1a')) line.pop_back();
    names.push_back(line);
  }
  return names;
}

}  // namespace

// The function-local static makes RegisterStrings run only on the first call.
void RegisterFormsConfigStrings() {
  static const bool once = RegisterStrings(kFormsConfigStrings);
  (void)once;
}

std::vector<FormsListRow> FormsListRows(bool warranty) {
  std::vector<FormsListRow> rows;
  for (const std::string& name :
       warranty ? ListWarrantyCodeSetNames() : ListNonWarrantyCodeSetNames()) {
    FormsListRow row{name, {}};
    if (warranty) {
      GetWarrantyFormsListPath(name, &row.path);
    } else {
      GetNonWarrantyFormsListPath(name, &row.path);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// With no rows the loop never runs, so false comes back even for an out-of-range row. Otherwise
// rows.at throws std::out_of_range for such a row.
bool SharesFormsList(const std::vector<FormsListRow>& rows, size_t row) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i != row && rows[i].path == rows.at(row).path) return true;
  }
  return false;
}

// Returns no choices when the directory cannot be listed. Names are compared case-blind
// throughout, so "A.WCF" in the list marks "a.wcf" as listed.
std::vector<FormChoice> ListFormChoices(const std::string& forms_list_path) {
  std::vector<FormChoice> choices;
  const std::string dir = DirectoryOf(forms_list_path);
  std::vector<kplatform::DirEntry> entries;
  if (kplatform::ListDirectory(dir, &entries, "*.wcf") != 0) return choices;
  const std::vector<std::string> listed = ListedNames(forms_list_path);
  for (const kplatform::DirEntry& entry : entries) {
    if (!entry.is_regular) continue;
    FormChoice choice;
    choice.file = entry.name;
    // A template titled "Claim" in "a.wcf" reads "Claim (a.wcf)"; an untitled one reads "
    // (a.wcf)".
    choice.line = GetClaimFormTitle(dir + "/" + entry.name) + " (" + entry.name + ")";
    for (const std::string& name : listed) {
      if (kplatform::EqualNoCase(name, entry.name)) choice.listed = true;
    }
    choices.push_back(std::move(choice));
  }
  for (const std::string& name : listed) {
    const bool shown = std::any_of(choices.begin(), choices.end(), [&](const FormChoice& c) {
      return kplatform::EqualNoCase(c.file, name);
    });
    // Empty list lines are dropped here, so rewriting the list loses them.
    if (name.empty() || shown) continue;
    // Titled as the completion finds it: joined to the list's directory.
    choices.push_back({GetClaimFormTitle(kplatform::JoinPath(dir, name)) + " (" + name + ")",
                       name, true, true});
  }
  return choices;
}

// Because rfind takes the last "(", "Warranty (EU) (a.wcf)" gives "a.wcf". Without any "(" the
// whole line is used, and only one trailing ")" is removed.
std::string FormFileOfLine(const std::string& line) {
  size_t open = line.rfind('(');
  std::string file = open == std::string::npos ? line : line.substr(open + 1);
  if (!file.empty() && file.back() == ')') file.pop_back();
  return file;
}

// The list is truncated first, so an empty files vector leaves an empty file. Write errors that
// show only on flush are caught by checking fail after close.
bool WriteFormsList(const std::string& path, const std::vector<std::string>& files) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& file : files) out << file << "\r\n";
  out.close();
  return !out.fail();
}

bool ConfirmFormSelection(const std::vector<FormChoice>& choices,
                          const std::vector<bool>& selected, const std::string& path) {
  RegisterFormsConfigStrings();
  std::vector<std::string> files;
  // Only positions present in both vectors count. Elsewhere entries keep the name as listed,
  // because their line was built from that name.
  for (size_t i = 0; i < choices.size() && i < selected.size(); ++i) {
    if (!selected[i]) continue;
    files.push_back(choices[i].elsewhere ? choices[i].file : FormFileOfLine(choices[i].line));
  }
  // With no choices at all, nothing is asked and an empty list is written. kMbDefButton2 makes No
  // the default answer.
  if (!choices.empty() && files.empty() &&
      ShowMessage(kStrNoFormsSelected, kStrKestrova,
                  kMbYesNo | kMbDefButton2, 0) != kIdYes) {
    return false;
  }
  if (!WriteFormsList(path, files)) {
    std::string text = LoadStr(kStrFormsWriteFailed);
    text.replace(text.find("%1"), 2, path);
    ShowMessageText(text.c_str(), kStrKestrova, kMbOk | kMbIconExclamation, 0);
    return false;
  }
  return true;
}

}  // namespace kestrova
