// Script texts on windows: a script's strings are bytes of the local 8-bit
// character set, as Windows programs gave them.
#pragma once

#include <QString>
#include <string>

namespace kmorv {

inline QString Q(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

}  // namespace kmorv
