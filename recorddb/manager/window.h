// kdbm's window: the log pane, its menus and dialogs, the command line run
// once the window exists, boxes through kui.
#pragma once

namespace kdbm {

// The whole program: returns its exit status (0 when every operation
// succeeded, else 1).
int RunProgram(int argc, char** argv);

}  // namespace kdbm
