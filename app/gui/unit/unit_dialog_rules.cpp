/*
 * Window-free checks behind the unit dialogs. They classify an entered IMEI and pick its message,
 * and they decide when the reference-file append is offered and when it is carried out.
 */
#include "unit_dialog_rules.h"

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr int kStrCheckDigitWarning17 = 27409;
constexpr int kStrCheckDigitWarning = 27474;

// Puts the expected check digit in place of the first "%1" of the loaded text. A text without "%1"
// is returned as it is.
std::string WithExpected(int id, char expected) {
  const std::string text = LoadStr(id);
  const size_t at = text.find("%1");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + expected + text.substr(at + 2);
}

}  // namespace

ImeiEntry JudgeImeiEntry(std::string_view text) {
  ImeiEntry entry;
  entry.digits = DigitsOnly(text);
  char expected = '\0';
  // expected is read only in the check-digit case.
  switch (CheckImei(entry.digits.c_str(), &expected, 0)) {
    case kImeiValid:
      entry.accepted = true;
      break;
    case kImeiCheckDigitWrong:
      entry.accepted = true;
      entry.warning = true;
      entry.message = WithExpected(
          entry.digits.size() == 17 ? kStrCheckDigitWarning17 : kStrCheckDigitWarning, expected);
      break;
    default:
      // Any other result rejects the entry: accepted stays false and the invalid-IMEI text is
      // shown.
      entry.message = LoadStr(kStrInvalidImei);
      break;
  }
  return entry;
}

bool AddOptionEnabled(bool local_reference_writable, std::string_view manufacturer,
                      std::string_view type) {
  return local_reference_writable && !manufacturer.empty() && !type.empty();
}

bool ShouldAppendImeiRef(bool add_to_reference, std::string_view type_approval_code) {
  return add_to_reference && type_approval_code.size() == 6;
}

}  // namespace kestrova
