// The executors of the step table, one line per step id. The executor module
// adds its rows here; a step id without a row has no executor yet, and the
// engine passes over such a step as it does over a comment.
#include "core/script_step.h"

namespace kestrova {

std::span<const StepExecutorEntry> StepExecutorTable() { return {}; }

}  // namespace kestrova
