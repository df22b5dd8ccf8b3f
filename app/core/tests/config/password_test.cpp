// The advanced-mode password and the operator's name.
#include <gtest/gtest.h>

#include <cctype>

#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/config/password.h"
#include "core/config/services.h"
#include "kplatform/registry.h"
#include "kplatform/user.h"
#include "core/config/registry_values.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

using testing::CoreTest;

// True only for exactly ten ASCII digits. The cast to unsigned char keeps std::isdigit defined for
// bytes above 127.
bool TenDigits(const std::string& text) {
  if (text.size() != 10) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string StoredPassword() { return ReadUiPassword(); }

// Values worked out independently of this code from the transform's rules.
TEST(PasswordTransform, KnownValues) {
  struct Case {
    const char* password;
    const char* key;
    const char* want;
  };
  // The same password under two keys gives different digits, so a stored value only matches while
  // the key it was made with is in force.
  const Case kCases[] = {
      {"secret", "QAZTEL", "2113482069"},
      {"a", "QAZTEL", "1149936562"},
      {"Kestrova2024", "QAZTEL", "2279075586"},
      {"\xE9t\xE9", "QAZTEL", "0317245184"},  // 8-bit characters count negative
      {"secret", "OTHER", "0174970104"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(UiPasswordTransform(c.password, c.key), c.want);
  }
}

// Whatever the length or bytes of the input, the result is ten digits. '/' and '-' are ignored in
// both password and key, so "" and "/-/" give the same value, while swapping two of the remaining
// characters changes it.
TEST(PasswordTransform, AlwaysTenDigitsAndBlindToSlashAndDash) {
  const char* kPasswords[] = {"x", "0", "password", "/", "-", "a very long password indeed " "x",
                              "\xFF\xFF\xFF", "12345678901234567890"};
  for (const char* p : kPasswords) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(TenDigits(UiPasswordTransform(p, kDefaultPasswordKey)));
  }
  EXPECT_EQ(UiPasswordTransform("ab/c-d", "QAZTEL"), UiPasswordTransform("abcd", "QAZTEL"));
  EXPECT_EQ(UiPasswordTransform("abcd", "Q-AZ/TEL"), UiPasswordTransform("abcd", "QAZTEL"));
  EXPECT_NE(UiPasswordTransform("abcd", "QAZTEL"), UiPasswordTransform("abdc", "QAZTEL"));
  EXPECT_EQ(UiPasswordTransform("", "QAZTEL"), UiPasswordTransform("/-/", "QAZTEL"));
}

using PasswordTest = CoreTest;

// CheckUiPassword returns 1 for a match and 0 otherwise. With nothing stored, the stored text
// reads as empty and only the empty entry matches.
TEST_F(PasswordTest, NoPasswordStoredAcceptsOnlyTheEmptyEntry) {
  EXPECT_EQ(UiPasswordText(""), "");
  EXPECT_EQ(CheckUiPassword(""), 1);
  EXPECT_EQ(CheckUiPassword("anything"), 0);
}

TEST_F(PasswordTest, StoreAndCheck) {
  // The second argument is what ReadStartupPasswd later returns.
  StoreUiPassword("bench-7", 1);
  EXPECT_TRUE(TenDigits(StoredPassword()));
  EXPECT_EQ(StoredPassword(), UiPasswordTransform("bench-7", kDefaultPasswordKey));
  EXPECT_EQ(ReadStartupPasswd(), 1);
  EXPECT_EQ(CheckUiPassword("bench-7"), 1);
  EXPECT_EQ(CheckUiPassword("bench7"), 1) << "'-' is ignored";
  EXPECT_EQ(CheckUiPassword("bench/7"), 1) << "'/' is ignored";
  // Case matters: only '/' and '-' are ignored.
  EXPECT_EQ(CheckUiPassword("Bench-7"), 0);
  EXPECT_EQ(CheckUiPassword(""), 0);
  // Successful writes show no message box.
  EXPECT_EQ(boxes_.count(), 0u);

  // Storing an empty password writes an empty value, after which only the empty entry passes
  // again.
  StoreUiPassword("", 1);
  EXPECT_EQ(StoredPassword(), "");
  EXPECT_EQ(CheckUiPassword(""), 1);
  kplatform::RegKey key;
  ASSERT_EQ(kplatform::RegKey::Open(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
  std::vector<uint8_t> data;
  uint32_t type = 0;
  ASSERT_EQ(key.QueryValue("UIFPassword", &type, &data), 0) << "stored empty, not deleted";
  EXPECT_TRUE(data.empty());
}

TEST_F(PasswordTest, PasswordStoredByEarlierReleasesStillMatches) {
  kplatform::RegKey key;
  ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
  // The ten digits are the KnownValues result for "secret" under QAZTEL. A plain REG_SZ written
  // without StoreUiPassword is therefore still accepted.
  ASSERT_EQ(key.SetValue("UIFPassword", kplatform::kRegSz, "2113482069", 10), 0);  // "secret"
  EXPECT_EQ(CheckUiPassword("secret"), 1);
}

// UiPasswordKey falls back to QAZTEL and picks up a changed kPasswordKeyValue without any reload.
// After the key changes, a password stored under the old key stops matching until it is stored
// again. The new digits equal the OTHER row of KnownValues.
TEST_F(PasswordTest, TransformKeyIsASetting) {
  EXPECT_EQ(UiPasswordKey(), "QAZTEL");
  kplatform::RegKey key;
  ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
  StoreUiPassword("secret", 0);
  ASSERT_EQ(key.SetString(kPasswordKeyValue, "OTHER"), 0);
  EXPECT_EQ(UiPasswordKey(), "OTHER");
  EXPECT_EQ(CheckUiPassword("secret"), 0) << "stored under the old key";
  StoreUiPassword("secret", 0);
  EXPECT_EQ(StoredPassword(), "0174970104");
  EXPECT_EQ(CheckUiPassword("secret"), 1);
  ASSERT_EQ(key.SetString(kPasswordKeyValue, ""), 0);
  EXPECT_EQ(UiPasswordKey(), "QAZTEL") << "an empty key is no key";
}

TEST_F(PasswordTest, EachValueThatCannotBeStoredIsReported) {
  // Only the first registry write fails. That one is the password's, since the startup value read
  // below is still stored. The failure is switched off before the checks.
  FailNthRegistryWrite(1);
  StoreUiPassword("secret", 1);
  FailNthRegistryWrite(0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Error Saving to registry");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  EXPECT_EQ(ReadStartupPasswd(), 1) << "the other value is still stored";
}

// The hook is a captureless lambda, so it counts through a static. With a non-empty platform user
// name, GetOperatorName takes that name and never calls the hook. Clearing the hook at the end
// keeps later tests from seeing a dialog.
TEST_F(PasswordTest, OperatorNameIsThePlatformsUserName) {
  static int asked = 0;
  asked = 0;
  Services().ask_user_name = [] {
    ++asked;
    return std::string("nobody");
  };
  std::string user = kplatform::UserName();
  ASSERT_FALSE(user.empty());
  EXPECT_TRUE(GetOperatorName());
  EXPECT_EQ(TheStation().operator_name, user);
  EXPECT_EQ(asked, 0) << "the dialog is never shown when the name is known";
  Services().ask_user_name = nullptr;
}

TEST_F(PasswordTest, OperatorIsAskedUntilANameIsEntered) {
  static int asked = 0;
  asked = 0;
  // Returns "" on the first two calls and "Ann" on the third, so the loop must ask three times.
  // Each empty answer shows one box, which makes two boxes in all.
  Services().ask_user_name = [] { return std::string(++asked < 3 ? "" : "Ann"); };
  EXPECT_TRUE(GetOperatorNameFrom(""));
  EXPECT_EQ(TheStation().operator_name, "Ann");
  EXPECT_EQ(asked, 3);
  ASSERT_EQ(boxes_.count(), 2u);
  for (const RecordedBox& b : boxes_.boxes()) {
    EXPECT_EQ(b.text, "User Name must be specified");
    EXPECT_EQ(b.caption, "Kestrova");
  }
  Services().ask_user_name = nullptr;
}

TEST_F(PasswordTest, WithoutADialogNoNameIsInvented) {
  TheStation().operator_name.clear();
  // With no dialog hook, GetOperatorNameFrom("") fails, leaves the name empty and shows one box.
  EXPECT_FALSE(GetOperatorNameFrom(""));
  EXPECT_EQ(TheStation().operator_name, "");
  EXPECT_EQ(boxes_.count(), 1u);
}

}  // namespace
}  // namespace kestrova
