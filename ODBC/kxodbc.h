/* kxodbc: the ODBC script library.
 *
 * The records a caller and the library share. Both are plain C records with
 * fixed field sizes, so that any C caller can fill and read them; texts are
 * always NUL-terminated within their fields.
 *
 * A caller owns the arrays of OD_Variable and the OD_Error record. The
 * string buffer of an OD_Variable is the library's: allocated with malloc
 * and freed with free, so that it may cross the library boundary.
 *
 * Conventions of the exports below:
 *  - C linkage, plain names; ints are 32-bit.
 *  - One caller thread at a time: the library keeps one ODBC environment,
 *    its connections and one open statement per process, unguarded.
 *  - No ODBC binding outlives a call: the caller's arrays need to live only
 *    for the call and until OD_TidyUpVariables.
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

#define KXODBC_API __attribute__((visibility("default")))

/* Results of OD_ExecuteScript. */
#define OD_RESULT_FILE_NOT_OPENED 0
#define OD_RESULT_NO_ROW 1       /* a query found no row; later statements did not run */
#define OD_RESULT_RAN 2          /* the block ended and ran at least one statement */
#define OD_RESULT_NO_SECTION 3
#define OD_RESULT_NO_SUBSECTION 4
#define OD_RESULT_ERROR 5        /* the error record tells which */
#define OD_RESULT_RAN_NOTHING 6  /* the block ended without running a statement */

/* Runs the block <subsection> of {section} in the exchange script `path`.
 * `row_argument` is the position in `parameters` of the integer variable
 * whose value picks the row of every query (-1 the last row, 0 the first,
 * n the (n+1)-th), or -1 to take the first row; a position past the end
 * takes the last variable. Null arrays with a count above 0, a row argument
 * with no parameters and a row value below -1 give 5 with error 3. */
KXODBC_API int OD_ExecuteScript(const char* path, const char* section, const char* subsection,
                                int parameter_count, OD_Variable* parameters, int return_count,
                                OD_Variable* returns, int row_argument, OD_Error* error);

/* Makes a parameter variable: 1, or 0 for a type outside 0 to 3, a null
 * variable or name, or a null text. The values follow the type: one int
 * (integer); one double (real); one text, copied (string); year, month,
 * day, hour, minute, second as ints and an unsigned 32-bit fraction
 * (timestamp). */
KXODBC_API int OD_InitParamVariable(OD_Variable* variable, const char* name, int type, ...);

/* Makes a return variable without a value: 1, or 0 as above. */
KXODBC_API int OD_InitReturnVariable(OD_Variable* variable, const char* name, int type);

/* Frees the string buffers of both arrays; a null array is skipped. */
KXODBC_API void OD_TidyUpVariables(int count1, OD_Variable* array1, int count2,
                                   OD_Variable* array2);

/* Frees the open statement, closes every connection and the environment, and
 * forgets the remembered statement. Returns 0. */
KXODBC_API int OD_TidyUpSQL(void);

/* For the primary language ids 4 (Chinese), 7 (German) and 12 (French):
 * loads the language module KESTREX_CH (sub-language 1 or 3) or KESTREX_CS,
 * KESTREX_GR or KESTREX_FR and makes it the source of the error texts; the
 * result is the module handle, or null when it does not load (the texts in
 * use stay). Any other primary id changes nothing and is returned. */
KXODBC_API void* OD_SetLanguage(int primary, int sub);

#ifdef __cplusplus
}
#endif

#endif /* KXODBC_H */
