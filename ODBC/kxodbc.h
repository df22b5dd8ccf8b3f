/* kxodbc: the ODBC script library.
 *
 * The records a caller and the library share. Both are plain C records with
 * fixed field sizes, so that any C caller can fill and read them; texts are
 * always NUL-terminated within their fields.
 *
 * A caller owns the arrays of OD_Variable and the OD_Error record. The
 * string buffer of an OD_Variable is the library's: allocated with malloc
 * and freed with free, so that it may cross the library boundary.
 */
#ifndef KXODBC_H
#define KXODBC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Variable types. */
#define OD_TYPE_INTEGER 0
#define OD_TYPE_REAL 1
#define OD_TYPE_STRING 2
#define OD_TYPE_TIMESTAMP 3

#define OD_NAME_MAX 51     /* characters of a variable name */
#define OD_MESSAGE_MAX 999 /* characters of an error message */
#define OD_ITEM_MAX 255    /* characters of an error item */

/* The ODBC timestamp structure, field for field. */
typedef struct OD_Timestamp {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction;
} OD_Timestamp;

typedef struct OD_Variable {
  int32_t type;                 /* OD_TYPE_... */
  char name[OD_NAME_MAX + 1];   /* compared exactly, case-sensitive */
  int32_t integer_value;
  double real_value;
  char* string_value;           /* malloc'd by the library, or NULL */
  OD_Timestamp timestamp_value;
  int32_t length_or_indicator;  /* data length of the last fetch, -1 for NULL */
  int32_t buffer_size;          /* bytes of string_value */
  int32_t untyped;              /* a local whose type is not known yet */
  int32_t has_value;
} OD_Variable;

typedef struct OD_Error {
  int32_t code;                     /* 0 for no error */
  int32_t line;                     /* from 1; -1 when no position applies */
  int32_t column;                   /* from 1; -1 when no position applies */
  char message[OD_MESSAGE_MAX + 1]; /* the code's text */
  char item[OD_ITEM_MAX + 1];       /* variable name, driver message or module */
} OD_Error;

#ifdef __cplusplus
}
#endif

#endif /* KXODBC_H */
