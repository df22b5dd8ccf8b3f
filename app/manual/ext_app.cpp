/*
 * Splits an operator's command line into words and starts it as a process. It can wait until
 * either that process ends or the stop event fires.
 */
#include "manual/ext_app.h"

#include <array>
#include <memory>

#include "core/unit/current_unit.h"
#include "kplatform/process.h"
#include "kplatform/sync.h"

namespace kestrova {

bool RunExternalApplication(std::string_view line, bool wait, kplatform::Event& stop) {
  const std::vector<std::string> argv = SplitCommandLine(line);
  if (argv.empty()) return false;
  std::unique_ptr<kplatform::Process> process = kplatform::Process::Start(argv);
  if (process == nullptr) return false;
  if (!wait) return true;
  const std::shared_ptr<kplatform::Event> exited = process->ExitEvent();
  std::array<kplatform::Waitable*, 2> objects{&stop, exited.get()};
  // objects[0] is stop, so kWaitObject0 means stop came first and the still-running process is
  // killed. If the process ends first, nothing more is done.
  if (kplatform::WaitForMultiple(objects, false, kplatform::kInfinite) == kplatform::kWaitObject0) {
    process->Kill();
  }
  return true;
}

}  // namespace kestrova
