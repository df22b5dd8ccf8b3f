// The commands of the keyword table for script dialogs, menus, message
// boxes and common dialogs (window_commands.cpp).
#pragma once

#include "language/keywords.h"

namespace kmorv {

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

}  // namespace kmorv
