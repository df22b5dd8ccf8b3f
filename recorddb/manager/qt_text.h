// kdbm's texts on its windows: names and messages are bytes of the local
// 8-bit character set.
#pragma once

#include <QString>
#include <string>

namespace kdbm {

inline QString Q(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

inline std::string Std(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace kdbm
