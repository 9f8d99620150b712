#pragma once
// The workbook's number-format records. The model keeps the table and its identity rules;
// how a format turns a value into text belongs to the display layer.

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::model {

enum class FormatKind : std::int32_t { Text = 3, Number = 4, DateTime = 13 };

struct NumberFormat {
    FormatKind kind = FormatKind::Number;
    bool general = false;
    std::uint8_t decimals = 0; // 0..9
    bool percent = false;      // shown x 100; set when an affix holds '%'
    bool thousands = false;
    std::u16string positivePrefix, positiveSuffix, negativePrefix, negativeSuffix;
    std::u16string datePicture, timePicture; // either may be empty
    std::uint16_t saveIndex = 0xFFFF;
};

// Kind and General flag match and, for numbers, decimals, percent, thousands and the four
// affixes; for dates both pictures; text formats always match.
bool sameFormat(const NumberFormat& a, const NumberFormat& b);

inline constexpr int kBuiltInFormatCount = 16;

// The 16 formats every workbook starts with. They depend on the regional settings, so the
// display layer installs its own source at start-up; until then the conventions of a
// United States English handheld apply.
using BuiltInFormatSource = std::vector<NumberFormat> (*)();
void setBuiltInFormatSource(BuiltInFormatSource source);
bool hasBuiltInFormatSource(); // false while the default source answers
std::vector<NumberFormat> builtInFormats();
std::vector<NumberFormat> unitedStatesBuiltInFormats();

} // namespace vexa::model
