// Ids of the unit texts that the manual displays and the Trace Window share.
#pragma once

namespace kestrova {

inline constexpr int kStrDbm = 28338;
inline constexpr int kStrHz = 28339;
inline constexpr int kStrBit = 28340;
inline constexpr int kStrDeg = 28341;
inline constexpr int kStrPercentUnit = 28342;
inline constexpr int kStrDb = 28900;
inline constexpr int kStrMicroseconds = 28901;
inline constexpr const char* kDegree = "\u00b0";

}  // namespace kestrova
