// The result text's TextMetrics (core/result_text.h) over a Qt font: widths
// in pixels of the window's font.
#pragma once

#include <QFontMetrics>

#include "core/results/result_text.h"

namespace kestrova {

class QtTextMetrics final : public TextMetrics {
 public:
  explicit QtTextMetrics(const QFont& font) : metrics_(font) {}
  int TextWidth(std::string_view text) const override {
    return metrics_.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

 private:
  QFontMetrics metrics_;
};

}  // namespace kestrova
