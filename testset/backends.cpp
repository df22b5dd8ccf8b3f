// The table of back ends, one line each, and the dispatch rule: the
// simulation answers whenever its switch is on, else the back end of the
// test-set type.
#include <array>
#include <atomic>

#include "backend.h"
#include "frame.h"

namespace cdlib {
namespace {

constexpr size_t kKinds = 3;

std::array<std::atomic<Backend*>, kKinds>& Table() {
  static std::array<std::atomic<Backend*>, kKinds> table{
      &SimulationBackend(),  // BackendKind::kSimulation
      &HeadBackend(),        // BackendKind::kHead
      &TextBackend(),        // BackendKind::kText
  };
  return table;
}

}  // namespace

Backend& BackendOf(BackendKind kind) { return *Table()[static_cast<size_t>(kind)].load(); }

Backend& ActiveBackend() {
  if (SimulationSwitch()) return BackendOf(BackendKind::kSimulation);
  return BackendOf(CurrentTestSetType() == kTestSetText ? BackendKind::kText : BackendKind::kHead);
}

bool AnyTestSetLinkOpen() {
  return BackendOf(BackendKind::kHead).IsLinkOpen() || BackendOf(BackendKind::kText).IsLinkOpen();
}

ScopedBackendOverride::ScopedBackendOverride(BackendKind kind, Backend* backend)
    : kind_(kind), previous_(Table()[static_cast<size_t>(kind)].exchange(backend)) {}

ScopedBackendOverride::~ScopedBackendOverride() {
  Table()[static_cast<size_t>(kind_)].store(previous_);
}

}  // namespace cdlib
