/*
 * Reports the compiled-in library version text and recognises engineering versions by prefix.
 */
#include "version.h"

namespace cdlib {

std::string_view LibraryVersionText() {
#ifdef CDLIB_ENGINEERING_BUILD
  return "0.0";
#else
  return "2.0";
#endif
}

bool IsEngineeringVersion(std::string_view version) { return version.starts_with("0.0"); }

}  // namespace cdlib
