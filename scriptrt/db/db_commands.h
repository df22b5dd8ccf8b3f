// The database and record commands of the keyword table.
#pragma once

#include "language/keywords.h"

namespace kmorv {

enum LoadOp { kOpLoad = 1, kOpLoadNext, kOpLoadPrev };
enum LockOp { kOpLock = 1, kOpUnlock };

// Buffers, entries and loading (db_buffers.cpp).
int CmdSwapBufs(Runtime& rt, ValueNode* args, int op);
int CmdEntry(Runtime& rt, ValueNode* args, int op);
int CmdNext(Runtime& rt, ValueNode* args, int op);
int CmdLoad(Runtime& rt, ValueNode* args, int op);
// Writes and key changes (db_commands.cpp, db_build.cpp).
int CmdInsert(Runtime& rt, ValueNode* args, int op);
int CmdBuild(Runtime& rt, ValueNode* args, int op);
int CmdQstat(Runtime& rt, ValueNode* args, int op);
int CmdLock(Runtime& rt, ValueNode* args, int op);
int CmdDbflags(Runtime& rt, ValueNode* args, int op);
int CmdDbtime(Runtime& rt, ValueNode* args, int op);
int CmdDbsync(Runtime& rt, ValueNode* args, int op);
int CmdDbdiff(Runtime& rt, ValueNode* args, int op);
int CmdSetfdb(Runtime& rt, ValueNode* args, int op);
int CmdRtentry(Runtime& rt, ValueNode* args, int op);
// The loaded record (adif_records.cpp).
int CmdField(Runtime& rt, ValueNode* args, int op);
int CmdForall(Runtime& rt, ValueNode* args, int op);
int CmdWalk(Runtime& rt, ValueNode* args, int op);
int CmdIsave(Runtime& rt, ValueNode* args, int op);
int CmdIload(Runtime& rt, ValueNode* args, int op);
int CmdDrec(Runtime& rt, ValueNode* args, int op);
// SPRINT: the loaded record when it has no arguments, else PRINT's text
// (outside_commands.h).
int CmdSprint(Runtime& rt, ValueNode* args, int op);

}  // namespace kmorv
