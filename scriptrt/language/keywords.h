// The language's vocabulary: 149 keywords by fixed index (the index is part of
// the stored form of script functions), each with its command and the
// operation code that tells a shared command which keyword was called.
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

// The keyword index of `name` (letters of either case), or -1.
int LookupKeyword(std::string_view name);

// Operation codes of the shared commands.
enum ControlOp { kOpIf = 1, kOpCase, kOpWhile, kOpLoop, kOpThen, kOpElse };
enum SignalOp { kOpBreak = 1, kOpContinue, kOpReturn, kOpExit, kOpNew };
enum SetOp { kOpSet = 1, kOpInc, kOpDec, kOpStatic };
enum PrintOp { kOpQuery = 1, kOpPrint, kOpEprint, kOpFprint, kOpSprint };
enum UnsupportedOp { kOpRead = 1, kOpList, kOpEdit, kOpMakelib, kOpMouse };

// Keyword indexes the evaluator itself looks for.
constexpr int kKeywordElse = 23;

// Commands (control.cpp, variables.cpp, printing.cpp, runtime.cpp).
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
int CmdPrint(Runtime& rt, ValueNode* args, int op);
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
// KEY and INPUT (console_input.cpp).
int CmdKey(Runtime& rt, ValueNode* args, int op);
int CmdInput(Runtime& rt, ValueNode* args, int op);
// Directories, programs and dates (files.cpp).
int CmdChdir(Runtime& rt, ValueNode* args, int op);
int CmdMkdir(Runtime& rt, ValueNode* args, int op);
int CmdRename(Runtime& rt, ValueNode* args, int op);
int CmdDelete(Runtime& rt, ValueNode* args, int op);
int CmdSystem(Runtime& rt, ValueNode* args, int op);
int CmdDbdate(Runtime& rt, ValueNode* args, int op);
// Output and input files (file_commands.cpp) and the service link (service.cpp).
int CmdOfile(Runtime& rt, ValueNode* args, int op);
int CmdIfile(Runtime& rt, ValueNode* args, int op);
int CmdFinput(Runtime& rt, ValueNode* args, int op);
int CmdFwrite(Runtime& rt, ValueNode* args, int op);
int CmdFseek(Runtime& rt, ValueNode* args, int op);
int CmdFread(Runtime& rt, ValueNode* args, int op);
int CmdFstat(Runtime& rt, ValueNode* args, int op);
int CmdCarftrans(Runtime& rt, ValueNode* args, int op);
int CmdSfile(Runtime& rt, ValueNode* args, int op);
int CmdSinput(Runtime& rt, ValueNode* args, int op);
// Dialogs, menus, message boxes and common dialogs (window_commands.cpp).
int CmdDialog(Runtime& rt, ValueNode* args, int op);
int CmdSetDialogItem(Runtime& rt, ValueNode* args, int op);
int CmdGetDialogItem(Runtime& rt, ValueNode* args, int op);
int CmdSetDialogState(Runtime& rt, ValueNode* args, int op);
int CmdCheckDialog(Runtime& rt, ValueNode* args, int op);
int CmdWinmenu(Runtime& rt, ValueNode* args, int op);
int CmdMessagebox(Runtime& rt, ValueNode* args, int op);
int CmdMessagebeep(Runtime& rt, ValueNode* args, int op);
int CmdWinfile(Runtime& rt, ValueNode* args, int op);
int CmdWinprintfile(Runtime& rt, ValueNode* args, int op);
int CmdWindirlist(Runtime& rt, ValueNode* args, int op);
// SLEEP (pump.cpp).
int CmdSleep(Runtime& rt, ValueNode* args, int op);
// Graphs (graph_commands.cpp).
int CmdGraphOpen(Runtime& rt, ValueNode* args, int op);
int CmdGraphClose(Runtime& rt, ValueNode* args, int op);
int CmdGraphSelect(Runtime& rt, ValueNode* args, int op);
int CmdGraphUpdate(Runtime& rt, ValueNode* args, int op);
int CmdGraphData(Runtime& rt, ValueNode* args, int op);
int CmdGraphArray(Runtime& rt, ValueNode* args, int op);
int CmdGraphTitle(Runtime& rt, ValueNode* args, int op);
int CmdGraphAxis(Runtime& rt, ValueNode* args, int op);
int CmdGraphInfo(Runtime& rt, ValueNode* args, int op);
int CmdGraphLine(Runtime& rt, ValueNode* args, int op);
int CmdGraphPrint(Runtime& rt, ValueNode* args, int op);
// A keyword whose command this build does not have yet: ends the run with a
// fatal message naming it, never a silent success.
int CmdNotYet(Runtime& rt, ValueNode* args, int op);

}  // namespace kmorv
