// What the Auto Results and Details pages share: their read-only rich text
// with tab stops in pixels, their small icons, and the keys they refuse.
#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <string>
#include <vector>

class QEvent;
class QKeyEvent;
class QTextEdit;

namespace kestrova {

// The page's rich edit: read-only, both scroll bars, no wrapping, no copy.
void SetUpPageText(QTextEdit* edit);
// Replaces the text (CR LF lines) and sets the tab stops (pixels) on the
// whole text; the caret ends collapsed at the end.
void SetPageText(QTextEdit* edit, const std::string& text, const std::vector<int>& stops_px);
// Appends at the end and scrolls there.
void AppendPageText(QTextEdit* edit, const std::string& text);
// A 16 x 16 icon of our own: a filled shape in `colour`, `mark` drawn on it.
QIcon PageIcon(const QColor& colour, char mark);
// Ctrl+C and Ctrl+X: the pages' text must not be copied or cut.
bool IsRefusedCopyKey(const QKeyEvent* event);
// The pages' key filter: function keys go to `function_key_handler` first,
// and copy or cut is swallowed. True when the event was consumed.
bool FilterPageKeys(QEvent* event, const std::function<bool(QKeyEvent*)>& function_key_handler);

}  // namespace kestrova
