// The keyword table, where the rooms meet: every keyword's row with the
// command of the room that serves it; see language/keywords.h.
#include "db/adif_records.h"
#include "db/db_commands.h"
#include "graphs/graph_commands.h"
#include "language/keywords.h"
#include "outside/outside_commands.h"
#include "windows/window_commands.h"

namespace kmorv {

// Row n holds keyword n, as the trailing comments count, and row 0 is empty with no command. So
// the table has kKeywordCount + 1 rows, and inserting a row renumbers every later keyword. Many
// keywords share one command and differ only in the third field: SUB, MUL, DIV and MOD use
// CmdArith with 1 to 4, and SET, INC, DEC and STATIC use CmdSet. GRAPHNAMES and GRAPHKEY have
// identical rows.
const Keyword kKeywordTable[kKeywordCount + 1] = {
    {"", nullptr, 0},
    {"?", CmdPrint, kOpQuery},  // 1
    {"IF", CmdIf, kOpIf},  // 2
    {"OR", CmdOr, 0},  // 3
    {"SET", CmdSet, kOpSet},  // 4
    {"ADD", CmdAdd, 0},  // 5
    {"INC", CmdSet, kOpInc},  // 6
    {"DEC", CmdSet, kOpDec},  // 7
    {"SUB", CmdArith, 1},  // 8
    {"MUL", CmdArith, 2},  // 9
    {"DIV", CmdArith, 3},  // 10
    {"AND", CmdAnd, 0},  // 11
    {"MOD", CmdArith, 4},  // 12
    {"KEY", CmdKey, 0},  // 13
    {"INT", CmdConvert, 1},  // 14
    {"SIN", CmdMaths, 1},  // 15
    {"COS", CmdMaths, 2},  // 16
    {"TAN", CmdMaths, 3},  // 17
    {"LOG", CmdMaths, 8},  // 18
    {"EXP", CmdMaths, 7},  // 19
    {"NEW", CmdSignal, kOpNew},  // 20
    {"CASE", CmdCase, kOpCase},  // 21
    {"THEN", CmdSequence, kOpThen},  // 22
    {"ELSE", CmdSequence, kOpElse},  // 23
    {"LESS", CmdComparison, 1},  // 24
    {"MIDS", CmdStringAccess, 1},  // 25
    {"LENS", CmdStringAccess, 2},  // 26
    {"LOCS", CmdStringAccess, 3},  // 27
    {"VALS", CmdStringAccess, 4},  // 28
    {"NEXT", CmdNext, 0},  // 29
    {"LOAD", CmdLoad, kOpLoad},  // 30
    {"SORT", CmdSort, 1},  // 31
    {"TYPE", CmdConvert, 4},  // 32
    {"LOOP", CmdLoop, kOpLoop},  // 33
    {"SDIM", CmdSdim, 0},  // 34
    {"LVAR", CmdLvar, 0},  // 35
    {"PIPE", CmdPipe, 0},  // 36
    {"WALK", CmdWalk, 0},  // 37
    {"ASIN", CmdMaths, 4},  // 38
    {"ACOS", CmdMaths, 5},  // 39
    {"ATAN", CmdMaths, 6},  // 40
    {"LIST", CmdUnsupported, kOpList},  // 41
    {"EDIT", CmdUnsupported, kOpEdit},  // 42
    {"READ", CmdUnsupported, kOpRead},  // 43
    {"EXIT", CmdSignal, kOpExit},  // 44
    {"DREC", CmdDrec, 0},  // 45
    {"WHILE", CmdWhile, kOpWhile},  // 46
    {"PRINT", CmdPrint, kOpPrint},  // 47
    {"FAILS", CmdFails, 0},  // 48
    {"EQUAL", CmdComparison, 2},  // 49
    {"BREAK", CmdSignal, kOpBreak},  // 50
    {"INPUT", CmdInput, 1},  // 51
    {"RESET", CmdReset, 0},  // 52
    {"ENTRY", CmdEntry, 0},  // 53
    {"FLOAT", CmdConvert, 2},  // 54
    {"FIELD", CmdField, 0},  // 55
    {"MOUSE", CmdUnsupported, kOpMouse},  // 56
    {"POWER", CmdCompare, 6},  // 57
    {"LSORT", CmdSort, 2},  // 58
    {"RSORT", CmdSort, 3},  // 59
    {"TRACE", CmdTrace, 0},  // 60
    {"OFILE", CmdOfile, 0},  // 61
    {"IFILE", CmdIfile, 0},  // 62
    {"ILOAD", CmdIload, 0},  // 63
    {"ISAVE", CmdIsave, 0},  // 64
    {"CHDIR", CmdChdir, 0},  // 65
    {"BUILD", CmdBuild, 0},  // 66
    {"FSTAT", CmdFstat, 0},  // 67
    {"FSEEK", CmdFseek, 0},  // 68
    {"FREAD", CmdFread, 0},  // 69
    {"LOG10", CmdMaths, 9},  // 70
    {"QSTAT", CmdQstat, 0},  // 71
    {"IJUMP", CmdIjump, 0},  // 72
    {"SLEEP", CmdSleep, 0},  // 73
    {"SFILE", CmdSfile, 0},  // 74
    {"ASCII", CmdAscii, 0},  // 75
    {"STATIC", CmdSet, kOpStatic},  // 76
    {"FORALL", CmdForall, 0},  // 77
    {"NEQUAL", CmdComparison, 4},  // 78
    {"DBDATE", CmdDbdate, 0},  // 79
    {"RETURN", CmdReturn, kOpReturn},  // 80
    {"EPRINT", CmdPrint, kOpEprint},  // 81
    {"FPRINT", CmdPrint, kOpFprint},  // 82
    {"FINPUT", CmdFinput, 2},  // 83
    {"FWRITE", CmdFwrite, 0},  // 84
    {"RESIZE", CmdResize, 0},  // 85
    {"SINPUT", CmdSinput, 0},  // 86
    {"SPRINT", CmdSprint, kOpSprint},  // 87
    {"EXTENT", CmdExtent, 0},  // 88
    {"DBDIFF", CmdDbdiff, 0},  // 89
    {"FORMAT", CmdFormat, 0},  // 90
    {"FNEXEC", CmdFnexec, 0},  // 91
    {"STRING", CmdConvert, 3},  // 92
    {"INSERT", CmdInsert, 0},  // 93
    {"RANDOM", CmdRandom, 0},  // 94
    {"SYSTEM", CmdSystem, 0},  // 95
    {"LIBSET", CmdLibset, 0},  // 96
    {"SETFDB", CmdSetfdb, 0},  // 97
    {"SUBSTR", CmdSubstr, 0},  // 98
    {"INLIST", CmdInlist, 0},  // 99
    {"GREATER", CmdComparison, 3},  // 100
    {"MATCHES", CmdMatches, 0},  // 101
    {"INRANGE", CmdCompare, 5},  // 102
    {"RTENTRY", CmdRtentry, 0},  // 103
    {"LIBSAVE", CmdLibload, 1},  // 104
    {"LIBLOAD", CmdLibload, 2},  // 105
    {"MAKELIB", CmdUnsupported, kOpMakelib},  // 106
    {"FUNCTION", CmdFunction, 0},  // 107
    {"CONTINUE", CmdSignal, kOpContinue},  // 108
    {"SWAP_BUFS", CmdSwapBufs, 0},  // 109
    {"LOCK", CmdLock, kOpLock},  // 110
    {"UNLOCK", CmdLock, kOpUnlock},  // 111
    {"LOADNEXT", CmdLoad, kOpLoadNext},  // 112
    {"LOADPREV", CmdLoad, kOpLoadPrev},  // 113
    {"DBFLAGS", CmdDbflags, 0},  // 114
    {"DBTIME", CmdDbtime, 0},  // 115
    {"DIALOG", CmdDialog, 0},  // 116
    {"SETDIALOGITEM", CmdSetDialogItem, 1},  // 117
    {"SETDIALOGLIST", CmdSetDialogItem, 2},  // 118
    {"GETDIALOGITEM", CmdGetDialogItem, 0},  // 119
    {"SETDIALOGSTATE", CmdSetDialogState, 0},  // 120
    {"CHECKDIALOG", CmdCheckDialog, 0},  // 121
    {"MESSAGEBOX", CmdMessagebox, 0},  // 122
    {"MESSAGEBEEP", CmdMessagebeep, 0},  // 123
    {"WINOPENFILE", CmdWinfile, 1},  // 124
    {"WINSAVEFILE", CmdWinfile, 2},  // 125
    {"WINPRINTFILE", CmdWinprintfile, 0},  // 126
    {"WINMENU", CmdWinmenu, 0},  // 127
    {"WINDIRLIST", CmdWindirlist, 0},  // 128
    {"GRAPHOPEN", CmdGraphOpen, 0},  // 129
    {"GRAPHCLOSE", CmdGraphClose, 0},  // 130
    {"GRAPHSELECT", CmdGraphSelect, 0},  // 131
    {"GRAPHUPDATE", CmdGraphUpdate, 0},  // 132
    {"GRAPHDATA", CmdGraphData, 0},  // 133
    {"GRAPHINDEX", CmdGraphArray, 5},  // 134
    {"GRAPHTITLE", CmdGraphTitle, 0},  // 135
    {"GRAPHAXIS", CmdGraphAxis, 0},  // 136
    {"GRAPHSYM", CmdGraphArray, 1},  // 137
    {"GRAPHNAMES", CmdGraphArray, 4},  // 138
    {"GRAPHKEY", CmdGraphArray, 4},  // 139
    {"GRAPHCOLOUR", CmdGraphArray, 2},  // 140
    {"GRAPHLABELS", CmdGraphArray, 3},  // 141
    {"GRAPHINFO", CmdGraphInfo, 0},  // 142
    {"GRAPHLINE", CmdGraphLine, 0},  // 143
    {"CARFTRANS", CmdCarftrans, 0},  // 144
    {"MKDIR", CmdMkdir, 0},  // 145
    {"RENAME", CmdRename, 0},  // 146
    {"DELETE", CmdDelete, 0},  // 147
    {"DBSYNC", CmdDbsync, 0},  // 148
    {"GRAPHPRINT", CmdGraphPrint, 0},  // 149
};

// Binds the record item hook to RecordItemAccess from the db headers included here.
const RecordItemHook kRecordItemAccess = RecordItemAccess;

}  // namespace kmorv
