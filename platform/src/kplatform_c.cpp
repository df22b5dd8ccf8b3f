// The C handle API. Handles are numbers in a table rather than raw pointers,
// so a closed or never-issued handle is recognised and refused instead of
// being dereferenced.
#include "kplatform/kplatform.h"

#include <mutex>
#include <unordered_map>

#include "kplatform/sync.h"

namespace kplatform {
namespace {

// Maps each issued number to its object; mu guards both next and objects, and every access below
// takes it.
struct HandleTable {
  std::mutex mu;
  // Starts above zero and steps by 4, so no issued handle is null, the value every function here
  // returns for failure; the first three handles are 0x1000, 0x1004 and 0x1008.
  uintptr_t next = 0x1000;
  std::unordered_map<uintptr_t, std::shared_ptr<Waitable>> objects;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives every caller
  return *table;
}

// Hands back a shared copy, so the object stays alive for the caller even if the handle is closed
// meanwhile; an unknown number gives nullptr.
std::shared_ptr<Waitable> Lookup(KpHandle handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.mu);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

}  // namespace

std::shared_ptr<Event> EventFromHandle(KpHandle handle) {
  // A handle to some other kind of Waitable casts to nullptr, so the event functions refuse it.
  return std::dynamic_pointer_cast<Event>(Lookup(handle));
}

KpHandle HandleForEvent(std::shared_ptr<Event> event) {
  if (!event) return nullptr;
  try {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    const uintptr_t h = t.next;
    t.next += 4;
    t.objects.emplace(h, std::move(event));
    return reinterpret_cast<KpHandle>(h);
  } catch (...) {
    // emplace may throw on allocation; the failure becomes nullptr so no exception crosses the C
    // boundary.
    return nullptr;
  }
}

}  // namespace kplatform

using kplatform::Event;

extern "C" KpHandle KpCreateEvent(int manual_reset, int initially_set) {
  try {
    return kplatform::HandleForEvent(Event::Create(manual_reset != 0, initially_set != 0));
  } catch (...) {
    return nullptr;
  }
}

extern "C" int KpSetEvent(KpHandle event) {
  auto e = kplatform::EventFromHandle(event);
  if (!e) return 0;
  e->Set();
  return 1;
}

extern "C" int KpResetEvent(KpHandle event) {
  auto e = kplatform::EventFromHandle(event);
  if (!e) return 0;
  e->Reset();
  return 1;
}

extern "C" int KpWaitForSingleObject(KpHandle handle, uint32_t ms) {
  auto object = kplatform::Lookup(handle);
  if (!object) return KP_WAIT_FAILED;
  const int r = kplatform::WaitForSingle(*object, ms);
  if (r == kplatform::kWaitTimeout) return KP_WAIT_TIMEOUT;
  // Any result other than a timeout or a failure is reported as KP_WAIT_OBJECT_0.
  return r == kplatform::kWaitFailed ? KP_WAIT_FAILED : KP_WAIT_OBJECT_0;
}

extern "C" int KpCloseHandle(KpHandle handle) {
  auto& t = kplatform::Table();
  // Declared before g, so C++ destroys it after g; the object's destructor then runs with the
  // table mutex already unlocked.
  std::shared_ptr<kplatform::Waitable> dropped;  // released after the lock
  std::lock_guard<std::mutex> g(t.mu);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return 0;
  dropped = std::move(it->second);
  t.objects.erase(it);
  return 1;
}
