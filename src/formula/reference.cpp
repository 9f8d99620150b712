/*
 * Reads A1 references and sheet prefixes from formula text, encodes them relative to the formula's
 * origin, and prints compiled references back as text. Readers advance a shared Cursor; on failure
 * they set the model's error and return -1 or false, and readReference builds each corner from
 * column letters, an optional "$", then row digits. Printing reverses the encoding through
 * resolve, writing letters, 1-based rows and a quoted sheet prefix when needed. Reading a prefix
 * with "[file]" goes through findOrAddExternalBook before any sheet is looked up, so it can change
 * the workbook even when the reference then fails.
 */
#include "reference.h"

#include <algorithm>

#include <optional>
#include <utility>

namespace vexa::formula {
namespace {

// Column letters are accepted up to a value of 256 ("IV" = 9*26+22) and rows up to 65536, giving
// 0-based limits of 255 and 65535.
constexpr int kColumnLimit = 256;
constexpr int kRowLimit = 65536;
constexpr int kMaxEncodedIndex = 255;

// A failed reference leaves the first error; reading goes on to the end of the letters or
// digits so that the whole word is consumed.
int failWith(model::ErrorCode code) {
    model::setError(code);
    return -1;
}

bool readCorner(Cursor& cursor, const FormulaOrigin& origin, CellRef& out) {
    // Each "$" is checked just before its own part, so "A$1" has a relative column and an absolute
    // row.
    const bool columnAbsolute = cursor.peek() == u'$';
    if (columnAbsolute)
        ++cursor.position;
    const int column = readColumnLetters(cursor);
    if (column < 0)
        return false;
    const bool rowAbsolute = cursor.peek() == u'$';
    if (rowAbsolute)
        ++cursor.position;
    const int row = readRowNumber(cursor);
    if (row < 0)
        return false;
    out = encodeCell(column, row, columnAbsolute, rowAbsolute, origin);
    return true;
}

// Collects a sheet name: up to a quote or colon when quoted, else name characters.
std::u16string_view collectSheetName(Cursor& cursor, bool quoted) {
    const std::size_t start = cursor.position;
    while (!cursor.atEnd()) {
        const char16_t c = cursor.peek();
        // Quoted text also stops at ":", so "'Sheet 1:Sheet 3'" yields two names inside one pair
        // of quotes.
        const bool stop = quoted ? (c == u'\'' || c == u':') : !isNameCharacter(c);
        if (stop)
            break;
        ++cursor.position;
    }
    return cursor.text.substr(start, cursor.position - start);
}

int findSheetIn(model::Workbook& book, int bookIndex, std::u16string_view name) {
    // An empty name reports the same error as an unknown one.
    if (name.empty()) {
        model::setError(model::ErrorCode::SheetNameExpected);
        return -1;
    }
    const int index = book.findSheet(name, bookIndex);
    if (index < 0)
        model::setError(model::ErrorCode::SheetNameExpected);
    return index;
}

// The name of a sheet of this or a linked workbook; none when the index is out of range.
std::optional<std::u16string> sheetName(const model::Workbook& book, int bookIndex, int sheet) {
    // Index 0 is this workbook; other indexes use the sheet names recorded for that linked
    // workbook.
    if (bookIndex == 0) {
        if (sheet < book.sheetCount())
            return book.sheet(sheet).name();
        return std::nullopt;
    }
    const auto& known = book.externalBook(bookIndex).sheets;
    if (sheet < static_cast<int>(known.size()))
        return known[static_cast<std::size_t>(sheet)];
    return std::nullopt;
}

} // namespace

bool isNameLetter(char16_t c) {
    // Above Latin-1 this excludes the multiplication and division signs, the general punctuation
    // block, the ideographic space, the byte order mark and surrogate halves.
    return isAsciiLetter(c) ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c < 0x2070) && c != 0x3000 &&
            c != 0xFEFF && !(c >= 0xD800 && c < 0xE000));
}
bool isNameCharacter(char16_t c) {
    return isNameLetter(c) || isDigit(c) || c == u'_';
}

int readColumnLetters(Cursor& cursor) {
    if (!isAsciiLetter(cursor.peek()))
        return failWith(model::ErrorCode::ExpectedColumnName);
    int value = 0;
    bool tooBig = false;
    while (isAsciiLetter(cursor.peek())) {
        // ASCII lowercase is folded by subtracting 32, so 'a' (97) becomes 'A' (65).
        const char16_t upper = cursor.peek() >= u'a' ? cursor.peek() - 32 : cursor.peek();
        // After the limit is passed, the value stops growing so it cannot overflow, while the loop
        // still consumes the rest of the letters: "IW" gives 9*26+23 = 257 and fails with
        // InvalidColumnName.
        if (!tooBig)
            value = value * 26 + (upper - u'A' + 1);
        tooBig = tooBig || value > kColumnLimit;
        ++cursor.position;
    }
    if (tooBig)
        return failWith(model::ErrorCode::InvalidColumnName);
    // Letters count from A = 1, so 1 is subtracted.
    return value - 1;
}

int readRowNumber(Cursor& cursor) {
    const char16_t lead = cursor.peek();
    // A leading zero is refused: "A01" fails with RowNumberExpected.
    if (!isDigit(lead) || lead == u'0')
        return failWith(model::ErrorCode::RowNumberExpected);
    int value = 0;
    bool tooBig = false;
    while (isDigit(cursor.peek())) {
        if (!tooBig)
            value = value * 10 + (cursor.peek() - u'0');
        // "A65537" passes 65536 and fails with RowNumberTooBig; "A65536" gives row 65535.
        tooBig = tooBig || value > kRowLimit;
        ++cursor.position;
    }
    if (tooBig)
        return failWith(model::ErrorCode::RowNumberTooBig);
    return value - 1;
}

bool readReference(Cursor& cursor, const FormulaOrigin& origin, ParsedReference& out) {
    out = ParsedReference{};
    if (!readCorner(cursor, origin, out.area.first))
        return false;
    // ":" and ".." both join two corners; a single "." does not, so "A1.5" reads as A1 and leaves
    // the cursor on the ".".
    if (cursor.peek() == u':') {
        cursor.position += 1;
    } else if (cursor.peek() == u'.' && cursor.peek(1) == u'.') {
        cursor.position += 2;
    } else {
        return true;
    }
    out.isRange = true;
    return readCorner(cursor, origin, out.area.second);
}

CellRef encodeCell(int column, int row, bool columnAbsolute, bool rowAbsolute,
                   const FormulaOrigin& origin) {
    CellRef ref;
    if (rowAbsolute) {
        ref.rowWord = static_cast<std::uint16_t>(row);
    } else {
        // Relative parts hold the offset from the origin, wrapped to 16 bits for rows and 8 bits
        // for columns: row 2 seen from row 5 is stored as 0xFFFD, and resolve adds 5 back to get
        // 2.
        ref.rowWord = static_cast<std::uint16_t>((row - origin.row) & 0xFFFF);
        ref.columnWord |= CellRef::kRowRelative;
    }
    if (columnAbsolute) {
        // The column occupies the low byte of columnWord; the relative flags are other bits of the
        // same word.
        ref.columnWord |= static_cast<std::uint16_t>(column & 0xFF);
    } else {
        ref.columnWord |= static_cast<std::uint16_t>((column - origin.column) & 0xFF);
        ref.columnWord |= CellRef::kColumnRelative;
    }
    return ref;
}

model::RangeRef resolveRange(const RangeRef& ref, const FormulaOrigin& origin) {
    const CellPosition a = resolve(ref.first, origin);
    const CellPosition b = resolve(ref.second, origin);
    return model::RangeRef{static_cast<std::uint16_t>(a.row), static_cast<std::int16_t>(a.column),
                           static_cast<std::uint16_t>(b.row), static_cast<std::int16_t>(b.column)};
}

bool readSheetPrefix(Cursor& cursor, model::Workbook& book, SheetPrefix& out) {
    out = SheetPrefix{};
    const bool quoted = cursor.peek() == u'\'';
    std::u16string_view path;
    // In a quoted prefix, a "[" before the closing quote marks the text in between as the path:
    // "'dir\[Book]S'" gives path "dir\" and file "Book". With no "[", the path stays empty and the
    // name is read as quoted.
    if (quoted) {
        ++cursor.position;
        const std::size_t start = cursor.position;
        std::size_t stop = start;
        while (stop < cursor.text.size() && cursor.text[stop] != u'\'' && cursor.text[stop] != u'[')
            ++stop;
        if (stop < cursor.text.size() && cursor.text[stop] == u'[') {
            path = cursor.text.substr(start, stop - start);
            cursor.position = stop;
        }
    }
    if (cursor.peek() == u'[') {
        const std::size_t close = cursor.text.find(u']', cursor.position);
        if (close == std::u16string_view::npos) {
            model::setError(model::ErrorCode::UnexpectedCharacter);
            return false;
        }
        const auto file = cursor.text.substr(cursor.position + 1, close - cursor.position - 1);
        cursor.position = close + 1;
        // A negative book index ends reading with a failure.
        out.book = book.findOrAddExternalBook(path, file);
        if (out.book < 0)
            return false;
    }
    out.firstSheet = findSheetIn(book, out.book, collectSheetName(cursor, quoted));
    if (out.firstSheet < 0)
        return false;
    out.lastSheet = out.firstSheet;
    if (cursor.peek() == u':') {
        ++cursor.position;
        out.lastSheet = findSheetIn(book, out.book, collectSheetName(cursor, quoted));
        if (out.lastSheet < 0)
            return false;
        // A reversed span such as "Sheet3:Sheet1" is stored with the lower index first.
        if (out.lastSheet < out.firstSheet)
            std::swap(out.firstSheet, out.lastSheet);
    }
    // Compiled references hold the workbook and sheets in one byte each.
    if (out.book > kMaxEncodedIndex || out.lastSheet > kMaxEncodedIndex) {
        model::setError(model::ErrorCode::NotSupportedFormula);
        return false;
    }
    // The character skipped here is the one that ended the quoted name.
    if (quoted && !cursor.atEnd())
        ++cursor.position;
    return true;
}

std::u16string columnLetters(int column) {
    std::u16string letters;
    // At most two letters: column 255 gives 'A'-1+9 = 'I' and 'A'+21 = 'V', so "IV"; column 26
    // gives "AA".
    if (column > 25)
        letters += static_cast<char16_t>(u'A' - 1 + column / 26);
    letters += static_cast<char16_t>(u'A' + column % 26);
    return letters;
}

void appendCellText(std::u16string& out, const CellRef& ref, const FormulaOrigin& origin) {
    const CellPosition position = resolve(ref, origin);
    if (!ref.columnRelative())
        out += u'$';
    out += columnLetters(position.column);
    if (!ref.rowRelative())
        out += u'$';
    // Rows are stored from 0 and printed from 1.
    out += model::decimalText(position.row + 1);
}

void appendRangeText(std::u16string& out, const RangeRef& ref, const FormulaOrigin& origin) {
    appendCellText(out, ref.first, origin);
    out += u':';
    appendCellText(out, ref.second, origin);
}

bool sheetNameNeedsQuotes(std::u16string_view name) {
    if (name.empty() || !(isNameLetter(name[0]) || name[0] == u'_'))
        return true;
    return std::any_of(name.begin(), name.end(), [](char16_t c) { return !isNameCharacter(c); });
}

void appendSheetPrefixText(std::u16string& out, const model::Workbook& book,
                           const QualifiedRef& ref) {
    // A book index past the known linked workbooks is printed as this workbook.
    const int bookIndex = ref.book < book.externalBookCount() ? ref.book : 0;
    const auto first = sheetName(book, bookIndex, ref.firstSheet);
    const auto last = sheetName(book, bookIndex, ref.lastSheet);
    // A range of sheets is printed only when the two indexes differ and at least one of the names
    // is known.
    const bool span = ref.firstSheet != ref.lastSheet && (first || last);
    bool quote =
        (first && sheetNameNeedsQuotes(*first)) || (span && last && sheetNameNeedsQuotes(*last));
    std::u16string prefix;
    if (bookIndex > 0) {
        const model::ExternalBook& external = book.externalBook(bookIndex);
        // Any path forces quotes around the whole prefix.
        quote = quote || !external.path.empty();
        prefix = external.path + u"[" + external.name + u"]";
    }
    // A sheet index with no name prints as "ErrRef".
    prefix += first.value_or(u"ErrRef");
    if (span)
        prefix += u":" + last.value_or(u"ErrRef");
    if (quote)
        out += u"'" + prefix + u"'";
    else
        out += prefix;
    out += u'!';
}

} // namespace vexa::formula
