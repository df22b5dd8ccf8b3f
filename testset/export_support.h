// Helpers shared by the files of exported entry points (exports*.cpp): no
// exception reaches a C caller, and the dispatch rule of a setter (checks
// done, back end in use, store on 0) written once.
#pragma once

#include <memory>

#include "backend.h"
#include "cdlib.h"
#include "store.h"

namespace cdlib {

// Runs `body`; an exception (out of memory) must not reach a C caller.
template <typename Body>
int Guarded(Body body) noexcept {
  try {
    return static_cast<int>(body());
  } catch (...) {
    return TS_ERR_INVALID_REQUEST;
  }
}

// The same for operations without a result.
template <typename Body>
void GuardedVoid(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// After the checks: the back end in use handles send(Backend&); when it
// returns 0, keep(Store&) stores the value. Returns the back end's result.
template <typename Send, typename Keep>
int SendThenStore(Send send, Keep keep) noexcept {
  return Guarded([&] {
    const TestSetError result = send(ActiveBackend());
    if (result == TS_OK) UpdateStore(keep);
    return result;
  });
}

// Copies out of the store for a getter: fn(const Store&) under the lock.
template <typename Fn>
void CopyFromStore(Fn fn) noexcept {
  GuardedVoid([&] { ReadStoreWith([&](const Store& store) { fn(store); }); });
}

// Writes `value` to `out` unless it is NULL.
template <typename T, typename V>
void Put(T* out, V value) {
  if (out != nullptr) *out = static_cast<T>(value);
}

// The event behind a caller's abort handle. A NULL handle is no event and
// fine; false for a handle that is not an event (the call answers 1).
bool AbortEventOf(KpHandle handle, std::shared_ptr<kplatform::Event>* event);

// The generator's range for the level checks: the head's -1200 to -400, or
// what a text-command set reported, by the test-set type.
LevelRange GeneratorRange();

}  // namespace cdlib
