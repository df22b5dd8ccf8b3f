/* The string table of a language module of the test-set library.
 *
 * A language module is a shared library beside libcdlib.so, named after it
 * with a language suffix (libcdlib_FR.so, libcdlib_GR.so, libcdlib_CH.so,
 * libcdlib_CS.so), that exports one function, CdlibStringTable, giving its
 * texts by the ids of the library's own English table. Texts are UTF-8, at
 * most 100 bytes each. An id the module lacks reads in English.
 */
#ifndef CDLIB_LANG_STRING_TABLE_H_
#define CDLIB_LANG_STRING_TABLE_H_

#ifndef CDLIB_API
#define CDLIB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CdlibString {
  int id;
  const char* text;
} CdlibString;

/* The module's entries and their number; the table lives as long as the
 * module is loaded. */
typedef const CdlibString* (*CdlibStringTableFn)(int* count);
#define CDLIB_STRING_TABLE_SYMBOL "CdlibStringTable"

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* CDLIB_LANG_STRING_TABLE_H_ */
