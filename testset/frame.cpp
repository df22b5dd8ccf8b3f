// Load and unload of the library, and the process-wide objects of the frame.
//
// Everything here is created when the library is loaded and never destroyed:
// the library's threads may still run while the process exits, and a
// destroyed event under a running reader would be worse than a leak.
#include "frame.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "backend.h"
#include "level_settle.h"

namespace cdlib {
namespace {

constexpr size_t kEventCount = static_cast<size_t>(FrameEvent::kCount);
constexpr size_t kMutexCount = static_cast<size_t>(FrameMutex::kCount);

struct FrameObjects {
  std::array<std::shared_ptr<kplatform::Event>, kEventCount> events;
  std::array<std::shared_ptr<kplatform::Mutex>, kMutexCount> mutexes;
};

FrameObjects* CreateObjects() {
  auto* objects = new FrameObjects;
  for (size_t i = 0; i < kEventCount; ++i) {
    const bool signalled = static_cast<FrameEvent>(i) == FrameEvent::kLevelSettled;
    objects->events[i] = kplatform::Event::Create(/*manual_reset=*/true, signalled);
    if (!objects->events[i]) return nullptr;
  }
  for (auto& mutex : objects->mutexes) {
    mutex = kplatform::Mutex::Create(/*initially_owned=*/false);
    if (!mutex) return nullptr;
  }
  return objects;
}

FrameObjects& Objects() {
  static FrameObjects* const objects = [] {
    FrameObjects* created = nullptr;
    try {
      created = CreateObjects();
    } catch (const std::exception&) {
      created = nullptr;
    }
    if (created == nullptr) {
      // A library without its events cannot work at all; the caller linked it
      // at load time, so failing the load means not starting.
      std::fputs("libcdlib: cannot create the library's events and mutexes\n", stderr);
      std::abort();
    }
    return created;
  }();
  return *objects;
}

std::atomic<bool> g_simulation{false};
std::atomic<int> g_test_set_type{kTestSetHead};

// Process attach: create the objects now rather than on first use, so a
// failure shows at once. Loading twice (reference count) runs this once.
__attribute__((constructor)) void LoadLibrary() { Objects(); }

// Process detach: end the threads whose code lives in this file before it
// goes away, each wait bounded. The link is the caller's to close.
__attribute__((destructor)) void UnloadLibrary() {
  for (BackendKind kind : {BackendKind::kHead, BackendKind::kText, BackendKind::kSimulation}) {
    BackendOf(kind).Unload();
  }
  StopLevelSettleThreadForUnload();
}

}  // namespace

kplatform::Event& GetEvent(FrameEvent id) { return *Objects().events[static_cast<size_t>(id)]; }

kplatform::Mutex& GetMutex(FrameMutex id) { return *Objects().mutexes[static_cast<size_t>(id)]; }

bool SimulationSwitch() { return g_simulation.load(); }
void SetSimulationSwitch(bool on) { g_simulation.store(on); }
int CurrentTestSetType() { return g_test_set_type.load(); }
void StoreTestSetType(int type) { g_test_set_type.store(type); }

}  // namespace cdlib
