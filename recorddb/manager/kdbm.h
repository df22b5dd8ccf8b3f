// kdbm: the manager of record databases. One operation at a time on the
// databases of the engine's directory, started from the command line or a
// menu of the window, reporting through the output channels below.
//
// Operations return 0 on success, -1 on failure and -2 when cancelled;
// failures are reported by the operation itself. Nothing here needs a
// window: a host (the program's window, or a test) takes boxes and pane
// text through the OutputHost interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/krecdb.h"
#include "selection.h"

namespace kdbm {

// --- output ------------------------------------------------------------------

enum class BoxKind { kError, kWarning, kMessage, kQuestion };

// Where boxes and pane text go.
class OutputHost {
 public:
  virtual ~OutputHost();
  // Shows one box; for a question returns true for Yes.
  virtual bool Box(BoxKind kind, const std::string& caption, const std::string& text) = 0;
  // Appends listing text to the log pane.
  virtual void Pane(const std::string& text) = 0;
};

// The host without a window: each box is one line on standard error
// (caption, ": ", the text with line feeds as blanks); questions are answered
// No, so nothing waits on a box nobody sees. Pane text goes to standard output.
class ConsoleHost final : public OutputHost {
 public:
  bool Box(BoxKind kind, const std::string& caption, const std::string& text) override;
  void Pane(const std::string& text) override;
};

struct Settings {
  bool confirm = true;
  bool showErrors = true;
  bool showMessages = true;
  bool listToWindow = true;
  bool listToFile = false;
  bool flushForLoad = true;
};

struct ManagerState {
  Settings settings;
  char command = 0;          // the command letter, 0 for none
  std::string instanceText;  // -E
  std::string statuses;      // -a
  std::string unarchiveOption;  // -u
  std::string logName;
  FILE* log = nullptr;
  std::string selectionName;
  std::unique_ptr<Selection> selection;  // null: every entry passes
};

// The one state of the process.
ManagerState& Manager();
// Back to the start: settings initial, log closed, selection forgotten.
void ResetManager();

// The host in use (a ConsoleHost until one is set); the caller keeps it alive.
void SetOutputHost(OutputHost* host);

// The channels. Each text is cut to 199 characters, as the boxes and the log
// always took it.
void ErrorText(const std::string& text);
void WarningText(const std::string& text);
void MessageText(const std::string& text);
void ListingText(const std::string& text);
bool Question(const std::string& text);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens (anew, or appending) the log file; each line feed written to it
// becomes CR LF, as a text-mode stream wrote it. False when it cannot be opened.
bool OpenLogFile(const std::string& name, bool append);
void CloseLogFile();

// --- progress ---------------------------------------------------------------

// Called once per entry or bucket an operation handles; returns true when
// the user cancelled since the last call. The default never cancels.
using ProgressHook = bool (*)();
void SetProgressHook(ProgressHook hook);
bool ProgressTick();
// A new pass of the same operation (optimise, reconstitute, unarchive).
using PassHook = void (*)(bool setTotal);
void SetPassHook(PassHook hook);
void NextProgressPass(bool setTotal);

// Console interrupts (SIGINT) are ignored while an object lives.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts();
  ~IgnoreInterrupts();
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// The global lock for a scope; released at its end whatever happened.
class GlobalLock {
 public:
  GlobalLock() : held_(krecdb::DbGlobalLock(1) == 1) {}
  ~GlobalLock() {
    if (held_) krecdb::DbGlobalLock(0);
  }
  GlobalLock(const GlobalLock&) = delete;
  GlobalLock& operator=(const GlobalLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// --- command line -----------------------------------------------------------

// Reads the switches of `args` (the program's arguments without its name);
// the names after them go to `names`. 0, or -1 when no command may run.
int ParseCommandLine(const std::vector<std::string>& args, std::vector<std::string>* names);
// Runs the parsed command on `names`. 0 when every operation succeeded, else 1.
int RunCommand(const std::vector<std::string>& names);
// The database name of a file name: the extension after the last "." of its
// last path part is cut ("orders.fti" and "orders" name one database).
std::string CutExtension(std::string_view name);
// The directory of the databases in force.
std::string DatabaseDirectory();
// The last part of `path`.
std::string LastPart(const std::string& path);
// True when anything is at `path`, a dangling link included.
bool PathExists(const std::string& path);

// --- operations -------------------------------------------------------------

int ListDatabase(const std::string& name, bool detailed);
int MakeDatabase(const std::string& name);
int DeleteDatabase(const std::string& name);
int ReorderDatabase(const std::string& name);
int OptimiseDatabase(const std::string& name);
int ArchiveDatabase(const std::string& name, const std::string& statuses);
int ReconstituteDatabase(const std::string& name);
int UnarchiveDatabase(const std::string& name, const std::string& option);
// Result 0 for OK and FAILED alike (as the window's Extract expects);
// `ok` tells which.
int ExtractInstance(const std::string& instance, const std::string& database,
                    const std::string& key, bool* ok = nullptr);
int DatabaseSummary();
int CountKeys(const std::string& name);

// --- export and archive files (transfer.cpp) ---------------------------------

int ExportDatabase(const std::string& name);
int WriteArchive(const std::string& name, const std::string& statuses);
// Mode 0 reconstitutes from ".xpt", 1 unarchives from ".acv", 2 unarchives
// and deletes the ".acv" after a run without errors. 0, the error count,
// -1 (file not opened) or -2 (cancelled).
int ReadTransferFile(const std::string& name, int mode);

// The data encoding of transfer files: bytes below 0x20 or from 0x80 (not
// tab, LF, CR) as backspace and two characters 0x30 + each half.
std::string EncodeTransferData(std::string_view data);
// Names and keys: only double quote, form feed and backspace are encoded.
std::string EncodeTransferName(std::string_view name);
// ADIF text ("U" data) for export: copied unencoded but for backspace and
// form feed, with an open string closed and open parentheses closed. `repaired`
// tells whether anything had to be added.
std::string RepairAdifCopy(std::string_view data, bool* repaired);

// --- selection file (selection.cpp) -----------------------------------------

// Reads the file named in Manager().selectionName. 0, or -1 (the name and the
// condition are forgotten).
int LoadSelectionFile();
// 1 when no condition is loaded or the entry satisfies it.
int SelectionMatches(std::string_view key, uint32_t time, uint32_t flags, unsigned char status);

// --- optimise (optimise.cpp) -------------------------------------------------

int OptimiseCopy(const std::string& name);

// --- replacement of database files (replacement.cpp) --------------------------
//
// Swap and removal run under the global lock and leave an intent record in
// the directory until they are done; a process killed half-way leaves the
// database whole under one of its names, and RecoverReplacement finishes or
// undoes what it did.

int SwapInDatabase(const std::string& copy, const std::string& source, bool deleteCopyOnFailure);
int RemoveDatabaseFiles(const std::string& name);
int MarkReplaced(krecdb::DatabaseSlot* slot);
std::string TempDatabaseName(const std::string& pathPrefix);
int RenameDatabaseFiles(const std::string& fromPath, const std::string& toPath);
// Deletes both files of a temporary database, warning for each that stays.
void DeleteTemporaryDatabase(const std::string& name);
// Deletes the files of database `name` (".fdb" first) when each of them is
// absent or `ours` says it is kdbm's own: a pair goes whole or not at all.
// With `mark` the ".fdb" reads DATO first, so processes that hold it open
// reopen by name. False when a file stays (each failed deletion warned).
bool RemoveOwnPair(const std::string& name, bool mark,
                   const std::function<bool(const std::string& path, const char* ext)>& ours);
// Takes the lock that marks the "op" copy `name` as in use by this process;
// the descriptor to close when the copy is gone, or -1. Under the global lock.
int GuardCopy(const std::string& name);
// Settles a replacement that a dead process left (under the global lock).
// False when one stays recorded: no other replacement may start then.
bool RecoverReplacement();
// Deletes "op" copies that no living optimise guards, and what a copy
// recorded as being made holds (under the global lock). A record of copies
// that is not whole is left as it is, with a warning.
void CleanAbandonedCopies();
// Both of the above under the global lock, taken only when there is
// something to settle. Each command calls it first.
void RecoverInterruptedWork();
// Tests only: the process kills itself just before the `n`th step (a
// rename, header word, deletion or intent record) of the replacements that
// follow; 0 never.
void KillBeforeReplacementStepForTesting(int n);

}  // namespace kdbm
