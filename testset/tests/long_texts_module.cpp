// A language module whose texts pass the 100-byte limit, for the tests.
#include "lang/string_table.h"

namespace {

#define TEN "0123456789"
const CdlibString kStrings[] = {
    {3, "Long" TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN "End"},  // 147 bytes
    {59, "Unknown" TEN TEN TEN TEN TEN TEN TEN TEN TEN "!: "},                  // 100 bytes
    {4, "Short"},
};

}  // namespace

extern "C" CDLIB_API const CdlibString* CdlibStringTable(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kStrings / sizeof kStrings[0]);
  return kStrings;
}
