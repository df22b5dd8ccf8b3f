// The PostgreSQL server's reading of a statement's text, character by
// character: literals ('...', E'...' with backslash escapes, B'', X'',
// N'', U&'...'), quoted names, nested /* */ comments, "--" comments to a
// line feed or carriage return, dollar quotes and "$n" parameters. A
// literal followed by blanks holding a line end and another quote goes on
// in that one. With standard_conforming_strings off, every literal reads
// backslash escapes; the text of one that does is kEscapingContent. A
// letter prefix counts only where a word starts; after digits it starts
// one (servers before 15 read "1e'...'" so). It reads the characters of
// the client encoding whole (`split`): a byte of a longer character is no
// quote, backslash or line end, and takes that character's role.
#pragma once

#include <string_view>
#include <vector>

#include "char_roles.h"
#include "pg_characters.h"

namespace kxodbc {

std::vector<CharRole> PgServerRoles(
    std::string_view text, bool backslash_escapes,
    PgClientEncoding::Split split = PgClientEncoding::Split::kAsciiAlone);

}  // namespace kxodbc
