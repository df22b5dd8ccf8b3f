// What tests of the head back end reach beyond the Backend interface.
#pragma once

namespace cdlib::head {

// The protocol state and the mobile's data back to their values at load,
// the deferred action cancelled and the registration timer ended, so that
// tests in one process start alike.
void ResetHeadBackendForTesting();

}  // namespace cdlib::head
