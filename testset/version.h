// The library's own version text (what a Windows build kept as the
// ProductVersion of its version resource), compiled in.
#pragma once

#include <string_view>

namespace cdlib {

// "2.0", or "0.0" in an engineering build (KESTROVA_ENGINEERING_BUILD).
std::string_view LibraryVersionText();
// Whether a version text is an engineering one (begins "0.0"); such a
// library accepts only test sets that report 0.0 themselves.
bool IsEngineeringVersion(std::string_view version);

}  // namespace cdlib
