// The one set of run services of the process.
#include "core/config/run_services.h"

namespace kestrova {

RunServices& RunHooks() {
  static RunServices services;
  return services;
}

}  // namespace kestrova
