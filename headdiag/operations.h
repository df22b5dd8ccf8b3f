// The operations of the script machine and their table. A position in the
// table is the operation's identity in compiled program files, so the 88
// entries never move; positions 34 and 66 are one operation listed twice.
//
// Every operation gets its instruction and index and returns the index of
// the next instruction. The text, file, message, value and dialog
// operations live in operation_families.h.
#pragma once

#include <string_view>

#include "machine.h"

namespace headdiag {

using OperationFunction = int (*)(const VmInstruction& instruction, int index);

struct Operation {
  const char* name;
  OperationFunction run;
};

inline constexpr int kOperationCount = 88;

// Positions the machine and the compiler refer to by name.
enum OperationIndex : int {
  kOpSubroutine = 0,
  kOpBranch = 1,
  kOpBranchIfTrue = 2,
  kOpBranchIfFalse = 3,
  kOpLiteral = 4,
  kOpMult = 5,
  kOpDiv = 6,
  kOpAdd = 7,
  kOpSub = 8,
  kOpNeg = 9,
  kOpAssign = 10,
  kOpLoad = 11,
  kOpDup = 12,
  kOpOver = 13,
  kOpDrop = 14,
  kOpTab = 15,
  kOpNl = 16,
  kOpPrint = 17,
  kOpLessThan = 18,
  kOpGtThan = 19,
  kOpLtEqual = 20,
  kOpGtEqual = 21,
  kOpEqual = 22,
  kOpNotEqual = 23,
  kOpLand = 24,
  kOpLor = 25,
  kOpCand = 26,
  kOpCor = 27,
  kOpCnot = 28,
  kOpLxor = 29,
  kOpLnot = 30,
  kOpShl = 31,
  kOpShr = 32,
  kOpSetOutput = 41,
  kOpSetTracing = 54,
  kOpWriteTimer = 55,
  kOpReadTimer = 56,
  kOpTimeNow = 57,
  kOpConvDate = 58,
  kOpConvTime = 59,
  kOpReturn = 68,
  kOpAbort = 69,
  kOpBreakpoint = 87,
};

// The table itself, for the run loop; OpHandler checks the index.
extern const Operation kOperationTable[kOperationCount];

// The operation at `index`, or nullptr outside 0 to 87.
const Operation* OpHandler(int index);
// The first position holding the same operation (34 for 66): what a
// program file stores as its identity.
int CanonicalOperation(int index);

// ELAPSEDTIME counts from the program's start on the clock seam; main
// marks it, and tests mark it again after installing a fake clock.
void MarkProgramStart();

// DATE and TIME texts of a calendar time in local time, English month
// names whatever the locale.
std::string FormatDate(int64_t seconds);
std::string FormatTime(int64_t seconds);

}  // namespace headdiag
