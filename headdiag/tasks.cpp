/*
 * Keeps a singly linked list of caller-owned BackgroundTask records and gives them turns in
 * rotation. InstallTask appends at the tail, RemoveTask unlinks, and RunTasks resumes from
 * cursor_, which persists between calls.
 */
#include "tasks.h"

#include "dictionary.h"

namespace headdiag {

bool TaskList::Contains(const BackgroundTask& task) const {
  for (const BackgroundTask* t = head_; t != nullptr; t = t->next)
    if (t == &task) return true;
  return false;
}

void TaskList::InstallTask(BackgroundTask& task) {
  if (Contains(task)) {
    ReportError("Attempt to install the same task twice !");
    return;
  }
  task.enabled = true;
  task.next = nullptr;
  if (head_ == nullptr) {
    head_ = &task;
    return;
  }
  BackgroundTask* last = head_;
  while (last->next != nullptr) last = last->next;
  last->next = &task;
}

void TaskList::RemoveTask(BackgroundTask& task) {
  if (head_ == nullptr) {
    ReportError("No tasks !");
    return;
  }
  BackgroundTask** link = &head_;
  while (*link != nullptr && *link != &task) link = &(*link)->next;
  if (*link == nullptr) {
    ReportError("Couldn't find task to delete !");
    return;
  }
  *link = task.next;
  task.next = nullptr;
  // cursor_ may still point at the task just unlinked, so the next turn restarts from the head.
  cursor_ = head_;
}

void TaskList::RunTasks() {
  if (cursor_ == nullptr) cursor_ = head_;
  while (cursor_ != nullptr) {
    BackgroundTask* task = cursor_;
    // Advancing before run() lets a RunTasks nested in this turn move on to later tasks, and
    // clearing enabled makes it skip this one.
    cursor_ = task->next;
    if (!task->enabled) continue;
    task->enabled = false;
    task->run();
    task->enabled = true;
    return;
  }
}

TaskList& ProgramTasks() {
  static TaskList tasks;
  return tasks;
}

}  // namespace headdiag
