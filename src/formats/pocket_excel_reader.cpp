// Reads a Pocket Excel file into a workbook made without sheets: the globals (code page,
// names, fonts, formats, styles, the sheet list), then one substream per announced sheet, the
// hidden data sheet last. The file is read whole and taken apart with one bounds-checked
// cursor: a count that reaches past the file's end fails the read with code 13, and every
// index into a table read before (fonts, formats, styles, sheets) that lies past it reads as
// 0, so no input can make the reader look outside what it holds.

#include "formats.h"

#include "pocket_excel_internal.h"

#include "excel/biff.h"
#include "excel/cell_formats.h"
#include "excel/data_sheet.h"
#include "excel/exchange.h"
#include "excel/formula_tokens.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace vexa::formats {
namespace {

using excel::BiffData;
using model::CellValue;
using model::ErrorCode;
using pocket::Record;

// Parses the file as a stream of records, each a one-byte type followed by a body whose size comes
// from its type alone; no length field is read, so a type the reader cannot size stops the read.
// run() checks the leading globals BOF, then hands each type byte to readRecord until done() sees
// the EOF of the last announced sheet or a pending error. The flags inGlobals_, inSheet_ and
// dataMode_ track where the cursor stands. The globals EOF installs names and default styles and
// fonts; each later BOF takes the next entry of announced_, and cell records then land in sheet_
// or, inside the data sheet, go to decoder_. finish() then settles the sheet count, zoom and
// active sheet; kMinZoom and kMaxZoom bound the SCL zoom.
constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 200;

// Reads length UTF-16 little-endian code units: character i is byte 2i as the low half and byte
// 2i+1 as the high half, so length 3 takes 6 bytes. The string is sized from the bytes actually
// returned, never from length, and callers check ok() afterwards.
std::u16string readText(BiffData& data, std::size_t length) {
    const auto bytes = data.bytes(2 * length);
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return text;
}

// The position a cell record names, and its style.
struct CellHeader {
    int row = 0;
    int column = 0;
    int style = 0;
};

// Every cell record starts with these five bytes, in this order: row as a word, column as a byte,
// style as a word.
CellHeader readCellHeader(BiffData& data) {
    CellHeader header;
    header.row = data.u16();
    header.column = data.u8();
    header.style = data.u16();
    return header;
}

// Files of Pocket Excel 1.0 have an older BOF version and another layout.
bool readableVersion(std::uint16_t version) {
    // Sets its own error code as well as returning false, so callers stop without adding FileRead
    // and done() ends the loop.
    if (version >= pocket::kFirstReadableVersion)
        return true;
    model::setError(ErrorCode::PocketExcel1Format);
    return false;
}

// A NAME record held until the globals end. An empty name marks a dropped Auto_Open or Auto_Close
// entry that still takes its slot in the numbering.
struct PendingName {
    std::u16string name;
    std::vector<std::uint8_t> tokens;
};

// One Reader serves one file and one workbook. It cannot be copied because the destructor releases
// a reference on the shared placeholder formula code.
class Reader {
public:
    Reader(model::Workbook& book, std::span<const std::uint8_t> file)
        : book_(book), data_(file), decoder_(book) {}
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool run();

private:
    bool readFirstBof();
    void readRecord(Record type);
    // FileRead is the general failure; the record loop stops because done() then sees the pending
    // error.
    void fail() { model::setError(ErrorCode::FileRead); }
    // True after the EOF that closes the last announced sheet, or once any error is pending,
    // including one set by workbook or pool calls.
    bool done() const { return finished_ || model::errorPending(); }

    // Globals.
    void readBof();
    void readEof();
    void readCodePage();
    void readName();
    void installNames();
    void readFont();
    void readFormat();
    void readXf();
    int formatOfIndex(int index) const;
    void readBoundSheet();
    void endGlobals();

    // Cells.
    model::Sheet* cellSheet();
    // A style index past those added reads as style 0, which endGlobals guarantees exists before
    // any cell can appear.
    int styleAt(int style) const { return style < book_.styleCount() ? style : 0; }
    CellValue numberValue(double number, int style) const;
    void store(const CellHeader& cell, CellValue value);
    void readBlank();
    void readNumber();
    void readLabel();
    void readBoolErr();
    void readFormula();
    CellValue cachedResult(std::span<const std::uint8_t> bytes, int style,
                           bool& stringFollows) const;
    std::int32_t convert(std::span<const std::uint8_t> tokens, const model::FormulaOrigin& origin);
    std::int32_t placeholderCode();
    void readString();

    // Sheet settings.
    void readRow();
    void readColumns();
    void readWindow1();
    void readWindow2();
    void readPane();
    void readZoom();

    void finish();
    excel::TokenSource tokenSource() const;

    model::Workbook& book_;
    BiffData data_;
    excel::DataSheetDecoder decoder_;
    // Starts as the default code page and is replaced only by a CODEPAGE the platform can convert;
    // token conversion reads it through tokenSource().
    std::unique_ptr<io::CodePage> codePage_ = std::make_unique<io::CodePage>();
    // Shared formula code for cells kept only as their stored result. It is made on first use,
    // each placeholderCode() call adds a reference for its caller, and the destructor releases
    // one.
    std::int32_t placeholder_ = model::kNoHandle;

    std::vector<PendingName> pendingNames_;
    // The workbook name index for each NAME record in file order, or -1 for a dropped one; formula
    // tokens number names by file position and are looked up through this list.
    std::vector<int> nameIndices_;
    std::vector<int> fileFormats_; // the program format of each FORMAT record, in file order

    // The announced sheets in BOUNDSHEET order: a workbook sheet index, or -1 for the data sheet.
    std::vector<int> announced_;
    // Position of the data sheet among the BOUNDSHEET records, or -1 when none was announced;
    // passed to token conversion.
    int dataSheetPosition_ = -1;
    // Number of sheet BOFs seen so far, which is also the index into announced_ of the next
    // substream.
    std::size_t substreamsStarted_ = 0;
    // Sheet index from WINDOW1; finish() checks it against the sheet count.
    int activeSheet_ = -1;
    std::optional<int> zoom_;

    bool inGlobals_ = true;
    bool inSheet_ = false;
    bool finished_ = false;
    // True while inside the data sheet substream, where sheet_ is null and only labels are used.
    bool dataMode_ = false;
    model::Sheet* sheet_ = nullptr;
    // WINDOW2 values kept for the PANE record that follows in the same sheet; each BOF resets
    // them.
    std::uint16_t windowFlags_ = 0;
    int windowRow_ = 0;
    int windowColumn_ = 0;
    std::optional<CellHeader> pendingString_; // the formula cell awaiting its STRING
};

Reader::~Reader() {
    if (placeholder_ != model::kNoHandle)
        model::formulaPool().release(placeholder_);
}

// Any error stops the loop, and finish() runs only after a complete read.
bool Reader::run() {
    if (!readFirstBof())
        return false;
    while (!done()) {
        if (data_.remaining() == 0) {
            fail(); // the file ends before its last sheet does
            break;
        }
        // readRecord consumes the body. An overrun inside it shows as !ok() and fails the whole
        // read here, since no later record could be framed.
        readRecord(static_cast<Record>(data_.u8()));
        if (!data_.ok())
            fail();
    }
    if (model::errorPending())
        return false;
    finish();
    // finish() makes workbook calls that can still leave an error pending, so the result is
    // checked again.
    return !model::errorPending();
}

bool Reader::readFirstBof() {
    // All three fields are read before ok() is checked, so a file shorter than a BOF fails once,
    // with FileRead.
    const bool bof = data_.u8() == static_cast<std::uint8_t>(Record::Bof);
    const std::uint16_t version = data_.u16();
    const std::uint16_t kind = data_.u16();
    if (!bof || !data_.ok()) {
        fail();
        return false;
    }
    // An old version returns without FileRead, leaving the version error it set.
    if (!readableVersion(version))
        return false;
    // A file that opens with a sheet BOF instead of the globals fails.
    if (kind != pocket::kGlobals)
        fail();
    return !model::errorPending();
}

// Each type the format defines is handled, even those that are only skipped, because a record's
// size follows from its type: SELECTION takes 9 bytes, COUNTRY and Unused37 take 4, and
// DEFCOLWIDTH takes 6.
void Reader::readRecord(Record type) {
    switch (type) {
    case Record::Blank:
        return readBlank();
    case Record::Number:
        return readNumber();
    case Record::Label:
        return readLabel();
    case Record::BoolErr:
        return readBoolErr();
    case Record::Formula:
        return readFormula();
    case Record::String:
        return readString();
    case Record::Row:
        return readRow();
    case Record::Bof:
        return readBof();
    case Record::Eof:
        return readEof();
    case Record::Name:
        return readName();
    case Record::Selection:
        return data_.skip(9);
    case Record::Format:
        return readFormat();
    case Record::Unused37:
    case Record::Country:
        return data_.skip(4);
    case Record::FilePass:
        // An encrypted file stops the read with its own error code.
        return model::setError(ErrorCode::PasswordProtected);
    case Record::Font:
        return readFont();
    case Record::Window1:
        return readWindow1();
    case Record::Window2:
        return readWindow2();
    case Record::Pane:
        return readPane();
    case Record::CodePage:
        return readCodePage();
    case Record::DefColWidth:
        return data_.skip(6);
    case Record::ColInfo:
        return readColumns();
    case Record::BoundSheet:
        return readBoundSheet();
    case Record::Scl:
        return readZoom();
    case Record::Xf:
        return readXf();
    }
    fail(); // a type outside the format: the rest cannot be framed
}

// ---- Globals ------------------------------------------------------------------------------

// After the globals, each BOF starts the next announced sheet.
void Reader::readBof() {
    const std::uint16_t version = data_.u16();
    const std::uint16_t kind = data_.u16();
    if (!data_.ok() || !readableVersion(version))
        return;
    // Rejects a BOF while still in the globals, since they must close with EOF first. Also rejects
    // a BOF nested in a sheet, one of a kind other than sheet, and one beyond the sheets
    // BOUNDSHEET announced.
    if (inGlobals_ || inSheet_ || kind != pocket::kSheet ||
        substreamsStarted_ >= announced_.size()) {
        fail();
        return;
    }
    // Substreams map to announced sheets in order. For example, the third sheet BOF gets
    // announced_[2], which is -1 if the data sheet was announced third.
    const int target = announced_[substreamsStarted_++];
    inSheet_ = true;
    dataMode_ = target < 0;
    sheet_ = dataMode_ ? nullptr : &book_.sheet(target);
    // Window state and any STRING still awaited belong to the previous sheet and are cleared.
    windowFlags_ = 0;
    windowRow_ = windowColumn_ = 0;
    pendingString_.reset();
}

void Reader::readEof() {
    if (inGlobals_) {
        endGlobals();
        // A file with no announced sheets ends at the globals EOF, and finish() then adds a sheet.
        finished_ = announced_.empty();
        return;
    }
    if (!inSheet_) {
        fail();
        return;
    }
    inSheet_ = false;
    sheet_ = nullptr;
    pendingString_.reset();
    // The read ends at the EOF of the last announced sheet; bytes after it are never read.
    finished_ = substreamsStarted_ == announced_.size();
}

void Reader::readCodePage() {
    const int number = data_.u16();
    // An unconvertible code page is ignored, so both the workbook and codePage_ keep the default.
    if (data_.ok() && io::canConvertCodePage(number)) {
        book_.setCodePage(number);
        codePage_ = std::make_unique<io::CodePage>(number);
    }
}

// Names are converted once the globals end, so that a name may use a name defined after it.
void Reader::readName() {
    // NAME layout: two bytes skipped, a byte of name length, a word of token length, two more
    // bytes skipped, then the name's characters and its tokens.
    data_.skip(2);
    const std::size_t nameLength = data_.u8();
    const std::size_t tokenLength = data_.u16();
    data_.skip(2);
    const std::u16string name = readText(data_, nameLength);
    const auto tokens = data_.bytes(tokenLength);
    if (!data_.ok())
        return;
    // Auto_Open and Auto_Close are not kept, but still count, so later names keep their numbers.
    if (name.empty() || name[0] == 1 || name[0] == 2) {
        pendingNames_.push_back({});
        return;
    }
    pendingNames_.push_back({name, std::vector<std::uint8_t>(tokens.begin(), tokens.end())});
}

void Reader::installNames() {
    // The first pass registers every kept name with no code, so each has an index before any
    // tokens are converted, including tokens that refer to names further down the list.
    for (const PendingName& pending : pendingNames_)
        nameIndices_.push_back(
            pending.name.empty() ? -1 : book_.setName(pending.name, model::kNoHandle));
    // The second pass converts tokens and stops at the first pending error. A name whose
    // conversion returns no handle keeps the empty code from the first pass.
    for (std::size_t i = 0; i < pendingNames_.size() && !model::errorPending(); ++i) {
        const PendingName& pending = pendingNames_[i];
        if (nameIndices_[i] < 0 || pending.tokens.empty())
            continue;
        // Names belong to no cell, so they are converted against a default origin.
        const std::int32_t code = convert(pending.tokens, model::FormulaOrigin{});
        if (code != model::kNoHandle)
            book_.setName(pending.name, code);
    }
    pendingNames_.clear();
}

void Reader::readFont() {
    model::FontRecord font{};
    font.height = data_.u16();
    font.attributes = data_.u16();
    // Colours are stored relative to the palette: file colour 0 becomes kPaletteOffset. This is
    // the inverse of the writer's fileColour.
    font.colour = static_cast<std::uint16_t>(data_.u16() + pocket::kPaletteOffset);
    font.weight = data_.u16();
    data_.skip(2);
    font.underline = data_.u8();
    font.family = data_.u8();
    font.characterSet = data_.u8();
    data_.skip(1);
    // The face name is a byte count followed by that many UTF-16 characters.
    const std::u16string face = readText(data_, data_.u8());
    if (!data_.ok())
        return;
    model::setFaceName(font, face);
    book_.addFont(font);
}

// Each FORMAT is mapped to a workbook format and deduplicated by findOrAddFormat. Its position in
// fileFormats_ is what XF format indices reach through formatOfIndex.
void Reader::readFormat() {
    const std::u16string code = readText(data_, data_.u8());
    if (data_.ok())
        fileFormats_.push_back(book_.findOrAddFormat(excel::formatFromCode(code)));
}

// A format index past the built-in ones and the file's FORMAT records reads as General.
int Reader::formatOfIndex(int index) const {
    if (index < static_cast<int>(pocket::kBuiltInFormats.size()))
        return pocket::kBuiltInFormats[static_cast<std::size_t>(index)];
    // Indices from kFirstFormatRecord on count FORMAT records, so kFirstFormatRecord + 2 is the
    // third one read. An index between the built-ins and kFirstFormatRecord gives a negative
    // record and reads as 0.
    const int record = index - pocket::kFirstFormatRecord;
    if (record < 0 || record >= static_cast<int>(fileFormats_.size()))
        return 0;
    return fileFormats_[static_cast<std::size_t>(record)];
}

void Reader::readXf() {
    // The XF is cut out whole first, so field reads stay inside its kXfSize bytes and the main
    // cursor moves by exactly that much, whatever is parsed below.
    BiffData xf(data_.bytes(pocket::kXfSize));
    if (!data_.ok())
        return;
    model::StyleRecord style{};
    const int font = xf.u16();
    // A font index not yet read becomes 0; only FONT records that came before this XF count.
    style.font = static_cast<std::uint16_t>(font < book_.fontCount() ? font : 0);
    style.numberFormat = static_cast<std::uint16_t>(formatOfIndex(xf.u16()));
    // Skips four bytes, which the writer fills with 0xFF.
    xf.skip(4);
    const std::uint16_t protection = xf.u16();
    model::setLocked(style, (protection & pocket::kLockedBit) != 0);
    model::setFormulaHidden(style, (protection & pocket::kHiddenBit) != 0);
    const std::uint8_t alignment = xf.u8();
    model::setHorizontalAlignment(style, alignment & 0x07);
    model::setWrap(style, (alignment & pocket::kWrapBit) != 0);
    // Vertical alignment is stored one higher in the file: bits 4-6 holding 3 read as 2, and both
    // 1 and 0 read as 0.
    model::setVerticalAlignment(style, std::max(((alignment >> 4) & 0x07) - 1, 0));
    const std::uint8_t sides = xf.u8();
    // Bit 0 is the top side, bit 1 left, bit 2 bottom and bit 3 right; each set bit gives that
    // side line style 1.
    constexpr std::array<model::BorderSide, 4> kSides = {
        model::BorderSide::Top, model::BorderSide::Left, model::BorderSide::Bottom,
        model::BorderSide::Right};
    for (std::size_t bit = 0; bit < kSides.size(); ++bit) {
        if (sides & (1u << bit))
            model::setBorderStyle(style, kSides[bit], 1);
    }
    // Skips the two bytes the writer fills with 0xFF and 0.
    xf.skip(2);
    const int fill = xf.u16();
    // A fill word from kNoFill up means no fill. A word whose low nine bits equal kFileColours is
    // also unfilled, though a colour is still set from it.
    const bool filled = fill < pocket::kNoFill && (fill & 0x1FF) != pocket::kFileColours;
    model::setFillColour(style, fill < pocket::kNoFill ? fill + pocket::kPaletteOffset
                                                       : model::kAutomaticForeground);
    model::setPatternBackground(style, model::kAutomaticBackground);
    model::setFillPattern(style, filled ? 1 : 0);
    book_.addStyle(style);
}

void Reader::readBoundSheet() {
    data_.skip(1);
    const std::u16string name = readText(data_, data_.u8());
    // BOUNDSHEET records outside the globals are read, to keep the cursor framed, and then
    // ignored.
    if (!data_.ok() || !inGlobals_)
        return;
    // Only the first record with the data sheet's name is taken as the data sheet; a second one is
    // added as an ordinary sheet.
    if (name == excel::kDataSheetName && dataSheetPosition_ < 0) {
        dataSheetPosition_ = static_cast<int>(announced_.size());
        announced_.push_back(-1);
        return;
    }
    const int index = excel::addAnnouncedSheet(book_, name);
    // A sheet the workbook refuses, giving a negative index, is not announced, so no later BOF is
    // matched to it.
    if (index >= 0)
        announced_.push_back(index);
}

// Cells come after the globals: from here on style 0 and the program's fixed fonts exist,
// whatever the file held.
void Reader::endGlobals() {
    inGlobals_ = false;
    // Runs once every NAME and BOUNDSHEET has been read, so tokens can refer to names later in the
    // list, and dataSheetPosition_ is already known.
    installNames();
    if (book_.styleCount() == 0)
        book_.addStyle(model::defaultStyle());
    const auto fixedFonts = model::defaultFonts();
    // Fixed fonts fill only the indices the file did not supply. With 3 fonts read and 5 fixed
    // ones, fixed fonts 3 and 4 are added.
    for (auto i = static_cast<std::size_t>(book_.fontCount()); i < fixedFonts.size(); ++i)
        book_.addFont(fixedFonts[i]);
}

// ---- Cells --------------------------------------------------------------------------------

// The sheet a cell record belongs to; a cell outside any sheet means the file is damaged.
model::Sheet* Reader::cellSheet() {
    // Inside the data sheet, sheet_ is null without an error, so callers that check the result
    // drop every cell record there other than labels.
    if (!inSheet_)
        fail();
    return sheet_;
}

// An infinite or NaN number becomes #NUM!. A number whose style's format is a date-time kind
// becomes a date-time value holding the same number.
CellValue Reader::numberValue(double number, int style) const {
    if (!std::isfinite(number))
        return CellValue::error(model::ErrorValue::Num);
    const int format = book_.style(style).numberFormat;
    if (format < book_.formatCount() && book_.format(format).kind == model::FormatKind::DateTime)
        return CellValue::dateTime(number);
    return CellValue::number(number);
}

void Reader::store(const CellHeader& cell, CellValue value) {
    // Writing any cell ends the wait for a STRING. readFormula therefore sets pendingString_ only
    // after its own store.
    pendingString_.reset();
    sheet_->writeCell(cell.column, cell.row,
                      model::Cell{value, static_cast<std::int16_t>(styleAt(cell.style))});
}

void Reader::readBlank() {
    const CellHeader cell = readCellHeader(data_);
    if (data_.ok() && cellSheet())
        store(cell, CellValue::empty());
}

void Reader::readNumber() {
    const CellHeader cell = readCellHeader(data_);
    const double number = data_.f64();
    if (data_.ok() && cellSheet())
        store(cell, numberValue(number, styleAt(cell.style)));
}

// In the data sheet only labels count: they carry the tasks.
void Reader::readLabel() {
    const CellHeader cell = readCellHeader(data_);
    const std::u16string text = readText(data_, data_.u16());
    // An overrun is failed by run(). cellSheet() is called here only to raise the error for a
    // label outside any sheet.
    if (!data_.ok() || !inSheet_) {
        cellSheet();
        return;
    }
    if (dataMode_) {
        decoder_.decodeCell(cell.column, cell.row, text);
        return;
    }
    // If the text cannot be pooled, no handle comes back and the cell is not written.
    const std::int32_t handle = model::stringPool().addText(text);
    if (handle != model::kNoHandle)
        store(cell, CellValue::text(handle));
}

void Reader::readBoolErr() {
    const CellHeader cell = readCellHeader(data_);
    const std::uint8_t value = data_.u8();
    // The value byte comes first, then the flag: a flag of exactly 1 makes the value an error
    // code, otherwise any nonzero value is true.
    const bool isError = data_.u8() == 1;
    if (!data_.ok() || !cellSheet())
        return;
    store(cell, isError ? CellValue::error(static_cast<model::ErrorValue>(value))
                        : CellValue::boolean(value != 0));
}

// Expects the 8 result bytes that readFormula checked with ok(). The result is a number unless
// bytes 6 and 7 are both 0xFF. In that case byte 0 gives the kind and byte 2 the value, matching
// writeResult; a text result's characters follow in the next STRING record.
CellValue Reader::cachedResult(std::span<const std::uint8_t> bytes, int style,
                               bool& stringFollows) const {
    stringFollows = false;
    if (bytes[6] != 0xFF || bytes[7] != 0xFF)
        return numberValue(BiffData(bytes).f64(), style);
    switch (bytes[0]) {
    case pocket::kResultText:
        stringFollows = true;
        return CellValue::empty();
    case pocket::kResultBoolean:
        return CellValue::boolean(bytes[2] != 0);
    case pocket::kResultError:
        return CellValue::error(static_cast<model::ErrorValue>(bytes[2]));
    default:
        return CellValue::empty();
    }
}

// A formula the program cannot take, or one the writer could not give tokens, gets the
// placeholder code and stays out of the recalculation chain, so that the result the file
// stored is what the cell shows.
void Reader::readFormula() {
    // FORMULA layout: the cell header, 8 result bytes, one skipped byte, a word of token length,
    // then the tokens.
    const CellHeader cell = readCellHeader(data_);
    const auto resultBytes = data_.bytes(8);
    data_.skip(1);
    const auto tokens = data_.bytes(data_.u16());
    // Formulas inside the data sheet are read past and dropped.
    if (!data_.ok() || !cellSheet() || dataMode_)
        return;
    bool stringFollows = false;
    CellValue result = cachedResult(resultBytes, styleAt(cell.style), stringFollows);
    const model::FormulaOrigin origin{cell.row, cell.column, sheet_->index()};
    // Tokens identical to the writer's placeholder sequence take the placeholder code directly,
    // without conversion.
    const bool placeholder =
        std::equal(tokens.begin(), tokens.end(), pocket::kPlaceholderTokens.begin(),
                   pocket::kPlaceholderTokens.end());
    const std::int32_t code = placeholder ? placeholderCode() : convert(tokens, origin);
    // No code, which happens only when placeholder creation fails or memory runs out: the cached
    // result is released and the cell is left unwritten.
    if (code == model::kNoHandle) {
        model::releaseValue(result, nullptr);
        return;
    }
    const CellValue formula = model::newFormulaValue(code, origin, result);
    // Only a formula link is stored; any other value from newFormulaValue leaves the cell
    // unwritten.
    if (formula.kind != model::ValueKind::FormulaLink)
        return;
    store(cell, formula);
    // convert() can also return the placeholder, so the check compares codes rather than using the
    // placeholder flag.
    if (code == placeholder_)
        book_.chain().unlink(formula.asInteger());
    if (stringFollows)
        pendingString_ = cell;
}

// Any conversion failure other than running out of memory falls back to the placeholder, so the
// cell still shows its cached result.
std::int32_t Reader::convert(std::span<const std::uint8_t> tokens,
                             const model::FormulaOrigin& origin) {
    const excel::ConvertedFormula converted =
        excel::readFormulaTokens(tokens, origin, tokenSource());
    if (converted.code != model::kNoHandle)
        return converted.code;
    return model::outOfMemoryPending() ? model::kNoHandle : placeholderCode();
}

// Made lazily, once per file. Every handle returned carries a reference added here, and if
// creation fails the result is kNoHandle.
std::int32_t Reader::placeholderCode() {
    if (placeholder_ == model::kNoHandle)
        placeholder_ = excel::newPlaceholderCode();
    if (placeholder_ != model::kNoHandle)
        model::formulaPool().addRef(placeholder_);
    return placeholder_;
}

void Reader::readString() {
    // The text is always read, even for a STRING that follows no text formula, so the cursor stays
    // framed.
    const std::u16string text = readText(data_, data_.u16());
    const std::optional<CellHeader> cell = pendingString_;
    // Consumed once: a second STRING finds nothing pending and is dropped.
    pendingString_.reset();
    if (!data_.ok() || !cell || !sheet_)
        return;
    model::Formula* formula = sheet_->formulaAt(cell->column, cell->row);
    if (!formula)
        return;
    const std::int32_t handle = model::stringPool().addText(text);
    if (handle == model::kNoHandle)
        return;
    // Replaces the empty result that cachedResult set for a text kind.
    model::releaseValue(formula->result, nullptr);
    formula->result = CellValue::text(handle);
}

// ---- Sheet settings -----------------------------------------------------------------------

void Reader::readRow() {
    const int row = data_.u16();
    const std::uint16_t height = data_.u16();
    const std::uint16_t flags = data_.u16();
    const int style = data_.u16();
    if (!data_.ok() || !cellSheet())
        return;
    // A row the sheet cannot create is skipped; its record has already been read.
    model::Row* record = sheet_->ensureRow(row);
    if (!record)
        return;
    record->height = height;
    // Drops the low three flag bits.
    record->flags = flags & ~0x0007;
    record->style = static_cast<std::uint16_t>(styleAt(style));
}

void Reader::readColumns() {
    const int first = data_.u16();
    // The last column is clamped to the sheet's range. A run whose first column then lies past it
    // is skipped, because first would be greater than last.
    const int last = std::min<int>(data_.u16(), model::kLastColumn);
    model::ColumnRecord record;
    record.width = data_.u16();
    record.style = static_cast<std::int16_t>(styleAt(data_.u16()));
    record.flags = data_.u8() & 0x01;
    // Tests sheet_ directly rather than cellSheet(), so COLINFO outside a sheet or in the data
    // sheet is ignored instead of failing the read.
    if (data_.ok() && sheet_ && first <= last)
        sheet_->setColumnRecord(first, last, record);
}

void Reader::readWindow1() {
    // Skips the word the writer fills with kWindow1First; the active sheet index follows.
    data_.skip(2);
    const int active = data_.u16();
    if (data_.ok())
        activeSheet_ = active;
}

void Reader::readWindow2() {
    // Layout matches the writer: first frozen row as a word, first frozen column as a byte, then
    // flags.
    windowRow_ = data_.u16();
    windowColumn_ = data_.u8();
    windowFlags_ = data_.u16();
    if (data_.ok() && sheet_)
        sheet_->view().titlesShown = (windowFlags_ & pocket::kTitlesShown) != 0;
}

// The splits count from the top of the sheet: columns from WINDOW2's first frozen column up
// to the split are frozen, and scrolling starts past them.
void Reader::readPane() {
    const int columnSplit = data_.u16();
    const int rowSplit = data_.u16();
    // Skips the repeated split words and the active-pane byte the writer adds.
    data_.skip(5);
    // Applies only after a WINDOW2 in the same sheet has set the frozen bits.
    if (!data_.ok() || !sheet_ || !(windowFlags_ & pocket::kFrozenTest))
        return;
    model::SheetView& view = sheet_->view();
    // For example, with WINDOW2 column 0 and a column split of 3, columns 0-2 are frozen and the
    // left column becomes at least 3. With WINDOW2 column 4 and a split of 2, only column 4 is
    // frozen. The clamp to kLastColumn - 1 keeps lastColumn + 1 in range.
    const int firstColumn = std::min(windowColumn_, model::kLastColumn - 1);
    if (columnSplit > 0) {
        const int lastColumn =
            std::min(std::max(columnSplit - 1, firstColumn), model::kLastColumn - 1);
        view.columnsFrozen = true;
        view.firstFrozenColumn = static_cast<std::int16_t>(firstColumn);
        view.lastFrozenColumn = static_cast<std::int16_t>(lastColumn);
        view.leftColumn = std::max(view.leftColumn, static_cast<std::int16_t>(lastColumn + 1));
    }
    const int firstRow = std::min(windowRow_, model::kLastRow - 1);
    if (rowSplit > 0) {
        const int lastRow = std::min(std::max(rowSplit - 1, firstRow), model::kLastRow - 1);
        view.rowsFrozen = true;
        view.firstFrozenRow = static_cast<std::uint16_t>(firstRow);
        view.lastFrozenRow = static_cast<std::uint16_t>(lastRow);
        view.topRow = std::max(view.topRow, static_cast<std::uint16_t>(lastRow + 1));
    }
}

void Reader::readZoom() {
    // The zoom percent is numerator * 100 / denominator: 150/100 gives 150, and 10/100 gives 10,
    // which is clamped to 25. A zero denominator leaves the zoom unchanged.
    const int numerator = data_.u16();
    const int denominator = data_.u16();
    if (data_.ok() && denominator != 0)
        zoom_ = std::clamp(numerator * 100 / denominator, kMinZoom, kMaxZoom);
}

// ---- The end ------------------------------------------------------------------------------

// A workbook always has a sheet and an active one; the last zoom read holds for every sheet.
void Reader::finish() {
    if (book_.sheetCount() == 0)
        book_.addSheet();
    // Numbering for new sheets continues past those read, so 3 sheets give 4.
    book_.setNextSheetNumber(book_.sheetCount() + 1);
    for (int s = 0; s < book_.sheetCount(); ++s)
        book_.sheet(s).setZoom(zoom_.value_or(100));
    // An active sheet from WINDOW1 that is missing or out of range falls back to sheet 0.
    book_.activateSheet(activeSheet_ >= 0 && activeSheet_ < book_.sheetCount() ? activeSheet_ : 0);
    book_.chain().noteStructureChanged();
}

// The context tokens are read in: names are numbered through nameIndices_, plus the data sheet's
// position and the code page current at conversion time.
excel::TokenSource Reader::tokenSource() const {
    excel::TokenSource source;
    source.dialect = excel::TokenDialect::PocketExcel;
    source.nameIndices = nameIndices_;
    source.dataSheetPosition = dataSheetPosition_;
    source.codePage = codePage_.get();
    return source;
}

} // namespace

bool readPocketExcel(model::Workbook& book, io::ByteStream& stream, std::uint64_t size,
                     io::Warnings&) {
    return model::answerOutOfMemory(false, [&] {
        // Fails before reading anything if the workbook's formats cannot be reset.
        if (!book.resetFormats())
            return false;
        std::vector<std::uint8_t> file(size);
        // An empty file skips the stream read and then fails in readFirstBof.
        if (size > 0 && stream.read(file.data(), file.size()) != file.size()) {
            model::setError(ErrorCode::FileRead);
            return false;
        }
        Reader reader(book, file);
        return reader.run();
    });
}

} // namespace vexa::formats
