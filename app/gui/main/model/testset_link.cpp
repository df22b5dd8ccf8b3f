/*
 * Adapts the core's session calls to the TestSetLink face, turning its integer flags and results
 * into bools: Open and Reconfigure succeed only on a result of 1.
 */
#include "testset_link.h"

#include "core/connection/testset_session.h"

namespace kestrova {

bool SessionTestSetLink::Open(bool forced, bool report_errors) {
  return OpenTestSet(forced ? 1 : 0, report_errors ? 1 : 0) == 1;
}

void SessionTestSetLink::Close() { CloseTestSet(); }

bool SessionTestSetLink::IsOpen() const { return IsTestSetOpen() != 0; }

bool SessionTestSetLink::Reconfigure() { return ReconfigureTestSetPort() == 1; }

}  // namespace kestrova
