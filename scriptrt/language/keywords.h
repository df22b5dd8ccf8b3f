// The language's vocabulary: 149 keywords by fixed index (the index is part of
// the stored form of script functions), each with its command and the
// operation code that tells a shared command which keyword was called.
//
// The language knows the commands of the rooms above it only by keyword
// index: they register with the table where all rooms meet, at the top of
// the run-time (keyword_table.cpp), which is filled from each room's command
// header (outside/outside_commands.h, db/db_commands.h,
// windows/window_commands.h, graphs/graph_commands.h).
#pragma once

#include <string_view>

#include "language/node.h"

namespace kmorv {

class Runtime;
using Command = int (*)(Runtime& rt, ValueNode* args, int op);

struct Keyword {
  const char* name;
  Command command;
  int op;
};

constexpr int kKeywordCount = 149;
// Rows 1-149; row 0 holds no keyword.
extern const Keyword kKeywordTable[kKeywordCount + 1];

// The access behind a "$" name, an item of the loaded record, given where
// the table is: `value` is the unevaluated value argument (none: read).
using RecordItemHook = int (*)(Runtime& rt, const char* name, ValueNode* value);
extern const RecordItemHook kRecordItemAccess;

// The keyword index of `name` (letters of either case), or -1.
int LookupKeyword(std::string_view name);

// Operation codes of the shared commands.
enum ControlOp { kOpIf = 1, kOpCase, kOpWhile, kOpLoop, kOpThen, kOpElse };
enum SignalOp { kOpBreak = 1, kOpContinue, kOpReturn, kOpExit, kOpNew };
enum SetOp { kOpSet = 1, kOpInc, kOpDec, kOpStatic };
enum UnsupportedOp { kOpRead = 1, kOpList, kOpEdit, kOpMakelib, kOpMouse };

// Keyword indexes the evaluator itself looks for.
constexpr int kKeywordElse = 23;

// Commands (control.cpp, variables.cpp, runtime.cpp).
int CmdIf(Runtime& rt, ValueNode* args, int op);
int CmdCase(Runtime& rt, ValueNode* args, int op);
int CmdWhile(Runtime& rt, ValueNode* args, int op);
int CmdLoop(Runtime& rt, ValueNode* args, int op);
int CmdSequence(Runtime& rt, ValueNode* args, int op);  // THEN, ELSE
int CmdReturn(Runtime& rt, ValueNode* args, int op);
int CmdSignal(Runtime& rt, ValueNode* args, int op);  // BREAK, CONTINUE, EXIT, NEW
int CmdFails(Runtime& rt, ValueNode* args, int op);
int CmdIjump(Runtime& rt, ValueNode* args, int op);
int CmdUnsupported(Runtime& rt, ValueNode* args, int op);
int CmdPipe(Runtime& rt, ValueNode* args, int op);
int CmdTrace(Runtime& rt, ValueNode* args, int op);
int CmdSet(Runtime& rt, ValueNode* args, int op);
int CmdReset(Runtime& rt, ValueNode* args, int op);
int CmdSdim(Runtime& rt, ValueNode* args, int op);
int CmdExtent(Runtime& rt, ValueNode* args, int op);
// Script functions and libraries (functions.cpp, library.cpp).
int CmdFunction(Runtime& rt, ValueNode* args, int op);
int CmdFnexec(Runtime& rt, ValueNode* args, int op);
int CmdLibset(Runtime& rt, ValueNode* args, int op);
int CmdLibload(Runtime& rt, ValueNode* args, int op);
int CmdLvar(Runtime& rt, ValueNode* args, int op);
// Arithmetic, comparison, logic and conversion (arithmetic.cpp).
int CmdAdd(Runtime& rt, ValueNode* args, int op);
int CmdArith(Runtime& rt, ValueNode* args, int op);
int CmdAnd(Runtime& rt, ValueNode* args, int op);
int CmdOr(Runtime& rt, ValueNode* args, int op);
int CmdCompare(Runtime& rt, ValueNode* args, int op);  // INRANGE, POWER
int CmdComparison(Runtime& rt, ValueNode* args, int op);  // LESS, EQUAL, GREATER, NEQUAL
int CmdMaths(Runtime& rt, ValueNode* args, int op);
int CmdConvert(Runtime& rt, ValueNode* args, int op);
int CmdRandom(Runtime& rt, ValueNode* args, int op);
// Strings, arrays and matching (strings.cpp, arrays.cpp).
int CmdStringAccess(Runtime& rt, ValueNode* args, int op);
int CmdAscii(Runtime& rt, ValueNode* args, int op);
int CmdFormat(Runtime& rt, ValueNode* args, int op);
int CmdSubstr(Runtime& rt, ValueNode* args, int op);
int CmdResize(Runtime& rt, ValueNode* args, int op);
int CmdMatches(Runtime& rt, ValueNode* args, int op);
int CmdInlist(Runtime& rt, ValueNode* args, int op);
int CmdSort(Runtime& rt, ValueNode* args, int op);
// SLEEP (pump.cpp).
int CmdSleep(Runtime& rt, ValueNode* args, int op);
// A keyword whose command this build does not have yet: ends the run with a
// fatal message naming it, never a silent success.
int CmdNotYet(Runtime& rt, ValueNode* args, int op);

}  // namespace kmorv
