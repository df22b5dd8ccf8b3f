/* The public header compiled as C: a C caller sees the same records. */
#include <stddef.h>

#include "kxodbc.h"

size_t KxodbcCSizeOfVariable(void) { return sizeof(OD_Variable); }
size_t KxodbcCSizeOfError(void) { return sizeof(OD_Error); }
size_t KxodbcCOffsetOfHasValue(void) { return offsetof(OD_Variable, has_value); }
