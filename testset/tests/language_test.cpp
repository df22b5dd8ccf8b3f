// Languages of the shipped library: its modules beside it, found by its own
// file name, and the rules when one is missing.
#include <cstring>
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "ktest/temp_dir.h"
#include "module_fixture.h"

namespace cdlib {
namespace {

using testing_support::CdlibFile;
using testing_support::LanguageModuleFile;
using testing_support::Library;
using ktest::TempDir;

// The library's language exports, loaded from one file.
struct Cdlib {
  // `error` is declared before `library`, so it already exists when Open writes into it during
  // member initialization. If the open fails, every function pointer stays null, so each test
  // asserts `library` before calling anything.
  explicit Cdlib(const std::string& path) : library(Library::Open(path, &error)) {
    if (!library) return;
    set_language = library->Function<void* (*)(int)>("SetLanguage");
    get_language = library->Function<void (*)(int*)>("GetLanguage");
    error_string = library->Function<void (*)(int, char*)>("GetErrorString");
    error_string_lang = library->Function<void (*)(int, char*, int)>("GetErrorStringLang");
  }
  std::string Text(int code) const {
    char text[CDLIB_ERROR_TEXT_BYTES];
    error_string(code, text);
    return text;
  }
  std::string TextIn(int code, int language) const {
    char text[CDLIB_ERROR_TEXT_BYTES];
    error_string_lang(code, text, language);
    return text;
  }
  int Language() const {
    // -1 marks a GetLanguage call that wrote nothing.
    int language = -1;
    get_language(&language);
    return language;
  }

  std::string error;
  std::unique_ptr<Library> library;
  void* (*set_language)(int) = nullptr;
  void (*get_language)(int*) = nullptr;
  void (*error_string)(int, char*) = nullptr;
  void (*error_string_lang)(int, char*, int) = nullptr;
};

// The text of error code 2 in each language. The cases below map languages 3 and 4 to the
// traditional and simplified Chinese texts.
constexpr const char* kEnglish2 = "Transmission Error";
constexpr const char* kFrench2 = "Erreur de transmission";
constexpr const char* kGerman2 = "Übertragungsfehler";
constexpr const char* kTraditional2 = "傳輸錯誤";
constexpr const char* kSimplified2 = "传输错误";

TEST(Languages, ModulesBesideTheLibrary) {
  Cdlib cdlib(CdlibFile());
  ASSERT_TRUE(cdlib.library) << cdlib.error;
  // Before the first SetLanguage nothing is loaded.
  EXPECT_EQ(cdlib.Language(), 0);
  EXPECT_EQ(cdlib.TextIn(2, 1), kEnglish2);

  // Returns a non-null handle for the loaded module. Asking for the same language again returns
  // the same handle, as checked further down.
  void* french = cdlib.set_language(1);
  EXPECT_NE(french, nullptr);
  EXPECT_EQ(cdlib.Language(), 1);
  EXPECT_EQ(cdlib.Text(2), kFrench2);
  EXPECT_EQ(cdlib.Text(73), "Code d'erreur inconnu : 73");
  struct Case {
    int language;
    const char* text;
  };
  // Languages 0 to 4 give English, French, German, Traditional and Simplified Chinese.
  // Out-of-range values 9 and -1 fall back to English.
  const Case kCases[] = {{0, kEnglish2},      {1, kFrench2},     {2, kGerman2},
                         {3, kTraditional2},  {4, kSimplified2}, {9, kEnglish2},
                         {-1, kEnglish2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(cdlib.TextIn(2, c.language), c.text);
  }
  EXPECT_EQ(cdlib.Text(2), kFrench2);  // GetErrorStringLang leaves the current module

  void* german = cdlib.set_language(2);
  EXPECT_NE(german, nullptr);
  EXPECT_NE(german, french);
  EXPECT_EQ(cdlib.Text(2), kGerman2);
  EXPECT_EQ(cdlib.set_language(1), french);  // loaded once
}

// Out-of-range values are stored unchanged, so GetLanguage reports 7 and then -3. Texts still read
// English, and SetLanguage returns the same handle as for language 0.
TEST(Languages, OutOfRangeIsStoredAndReadsEnglish) {
  Cdlib cdlib(CdlibFile());
  ASSERT_TRUE(cdlib.library) << cdlib.error;
  void* own = cdlib.set_language(0);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(cdlib.set_language(3), nullptr);
  EXPECT_EQ(cdlib.set_language(7), own);
  EXPECT_EQ(cdlib.Language(), 7);
  EXPECT_EQ(cdlib.Text(2), kEnglish2);
  EXPECT_EQ(cdlib.set_language(-3), own);
  EXPECT_EQ(cdlib.Language(), -3);
}

// Only the French module sits beside the library copy, so German fails and SetLanguage returns
// null. The number 2 is still stored, the texts stay French, and GetErrorStringLang for language 2
// falls back to English.
TEST(Languages, AbsentModuleKeepsTheCurrentOne) {
  TempDir dir;
  Cdlib cdlib(dir.Copy(CdlibFile(), "libcdlib.so"));
  dir.Copy(LanguageModuleFile("_FR"), "libcdlib_FR.so");
  ASSERT_TRUE(cdlib.library) << cdlib.error;

  ASSERT_NE(cdlib.set_language(1), nullptr);
  EXPECT_EQ(cdlib.set_language(2), nullptr);  // no German module here
  EXPECT_EQ(cdlib.Language(), 2);
  EXPECT_EQ(cdlib.Text(2), kFrench2);
  EXPECT_EQ(cdlib.TextIn(2, 2), kEnglish2);
  EXPECT_NE(cdlib.set_language(0), nullptr);
  EXPECT_EQ(cdlib.Text(2), kEnglish2);
}

// A library file whose name does not end in ".so" gets the suffix appended
// to the whole name.
TEST(Languages, NameWithoutExtensionGetsTheSuffixAppended) {
  TempDir dir;
  // A copy named "cdlibcopy" looks for "cdlibcopy_CS.so", not "cdlibcopy.so_FR.so". So language 4
  // loads and language 1 fails.
  Cdlib cdlib(dir.Copy(CdlibFile(), "cdlibcopy"));
  dir.Copy(LanguageModuleFile("_CS"), "cdlibcopy_CS.so");
  dir.Copy(LanguageModuleFile("_FR"), "cdlibcopy.so_FR.so");  // not this one
  ASSERT_TRUE(cdlib.library) << cdlib.error;
  EXPECT_NE(cdlib.set_language(4), nullptr);
  EXPECT_EQ(cdlib.Text(2), kSimplified2);
  EXPECT_EQ(cdlib.set_language(1), nullptr);
}

TEST(Languages, ModuleTextsAreCutTo100Bytes) {
  TempDir dir;
  Cdlib cdlib(dir.Copy(CdlibFile(), "libcdlib.so"));
  dir.Copy(testing_support::LongTextsModuleFile(), "libcdlib_FR.so");
  ASSERT_TRUE(cdlib.library) << cdlib.error;
  ASSERT_NE(cdlib.set_language(1), nullptr);

  const std::string ten = "0123456789";
  std::string nine_tens;
  for (int i = 0; i < 9; ++i) nine_tens += ten;
  // The buffer has 30 spare bytes filled with '#'. Every byte from CDLIB_ERROR_TEXT_BYTES on must
  // still be '#' afterwards, so the library writes nothing past that size.
  char text[CDLIB_ERROR_TEXT_BYTES + 30];
  std::memset(text, '#', sizeof text);
  cdlib.error_string(2, text);
  // "Long" (4) plus 90 plus 6 characters makes exactly 100 bytes.
  EXPECT_EQ(std::string(text), "Long" + nine_tens + "012345");
  for (size_t i = CDLIB_ERROR_TEXT_BYTES; i < sizeof text; ++i) ASSERT_EQ(text[i], '#') << i;
  // Text 59 takes all 100 bytes; it gives way to the code.
  EXPECT_EQ(cdlib.Text(99), "Unknown" + nine_tens + "!99");
  // "-2147483648" needs 11 bytes, so the module text is cut to 7 + 82 characters and the total
  // stays at 100.
  EXPECT_EQ(cdlib.Text(-2147483647 - 1), "Unknown" + nine_tens.substr(0, 82) + "-2147483648");
  EXPECT_EQ(cdlib.Text(3), "Short");
  EXPECT_EQ(cdlib.Text(0), "No Error");  // missing in the module: English
}

}  // namespace
}  // namespace cdlib
