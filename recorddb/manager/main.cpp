// kdbm: the record database manager.
//
//   kdbm [-b] [-q] [-n<dir>] [-p<log>] [-f<selection>] -<command> [names]
//
// Commands: -l / -L list, -c create, -d delete, -m reorder, -o optimise,
// -x export, -r reconstitute, -a<statuses> archive, -u[d] unarchive,
// -E<n> database key... extract, -s summary.
#include "window.h"

int main(int argc, char** argv) { return kdbm::RunProgram(argc, argv); }
