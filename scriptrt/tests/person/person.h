// The person at kmorv's windows, for tests: follows a plan of steps, each
// taken as soon as the windows allow it, through the input a person gives
// (clicks, keys, menu choices, the save dialog's file name). It acts from a
// timer of the event loop, so the program sees its input exactly where it
// would see a person's: while the run-time serves the queue.
//
// The plan is text, one step a line, fields separated by tabs. A window is
// named by its object name or its title, a control by its object name or
// its text, a menu command by its action's object name or its text.
//   click  WINDOW  BUTTON        an enabled button; the Interrupt button too
//   type   WINDOW  CONTROL TEXT  keys typed into an enabled control
//   key    WINDOW  KEY           a key (QKeySequence's name, e.g. Esc)
//   choose WINDOW  COMMAND       a menu command that the person can reach
//   save   FILE                  the file dialog shown takes FILE
//   gone   WINDOW                waits until no such window is shown
//
// A step that the windows never allow within the bound ends the plan: the
// person reports it and chooses the main window's Exit, so the program ends.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kmorv::testing {

class Person final : public QObject {
 public:
  using Report = std::function<void(const std::string& why)>;

  Person(const std::string& plan, std::chrono::milliseconds bound, Report report, QObject* parent = nullptr);

  bool finished() const { return next_ >= steps_.size(); }
  // The step that could not be taken; empty while none failed.
  const std::string& failure() const { return failure_; }

 private:
  void Tick();
  bool Take(const std::vector<std::string>& step);
  void GiveUp(const std::string& why);

  std::vector<std::vector<std::string>> steps_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  Report report_;
  std::string failure_;
  QTimer timer_;
  bool busy_ = false;
};

}  // namespace kmorv::testing
