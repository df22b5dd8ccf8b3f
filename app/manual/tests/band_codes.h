// GSM system type codes as the manual mode keeps them, named for tests.
#pragma once

namespace kestrova::testing {

inline constexpr int kGsm900 = 0;
inline constexpr int kGsm1800 = 1;
inline constexpr int kGsm850 = 5;

}  // namespace kestrova::testing
