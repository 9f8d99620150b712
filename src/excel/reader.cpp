// Reads BIFF5 and BIFF8 workbook streams into a workbook: the globals (fonts, styles, number
// formats, names, linked books, shared strings, the sheet list), then one substream per
// announced sheet. Whatever the input, no read leaves its record: every field goes through
// the bounds-checked BiffData cursor, and every row, column, style and string number is
// checked against the grid and the tables read before it.

#include "excel.h"

#include "cell_formats.h"
#include "data_sheet.h"
#include "exchange.h"
#include "formula_tokens.h"

#include "formula/code.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vexa::excel {
namespace {

using model::CellValue;
using model::ErrorCode;

// The shift numberValue adds to a date read from a 1904-based file to put it on the 1900 base: a
// stored serial of 0 becomes 1462, and 100 becomes 1562.
constexpr double kDays1904 = 1462.0;
// A row of 0xFFFF in WINDOW2 or SELECTION means no row. readWindow2 then leaves the view's top row
// and left column alone, and readSelection drops the whole record.
constexpr std::uint16_t kNoRow = 0xFFFF;
// readZoom clamps the SCL ratio, taken as a percentage, into this range.
constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 200;
// Caps the colour count a PALETTE record announces, so palette.colours is never written past its
// size.
constexpr std::size_t kMaxPaletteColours = model::kPaletteSize;
// The first token of a formula cell that belongs to a shared formula group. The anchor row and
// column that joinSharedFormula reads come after it.
constexpr std::uint8_t kTokenExp = 0x01;
// SUPBOOK markers, read just after the sheet count. The self marker maps to book 0, and the
// add-ins marker maps to -1 (no cells).
constexpr std::uint16_t kSupbookSelf = 0x0401;
constexpr std::uint16_t kSupbookAddIns = 0x3A01;

// WINDOW2 option bits.
constexpr std::uint16_t kShowGridlines = 0x0002;
// readPane takes PANE counts only while this bit is set in the sheet's WINDOW2 flags.
constexpr std::uint16_t kFrozenPanes = 0x0008;
constexpr std::uint16_t kShowZeroValues = 0x0010;
// The first sheet whose WINDOW2 carries this bit becomes selectedSheet_, the sheet finish
// activates if it is visible.
constexpr std::uint16_t kSelectedSheet = 0x0200;

// ROW option bit: the row has a style of its own.
constexpr std::uint16_t kRowHasStyle = 0x0080;

// Only columns are checked here; a column past model::kLastColumn makes a cell count as outside
// the grid.
bool validColumn(int column) {
    return column >= 0 && column <= model::kLastColumn;
}

// A cell range address: first and last row, first and last column. None when a column is past
// the grid or a corner comes after the other.
std::optional<model::RangeRef> readRangeAddress(BiffData& data) {
    // Reads the four u16 fields in this order. Callers check that 8 bytes remain before calling.
    model::RangeRef range;
    range.firstRow = data.u16();
    range.lastRow = data.u16();
    const int firstColumn = data.u16();
    const int lastColumn = data.u16();
    // Both columns are checked as int before narrowing to int16_t, so a u16 column such as 0x8000
    // is refused rather than wrapped to a negative value.
    if (!validColumn(firstColumn) || !validColumn(lastColumn) || firstColumn > lastColumn ||
        range.firstRow > range.lastRow)
        return std::nullopt;
    range.firstColumn = static_cast<std::int16_t>(firstColumn);
    range.lastColumn = static_cast<std::int16_t>(lastColumn);
    return range;
}

// Caps from above only. A WINDOW2 left column past the grid becomes the last column, so the
// frozen-pane arithmetic stays in range.
int clampColumn(int column) {
    return std::min(column, model::kLastColumn);
}

// Reads the version word at the start of a BOF record. An unknown word keeps the version the
// caller gave for the stream.
BiffVersion versionOfBof(std::span<const std::uint8_t> data, BiffVersion streamVersion) {
    switch (BiffData(data).u16()) {
    case kBofBiff8:
        return BiffVersion::Biff8;
    case kBofBiff5:
        return BiffVersion::Biff5;
    default:
        return streamVersion;
    }
}

// Packs a cell as row << 16 | column; column 3 of row 10 gives 0x000A0003. readString and
// readSharedFormula split a key back with a uint16_t cast and >> 16.
std::uint32_t cellKey(int column, int row) {
    return static_cast<std::uint32_t>(row) << 16 | static_cast<std::uint16_t>(column);
}

// A path as Excel encodes it in SUPBOOK records, split into folder and file name. Control
// characters stand for the drive, the root and the folder separators.
std::pair<std::u16string, std::u16string> decodeBookPath(std::u16string_view encoded) {
    // A path that opens with control character 2, 3 or 4 yields two empty parts. readSupBook
    // treats a book with an empty name as one holding no cells (-1).
    if (!encoded.empty() && encoded[0] >= 2 && encoded[0] <= 4)
        return {};
    // A leading 1 marks an encoded path and is dropped. A 1 later in the path then introduces a
    // drive letter.
    if (!encoded.empty() && encoded[0] == 1)
        encoded.remove_prefix(1);
    std::u16string path;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded[i];
        // A 1 followed by a character gives that drive letter and ":\". A 1 at the very end falls
        // through every branch and is dropped, as is any other character below 0x20.
        if (c == 1 && i + 1 < encoded.size()) {
            path += encoded[++i];
            path += u":\\";
        } else if (c == 2 || c == 3) {
            path += u'\\';
        } else if (c == 4) {
            path += u"..\\";
        } else if (c >= 0x20) {
            path += c;
        }
    }
    // Splits at the last separator, and the folder keeps its trailing separator. For example,
    // "dir" + 3 + "book.xls" decodes to "dir\book.xls" and gives {"dir\", "book.xls"}.
    const std::size_t split = path.find_last_of(u"\\/");
    if (split == std::u16string::npos)
        return {std::u16string(), path};
    return {path.substr(0, split + 1), path.substr(split + 1)};
}

// A NAME record's name and tokens, kept until the globals end. An empty name marks a record that
// is not kept, yet it still holds its slot so later names keep their numbers.
struct PendingName {
    std::u16string name;
    std::vector<std::uint8_t> tokens;
};

// A shared formula: its rectangle and the code every member cell holds.
struct SharedFormula {
    model::RangeRef area;
    // Holds one FormulaPool reference of the reader's own, released in endSubstream or in the
    // destructor.
    std::int32_t code = model::kNoHandle;
};

class Reader {
public:
    Reader(model::Workbook& book, io::ByteStream& stream, BiffVersion streamVersion)
        : book_(book), records_(stream), streamVersion_(streamVersion), formats_(book),
          decoder_(book) {}
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    ReadResult run();

private:
    bool readFirstBof();
    void readRecords();
    void finish();
    // Any pending error, such as FILEPASS or running out of memory, ends readRecords at its next
    // record.
    bool stopped() const { return model::errorPending(); }

    // Globals.
    void dispatchGlobal(Biff type);
    void readCodePage(BiffData data);
    void readBoundSheet(BiffData data);
    void readPalette(BiffData data);
    void readFont();
    void readStyle();
    void readFormat(BiffData data);
    void readName(BiffData data);
    void installNames();
    void readSupBook(BiffData data);
    void readExternSheet(BiffData data);
    void readSharedStringTable();
    void endGlobals();

    // Substreams.
    void beginSubstream();
    void endSubstream();
    void dispatchSheet(Biff type);
    void dispatchDataSheet(Biff type);
    std::u16string labelText(BiffData& data) const;

    // Cells.
    int styleAt(int style) const;
    CellValue numberValue(double number, int style) const;
    void store(int column, int row, int style, CellValue value);
    void readBlank(BiffData data);
    void readMulBlank(BiffData data);
    void readBoolErr(BiffData data);
    void readNumber(BiffData data);
    void readRk(BiffData data);
    void readMulRk(BiffData data);
    void readLabel(BiffData data);
    void readLabelSst(BiffData data);
    void readFormula(BiffData data);
    CellValue cachedResult(BiffData& data, int style, bool& stringFollows) const;
    void joinSharedFormula(BiffData anchor, int column, int row);
    void giveSharedCode(int column, int row, const SharedFormula& group);
    void keepResultIfUnsupported(std::int32_t record);
    void readString(BiffData data);
    void readSharedFormula(BiffData data);
    std::int32_t placeholder();
    std::int32_t convert(std::span<const std::uint8_t> tokens, const model::FormulaOrigin& origin);

    // Sheet settings.
    void readWindow2(BiffData data);
    void readPane(BiffData data);
    void readSelection(BiffData data);
    void readZoom(BiffData data);
    void readColumns(BiffData data);
    void readRow(BiffData data);
    void readMergedCells(BiffData data);
    void readPageText(BiffData data, std::u16string& text) const;
    void readPageSetup(BiffData data);
    void readValidation(BiffData data);
    std::int32_t validationCode(std::span<const std::uint8_t> tokens, bool dateOrTime);

    TokenSource tokenSource() const;

    model::Workbook& book_;
    RecordReader records_;
    BiffVersion streamVersion_;
    // Set from the globals' BOF. It decides every string form (u8/u16 counts against code-page
    // bytes) and the token dialect.
    BiffVersion version_ = BiffVersion::Biff8;
    // Starts as a default converter and is replaced when a BIFF5 CODEPAGE names one it can
    // convert. tokenSource hands out the current pointer on each conversion.
    std::unique_ptr<io::CodePage> codePage_ = std::make_unique<io::CodePage>();
    FormatMap formats_;
    DataSheetDecoder decoder_;
    bool date1904_ = false;
    // Becomes true once any converted formula carries the volatile attribute; run reports it as
    // needsRecalculation.
    bool volatile_ = false;
    bool firstStyle_ = true;
    // One code shared by every formula the program cannot take. The reader holds the reference
    // from its creation, and each formula using it holds one more.
    std::int32_t placeholder_ = model::kNoHandle;
    // Cells dropped because their column is past the grid; run reports the count.
    int cellsOutsideGrid_ = 0;

    std::vector<std::int32_t> sharedStrings_; // each holds one reference until the read ends
    std::vector<PendingName> pendingNames_;
    // One entry per NAME record in file order, giving the workbook's name index or -1. It is
    // filled by installNames before any formula is converted.
    std::vector<int> nameIndices_;
    // The file's EXTERNSHEET entries in order, plus one ExternalBook index per SUPBOOK in order (0
    // for this workbook, -1 for none). Together they resolve BIFF8 3-D references.
    std::vector<ExternSheet> externSheets_;
    std::vector<int> supbookBooks_;

    // The announced sheets in BOUNDSHEET order: a workbook sheet index, or -1 for the data sheet.
    std::vector<int> announced_;
    int dataSheetPosition_ = -1;
    // The position in announced_ of the substream being read or coming next. It grows in
    // endSubstream only.
    std::size_t substreamsRead_ = 0;
    // The index of the first sheet whose WINDOW2 marks it selected; -1 until one does.
    int selectedSheet_ = -1;

    // Within a substream.
    bool inGlobals_ = true;
    bool inSubstream_ = false;
    // Set for chart and macro substreams, whose records are passed over until their EOF.
    bool skipping_ = false;
    // Set for the data sheet's substream, whose text cells go to decoder_ rather than to a sheet.
    bool dataMode_ = false;
    // The nesting of BOF ... EOF pairs inside a substream. Records are dispatched only at depth 0.
    int depth_ = 0;
    model::Sheet* sheet_ = nullptr;
    // WINDOW2's flags, top row and left column, kept for readPane. They are reset at each BOF, so
    // a PANE read before its sheet's WINDOW2 sees no frozen flag and is ignored.
    std::uint16_t windowFlags_ = 0;
    std::uint16_t windowTop_ = 0;
    std::uint16_t windowLeft_ = 0;
    // Cells are named by position, never by formula record: a later record for the same cell
    // frees the record, and its handle may be given to another formula.
    std::optional<std::uint32_t> pendingString_; // the formula cell awaiting its STRING
    // The shared formula groups of the current substream, keyed by cellKey of the group's anchor
    // (its first cell).
    std::unordered_map<std::uint32_t, SharedFormula> shared_;
    // For each anchor whose SHRFMLA has not come yet, the cell keys of the members that named it,
    // in record order.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> awaitingShared_;
};

// Gives back the references the reader kept for itself. Cells hold their own: readLabelSst and
// giveSharedCode add one for each cell.
Reader::~Reader() {
    for (const std::int32_t text : sharedStrings_)
        model::stringPool().release(text);
    for (const auto& [key, formula] : shared_)
        model::formulaPool().release(formula.code);
    if (placeholder_ != model::kNoHandle)
        model::formulaPool().release(placeholder_);
}

// When the records leave an error pending, finish is skipped and the result is returned as it was
// first built.
ReadResult Reader::run() {
    ReadResult result;
    if (!readFirstBof())
        return result;
    readRecords();
    if (model::errorPending())
        return result;
    finish();
    result.ok = !model::errorPending();
    result.needsRecalculation = volatile_;
    result.cellsOutsideGrid = cellsOutsideGrid_;
    result.version = version_;
    return result;
}

// The version comes from the globals' BOF; a stream that does not start with one is no
// workbook at all.
bool Reader::readFirstBof() {
    // An error already set while reading the first record is kept. Only otherwise is the stream
    // called not a workbook.
    if (!records_.next() || records_.type() != static_cast<std::uint16_t>(Biff::Bof)) {
        if (!model::errorPending())
            model::setError(ErrorCode::NotExcelWorkbook);
        return false;
    }
    version_ = versionOfBof(records_.data(), streamVersion_);
    return true;
}

// Records go to the globals until their EOF, then to one substream per announced sheet. BOF and
// EOF records are matched by depth_, so embedded charts stay inside their sheet.
void Reader::readRecords() {
    while (!stopped() && records_.next()) {
        const auto type = static_cast<Biff>(records_.type());
        if (inGlobals_) {
            dispatchGlobal(type);
            continue;
        }
        // Between substreams only a BOF matters. Once every announced sheet has been read, or none
        // was announced, reading stops without looking at later records.
        if (!inSubstream_) {
            if (type == Biff::Bof)
                beginSubstream();
            if (substreamsRead_ >= announced_.size())
                return;
            continue;
        }
        if (type == Biff::Bof) {
            ++depth_;
        } else if (type == Biff::Eof) {
            // An EOF that closes an embedded BOF only lowers the depth; the substream's own EOF
            // comes at depth 0.
            if (depth_ > 0) {
                --depth_;
                continue;
            }
            endSubstream();
            // After the last announced substream ends, any records that follow are left unread.
            if (substreamsRead_ >= announced_.size())
                return;
        } else if (depth_ == 0 && !skipping_) {
            if (dataMode_)
                dispatchDataSheet(type);
            else
                dispatchSheet(type);
        }
    }
}

// ---- Globals ------------------------------------------------------------------------------

void Reader::dispatchGlobal(Biff type) {
    // Each reader gets its own copy of the cursor, so every field is read from the start of the
    // record.
    const BiffData data = records_.cursor();
    const bool biff8 = version_ == BiffVersion::Biff8;
    switch (type) {
    case Biff::Eof:
        endGlobals();
        break;
    case Biff::Protect:
        book_.setStructureProtected(BiffData(data).u16() == 1);
        break;
    case Biff::ExternSheet:
        if (biff8)
            readExternSheet(data);
        break;
    case Biff::Name:
        readName(data);
        break;
    case Biff::DateMode:
        date1904_ = BiffData(data).u16() == 1;
        break;
    case Biff::FilePass:
        // The error stops readRecords at the next record, so nothing of an encrypted file is read
        // past this point.
        model::setError(ErrorCode::PasswordProtected);
        break;
    case Biff::Font:
        readFont();
        break;
    case Biff::Window1:
        if (biff8)
            book_.setSheetTabsShown((BiffData(records_.data(), 8).u16() & 0x0020) != 0);
        break;
    case Biff::CodePage:
        // BIFF8 texts are UTF-16, so only a BIFF5 file needs the code page.
        if (!biff8)
            readCodePage(data);
        break;
    case Biff::BoundSheet:
        readBoundSheet(data);
        break;
    case Biff::Palette:
        readPalette(data);
        break;
    case Biff::Xf:
        readStyle();
        break;
    case Biff::Sst:
        if (biff8)
            readSharedStringTable();
        break;
    case Biff::SupBook:
        if (biff8)
            readSupBook(data);
        break;
    case Biff::Format:
        readFormat(data);
        break;
    default:
        break;
    }
}

// A code page the converter cannot handle leaves both the book's code page and the default
// converter as they were.
void Reader::readCodePage(BiffData data) {
    const int number = data.u16();
    if (data.ok() && io::canConvertCodePage(number)) {
        book_.setCodePage(number);
        codePage_ = std::make_unique<io::CodePage>(number);
    }
}

void Reader::readBoundSheet(BiffData data) {
    data.skip(4); // the stream position: substreams are taken in the order they come
    // Very hidden sheets, and the undefined state 3, become internal sheets.
    const auto visibility = static_cast<model::SheetVisibility>(std::min(data.u8() & 0x03, 2));
    data.skip(1);
    const std::u16string name =
        version_ == BiffVersion::Biff8 ? data.string8Count() : data.bytes8Length(*codePage_);
    if (!data.ok())
        return;
    // Only the first sheet with the data sheet's name becomes the data sheet. It takes slot -1 in
    // announced_, so its substream is sent to decoder_; a second sheet with that name is announced
    // as an ordinary sheet.
    if (name == kDataSheetName && dataSheetPosition_ < 0) {
        dataSheetPosition_ = static_cast<int>(announced_.size());
        announced_.push_back(-1);
        return;
    }
    const int index = addAnnouncedSheet(book_, name);
    // A sheet addAnnouncedSheet refuses (negative index) gets no slot in announced_.
    if (index < 0)
        return;
    book_.sheet(index).setVisibility(visibility);
    announced_.push_back(index);
}

// Each entry is 4 bytes: red, green, blue and one skipped byte. They are stored as blue << 16 |
// green << 8 | red, so bytes FF 80 00 xx give 0x0080FF. A record that runs short ends the loop
// early, and the palette is still marked changed.
void Reader::readPalette(BiffData data) {
    const std::size_t count = std::min<std::size_t>(data.u16(), kMaxPaletteColours);
    model::Palette& palette = book_.palette();
    for (std::size_t i = 0; i < count && data.remaining() >= 4; ++i) {
        const std::uint32_t red = data.u8();
        const std::uint32_t green = data.u8();
        const std::uint32_t blue = data.u8();
        data.skip(1);
        palette.colours[i] = red | green << 8 | blue << 16;
    }
    palette.changed = true;
}

void Reader::readFont() {
    model::FontRecord font{};
    if (!fontFromRecord(records_.data(), version_, *codePage_, font))
        return;
    // Excel numbers its fonts without a number 4: the fifth font read is font 5.
    if (book_.fontCount() == 4)
        book_.addFont(font);
    book_.addFont(font);
}

void Reader::readStyle() {
    model::StyleRecord style{};
    if (!styleFromXf(records_.data(), version_, style))
        return;
    // The file's format number at offset 2 of the XF is translated by formats_ into the program's
    // format index.
    style.numberFormat =
        static_cast<std::uint16_t>(formats_.formatFor(BiffData(records_.data(), 2).u16()));
    // Fonts come before the styles that name them; a style naming none takes font 0.
    if (style.font >= book_.fontCount())
        style.font = 0;
    // The first XF is Excel's Normal style; it becomes the default cell style.
    if (firstStyle_)
        style.protection = 1;
    firstStyle_ = false;
    book_.addStyle(style);
}

void Reader::readFormat(BiffData data) {
    const int number = data.u16();
    const std::u16string code =
        version_ == BiffVersion::Biff8 ? data.string16Count() : data.bytes8Length(*codePage_);
    if (data.ok())
        formats_.define(number, code);
}

// Names are converted once the globals end, so that a name may use a name defined after it.
void Reader::readName(BiffData data) {
    // The name length sits at offset 3 and the token length at offset 4, and the name starts at
    // offset 14. BIFF8 names are read as characters, and BIFF5 names as code-page bytes.
    data.skip(3);
    const std::size_t nameLength = data.u8();
    const std::size_t tokenLength = data.u16();
    data.skip(8);
    const std::u16string name = version_ == BiffVersion::Biff8
                                    ? data.characters(nameLength)
                                    : codePage_->decode(data.bytes(nameLength));
    const auto tokens = data.bytes(tokenLength);
    // Auto_Open and Auto_Close are not kept, but still count, so later names keep their numbers.
    if (!data.ok() || name.empty() || name[0] == 1 || name[0] == 2) {
        pendingNames_.push_back({});
        return;
    }
    pendingNames_.push_back({name, std::vector<std::uint8_t>(tokens.begin(), tokens.end())});
}

// Works in two passes. The first registers every kept name with no code, so nameIndices_ is
// complete. The second converts the tokens, so NAME 0 can refer to NAME 1 because nameIndices_[1]
// already exists.
void Reader::installNames() {
    nameIndices_.clear();
    for (const PendingName& pending : pendingNames_)
        nameIndices_.push_back(
            pending.name.empty() ? -1 : book_.setName(pending.name, model::kNoHandle));
    for (std::size_t i = 0; i < pendingNames_.size(); ++i) {
        const PendingName& pending = pendingNames_[i];
        if (nameIndices_[i] < 0 || pending.tokens.empty())
            continue;
        // Names are converted with a zero origin. Unsupported tokens give the placeholder, and
        // only running out of memory gives no code, which leaves the name without one.
        const std::int32_t code = convert(pending.tokens, model::FormulaOrigin{});
        if (code != model::kNoHandle)
            book_.setName(pending.name, code);
    }
    pendingNames_.clear();
}

// SUPBOOK records are numbered in the order read, and those numbers index supbookBooks_ for
// EXTERNSHEET entries. Exactly one entry is pushed per record.
void Reader::readSupBook(BiffData data) {
    const std::size_t sheetCount = data.u16();
    // The marker is read from a copy of the rest of the record, so data still points at the path
    // string when the record is an external book.
    const std::uint16_t marker = BiffData(data.rest()).u16();
    if (marker == kSupbookSelf) {
        supbookBooks_.push_back(0);
        return;
    }
    if (marker == kSupbookAddIns) {
        supbookBooks_.push_back(-1);
        return;
    }
    const auto [path, name] = decodeBookPath(data.string16Count());
    if (!data.ok() || name.empty()) {
        supbookBooks_.push_back(-1);
        return;
    }
    const int book = book_.findOrAddExternalBook(path, name);
    // Each sheet name the record lists is looked up with findSheet in that book. The loop stops at
    // the first string that runs past the record.
    for (std::size_t i = 0; i < sheetCount && data.ok(); ++i) {
        const std::u16string sheet = data.string16Count();
        if (data.ok())
            book_.findSheet(sheet, book);
    }
    supbookBooks_.push_back(book);
}

// Entries are 6 bytes each, appended in file order. An entry's position in externSheets_ is the
// index that 3-D reference tokens use.
void Reader::readExternSheet(BiffData data) {
    const std::size_t count = data.u16();
    for (std::size_t i = 0; i < count && data.remaining() >= 6; ++i) {
        ExternSheet entry;
        entry.book = data.u16();
        entry.firstSheet = data.u16();
        entry.lastSheet = data.u16();
        externSheets_.push_back(entry);
    }
}

void Reader::readSharedStringTable() {
    // Each string keeps one pool reference in sharedStrings_, so an SST index is a position in
    // that vector. If the pool cannot take a string, the callback returns false.
    readSharedStrings(records_, [this](std::u16string&& text) {
        const std::int32_t handle = model::stringPool().addText(text);
        if (handle == model::kNoHandle)
            return false;
        sharedStrings_.push_back(handle);
        return true;
    });
}

// Cells come after the globals: from here on style 0 and the program's fixed fonts 0-5
// exist, whatever the file held.
void Reader::endGlobals() {
    // Names are installed here, once every NAME, SUPBOOK and EXTERNSHEET record has been read. For
    // example, a file with three fonts gets the program's default fonts 3 onward added.
    inGlobals_ = false;
    installNames();
    if (book_.styleCount() == 0)
        book_.addStyle(model::defaultStyle());
    const auto fixedFonts = model::defaultFonts();
    for (auto i = static_cast<std::size_t>(book_.fontCount()); i < fixedFonts.size(); ++i)
        book_.addFont(fixedFonts[i]);
}

// ---- Substreams ---------------------------------------------------------------------------

void Reader::beginSubstream() {
    // A BOF beyond the announced sheets starts nothing; inSubstream_ stays false.
    if (substreamsRead_ >= announced_.size())
        return;
    // The substream kind is the u16 at offset 2 of the BOF.
    const std::uint16_t kind = BiffData(records_.data(), 2).u16();
    const int target = announced_[substreamsRead_];
    inSubstream_ = true;
    depth_ = 0;
    dataMode_ = target < 0;
    skipping_ = false;
    sheet_ = nullptr;
    windowFlags_ = windowTop_ = windowLeft_ = 0;
    if (dataMode_)
        return;
    sheet_ = &book_.sheet(target);
    // A chart sheet holds series caches, a macro sheet macros: neither has cells of ours.
    if (kind == kSubstreamChart || kind == kSubstreamMacroSheet) {
        sheet_->setVisibility(model::SheetVisibility::Internal);
        skipping_ = true;
    }
}

// Shared formula groups belong to one substream. Members still waiting for their group keep the
// placeholder.
void Reader::endSubstream() {
    inSubstream_ = false;
    ++substreamsRead_;
    pendingString_.reset();
    for (const auto& [key, formula] : shared_)
        model::formulaPool().release(formula.code);
    shared_.clear();
    awaitingShared_.clear();
}

void Reader::dispatchSheet(Biff type) {
    const BiffData data = records_.cursor();
    model::PageSetup& page = sheet_->pageSetup();
    switch (type) {
    case Biff::Blank2:
    case Biff::Blank:
        readBlank(data);
        break;
    case Biff::BoolErr2:
    case Biff::BoolErr:
        readBoolErr(data);
        break;
    case Biff::Formula:
    case Biff::Formula3:
    case Biff::Formula4:
        readFormula(data);
        break;
    case Biff::String2:
    case Biff::String:
        readString(data);
        break;
    case Biff::Protect:
        sheet_->setProtected(BiffData(data).u16() == 1);
        break;
    case Biff::Header:
        readPageText(data, page.header);
        break;
    case Biff::Footer:
        readPageText(data, page.footer);
        break;
    case Biff::Selection:
        readSelection(data);
        break;
    case Biff::LeftMargin:
        page.leftMargin = BiffData(data).f64();
        break;
    case Biff::RightMargin:
        page.rightMargin = BiffData(data).f64();
        break;
    case Biff::TopMargin:
        page.topMargin = BiffData(data).f64();
        break;
    case Biff::BottomMargin:
        page.bottomMargin = BiffData(data).f64();
        break;
    case Biff::Pane:
        readPane(data);
        break;
    case Biff::ColInfo:
        readColumns(data);
        break;
    case Biff::Scl:
        readZoom(data);
        break;
    case Biff::MulRk:
        readMulRk(data);
        break;
    case Biff::MulBlank:
        readMulBlank(data);
        break;
    case Biff::RString:
    case Biff::Label:
        readLabel(data);
        break;
    case Biff::MergedCells:
        readMergedCells(data);
        break;
    case Biff::LabelSst:
        readLabelSst(data);
        break;
    case Biff::Number:
        readNumber(data);
        break;
    case Biff::Row:
        readRow(data);
        break;
    case Biff::Window2:
        readWindow2(data);
        break;
    case Biff::Rk:
        readRk(data);
        break;
    case Biff::ShrFmla:
        readSharedFormula(data);
        break;
    case Biff::PageSetup:
        readPageSetup(data);
        break;
    case Biff::Dv:
        readValidation(data);
        break;
    default:
        break;
    }
}

// Every record of the data sheet is read as row, column and XF, but only LABEL, RSTRING and
// LABELSST reach the decoder. A LABELSST text is copied out of the pool, so no reference is taken.
void Reader::dispatchDataSheet(Biff type) {
    BiffData data = records_.cursor();
    const int row = data.u16();
    const int column = data.u16();
    data.skip(2);
    std::u16string text;
    switch (type) {
    case Biff::RString:
    case Biff::Label:
        text = labelText(data);
        break;
    case Biff::LabelSst: {
        const std::uint32_t number = data.u32();
        if (!data.ok() || number >= sharedStrings_.size())
            return;
        text = model::stringPool().text(sharedStrings_[number]);
        break;
    }
    default:
        return;
    }
    if (data.ok())
        decoder_.decodeCell(column, row, text);
}

std::u16string Reader::labelText(BiffData& data) const {
    return version_ == BiffVersion::Biff8 ? data.string16Count() : data.bytes16Length(*codePage_);
}

// ---- Cells --------------------------------------------------------------------------------

int Reader::styleAt(int style) const {
    // An XF number past the table falls back to style 0, which exists once the globals end. For
    // example, XF 300 in a book of 50 styles gives 0.
    return style < book_.styleCount() ? style : 0;
}

// A number takes the kind of its style's format. Dates of a 1904-based file move to the 1900
// base; a time of day alone does not move.
CellValue Reader::numberValue(double number, int style) const {
    if (!std::isfinite(number))
        return CellValue::error(model::ErrorValue::Num);
    const int formatIndex = book_.style(style).numberFormat;
    // A style whose format index is past the table leaves the value a plain number.
    if (formatIndex >= book_.formatCount())
        return CellValue::number(number);
    const model::NumberFormat& format = book_.format(formatIndex);
    if (format.kind != model::FormatKind::DateTime)
        return CellValue::number(number);
    // Only formats with a date part move; a time-only format has an empty date picture. So in a
    // 1904 file, 0.5 under a time format stays 0.5, while 100 under a date format becomes 1562.
    if (date1904_ && !format.datePicture.empty())
        number += kDays1904;
    return CellValue::dateTime(number);
}

// Stores a value the caller owns; a cell outside the grid is counted and dropped.
void Reader::store(int column, int row, int style, CellValue value) {
    // Any cell record after a FORMULA means a later STRING no longer belongs to that formula.
    pendingString_.reset();
    if (!validColumn(column)) {
        ++cellsOutsideGrid_;
        // A dropped cell gives back whatever the caller's value held, such as a text reference.
        model::releaseValue(value, nullptr);
        return;
    }
    sheet_->writeCell(column, row, model::Cell{value, static_cast<std::int16_t>(styleAt(style))});
}

void Reader::readBlank(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    const int style = data.u16();
    if (data.ok())
        store(column, row, style, CellValue::empty());
}

void Reader::readMulBlank(BiffData data) {
    const int row = data.u16();
    const int first = data.u16();
    // After the row and first column, each entry is a u16 XF, and the record ends with a u16 last
    // column. For example, 8 remaining bytes give 3 cells, and fewer than 2 give none.
    const std::size_t count = data.remaining() >= 2 ? (data.remaining() - 2) / 2 : 0;
    for (std::size_t i = 0; i < count && data.ok(); ++i)
        store(first + static_cast<int>(i), row, data.u16(), CellValue::empty());
}

void Reader::readBoolErr(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    const int style = data.u16();
    const std::uint8_t value = data.u8();
    const bool isError = data.u8() != 0;
    if (!data.ok())
        return;
    // The stored byte is taken as the error code as it stands, with no check against the known
    // errors.
    store(column, row, style,
          isError ? CellValue::error(static_cast<model::ErrorValue>(value))
                  : CellValue::boolean(value != 0));
}

void Reader::readNumber(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    // styleAt comes first because numberValue indexes book_.style directly.
    const int style = styleAt(data.u16());
    const double number = data.f64();
    if (data.ok())
        store(column, row, style, numberValue(number, style));
}

void Reader::readRk(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    const int style = styleAt(data.u16());
    const std::uint32_t rk = data.u32();
    if (data.ok())
        store(column, row, style, numberValue(rkNumber(rk), style));
}

void Reader::readMulRk(BiffData data) {
    const int row = data.u16();
    const int first = data.u16();
    // Entries are 6 bytes each (XF and RK) before the 2-byte last column. For example, 14
    // remaining bytes give 2 cells.
    const std::size_t count = data.remaining() >= 2 ? (data.remaining() - 2) / 6 : 0;
    for (std::size_t i = 0; i < count && data.ok(); ++i) {
        const int style = styleAt(data.u16());
        const double number = rkNumber(data.u32());
        store(first + static_cast<int>(i), row, style, numberValue(number, style));
    }
}

void Reader::readLabel(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    const int style = data.u16();
    const std::u16string text = labelText(data);
    if (!data.ok())
        return;
    const std::int32_t handle = model::stringPool().addText(text);
    // A text the pool cannot take leaves the cell out.
    if (handle != model::kNoHandle)
        store(column, row, style, CellValue::text(handle));
}

void Reader::readLabelSst(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    const int style = data.u16();
    const std::uint32_t number = data.u32();
    if (!data.ok() || number >= sharedStrings_.size())
        return;
    const std::int32_t handle = sharedStrings_[number];
    // The cell takes its own reference; the reader's reference in sharedStrings_ is released only
    // in the destructor.
    model::stringPool().addRef(handle);
    store(column, row, style, CellValue::text(handle));
}

CellValue Reader::cachedResult(BiffData& data, int style, bool& stringFollows) const {
    stringFollows = false;
    const auto bytes = data.bytes(8);
    if (bytes.size() != 8)
        return CellValue::empty();
    // A non-number result is marked by bytes 6 and 7 both 0xFF. Anything else is the cached
    // double.
    if (bytes[6] != 0xFF || bytes[7] != 0xFF)
        return numberValue(BiffData(bytes).f64(), style);
    switch (bytes[0]) {
    case 0:
        // A text result arrives in the STRING record that follows, so the cell starts empty. Type
        // 3 and unknown types also give an empty result.
        stringFollows = true;
        return CellValue::empty();
    case 1:
        return CellValue::boolean(bytes[2] != 0);
    case 2:
        return CellValue::error(static_cast<model::ErrorValue>(bytes[2]));
    default:
        return CellValue::empty();
    }
}

void Reader::readFormula(BiffData data) {
    const int row = data.u16();
    const int column = data.u16();
    const int style = styleAt(data.u16());
    bool stringFollows = false;
    CellValue result = cachedResult(data, style, stringFollows);
    // Bytes 14 to 19 are passed over; the token length then sits at offset 20.
    data.skip(6); // option flags and the reserved word
    const auto tokens = data.bytes(data.u16());
    // Any FORMULA cancels an earlier formula's wait for its STRING, even when this record is then
    // dropped.
    pendingString_.reset();
    if (!data.ok())
        return;
    if (!validColumn(column)) {
        ++cellsOutsideGrid_;
        model::releaseValue(result, nullptr);
        return;
    }
    const model::FormulaOrigin origin{row, column, sheet_->index()};
    const bool partOfGroup = !tokens.empty() && tokens[0] == kTokenExp;
    // A group member takes the placeholder until its group's code is known.
    const std::int32_t code = partOfGroup ? placeholder() : convert(tokens, origin);
    // No code means memory ran out or the placeholder could not be made; the cached result is
    // given back.
    if (code == model::kNoHandle) {
        model::releaseValue(result, nullptr);
        return;
    }
    const CellValue formula = model::newFormulaValue(code, origin, result);
    if (formula.kind != model::ValueKind::FormulaLink)
        return;
    sheet_->writeCell(column, row, model::Cell{formula, static_cast<std::int16_t>(style)});
    // formula.asInteger() is the formula's record number in formulaStore.
    keepResultIfUnsupported(formula.asInteger());
    if (partOfGroup)
        joinSharedFormula(BiffData(tokens, 1), column, row);
    // This is set only after writeCell, so readString finds the formula at this key.
    if (stringFollows)
        pendingString_ = cellKey(column, row);
}

// A member of a shared formula takes the group's code once it is known: now when the group's
// SHRFMLA came before, or when it comes. Only the group its ptgExp names is joined, so a
// group never makes cells that the file does not hold.
void Reader::joinSharedFormula(BiffData anchor, int column, int row) {
    // The ptgExp payload names the group's anchor: its row, then its column.
    const int anchorRow = anchor.u16();
    const int anchorColumn = anchor.u16();
    if (!anchor.ok())
        return;
    const std::uint32_t key = cellKey(anchorColumn, anchorRow);
    const auto group = shared_.find(key);
    // When the SHRFMLA has not come yet, the member waits under its anchor's key until
    // readSharedFormula arrives.
    if (group == shared_.end())
        awaitingShared_[key].push_back(cellKey(column, row));
    else
        giveSharedCode(column, row, group->second);
}

// Replaces the placeholder of a member cell that is still waiting for its group's code.
void Reader::giveSharedCode(int column, int row, const SharedFormula& group) {
    // A member outside the group's rectangle keeps the placeholder.
    if (!group.area.contains(column, row))
        return;
    model::Formula* formula = sheet_->formulaAt(column, row);
    // Only a cell that still holds the placeholder is changed. A group whose own tokens could not
    // be converted has the placeholder as its code, so it changes nothing.
    if (!formula || formula->code != placeholder_ || group.code == placeholder_)
        return;
    // Swaps references: the cell gives up its hold on the placeholder and takes one on the group's
    // code.
    model::formulaPool().release(formula->code);
    model::formulaPool().addRef(group.code);
    formula->code = group.code;
    // Puts the formula back into the recalculation chain, which keepResultIfUnsupported had taken
    // it out of.
    book_.chain().append(sheet_->readCell(column, row).value.asInteger());
}

// A formula the program cannot compute stays out of the recalculation chain: recalculating
// would replace the result the file stored by the placeholder's error. Joining a shared
// formula group puts a member back.
void Reader::keepResultIfUnsupported(std::int32_t record) {
    if (model::formulaStore()[record].code == placeholder_)
        book_.chain().unlink(record);
}

void Reader::readString(BiffData data) {
    if (!pendingString_)
        return;
    const std::uint32_t key = *pendingString_;
    pendingString_.reset();
    // Splits the key packed by readFormula: the column from the low 16 bits, the row from the high
    // ones.
    model::Formula* formula =
        sheet_->formulaAt(static_cast<std::uint16_t>(key), static_cast<int>(key >> 16));
    const std::u16string text = labelText(data);
    // The text is read even when the formula is gone, but then it is thrown away.
    if (!formula || !data.ok())
        return;
    const std::int32_t handle = model::stringPool().addText(text);
    if (handle == model::kNoHandle)
        return;
    // The old result, empty for a text result, is given back before the text replaces it.
    model::releaseValue(formula->result, nullptr);
    formula->result = CellValue::text(handle);
}

void Reader::readSharedFormula(BiffData data) {
    model::RangeRef area;
    area.firstRow = data.u16();
    area.lastRow = data.u16();
    // SHRFMLA gives columns as single bytes, unlike the u16 columns of cell records.
    area.firstColumn = data.u8();
    area.lastColumn = data.u8();
    data.skip(2);
    const auto tokens = data.bytes(data.u16());
    if (!data.ok() || area.firstRow > area.lastRow || area.firstColumn > area.lastColumn)
        return;
    const std::uint32_t key = cellKey(area.firstColumn, area.firstRow);
    // A second SHRFMLA for the same anchor is ignored; the first group keeps the anchor.
    if (shared_.contains(key))
        return;
    // The tokens are converted with the anchor cell as origin, and relative offsets are taken as
    // they stand.
    const std::int32_t code =
        convert(tokens, model::FormulaOrigin{area.firstRow, area.firstColumn, sheet_->index()});
    if (code == model::kNoHandle)
        return;
    // The group is stored before members are resolved, so giveSharedCode sees the code this record
    // just made.
    const SharedFormula& group = shared_[key] = SharedFormula{area, code};
    const auto waiting = awaitingShared_.find(key);
    if (waiting == awaitingShared_.end())
        return;
    for (const std::uint32_t member : waiting->second)
        giveSharedCode(static_cast<std::uint16_t>(member), static_cast<int>(member >> 16), group);
    awaitingShared_.erase(waiting);
}

// The code of formulas the program cannot take: the error NA, with the cached result kept.
std::int32_t Reader::placeholder() {
    // The code is made on first use only. Each call adds one reference for the caller on top of
    // the reader's own.
    if (placeholder_ == model::kNoHandle) {
        placeholder_ = newPlaceholderCode();
        if (placeholder_ == model::kNoHandle)
            return model::kNoHandle;
    }
    model::formulaPool().addRef(placeholder_);
    return placeholder_;
}

std::int32_t Reader::convert(std::span<const std::uint8_t> tokens,
                             const model::FormulaOrigin& origin) {
    const ConvertedFormula converted = readFormulaTokens(tokens, origin, tokenSource());
    volatile_ = volatile_ || converted.isVolatile;
    if (converted.code != model::kNoHandle)
        return converted.code;
    // Any failure other than running out of memory gives the placeholder, so the cell keeps the
    // result the file stored.
    return model::outOfMemoryPending() ? model::kNoHandle : placeholder();
}

TokenSource Reader::tokenSource() const {
    // Rebuilt for each conversion, so it sees the tables and name indices as they stand at that
    // moment.
    TokenSource source;
    source.dialect = version_ == BiffVersion::Biff8 ? TokenDialect::Biff8 : TokenDialect::Biff5;
    source.externSheets = externSheets_;
    source.externalBookOfSupbook = supbookBooks_;
    source.nameIndices = nameIndices_;
    source.dataSheetPosition = dataSheetPosition_;
    source.codePage = codePage_.get();
    return source;
}

// ---- Sheet settings -----------------------------------------------------------------------

void Reader::readWindow2(BiffData data) {
    // WINDOW2 opens with the option flags, then the top row, then the left column.
    windowFlags_ = data.u16();
    windowTop_ = data.u16();
    windowLeft_ = data.u16();
    if (!data.ok())
        return;
    model::SheetView& view = sheet_->view();
    view.gridlinesShown = (windowFlags_ & kShowGridlines) != 0;
    view.zeroValuesShown = (windowFlags_ & kShowZeroValues) != 0;
    // Row and column titles are always hidden in a read sheet, whatever the flags say.
    view.titlesShown = false;
    if (windowTop_ != kNoRow) {
        view.topRow = windowTop_;
        view.leftColumn = static_cast<std::int16_t>(clampColumn(windowLeft_));
    }
    if ((windowFlags_ & kSelectedSheet) && selectedSheet_ < 0)
        selectedSheet_ = sheet_->index();
}

// Only frozen panes are taken: the numbers of split panes are distances, not counts.
void Reader::readPane(BiffData data) {
    const int columns = data.u16();
    const int rows = data.u16();
    if (!data.ok() || !(windowFlags_ & kFrozenPanes))
        return;
    model::SheetView& view = sheet_->view();
    const int left = clampColumn(windowLeft_);
    // A top row of 0xFFFF counts as row 0 when frozen rows are placed.
    const int top = windowTop_ == kNoRow ? 0 : windowTop_;
    // Frozen columns are kept only while the last one stays before the grid's last column. With
    // left 0 and 2 columns, columns 0-1 freeze and the view starts at column 2 or later.
    view.columnsFrozen = columns > 0 && left + columns - 1 < model::kLastColumn;
    if (view.columnsFrozen) {
        view.firstFrozenColumn = static_cast<std::int16_t>(left);
        view.lastFrozenColumn = static_cast<std::int16_t>(left + columns - 1);
        view.leftColumn = std::max(view.leftColumn, static_cast<std::int16_t>(left + columns));
    }
    // Rows follow the same rule; with top 0 and 3 rows, rows 0-2 freeze and the view starts at row
    // 3 or later.
    view.rowsFrozen = rows > 0 && top + rows - 1 < model::kLastRow;
    if (view.rowsFrozen) {
        view.firstFrozenRow = static_cast<std::uint16_t>(top);
        view.lastFrozenRow = static_cast<std::uint16_t>(top + rows - 1);
        view.topRow = std::max(view.topRow, static_cast<std::uint16_t>(top + rows));
    }
}

void Reader::readSelection(BiffData data) {
    // Layout: one skipped byte, the active row and column, two skipped bytes, the range count,
    // then the first range with single-byte columns.
    data.skip(1);
    const std::uint16_t activeRow = data.u16();
    const int activeColumn = data.u16();
    data.skip(2);
    const std::size_t count = data.u16();
    model::RangeRef first;
    first.firstRow = data.u16();
    first.lastRow = data.u16();
    first.firstColumn = static_cast<std::int16_t>(data.u8());
    first.lastColumn = static_cast<std::int16_t>(data.u8());
    if (!data.ok() || activeRow == kNoRow || first.firstRow == kNoRow || first.lastRow == kNoRow ||
        !validColumn(activeColumn))
        return;
    model::SheetView& view = sheet_->view();
    view.activeRow = activeRow;
    view.activeColumn = static_cast<std::int16_t>(activeColumn);
    const bool ordered = first.firstRow <= first.lastRow && first.firstColumn <= first.lastColumn;
    // Only a selection of exactly one ordered range is kept. Any other count, such as 3, shrinks
    // the selection to the active cell.
    view.selection = count == 1 && ordered ? first
                                           : model::RangeRef{activeRow, view.activeColumn,
                                                             activeRow, view.activeColumn};
}

void Reader::readZoom(BiffData data) {
    const int numerator = data.u16();
    const int denominator = data.u16();
    // The ratio is taken as a percentage: 3/4 gives 75, and 1/10 gives 10, which is clamped to 25.
    // A zero denominator leaves the zoom as it was.
    if (data.ok() && denominator != 0)
        sheet_->setZoom(std::clamp(numerator * 100 / denominator, kMinZoom, kMaxZoom));
}

// COLINFO holds the first and last column, width, XF and flags. Only the last column is clamped,
// so a first column past the grid drops the record.
void Reader::readColumns(BiffData data) {
    const int first = data.u16();
    const int last = clampColumn(data.u16());
    model::ColumnRecord record;
    record.width = data.u16();
    record.style = static_cast<std::int16_t>(styleAt(data.u16()));
    record.flags = data.u16();
    if (data.ok() && validColumn(first) && first <= last)
        sheet_->setColumnRecord(first, last, record);
}

void Reader::readRow(BiffData data) {
    const int row = data.u16();
    // Field offsets: height at 6, flags at 12, and the XF in the low 12 bits of the word at 14.
    data.skip(4);
    const std::uint16_t height = data.u16();
    data.skip(4);
    const std::uint16_t flags = data.u16();
    const std::uint16_t style = data.u16() & 0x0FFF;
    if (!data.ok())
        return;
    model::Row* record = sheet_->ensureRow(row);
    // A row the sheet will not make leaves the record unapplied.
    if (!record)
        return;
    record->height = height;
    record->flags = flags;
    // A row's style counts only when the row-has-style bit is set; otherwise it is 0.
    record->style = (flags & kRowHasStyle) ? static_cast<std::uint16_t>(styleAt(style)) : 0;
}

void Reader::readMergedCells(BiffData data) {
    const std::size_t count = data.u16();
    // Each range is 8 bytes. Invalid ranges are skipped, but the loop goes on to the next.
    for (std::size_t i = 0; i < count && data.remaining() >= 8; ++i) {
        if (const std::optional<model::RangeRef> range = readRangeAddress(data))
            sheet_->addMerged(*range);
    }
}

void Reader::readPageText(BiffData data, std::u16string& text) const {
    // An empty HEADER or FOOTER record, or one that runs short, leaves the text as it was.
    if (data.remaining() == 0)
        return;
    std::u16string read =
        version_ == BiffVersion::Biff8 ? data.string16Count() : data.bytes8Length(*codePage_);
    if (data.ok())
        text = std::move(read);
}

void Reader::readPageSetup(BiffData data) {
    model::PageSetupWords words;
    words.first = static_cast<std::int32_t>(data.u32());
    const auto reserved = data.bytes(sizeof words.reserved);
    for (std::int32_t& word : words.words)
        word = static_cast<std::int32_t>(data.u32());
    // The raw setup words are copied only when the whole record was read.
    if (!data.ok())
        return;
    std::copy(reserved.begin(), reserved.end(), words.reserved);
    sheet_->pageSetup().words = words;
}

// ---- Validation rules ---------------------------------------------------------------------

namespace {

// The token code of a string constant, the only form explicitList takes.
constexpr std::uint8_t kTokenString = 0x17;

// Excel writes a text a rule does not have as one NUL character.
std::optional<std::u16string> ruleText(BiffData& data) {
    std::u16string text = data.string16Count();
    if (text == std::u16string(1, u'\0'))
        return std::nullopt;
    return text;
}

// The items of an explicit list: one string constant whose items are separated by NULs.
std::optional<std::vector<std::u16string>> explicitList(std::span<const std::uint8_t> tokens) {
    if (tokens.empty() || tokens[0] != kTokenString)
        return std::nullopt;
    BiffData data(tokens, 1);
    const std::u16string joined = data.string8Count();
    if (!data.ok())
        return std::nullopt;
    std::vector<std::u16string> items;
    for (std::size_t from = 0;;) {
        const std::size_t end = std::min(joined.find(u'\0', from), joined.size());
        items.push_back(joined.substr(from, end - from));
        if (end == joined.size())
            return items;
        from = end + 1;
    }
}

} // namespace

// A bound of a date or time rule that is a plain number is a date/time number.
std::int32_t Reader::validationCode(std::span<const std::uint8_t> tokens, bool dateOrTime) {
    if (tokens.empty())
        return model::kNoHandle;
    // Validation formulas are converted with a zero origin.
    const std::int32_t code = convert(tokens, model::FormulaOrigin{0, 0, 0});
    // The shared placeholder is never patched, since other formulas hold it too.
    if (code == model::kNoHandle || code == placeholder_ || !dateOrTime)
        return code;
    const std::span<std::uint8_t> bytes = model::formulaPool().mutableCode(code);
    // Only a code whose first opcode is a Number constant becomes a DateTime constant, patched in
    // the pool in place.
    if (!bytes.empty() && bytes[0] == static_cast<std::uint8_t>(formula::Opcode::Number))
        bytes[0] = static_cast<std::uint8_t>(formula::Opcode::DateTime);
    return code;
}

// DV: u32 options; four BIFF8 strings with 16-bit count (input title, error title, input
// message, error message); two formulas, each a u16 token length, two reserved bytes and the
// tokens; u16 range count and the ranges (first row, last row, first column, last column).
// BIFF5 files have no validation. A record that does not hold what it announces is dropped.
void Reader::readValidation(BiffData data) {
    if (version_ != BiffVersion::Biff8)
        return;
    model::ValidationRule rule;
    rule.flags = data.u32();
    rule.inputTitle = ruleText(data);
    rule.errorTitle = ruleText(data);
    rule.inputMessage = ruleText(data);
    rule.errorMessage = ruleText(data);
    const std::uint16_t length1 = data.u16();
    data.skip(2);
    const auto tokens1 = data.bytes(length1);
    const std::uint16_t length2 = data.u16();
    data.skip(2);
    const auto tokens2 = data.bytes(length2);
    const std::size_t count = data.u16();
    // The ranges must all fit in the record: 8 bytes each, checked before any rule is added.
    if (!data.ok() || data.remaining() < count * 8)
        return;
    const bool dateOrTime =
        rule.type() == model::ValidationType::Date || rule.type() == model::ValidationType::Time;
    const bool explicitItems =
        rule.type() == model::ValidationType::List && rule.has(model::kValidationExplicitList);
    if (explicitItems)
        rule.list = explicitList(tokens1);
    // An explicit list whose first token is not a string constant is taken as a formula instead.
    if (!rule.list)
        rule.setFormula1(validationCode(tokens1, dateOrTime));
    rule.setFormula2(validationCode(tokens2, dateOrTime));
    // A conversion that ran out of memory drops the whole rule.
    if (model::errorPending())
        return;
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<model::RangeRef> range = readRangeAddress(data))
            sheet_->validations().add(rule, *range, sheet_->validations().size());
    }
}

// ---- The end ------------------------------------------------------------------------------

// A workbook always has a sheet and an active one.
void Reader::finish() {
    // A stream that ended inside the globals still gets its names, its style 0 and its fixed
    // fonts.
    if (inGlobals_)
        endGlobals();
    if (book_.sheetCount() == 0)
        book_.addSheet();
    book_.setNextSheetNumber(book_.sheetCount() + 1);
    int active = selectedSheet_;
    // A selected sheet that is hidden, or no selected sheet at all, gives way to the first visible
    // sheet. When none is visible, sheet 0 becomes active.
    if (active < 0 || book_.sheet(active).visibility() != model::SheetVisibility::Visible) {
        active = 0;
        for (int i = 0; i < book_.sheetCount(); ++i) {
            if (book_.sheet(i).visibility() == model::SheetVisibility::Visible) {
                active = i;
                break;
            }
        }
    }
    book_.activateSheet(active);
    book_.chain().noteStructureChanged();
    for (int i = 0; i < book_.sheetCount(); ++i)
        book_.sheet(i).recomputeOutlineDepths();
}

} // namespace

ReadResult readWorkbookStream(model::Workbook& book, io::ByteStream& stream,
                              BiffVersion streamVersion) {
    // The reader lives only for this call, so its destructor gives back its own references once
    // run returns.
    Reader reader(book, stream, streamVersion);
    return reader.run();
}

} // namespace vexa::excel
