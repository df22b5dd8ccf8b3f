// The text a real value of a step is written as.
//
// A step's format names its decimals (six for a limit, one for a Tx power
// tolerance). Written with those, a value such as 0.0000004 would read back
// as 0, and the saved script would test against another limit; so the
// named decimals are used only when they read back as the same double, and
// otherwise the value takes as many decimals as it needs. The notation is
// always plain decimal digits with a point, never an exponent, which older
// readers of these files do not take. No locale is involved.
#pragma once

#include <cstddef>
#include <string>

namespace kestrova {

// The longest text a real may be written as. The longest line that holds
// reals ("Set_TxPower_Limits NORMAL", blank, two reals) then stays within
// the 254 characters a script line is read in, whatever the keyword. Only
// magnitudes from about 1e93 up, or digits from about 1e-93 down, need more.
inline constexpr size_t kMaxRealTextChars = 100;

// `value` with `decimals` decimals when that text reads back as the same
// double, else the shortest plain decimal text that does. A value that is
// not finite has no such text: "".
std::string RealText(double value, int decimals);

}  // namespace kestrova
