// The advanced-mode password transform, its check and store, and the
// operator's name.
#include "core/config/password.h"

#include <cstdint>
#include <cstdio>

#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/services.h"
#include "kplatform/registry.h"
#include "kplatform/user.h"
#include "registry_values.h"

namespace kestrova {
namespace {

using kplatform::Hive;
using kplatform::RegKey;

// The transform's mixing pass. All arithmetic is on 32-bit words with
// wrap-around; `shift_state` carries through every pass of one transform,
// which is what ties the passes' order into the result.
uint32_t Mix(uint32_t a, std::string_view text, int32_t* shift_state) {
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    char ch = *it;
    if (ch == '/' || ch == '-') continue;
    uint32_t shift = (((a >> 2) & 15u) + static_cast<uint32_t>(*shift_state)) % 24u;
    // The character as a signed byte widened with its sign, shifted as an
    // unsigned word (stored values were made with 8-bit characters above 127
    // counting negative).
    uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)));
    a += c << shift;
    *shift_state = static_cast<int32_t>(static_cast<uint32_t>(*shift_state) + a) % 32;
  }
  return a;
}

}  // namespace

std::string UiPasswordTransform(std::string_view text, std::string_view key) {
  int32_t s = 0;
  uint32_t a = Mix(Mix(0, key, &s), text, &s);
  uint32_t b = Mix(Mix(0, text, &s), key, &s);
  uint32_t c = Mix(Mix(Mix(Mix(22222, key, &s), text, &s), text, &s), key, &s);
  uint32_t h = c ^ ((a * b) | (a + b));
  char out[16];
  std::snprintf(out, sizeof out, "%10.10u", h);
  return out;
}

std::string UiPasswordKey() {
  LoadReport report;
  RegKey key;
  std::string text;
  if (OpenForReading(Hive::kCurrentUser, AppRegistryKey(), &key, &report)) {
    ReadText(key, kPasswordKeyValue, &text, &report);
  }
  ShowLoadReport(report);
  // An empty key would weaken every password without anyone choosing to.
  return text.empty() ? kDefaultPasswordKey : text;
}

std::string UiPasswordText(std::string_view password) {
  if (password.empty()) return {};
  return UiPasswordTransform(password, UiPasswordKey());
}

int CheckUiPassword(std::string_view entry) {
  return UiPasswordText(entry) == ReadUiPassword() ? 1 : 0;
}

void StoreUiPassword(std::string_view password, int startup_flag) {
  std::string text = UiPasswordText(password);
  RegKey key;
  if (RegKey::Create(Hive::kCurrentUser, AppRegistryKey(), &key) != kplatform::kErrorSuccess) {
    ReportSaveError();
    return;
  }
  if (!WriteText(key, "UIFPassword", text)) ReportSaveError();
  if (!WriteNumber(key, "StartupPasswd", startup_flag)) ReportSaveError();
}

bool GetOperatorName() { return GetOperatorNameFrom(kplatform::UserName()); }

bool GetOperatorNameFrom(const std::string& platform_name) {
  if (!platform_name.empty()) {
    TheStation().operator_name = platform_name;
    return true;
  }
  std::string name;
  if (Services().ask_user_name == nullptr) {
    ShowMessage(kStrUserNameMissing, kStrKestrova, kMbOk, 0);
    return false;
  }
  for (;;) {
    name = Services().ask_user_name();
    if (!name.empty()) break;
    ShowMessage(kStrUserNameMissing, kStrKestrova, kMbOk, 0);
  }
  TheStation().operator_name = name;
  return true;
}

}  // namespace kestrova
