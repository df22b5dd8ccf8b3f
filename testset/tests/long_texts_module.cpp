// A language module whose texts pass the 100-byte limit, for the tests.
#include "cdlib_strings.h"

namespace {

#define TEN "0123456789"
const KpStringEntry kStrings[] = {
    {3, "Long" TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN "End"},  // 147 bytes
    {59, "Unknown" TEN TEN TEN TEN TEN TEN TEN TEN TEN "!: "},                  // 100 bytes
    {4, "Short"},
};

}  // namespace

KP_EXPORT_STRING_TABLE(CDLIB_STRING_TABLE_SYMBOL, kStrings)
