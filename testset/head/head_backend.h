// What tests of the head back end reach beyond the Backend interface.
#pragma once

namespace cdlib::head {

// The protocol state and the mobile's data back to their values at load,
// the deferred-action and registration-timer threads ended and joined, so
// that tests in one process start alike and no thread outlives a test's
// clock.
void ResetHeadBackendForTesting();

}  // namespace cdlib::head
