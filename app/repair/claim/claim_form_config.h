// Configuring which claim forms a code set prints: the code sets of a kind
// with their Forms list files, the templates found beside a Forms list
// with their titles and whether the list names them, and rewriting the
// list. The dialogs (app/gui/claim_forms_dlgs.h) show these.
#pragma once

#include <string>
#include <vector>

namespace kestrova {

inline constexpr int kStrFormsWriteFailed = 27455;
inline constexpr int kStrNoFormsSelected = 27456;
inline constexpr int kStrSharedFormsList = 27464;
inline constexpr int kStrFormsColumnSet = 28012;
inline constexpr int kStrFormsColumnFile = 28013;

void RegisterFormsConfigStrings();

struct FormsListRow {
  std::string name;  // the code set
  std::string path;  // its Forms list
};
// The code sets of the kind, in order, each with its Forms list path.
std::vector<FormsListRow> FormsListRows(bool warranty);
// Another row shows the same Forms list.
bool SharesFormsList(const std::vector<FormsListRow>& rows, size_t row);

struct FormChoice {
  std::string line;  // title, " (", file name, ")"
  std::string file;
  bool listed = false;  // the Forms list names it (case-blind)
  // Named by the list but not a template of its directory: a form in
  // another directory ("../AllUnits/Claim.wcf") or one that is missing.
  // Written back as the list named it.
  bool elsewhere = false;
};
// The "*.wcf" templates of the Forms list's directory, sorted without
// regard to case; then, in the list's order, each other form the list
// names (listed), so that OK keeps what it cannot find beside the list.
std::vector<FormChoice> ListFormChoices(const std::string& forms_list_path);
// The file name of a line: after its last "(", less the ")".
std::string FormFileOfLine(const std::string& line);

// Writes one file name and CR LF each; false when the list cannot be opened.
bool WriteFormsList(const std::string& path, const std::vector<std::string>& files);

// Select Forms' OK: asks 27456 when there are lines and none is selected
// (No keeps the dialog open), then writes the list (27455 when it cannot,
// keeping the dialog open). True when the dialog may close.
bool ConfirmFormSelection(const std::vector<FormChoice>& choices,
                          const std::vector<bool>& selected, const std::string& path);

}  // namespace kestrova
