// Texts by string id for dialogs and boxes written on kui.
//
// The table itself belongs to the program (each program keeps its English
// texts and language modules by id); kui only asks the lookup that the
// program installs at start-up, e.g.
//   kui::SetStringLookup(&kestrova::LoadStr);
// so that this library depends on no program.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace kui {

// Returns the UTF-8 text of an id, empty for an unknown id.
using StringLookup = std::function<std::string(int id)>;

// Installs the lookup (an empty function: none). Call it on the GUI thread
// before the first window is built.
void SetStringLookup(StringLookup lookup);

// The text of `id` from the installed lookup; empty when the id is unknown
// or no lookup is installed.
QString LoadString(int id);

// A UTF-8 text as a QString.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace kui
