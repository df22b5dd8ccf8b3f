// The operation families beyond the core (texts, files, dictionary values
// and messages, operator dialogs), as the operation table refers to them,
// and the few argument helpers they share.
#pragma once

#include <string>

#include "machine.h"

namespace headdiag::ops {

inline int Next(int index) { return index + 1; }

// Pops a text argument as a copy (a temporary is released).
std::string PopText();
// Pops a number argument converted with ToInteger.
int32_t PopInteger();
// Pushes a new temporary text.
void PushText(std::string_view text);

// Texts.
int Val(const VmInstruction&, int);
int Asc(const VmInstruction&, int);
int ChrIndex(const VmInstruction&, int);
int StrIndex(const VmInstruction&, int);
int GrpIndex(const VmInstruction&, int);
int StrReplace(const VmInstruction&, int);
int StrTranslate(const VmInstruction&, int);
int StrLen(const VmInstruction&, int);
int Substring(const VmInstruction&, int);
int SprintfPrep(const VmInstruction&, int);
int SprintfArg(const VmInstruction&, int);
int SprintfDone(const VmInstruction&, int);
int StrError(const VmInstruction&, int);

// Files.
int Errno(const VmInstruction&, int);
int FileOpen(const VmInstruction&, int);
int FileClose(const VmInstruction&, int);
int FileGets(const VmInstruction&, int);
int FilePuts(const VmInstruction&, int);
int FileSeek(const VmInstruction&, int);
int FileReadChar(const VmInstruction&, int);
int FileReadInt(const VmInstruction&, int);
int FileReadFloat(const VmInstruction&, int);
int FileReadString(const VmInstruction&, int);
int FileWriteChar(const VmInstruction&, int);
int FileWriteInt(const VmInstruction&, int);
int FileWriteFloat(const VmInstruction&, int);
int FileWriteString(const VmInstruction&, int);
int FileEof(const VmInstruction&, int);
int FileError(const VmInstruction&, int);

// Dictionary values and messages.
int ReadValue(const VmInstruction&, int);
int PeekValue(const VmInstruction&, int);
int PokeValue(const VmInstruction&, int);
int ValueSize(const VmInstruction&, int);
int WriteValue(const VmInstruction&, int);
int SendMessage(const VmInstruction&, int);
int ReceivedMessage(const VmInstruction&, int);
int ValueToText(const VmInstruction&, int);
int ClearReceived(const VmInstruction&, int);

// Operator dialogs.
int EditDec(const VmInstruction&, int);
int EditHex(const VmInstruction&, int);
int MessageBox(const VmInstruction&, int);
int SelectMultiple(const VmInstruction&, int);
int SelectOne(const VmInstruction&, int);
int EditString(const VmInstruction&, int);

}  // namespace headdiag::ops
