// Between the generated catalogue tables and the code that uses them.
#pragma once

#include <cstdint>

#include "dictionary.h"

namespace headdiag {

// What a record holds when the program starts.
struct StartingContents {
  MessageRecord* record;
  int32_t body_length;
  const uint8_t* bytes;  // `size` bytes from body[0]; the rest is zero
  int32_t size;
};

extern const DictionaryNode* const kDictionaryHead;
extern MessageRecord* const kLetterPairIndex[26][26];
extern const NameTable kNameTables[];
extern const int kNameTableCount;
extern const StartingContents kStartingContents[];
extern const int kStartingContentsCount;

// The reply handler of MAPAGCErrIn.
void ResetMapErrorReporting(MessageRecord& record);

}  // namespace headdiag
