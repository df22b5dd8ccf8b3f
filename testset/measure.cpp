/*
 * Runs steps 1 to 3 of a Test operation, returning the first non-zero result.
 */
#include "measure.h"

#include "backend.h"
#include "level_settle.h"

namespace cdlib {

TestSetError BeginTest(Backend& backend, const TestRequest& request, kplatform::Event* abort,
                       uint32_t* deadline_ms) {
  const TestSetError offered = backend.TestOffered(request);
  if (offered != TS_OK) return offered;
  const TestSetError settled = WaitLevelSettled(abort);
  if (settled != TS_OK) return settled;
  *deadline_ms = kplatform::kInfinite;
  return backend.PrepareTest(request, abort, deadline_ms);
}

}  // namespace cdlib
