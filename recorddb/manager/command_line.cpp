// The kdbm command line: switches first, then database names.
#include <cstring>

#include "kdbm.h"

namespace kdbm {
namespace {

// The operation letters. ParseCommandLine accepts only one of them per command line, and
// RunCommand dispatches on it; "-E", "-a" and "-u" also carry a value.
constexpr char kCommands[] = "ELacdlmorsux";
// Setting letters. They may repeat, and for "-n", "-p" and "-f" the last value given is the one
// used.
constexpr char kSettings[] = "bfnpq";

bool IsCommand(char c) { return c != 0 && std::strchr(kCommands, c) != nullptr; }

}  // namespace

std::string CutExtension(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot >= start) name = name.substr(0, dot);
  return std::string(name);
}

int ParseCommandLine(const std::vector<std::string>& args, std::vector<std::string>* names) {
  ManagerState& m = Manager();
  names->clear();
  std::string directory, log_name, selection_name;
  bool has_directory = false, has_log = false, has_selection = false;
  size_t i = 0;
  for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
    const char c = args[i].size() > 1 ? args[i][1] : 0;
    const std::string value = args[i].size() > 2 ? args[i].substr(2) : std::string();
    // A bare "-" (c is 0) or any letter in neither table rejects the whole line with -1 and prints
    // no message.
    if (!IsCommand(c) && (c == 0 || std::strchr(kSettings, c) == nullptr)) return -1;
    if (IsCommand(c)) {
      // A second operation letter is refused, even the same letter again. m.command is not cleared
      // here, so a command left from an earlier parse in the same process also counts.
      if (m.command != 0) {
        ErrorText("\nMultiple commands specified\n");
        return -1;
      }
      m.command = c;
      if (c == 'E') m.instanceText = value;
      if (c == 'a') m.statuses = value;
      if (c == 'u') m.unarchiveOption = value;
      continue;
    }
    switch (c) {
      case 'b':
        // "-b" turns off confirmations, error and message boxes and listing to the window at once.
        m.settings.confirm = m.settings.showErrors = false;
        m.settings.showMessages = m.settings.listToWindow = false;
        break;
      case 'q': m.settings.flushForLoad = false; break;
      case 'n': directory = value, has_directory = true; break;
      case 'p': log_name = value, has_log = true; break;
      case 'f': selection_name = value, has_selection = true; break;
      default: break;
    }
  }
  // The first argument that does not start with '-' ends the switches; it and everything after it
  // are names, even ones that start with '-'.
  names->assign(args.begin() + long(i), args.end());
  // The directory is set before the log opens, the selection file loads and any command runs.
  if (has_directory) krecdb::DbDirectory(directory.c_str());
  if (has_log) {
    if (!OpenLogFile(log_name, false)) {
      if (m.settings.showErrors) {
        // A message box, shown with the errors.
        const bool messages = m.settings.showMessages;
        // A log that fails to open is reported even when "-b" turned messages off. The message
        // setting is restored afterwards.
        m.settings.showMessages = true;
        MessageText(Format("\nFailed to open log file %s\n", log_name.c_str()));
        m.settings.showMessages = messages;
      }
      return -1;
    }
    m.settings.listToFile = true;
  }
  if (has_selection) {
    m.selectionName = selection_name;
    if (LoadSelectionFile() != 0) return -1;
  }
  return 0;
}

int RunCommand(const std::vector<std::string>& names) {
  ManagerState& m = Manager();
  // Flushing is off for every command except "-r" and "-u", which take the flushForLoad setting
  // ("-q" clears it).
  krecdb::DbSetFlush(0);
  RecoverInterruptedWork();
  bool failed = false;
  auto each = [&](auto operation) {
    for (const std::string& name : names) {
      // Each name runs even after an earlier one fails. "orders.fti" and "orders" reach the
      // operation as the same name "orders".
      if (operation(CutExtension(name)) != 0) failed = true;
    }
  };
  switch (m.command) {
    case 0: break;
    case 'l':
    case 'L': each([&](const std::string& n) { return ListDatabase(n, m.command == 'L'); }); break;
    case 'a': each([&](const std::string& n) { return ArchiveDatabase(n, m.statuses); }); break;
    case 'c': each(MakeDatabase); break;
    case 'd': each(DeleteDatabase); break;
    case 'm': each(ReorderDatabase); break;
    case 'o': each(OptimiseDatabase); break;
    case 'x': each(ExportDatabase); break;
    case 'r':
      krecdb::DbSetFlush(m.settings.flushForLoad ? 1 : 0);
      each(ReconstituteDatabase);
      break;
    case 'u':
      krecdb::DbSetFlush(m.settings.flushForLoad ? 1 : 0);
      each([&](const std::string& n) { return UnarchiveDatabase(n, m.unarchiveOption); });
      break;
    // The summary takes no names.
    case 's': failed = DatabaseSummary() != 0; break;
    case 'E':
      // The first name is the database and the rest are record keys. For example, "-E3 orders k1
      // k2" extracts instance "3" of k1 and of k2 from "orders". A failed extract still returns 0,
      // so `ok` is what marks the failure.
      if (!names.empty()) {
        const std::string database = CutExtension(names[0]);
        for (size_t k = 1; k < names.size(); ++k) {
          bool ok = false;
          ExtractInstance(m.instanceText, database, names[k], &ok);
          if (!ok) failed = true;
        }
      }
      break;
    default:
      ErrorText(Format("\nerror: unrecognised switch {%c}\n", m.command));
      failed = true;
      break;
  }
  // Reached for every command, including ones that failed.
  krecdb::DbClose(nullptr);
  return failed ? 1 : 0;
}

}  // namespace kdbm
