// Loading the selection description file named by -f (or the window's
// Description file dialog), and the test every listed, exported or archived
// entry passes.
#include <ctime>
#include <fstream>
#include <sstream>

#include "kdbm.h"
#include "kplatform/paths.h"

namespace kdbm {

int LoadSelectionFile() {
  ManagerState& m = Manager();
  m.selection.reset();
  std::ifstream file(m.selectionName, std::ios::binary);
  if (!file) file.open(kplatform::JoinPath(krecdb::DbDirectory(nullptr), m.selectionName),
                       std::ios::binary);
  std::string error;
  if (!file) {
    error = Format("\nFailed to open %s", m.selectionName.c_str());
  } else {
    std::ostringstream text;
    text << file.rdbuf();
    m.selection = ParseSelection(text.str(), int64_t(::time(nullptr)), &error);
  }
  if (m.selection == nullptr) {
    ErrorText(error);
    m.selectionName.clear();
    return -1;
  }
  return 0;
}

int SelectionMatches(std::string_view key, uint32_t time, uint32_t flags, unsigned char status) {
  const Selection* selection = Manager().selection.get();
  return selection == nullptr || selection->Matches(key, time, flags, status) ? 1 : 0;
}

}  // namespace kdbm
