// The shipped language modules carry every text of the English table, in
// valid UTF-8 and within the 100-byte limit.
#include <dlfcn.h>

#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "language.h"
#include "text_table.h"

namespace cdlib {
namespace {

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

TEST(LanguageModules, CarryEveryEnglishText) {
  const std::vector<int> english = EnglishTexts().Ids();
  for (const char* suffix : {"_FR", "_GR", "_CH", "_CS"}) {
    SCOPED_TRACE(suffix);
    const std::string path = std::string(CDLIB_LANGUAGE_DIR) + "/libcdlib" + suffix + ".so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto table_fn = reinterpret_cast<CdlibStringTableFn>(dlsym(module, CDLIB_STRING_TABLE_SYMBOL));
    ASSERT_NE(table_fn, nullptr);
    int count = 0;
    const CdlibString* entries = table_fn(&count);
    const TextTable table(entries, count);
    EXPECT_EQ(table.Ids(), english);
    EXPECT_EQ(table.size(), static_cast<size_t>(count));  // no id twice
    for (int id : table.Ids()) {
      SCOPED_TRACE(id);
      const std::string_view text = table.Find(id);
      EXPECT_FALSE(text.empty());
      EXPECT_LE(text.size(), kMaxTextBytes);
      EXPECT_TRUE(IsUtf8(text));
      EXPECT_NE(text, EnglishTexts().Find(id)) << "untranslated";
    }
    // The unknown-code text ends like the English one, ready for the number.
    EXPECT_TRUE(std::string_view(table.Find(kUnknownErrorCodeId)).ends_with(" ") ||
                std::string_view(table.Find(kUnknownErrorCodeId)).ends_with("："));
    dlclose(module);
  }
}

TEST(LanguageModulePath, ReplacesOrAppendsTheExtension) {
  struct Case {
    const char* library;
    const char* suffix;
    const char* want;
  };
  const Case kCases[] = {
      {"/opt/kestrova/lib/libcdlib.so", "_FR", "/opt/kestrova/lib/libcdlib_FR.so"},
      {"libcdlib.so", "_GR", "libcdlib_GR.so"},
      {"/x/libcdlib.so.2", "_CH", "/x/libcdlib.so.2_CH.so"},
      {"/x/cdlib", "_CS", "/x/cdlib_CS.so"},
      {".so", "_FR", ".so_FR.so"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(LanguageModulePath(c.library, c.suffix), c.want);
  }
}

}  // namespace
}  // namespace cdlib
