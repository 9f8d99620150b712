/*
 * Packs a cell's style and font into a fixed sequence of program arguments and unpacks them again,
 * so that a format change can be recorded and replayed. cell_format.def is expanded three times to
 * build the FontValue enumeration and two tables. Each table row pairs a style field or font value
 * with the format group that controls it. recordCellFormat pushes group flags, style values and
 * font values in that order, then calls kApplyCellFormat. takeCellFormat pops them in exactly the
 * reverse order, so both must change together with the .def file. applyCellFormat copies only
 * members whose group is set onto an existing style.
 */
#include "format_internal.h"

#include <array>

namespace vexa::editing {
namespace {

using model::FontRecord;
using model::StyleField;

// Each VEXA_FORMAT_FONT_VALUE entry becomes an enumerator in .def order; the other two macros
// expand to nothing in this pass.
enum class FontValue {
#define VEXA_FORMAT_GROUP(name)
#define VEXA_FORMAT_STYLE_VALUE(field, group)
#define VEXA_FORMAT_FONT_VALUE(name, group) name,
#include "cell_format.def"
#undef VEXA_FORMAT_GROUP
#undef VEXA_FORMAT_STYLE_VALUE
#undef VEXA_FORMAT_FONT_VALUE
};

struct StyleValue {
    StyleField field;
    FormatGroup group;
};
struct FontValueRow {
    FontValue value;
    FormatGroup group;
};

// One row per VEXA_FORMAT_STYLE_VALUE entry; the row order fixes the argument order used by
// recordCellFormat and takeCellFormat.
constexpr std::array kStyleValues = {
#define VEXA_FORMAT_GROUP(name)
#define VEXA_FORMAT_STYLE_VALUE(field, group) StyleValue{StyleField::field, FormatGroup::group},
#define VEXA_FORMAT_FONT_VALUE(name, group)
#include "cell_format.def"
#undef VEXA_FORMAT_GROUP
#undef VEXA_FORMAT_STYLE_VALUE
#undef VEXA_FORMAT_FONT_VALUE
};

constexpr std::array kFontValues = {
#define VEXA_FORMAT_GROUP(name)
#define VEXA_FORMAT_STYLE_VALUE(field, group)
#define VEXA_FORMAT_FONT_VALUE(name, group) FontValueRow{FontValue::name, FormatGroup::group},
#include "cell_format.def"
#undef VEXA_FORMAT_GROUP
#undef VEXA_FORMAT_STYLE_VALUE
#undef VEXA_FORMAT_FONT_VALUE
};

constexpr int kGroupCount = static_cast<int>(FormatGroup::Count);
// The function table gives operation 220 forty arguments.
static_assert(kGroupCount + kStyleValues.size() + kFontValues.size() == 40);

bool hasGroup(const CellFormat& format, FormatGroup group) {
    return format.groups.test(static_cast<std::size_t>(group));
}

// A non-zero on sets the bit and zero clears it; the other bits of word are kept.
void setBit(std::uint16_t& word, std::uint16_t bit, int on) {
    word = static_cast<std::uint16_t>(on ? (word | bit) : (word & ~bit));
}

// The integer font values; the face is a text and travels apart.
int fontValue(const FontRecord& font, FontValue value) {
    // Italic and Strikeout are read from attribute bits as 0 or 1; Face falls through to 0, since
    // it is carried as text.
    switch (value) {
    case FontValue::Family:
        return font.family;
    case FontValue::CharacterSet:
        return font.characterSet;
    case FontValue::Height:
        return font.height;
    case FontValue::Weight:
        return font.weight;
    case FontValue::Italic:
        return (font.attributes & model::kItalic) != 0;
    case FontValue::Underline:
        return font.underline;
    case FontValue::Strikeout:
        return (font.attributes & model::kStrikeout) != 0;
    case FontValue::Colour:
        return font.colour;
    case FontValue::Script:
        return font.script;
    case FontValue::Face:
        break;
    }
    return 0;
}

// Each value is narrowed to its field's width by the cast, so an out-of-range value wraps: a
// Height of 70000 is stored as 4464.
void setFontValue(FontRecord& font, FontValue value, int to) {
    switch (value) {
    case FontValue::Family:
        font.family = static_cast<std::uint8_t>(to);
        break;
    case FontValue::CharacterSet:
        font.characterSet = static_cast<std::uint8_t>(to);
        break;
    case FontValue::Height:
        font.height = static_cast<std::uint16_t>(to);
        break;
    case FontValue::Weight:
        font.weight = static_cast<std::uint16_t>(to);
        break;
    case FontValue::Italic:
        setBit(font.attributes, model::kItalic, to);
        break;
    case FontValue::Underline:
        font.underline = static_cast<std::uint8_t>(to);
        break;
    case FontValue::Strikeout:
        setBit(font.attributes, model::kStrikeout, to);
        break;
    case FontValue::Colour:
        font.colour = static_cast<std::uint16_t>(to);
        break;
    case FontValue::Script:
        font.script = static_cast<std::uint16_t>(to);
        break;
    case FontValue::Face:
        break;
    }
}

// Face is copied as a name; every other value goes through its integer form.
void copyFontValue(FontRecord& target, const FontRecord& from, FontValue value) {
    if (value == FontValue::Face)
        model::setFaceName(target, model::faceName(from));
    else
        setFontValue(target, value, fontValue(from, value));
}

// True when any group that controls a font value is set; applyCellFormat uses it to skip the font
// lookup.
bool changesFont(const CellFormat& format) {
    for (const FontValueRow& row : kFontValues) {
        if (hasGroup(format, row.group))
            return true;
    }
    return false;
}

} // namespace

CellFormat cellFormatOf(const model::Workbook& book, int style) {
    CellFormat format;
    // A negative style index reads style 0.
    format.style = book.style(std::max(style, 0));
    format.font = book.font(format.style.font);
    // Every group is set, so applying this format writes every style and font value.
    format.groups.set();
    return format;
}

void recordCellFormat(ProgramBuilder& program, const CellFormat& format) {
    for (int group = 0; group < kGroupCount; ++group)
        program.pushShort(format.groups.test(static_cast<std::size_t>(group)) ? 1 : 0);
    for (const StyleValue& row : kStyleValues)
        program.pushInteger(model::styleField(format.style, row.field));
    for (const FontValueRow& row : kFontValues) {
        // The face name is added to the string pool and pushed as a text value; the other font
        // values are pushed as integers.
        if (row.value == FontValue::Face)
            program.pushValue(
                model::CellValue::text(model::stringPool().addText(model::faceName(format.font))));
        else
            program.pushInteger(fontValue(format.font, row.value));
    }
    program.call(kApplyCellFormat);
}

namespace internal {

void applyCellFormat(model::Workbook& book, model::StyleRecord& style, const CellFormat& format) {
    for (const StyleValue& row : kStyleValues) {
        if (hasGroup(format, row.group))
            model::setStyleField(style, row.field, model::styleField(format.style, row.field));
    }
    if (!changesFont(format))
        return;
    // Starts from the style's current font, so values in unset groups stay as they were.
    FontRecord font = book.font(style.font);
    for (const FontValueRow& row : kFontValues) {
        if (hasGroup(format, row.group))
            copyFontValue(font, format.font, row.value);
    }
    // The edited font is matched against existing fonts or added, and the style then refers to it
    // by index.
    style.font = static_cast<std::uint16_t>(book.findOrAddFont(font));
}

CellFormat takeCellFormat(formula::Evaluator& e) {
    CellFormat format;
    // Defaults fill whatever the popped arguments do not set.
    format.style = model::defaultStyle();
    format.font = model::defaultFonts()[0];
    // Arguments come off the end: font values last to first, then style values, then group flags.
    // This mirrors recordCellFormat's push order.
    for (auto row = kFontValues.rbegin(); row != kFontValues.rend(); ++row) {
        if (row->value == FontValue::Face)
            model::setFaceName(format.font, e.takeTextCopy());
        else
            setFontValue(format.font, row->value, e.takeInteger());
    }
    for (auto row = kStyleValues.rbegin(); row != kStyleValues.rend(); ++row)
        model::setStyleField(format.style, row->field, e.takeInteger());
    // Any non-zero integer sets the group.
    for (int group = kGroupCount - 1; group >= 0; --group)
        format.groups.set(static_cast<std::size_t>(group), e.takeInteger() != 0);
    return format;
}

} // namespace internal
} // namespace vexa::editing
