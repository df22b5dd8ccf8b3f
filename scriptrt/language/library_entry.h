// LibraryEntry: the stored form of one script function, the data of a
// type-2 instance of the key named after it in a library database. The
// engine doubles every backslash in its data file and gives the bytes back
// undoubled, so the codec here sees the plain bytes.
//
//   element  bytes
//   entry    one or more forms, then a 0 byte
//   form     a code byte, then
//              206: the keyword index byte (1-149)
//              255 (script function call), 254 (array element): the name
//                   bytes, then a 0 byte
//            then items, then a 0 byte
//   item     202 name, 204 string, 205 integer as decimal text,
//            207 double as text: each followed by its text and a 0 byte;
//            206, 254, 255: a nested form
//
// The first form is the definition, (FUNCTION (name param ...) body ...).
// A form code other than 0, 254 and 255 reads like 206; an item code outside
// the table, a keyword index outside 1-149, a missing 0 byte or data cut
// short is damage: the whole entry is refused, and nothing is read past the
// data.
#pragma once

#include <string>
#include <string_view>

#include "language/node.h"

namespace kmorv {

// The instance type that holds a library entry.
inline constexpr int kTypeLibrary = 2;

class ValuePool;

// The bytes of a FUNCTION form and the forms after it (`forms` up to its end).
std::string EncodeLibraryEntry(const ValueNode* forms);

// The forms of `data`, built in `pool`; false when the entry is damaged or
// holds no form.
bool DecodeLibraryEntry(std::string_view data, ValuePool& pool, ValueNode** forms);

}  // namespace kmorv
