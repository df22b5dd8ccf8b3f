// The value methods that fill the slots of a ValueType. Every type of the
// catalogue uses one combination of them. A codec never fails: bad input is
// reported through ReportError and gives a defined value.
#pragma once

#include <cstdint>
#include <string_view>

#include "dictionary.h"

namespace headdiag {

// Get and Set.
int32_t GetPacked(const ValueDescriptor& d);
void SetPacked(const ValueDescriptor& d, int32_t v);
void SetPackedAndAct(const ValueDescriptor& d, int32_t v);
int32_t GetBitField(const ValueDescriptor& d);
void SetBitField(const ValueDescriptor& d, int32_t v);

// Clamp.
int32_t ClampInt(const ValueType& t, int32_t v);
int32_t ClampShort(const ValueType& t, int32_t v);
int32_t ClampChar(const ValueType& t, int32_t v);
int32_t ClampUnsigned(const ValueType& t, int32_t v);
int32_t ClampSparseEnum(const ValueType& t, int32_t v);
int32_t ClampMobilePower(const ValueType& t, int32_t v);
int32_t ClampPowerClass(const ValueType& t, int32_t v);

// Format and Parse.
std::string_view FormatUnsigned(const ValueDescriptor& d);
std::string_view FormatSigned(const ValueDescriptor& d);
int32_t ParseNumber(const ValueDescriptor& d, std::string_view text);
std::string_view FormatEnum(const ValueDescriptor& d);
int32_t ParseEnum(const ValueDescriptor& d, std::string_view text);
std::string_view FormatMobilePower(const ValueDescriptor& d);
int32_t ParseMobilePower(const ValueDescriptor& d, std::string_view text);
std::string_view FormatPowerClass(const ValueDescriptor& d);
int32_t ParsePowerClass(const ValueDescriptor& d, std::string_view text);
std::string_view FormatDigits(const ValueDescriptor& d);
int32_t ParseDigits(const ValueDescriptor& d, std::string_view text);
std::string_view FormatText(const ValueDescriptor& d);
int32_t TextLength(const ValueDescriptor& d, std::string_view text);
std::string_view NoText(const ValueDescriptor& d);

// The two spare slots.
int32_t NoMethod(const ValueDescriptor& d);

// Enum names are shown padded with blanks to this many characters.
constexpr size_t kEnumTextWidth = 79;

}  // namespace headdiag
