// How the settings pages hand a changed value to the test set.
#pragma once

#include "core/bridge/message_box.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

// Sends `value` through `fn` when it differs from `was`; a refusal is
// reported with the page's text `error_id` and the caller goes on.
template <class T, class Fn>
void SendChanged(const char* name, Fn fn, T value, T was, int error_id) {
  if (value == was) return;
  if (int error = testset_calls::Call(name, fn, value)) ShowTestSetError(error_id, error);
}

}  // namespace kestrova
