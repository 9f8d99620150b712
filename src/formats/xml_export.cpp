// The XML export: the first sheet as UTF-16LE with a byte-order mark, lines ended by CR LF.
//
//   <QQ>
//   <Sheet><Header>value</Header>...</Sheet>      one line per row from row 1 to the last row
//   </QQ>                                          no line end
//
// Row 0 names the elements: each of its cell slots up to its last non-blank cell is a column.
// Values are the plain texts of the cells (formulas as their formula text). Names are made
// valid XML names and texts are escaped, so that every file is well-formed.

#include "formats.h"

#include "display/display.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexa::formats {
namespace {

struct UnitRange {
    char16_t first;
    char16_t last;
};

// The characters that may start an XML name, within the basic plane; the colon is left out,
// since a parser that reads namespaces would take it for a prefix.
constexpr UnitRange kNameStart[] = {
    {u'A', u'Z'},     {u'_', u'_'},     {u'a', u'z'},     {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},
    {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD},
};
// What may follow the first character besides those.
constexpr UnitRange kNameRest[] = {
    {u'-', u'.'}, {u'0', u'9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <std::size_t N> bool inRanges(char16_t c, const UnitRange (&ranges)[N]) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const UnitRange& r) { return c >= r.first && c <= r.last; });
}

bool isPair(std::u16string_view text, std::size_t i) {
    return model::isHighSurrogate(text[i]) && i + 1 < text.size() &&
           model::isLowSurrogate(text[i + 1]);
}

// The text as an element name: characters a name cannot hold become "_", and "_" goes before
// a name that cannot start as it does (an empty one included).
std::u16string elementName(std::u16string_view text) {
    std::u16string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isPair(text, i)) {
            name += c;
            name += text[++i];
        } else if (inRanges(c, kNameStart) || inRanges(c, kNameRest)) {
            name += c;
        } else {
            name += u'_';
        }
    }
    const bool validStart =
        !name.empty() && (inRanges(name.front(), kNameStart) || model::isHighSurrogate(name[0]));
    if (!validStart)
        name.insert(name.begin(), u'_');
    return name;
}

// XML 1.0 has no way to write the other control characters, U+FFFE, U+FFFF or half a
// surrogate pair; they are left out.
bool canStandInXml(std::u16string_view text, std::size_t i) {
    const char16_t c = text[i];
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (model::isHighSurrogate(c))
        return isPair(text, i);
    if (model::isLowSurrogate(c))
        return i > 0 && isPair(text, i - 1);
    return true;
}

// Element content: markup characters escaped; a CR as a reference, which a parser keeps
// where it would turn a literal one into LF.
void appendEscaped(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!canStandInXml(text, i))
            continue;
        switch (text[i]) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'\r':
            out += u"&#13;";
            break;
        default:
            out += text[i];
        }
    }
}

struct Column {
    int index;
    std::u16string name;
};

std::vector<Column> headerColumns(const model::Sheet& sheet) {
    std::vector<Column> columns;
    const int last = sheet.lastNonBlankColumn(0);
    for (int column = 0; column <= last; ++column) {
        const model::Cell* cell = sheet.cellAt(column, 0);
        if (cell)
            columns.push_back({column, elementName(display::valueToText(cell->value))});
    }
    return columns;
}

void appendRow(std::u16string& line, const model::Sheet& sheet, int row,
               std::u16string_view sheetName, const std::vector<Column>& columns) {
    line += u'<';
    line += sheetName;
    line += u'>';
    for (const Column& column : columns) {
        line += u'<';
        line += column.name;
        line += u'>';
        if (const model::Cell* cell = sheet.cellAt(column.index, row))
            appendEscaped(line, display::valueToText(cell->value));
        line += u"</";
        line += column.name;
        line += u'>';
    }
    line += u"</";
    line += sheetName;
    line += u">\r\n";
}

void writeSheet(const model::Sheet& sheet, io::ByteStream& stream) {
    const std::u16string sheetName = elementName(sheet.name());
    const std::vector<Column> columns = headerColumns(sheet);
    std::u16string line;
    const int last = sheet.lastRowIndex();
    for (int row = 1; row <= last && !stream.failed(); ++row) {
        line.clear();
        appendRow(line, sheet, row, sheetName, columns);
        stream.writeText(line);
    }
}

} // namespace

bool exportXml(const model::Workbook& book, io::ByteStream& stream) {
    return model::answerOutOfMemory(false, [&] {
        stream.writeText(u"\uFEFF<QQ>\r\n");
        if (book.sheetCount() > 0)
            writeSheet(book.sheet(0), stream);
        stream.writeText(u"</QQ>");
        stream.flush();
        return !stream.failed() && !model::outOfMemoryPending();
    });
}

} // namespace vexa::formats
