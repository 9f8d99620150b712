#include "display.h"

#include <algorithm>
#include <array>

namespace vexa::display {
namespace {

// The width of one character of a font size, plain and bold, in twips. A size between two
// rows takes the smaller row; sizes above the last row grow in proportion to it.
struct CharacterWidths {
    int points;
    int plain;
    int bold;
};
constexpr std::array<CharacterWidths, 10> kCharacterWidths = {{
    {6, 60, 66},
    {8, 75, 83},
    {9, 90, 98},
    {10, 105, 113},
    {12, 120, 135},
    {14, 135, 150},
    {16, 150, 165},
    {18, 165, 180},
    {24, 210, 233},
    {36, 315, 345},
}};

int characterWidth(const model::FontRecord& font) {
    const int points = std::max(font.height / 20, 1);
    const bool bold = font.weight >= 700;
    auto row = std::upper_bound(kCharacterWidths.begin(), kCharacterWidths.end(), points,
                                [](int size, const CharacterWidths& w) { return size < w.points; });
    if (row != kCharacterWidths.begin())
        --row;
    const int width = bold ? row->bold : row->plain;
    if (points <= kCharacterWidths.back().points)
        return width;
    return width * points / row->points;
}

class BuiltInMetrics final : public FontMetrics {
public:
    int textWidth(const model::FontRecord& font, std::u16string_view text) const override {
        return characterWidth(font) * static_cast<int>(text.size());
    }
    int lineHeight(const model::FontRecord& font) const override { return model::lineHeight(font); }
};

const BuiltInMetrics theBuiltInMetrics;
const FontMetrics* theMetrics = &theBuiltInMetrics;

} // namespace

const FontMetrics& fontMetrics() {
    return *theMetrics;
}

void setFontMetrics(const FontMetrics* metrics) {
    theMetrics = metrics ? metrics : &theBuiltInMetrics;
}

} // namespace vexa::display
