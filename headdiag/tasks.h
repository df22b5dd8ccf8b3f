// Background tasks: small functions that the script machine gives a turn
// between its operations (RunTasks), so that replies and reports from the
// head are taken in while a script runs, without a second thread.
//
// NOTES: the list, its records and their flags belong to the script worker
// thread; nothing is locked. The enabled flag only keeps a task from being
// entered again by a RunTasks call nested inside its own turn.
#pragma once

#include <functional>

namespace headdiag {

struct BackgroundTask {
  explicit BackgroundTask(std::function<void()> function) : run(std::move(function)) {}
  std::function<void()> run;
  BackgroundTask* next = nullptr;
  bool enabled = false;
};

class TaskList {
 public:
  // Appends `task`, enabled; a task already listed is reported and kept once.
  void InstallTask(BackgroundTask& task);
  // Unlinks `task`; an empty list or a task not in it is reported.
  void RemoveTask(BackgroundTask& task);
  // Gives at most one enabled task one turn, taking the tasks in list order
  // over successive calls.
  void RunTasks();
  bool Contains(const BackgroundTask& task) const;

 private:
  BackgroundTask* head_ = nullptr;
  BackgroundTask* cursor_ = nullptr;  // where the next turn starts; null: the head
};

// The program's one list.
TaskList& ProgramTasks();

}  // namespace headdiag
