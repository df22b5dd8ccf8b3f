// A language module for the loader tests, built as libkptestowner_FR.so: the
// French module of an owner named "kptestowner".
#include "kplatform/string_table.h"

namespace {

const KpStringEntry kStrings[] = {
    {1, "un"},
    {3, "trois \xC3\xA9t\xC3\xA9"},
};

}  // namespace

KP_EXPORT_STRING_TABLE(KpTestStringTable, kStrings)
