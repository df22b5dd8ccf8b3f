#include "text_pane.h"

#include <QScrollBar>
#include <QTextEdit>
#include <cstdio>

namespace headdiag::ui {

TextPane::TextPane(QTextEdit* edit, Runner runner) : edit_(edit), runner_(std::move(runner)) {
  edit_->setReadOnly(true);
  edit_->setAcceptRichText(false);
}

void TextPane::InsertText(std::string_view fragment) {
  Insert(QString::fromLatin1(fragment.data(), static_cast<qsizetype>(fragment.size())));
}

void TextPane::InsertLineEnd() { Insert(QStringLiteral("\n")); }

// At the insertion point, not at the end: where the user last clicked
// stays where the script's text goes, as in the Windows panes. A pane shown
// to its end follows the text; one the operator scrolled up keeps still.
void TextPane::Insert(const QString& text) {
  auto work = [this, &text] {
    QScrollBar* bar = edit_->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    edit_->insertPlainText(text);
    if (following) bar->setValue(bar->maximum());
  };
  if (runner_)
    runner_(work);
  else
    work();
}

bool SaveAsWindowsText(const QString& text, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  QByteArray bytes = text.toLatin1();
  bytes.replace("\n", "\r\n");
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f) ==
                       static_cast<size_t>(bytes.size());
  return std::fclose(f) == 0 && written;
}

}  // namespace headdiag::ui
