// The GRAPH commands of the keyword table (graph_commands.cpp).
#pragma once

#include "language/keywords.h"

namespace kmorv {

// Each command evaluates its arguments through rt and returns the kind of the result it leaves
// there, or what rt.Fail returns. Only CmdGraphArray reads op, which picks the array it fills.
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

}  // namespace kmorv
