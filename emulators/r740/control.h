// The emulated head's control input: one command a line, so that a test or
// a person at the terminal can play any report at any moment.
//
//   send CS 03 00 00    sends the frame now, with sequence 0
//   raw 02 07 01 41     sends these bytes now, as they are (junk, a frame
//                       cut short or one of another variant)
//   reply DV 00 11 22   from now on answers the pair with these parameters
//   list                the frames received so far, one a line:
//                       "#<n> seq <s> <pair> [<hex>] <what was done>"
#pragma once

#include <string>
#include <string_view>

#include "head.h"

namespace r740 {

// Runs one control line on `head`. False, with the reason in `output`, for
// a line it cannot read; `output` otherwise receives what the line prints
// (empty for most).
bool RunControlLine(R740Head& head, std::string_view line, std::string* output);

}  // namespace r740
