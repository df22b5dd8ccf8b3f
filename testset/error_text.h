// Message texts of the result codes: one table maps each TestSetError to its
// string id, and the id's text comes from the chosen language.
#pragma once

#include <string>

#include "kplatform/string_table.h"

namespace cdlib {

// The string id of a TestSetError, or -1 for a code without an entry.
int ErrorStringId(int code);

// The message of `code` in `language` of `texts`, at most kMaxTextBytes:
// the text of its id, or text 59 followed by the code in signed decimal. A
// long text 59 is shortened so that the code always fits.
std::string ErrorText(const kplatform::LanguageTexts& texts, int language, int code);

}  // namespace cdlib
