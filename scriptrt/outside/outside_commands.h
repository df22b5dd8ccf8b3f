// The commands of the keyword table that reach outside the run-time: the
// console's keys and lines, printing, directories, programs and dates, the
// script's files and the service link.
#pragma once

#include "language/keywords.h"

namespace kmorv {

enum PrintOp { kOpQuery = 1, kOpPrint, kOpEprint, kOpFprint, kOpSprint };

// "?", PRINT, EPRINT, FPRINT and SPRINT (printing.cpp).
int CmdPrint(Runtime& rt, ValueNode* args, int op);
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

}  // namespace kmorv
