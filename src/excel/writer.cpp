// Writes a workbook as a BIFF8 or BIFF5 workbook stream, the mirror of the reader: what the
// reader takes from a file is what goes into one. Every sheet is written, in order, so sheet
// numbers in references need no translation; or, for a task's save of the current sheet, the
// active sheet alone (the file then holds no names, whose references would need it).
//
// Globals, in this order:
//   BOF, WRITEACCESS, CODEPAGE, TABID
//   BIFF5: EXTERNCOUNT, EXTERNSHEET per sheet, NAME per defined name
//   WINDOWPROTECT, PROTECT, PASSWORD, WINDOW1, DATEMODE
//   FONT (all but Excel's missing font 4), FORMAT, XF, STYLE, PALETTE (when changed)
//   BOUNDSHEET per sheet (stream positions patched once each sheet's BOF is written)
//   BIFF8: SST
//   EOF
// Each sheet:
//   BOF, CALCMODE, GUTS (when outlined), DEFAULTROWHEIGHT, COUNTRY (BIFF5), HEADER, FOOTER,
//   margins, PROTECT, DEFCOLWIDTH, COLINFO, DIMENSIONS, rows and cells in blocks of 32 rows
//   (numbers as RK or MULRK when they have an exact RK form, else NUMBER),
//   WINDOW2, SCL, PANE, SELECTION, MERGEDCELLS, EOF
// MERGEDCELLS goes into BIFF5 files too: older programs skip it, and merged cells survive a
// round trip through the program's own Excel 95 files.
//
// Formula cells go out as their cached results: the files hold no FORMULA records. Defined
// names go out in BIFF5 only, as NAME records with their formulas as tokens.

#include "excel.h"

#include "cell_formats.h"
#include "exchange.h"
#include "formula_tokens.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vexa::excel {
namespace {

using model::CellValue;
using model::ValueKind;

// BIFF8 records carry at most this many data bytes; longer data goes on in CONTINUE records.
constexpr std::size_t kMaxRecordData = 8224;
constexpr int kRowsPerBlock = 32;
constexpr int kMergedPerRecord = 1000;
// Excel keeps header and footer texts to this length.
constexpr std::size_t kMaxPageText = 255;

constexpr std::uint16_t kSubstreamGlobals = 0x0005;
constexpr std::uint16_t kSubstreamSheet = 0x0010;
constexpr std::uint16_t kBuildBiff8 = 0x18AF;
constexpr std::uint16_t kYearBiff8 = 1997;
constexpr std::uint32_t kHistoryBiff8 = 0x000040C1;
constexpr std::uint32_t kLowestVersionBiff8 = 0x00000106;
constexpr std::uint16_t kBuildBiff5 = 0x113D;
constexpr std::uint16_t kYearBiff5 = 1994;

// WINDOW1 geometry in twips, and its options: scroll bars and sheet tabs.
constexpr std::array<std::uint16_t, 4> kWindowGeometry = {360, 120, 11280, 6225};
constexpr std::uint16_t kWindowOptions = 0x0038;
constexpr std::uint16_t kSheetTabsOption = 0x0020;
constexpr std::uint16_t kTabRatio = 600;

// WINDOW2 option bits.
constexpr std::uint16_t kWindow2Always = 0x00A0;
constexpr std::uint16_t kShowGridlines = 0x0002;
constexpr std::uint16_t kShowTitles = 0x0004;
constexpr std::uint16_t kShowZeroValues = 0x0010;
constexpr std::uint16_t kActiveSheet = 0x0600;
constexpr std::uint16_t kFrozen = 0x0108;
constexpr std::uint32_t kAutomaticGridColour = 64;

constexpr std::uint16_t kRowOptionsAlways = 0x0100;
constexpr std::uint8_t kOwnSheetMarker = 0x03;
constexpr std::uint16_t kBuiltInName = 0x0020;
constexpr std::uint16_t kBuiltInStyle = 0x8000;
constexpr int kFirstCellXf = 15;
constexpr std::uint16_t kStyleXfWord = 0xFFF5;
constexpr std::uint16_t kCellXfWord = 0x0001;
constexpr std::uint16_t kDefaultCountry = 42;

// Program formats that go out as FORMAT records: the localized built-ins and the workbook's own.
constexpr bool formatWritten(int format) {
    return format == 3 || format == 4 || (format >= 6 && format != 15);
}

// Excel's built-in cell styles, by XF: Comma, Comma [0], Currency, Currency [0], Normal,
// Percent.
struct BuiltInStyle {
    std::uint16_t xf;
    std::uint8_t number;
};
constexpr std::array<BuiltInStyle, 6> kBuiltInStyles = {
    {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}}};

constexpr std::size_t toSize(int count) {
    return static_cast<std::size_t>(count);
}

// A cell task with an icon stays out of the file: the text ends where its icon begins.
std::u16string_view withoutCellTask(std::u16string_view text) {
    const std::size_t icon = text.find(u"#Icon:");
    if (icon == std::u16string_view::npos || text.find(u"#Task:") == std::u16string_view::npos)
        return text;
    return text.substr(0, icon);
}

// A standard XF of Excel: font, protection word and whether its attributes count as used.
model::StyleRecord standardXf(int font, std::uint16_t protection, bool used) {
    constexpr int kBottom = 2;
    constexpr std::uint16_t kAllUsed = 0xF400;
    model::StyleRecord style{};
    style.font = static_cast<std::uint16_t>(font);
    style.protection = protection;
    model::setVerticalAlignment(style, kBottom);
    model::setFillColour(style, model::kAutomaticForeground);
    model::setPatternBackground(style, model::kAutomaticBackground);
    if (used)
        style.layout = kAllUsed;
    return style;
}

// The shared string table: texts numbered on first use, written in records of at most
// kMaxRecordData bytes. A text that would not fit in a fresh record is split; every piece in
// a CONTINUE record starts with its own option byte.
class SharedStrings {
public:
    std::uint32_t numberOf(std::int32_t handle) {
        const auto [found, added] =
            numbers_.emplace(handle, static_cast<std::uint32_t>(texts_.size()));
        if (added)
            texts_.push_back(withoutCellTask(model::stringPool().text(handle)));
        return found->second;
    }
    bool empty() const { return texts_.empty(); }

    void write(io::ByteStream& out) {
        const auto count = static_cast<std::uint32_t>(texts_.size());
        RecordBuilder header;
        header.u32(count).u32(count);
        record_.assign(header.data().begin(), header.data().end());
        for (const std::u16string_view text : texts_)
            add(out, text);
        finishRecord(out);
    }

private:
    std::size_t room() const { return kMaxRecordData - record_.size(); }

    void finishRecord(io::ByteStream& out) {
        out.writeRecord(static_cast<std::uint16_t>(type_),
                        static_cast<std::uint16_t>(record_.size()), record_.data());
        record_.clear();
        type_ = Biff::Continue;
    }

    void add(io::ByteStream& out, std::u16string_view text) {
        const bool wide =
            std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
        const std::size_t unit = wide ? 2 : 1;
        const std::size_t whole = 3 + unit * text.size();
        // The count and option byte stay with the first character; a text that fits a record
        // of its own is not split.
        if (room() < 3 + (text.empty() ? 0 : unit) || (whole > room() && whole <= kMaxRecordData))
            finishRecord(out);
        put16(static_cast<std::uint16_t>(text.size()));
        record_.push_back(wide ? 1 : 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (room() < unit) {
                finishRecord(out);
                record_.push_back(wide ? 1 : 0);
            }
            if (wide)
                put16(text[i]);
            else
                record_.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }

    void put16(std::uint16_t value) {
        record_.push_back(static_cast<std::uint8_t>(value));
        record_.push_back(static_cast<std::uint8_t>(value >> 8));
    }

    std::unordered_map<std::int32_t, std::uint32_t> numbers_;
    std::vector<std::u16string_view> texts_;
    std::vector<std::uint8_t> record_;
    Biff type_ = Biff::Sst;
};

// The used rectangle of a sheet as DIMENSIONS gives it: last row and column exclusive.
struct UsedArea {
    int firstRow = 0;
    int endRow = 0;
    int firstColumn = 0;
    int endColumn = 0;
};

class Writer {
public:
    Writer(model::Workbook& book, io::ByteStream& out, BiffVersion version, SheetScope scope)
        : book_(book), out_(out), version_(version), biff8_(version == BiffVersion::Biff8),
          codePage_(book.codePage()), sheets_(sheetsIn(book, scope)) {}

    bool run();
    // What was cut to fit the format, for the user.
    void reportCuts(io::Warnings& warnings) const;

private:
    // Preparation.
    static std::vector<const model::Sheet*> sheetsIn(const model::Workbook& book, SheetScope scope);
    bool writesNames() const { return !biff8_ && sheets_.size() == toSize(book_.sheetCount()); }
    int writtenIndexOf(const model::Sheet* sheet) const;
    void decideXfOffset();
    void convertNames();
    void numberSheetTexts(const model::Sheet& sheet);

    // Globals.
    void writeBof(std::uint16_t substream);
    void writeWriteAccess();
    void writeTabIds();
    void writeExternSheetsBiff5();
    void writeNames();
    void writeProtection();
    void writeWindow1();
    void writeFonts();
    void writeFormats();
    void writeXfs();
    void writeXf(const model::StyleRecord& style);
    void writeStyles();
    void writePalette();
    void writeBoundSheets();
    void writeU16(Biff type, std::uint16_t value);

    // Sheets.
    void writeSheet(const model::Sheet& sheet);
    void writeSheetSettings(const model::Sheet& sheet);
    void writeOutlineLevels(const model::Sheet& sheet);
    void writePageTexts(const model::Sheet& sheet);
    void writeColumns(const model::Sheet& sheet);
    UsedArea usedArea(const model::Sheet& sheet) const;
    void writeDimensions(const UsedArea& area);
    void writeRows(const model::Sheet& sheet, const UsedArea& area);
    void writeRow(const model::Sheet& sheet, int row);
    void writeCells(const model::Sheet& sheet, int row);
    void writeCell(int column, int row, const model::Cell& cell);
    struct CompactNumber {
        int column;
        std::uint16_t xf;
        std::uint32_t rk;
    };
    static std::optional<std::uint32_t> compactForm(const model::Cell& cell);
    void writeCompactNumbers(int row, std::span<const CompactNumber> run);
    void writeValue(int column, int row, std::uint16_t xf, const CellValue& value);
    void writeWindow(const model::Sheet& sheet);
    void writeMerged(const model::Sheet& sheet);

    std::uint16_t xfOf(int style) const {
        return static_cast<std::uint16_t>(style <= 0 ? 0 : style + xfOffset_);
    }
    RecordBuilder& cellHeader(int column, int row, std::uint16_t xf);
    void emit(Biff type) { record_.writeTo(out_, type); }

    model::Workbook& book_;
    io::ByteStream& out_;
    BiffVersion version_;
    bool biff8_;
    io::CodePage codePage_;
    RecordBuilder record_;
    int xfOffset_ = kFirstCellXf;
    int xfCount_ = 0;
    SharedStrings strings_;
    std::vector<const model::Sheet*> sheets_;
    std::vector<std::vector<std::uint8_t>> nameTokens_;
    std::vector<std::uint32_t> boundSheetPositions_;
    int labelsCut_ = 0;
    int pageTextsCut_ = 0;
};

bool Writer::run() {
    decideXfOffset();
    writeBof(kSubstreamGlobals);
    writeWriteAccess();
    writeU16(Biff::CodePage, static_cast<std::uint16_t>(book_.codePage()));
    writeTabIds();
    if (!biff8_)
        writeExternSheetsBiff5();
    if (writesNames()) {
        convertNames();
        writeNames();
    }
    writeProtection();
    writeWindow1();
    writeU16(Biff::DateMode, 0);
    writeFonts();
    writeFormats();
    writeXfs();
    writeStyles();
    writePalette();
    writeBoundSheets();
    if (biff8_) {
        for (const model::Sheet* sheet : sheets_)
            numberSheetTexts(*sheet);
        strings_.write(out_);
    }
    emit(Biff::Eof);
    for (std::size_t s = 0; s < sheets_.size(); ++s) {
        const auto position = static_cast<std::uint32_t>(out_.position());
        const RecordBuilder patch = RecordBuilder().u32(position);
        out_.writeAt(boundSheetPositions_[s] + 4, patch.data().data(), 4);
        writeSheet(*sheets_[s]);
    }
    return !model::errorPending();
}

void Writer::reportCuts(io::Warnings& warnings) const {
    if (labelsCut_ > 0)
        warnings.push_back(std::to_string(labelsCut_) +
                           " text(s) cut to what an Excel 5/95 cell holds");
    if (pageTextsCut_ > 0)
        warnings.push_back(std::to_string(pageTextsCut_) + " header or footer text(s) cut to " +
                           std::to_string(kMaxPageText) + " characters");
}

// ---- Preparation --------------------------------------------------------------------------

std::vector<const model::Sheet*> Writer::sheetsIn(const model::Workbook& book, SheetScope scope) {
    std::vector<const model::Sheet*> sheets;
    if (scope == SheetScope::ActiveSheet && book.activeSheet()) {
        sheets.push_back(book.activeSheet());
        return sheets;
    }
    for (int s = 0; s < book.sheetCount(); ++s)
        sheets.push_back(&book.sheet(s));
    return sheets;
}

// The position of a sheet among those written; 0 for one that is not written.
int Writer::writtenIndexOf(const model::Sheet* sheet) const {
    const auto found = std::find(sheets_.begin(), sheets_.end(), sheet);
    return found == sheets_.end() ? 0 : static_cast<int>(found - sheets_.begin());
}

// A style table read from an Excel file holds Excel's own style XFs (entry 14 is one): it is
// written as it stands, style s as XF s. Otherwise Excel's 16 standard XFs come first.
void Writer::decideXfOffset() {
    const bool excelsOwn = book_.styleCount() > kFirstCellXf &&
                           book_.style(kFirstCellXf - 1).protection == kStyleXfWord;
    xfOffset_ = excelsOwn ? 0 : kFirstCellXf;
}

// Every name is converted, so that the name numbers in tokens stay those of the list; one
// whose code cannot be converted has no tokens.
void Writer::convertNames() {
    TokenTarget target;
    target.dialect = TokenDialect::Biff5;
    target.codePage = &codePage_;
    target.nameMode = true;
    for (int i = 0; i < book_.nameCount(); ++i) {
        std::vector<std::uint8_t> tokens;
        const model::DefinedName& name = book_.name(i);
        if (name.code == model::kNoHandle ||
            !writeFormulaTokens(model::formulaPool().code(name.code), model::FormulaOrigin{},
                                target, tokens))
            tokens.clear();
        nameTokens_.push_back(std::move(tokens));
    }
}

// Text cells and formulas with a text result take SST numbers in cell order.
void Writer::numberSheetTexts(const model::Sheet& sheet) {
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        for (int c = std::max(0, sheet.firstColumn(r)); c < sheet.rowLength(r); ++c) {
            CellValue value = sheet.readCell(c, r).value;
            if (value.kind == ValueKind::FormulaLink)
                value = model::formulaStore()[value.asInteger()].result;
            if (value.kind == ValueKind::Text && value.asInteger() != model::kNoHandle)
                strings_.numberOf(value.asInteger());
        }
    }
}

// ---- Globals ------------------------------------------------------------------------------

void Writer::writeBof(std::uint16_t substream) {
    if (biff8_) {
        record_.u16(kBofBiff8).u16(substream).u16(kBuildBiff8).u16(kYearBiff8);
        record_.u32(kHistoryBiff8).u32(kLowestVersionBiff8);
    } else {
        record_.u16(kBofBiff5).u16(substream).u16(kBuildBiff5).u16(kYearBiff5);
    }
    emit(Biff::Bof);
}

void Writer::writeWriteAccess() {
    constexpr std::size_t kBiff8Size = 112;
    constexpr std::size_t kBiff5Size = 32;
    constexpr std::uint8_t kSpace = 0x20;
    if (biff8_)
        record_.string16Count(u"Name");
    else
        record_.u8(0);
    const std::size_t size = biff8_ ? kBiff8Size : kBiff5Size;
    while (record_.size() < size)
        record_.u8(kSpace);
    emit(Biff::WriteAccess);
}

void Writer::writeU16(Biff type, std::uint16_t value) {
    record_.u16(value);
    emit(type);
}

void Writer::writeTabIds() {
    for (std::size_t s = 0; s < sheets_.size(); ++s)
        record_.u16(static_cast<std::uint16_t>(s));
    emit(Biff::TabId);
}

// BIFF5 3-D references name sheets by number; the table still lists every sheet written.
void Writer::writeExternSheetsBiff5() {
    writeU16(Biff::ExternCount, static_cast<std::uint16_t>(sheets_.size()));
    for (const model::Sheet* sheet : sheets_) {
        const std::string name = codePage_.encode(sheet->name());
        const std::size_t length = std::min<std::size_t>(name.size(), 0xFE);
        record_.u8(static_cast<std::uint8_t>(length + 1)).u8(kOwnSheetMarker);
        record_.bytes({reinterpret_cast<const std::uint8_t*>(name.data()), length});
        emit(Biff::ExternSheet);
    }
}

// BIFF5 only: one NAME record per defined name, in the list's order.
void Writer::writeNames() {
    for (int i = 0; i < book_.nameCount(); ++i) {
        const std::u16string& name = book_.name(i).name;
        const std::u16string_view kept = std::u16string_view(name).substr(0, 0xFF);
        const std::string encoded = codePage_.encode(kept).substr(0, 0xFF);
        const std::vector<std::uint8_t>& tokens = nameTokens_[static_cast<std::size_t>(i)];
        const bool builtIn = !kept.empty() && kept[0] < 0x20;
        record_.u16(builtIn ? kBuiltInName : 0).u8(0);
        record_.u8(static_cast<std::uint8_t>(encoded.size()));
        record_.u16(static_cast<std::uint16_t>(tokens.size())).zeros(8);
        record_.bytes({reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()});
        record_.bytes(tokens);
        emit(Biff::Name);
    }
}

void Writer::writeProtection() {
    writeU16(Biff::WindowProtect, 0);
    writeU16(Biff::Protect, book_.structureProtected() ? 1 : 0);
    writeU16(Biff::Password, 0);
}

void Writer::writeWindow1() {
    const int count = static_cast<int>(sheets_.size());
    int leadingHidden = 0;
    while (leadingHidden < count &&
           sheets_[toSize(leadingHidden)]->visibility() != model::SheetVisibility::Visible)
        ++leadingHidden;
    std::uint16_t options = kWindowOptions;
    if (biff8_ && !book_.sheetTabsShown())
        options &= static_cast<std::uint16_t>(~kSheetTabsOption);
    for (const std::uint16_t field : kWindowGeometry)
        record_.u16(field);
    record_.u16(options).u16(static_cast<std::uint16_t>(writtenIndexOf(book_.activeSheet())));
    record_.u16(static_cast<std::uint16_t>(std::min(leadingHidden, count - 1)));
    record_.u16(1).u16(kTabRatio);
    emit(Biff::Window1);
}

// Excel numbers fonts without a font 4; the workbook keeps a filler there.
void Writer::writeFonts() {
    constexpr int kMissingFont = 4;
    for (int f = 0; f < book_.fontCount(); ++f) {
        if (f == kMissingFont)
            continue;
        const model::FontRecord& font = book_.font(f);
        record_.u16(font.height).u16(font.attributes).u16(font.colour).u16(font.weight).u16(0);
        record_.u8(font.underline).u8(font.family).u8(font.characterSet);
        record_.u8(biff8_ ? 0 : font.reserved);
        if (biff8_)
            record_.string8Count(model::faceName(font));
        else
            record_.bytes8Length(model::faceName(font), codePage_);
        emit(Biff::Font);
    }
}

void Writer::writeFormats() {
    for (int f = 0; f < book_.formatCount(); ++f) {
        if (!formatWritten(f))
            continue;
        const std::u16string code = formatCode(book_.format(f));
        record_.u16(static_cast<std::uint16_t>(excelFormatNumber(f)));
        if (biff8_)
            record_.string16Count(code);
        else
            record_.bytes8Length(code, codePage_);
        emit(Biff::Format);
    }
}

void Writer::writeXfs() {
    if (xfOffset_ == 0) {
        model::StyleRecord normal = book_.style(0);
        normal.protection = kStyleXfWord;
        writeXf(normal);
    } else {
        constexpr std::array<int, kFirstCellXf> kStandardFonts = {0, 1, 1, 2, 2, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 0};
        for (int x = 0; x < kFirstCellXf; ++x)
            writeXf(standardXf(kStandardFonts[static_cast<std::size_t>(x)], kStyleXfWord, x > 0));
        writeXf(standardXf(0, kCellXfWord, false));
    }
    for (int s = 1; s < book_.styleCount(); ++s)
        writeXf(book_.style(s));
}

void Writer::writeXf(const model::StyleRecord& style) {
    std::array<std::uint8_t, 20> data{};
    const std::span<std::uint8_t> xf(data.data(), xfSize(version_));
    excel::xfRecord(style, excelFormatNumber(style.numberFormat), version_, xf);
    record_.bytes(xf);
    emit(Biff::Xf);
    ++xfCount_;
}

void Writer::writeStyles() {
    constexpr std::uint8_t kOutlineLevel = 0xFF;
    for (const BuiltInStyle& style : kBuiltInStyles) {
        if (style.xf >= xfCount_)
            continue;
        record_.u16(style.xf | kBuiltInStyle).u8(style.number).u8(kOutlineLevel);
        emit(Biff::Style);
    }
}

void Writer::writePalette() {
    const model::Palette& palette = book_.palette();
    if (!palette.changed)
        return;
    record_.u16(model::kPaletteSize);
    for (const std::uint32_t colour : palette.colours)
        record_.u8(colour & 0xFF).u8((colour >> 8) & 0xFF).u8((colour >> 16) & 0xFF).u8(0);
    emit(Biff::Palette);
}

void Writer::writeBoundSheets() {
    for (const model::Sheet* written : sheets_) {
        const model::Sheet& sheet = *written;
        boundSheetPositions_.push_back(static_cast<std::uint32_t>(out_.position()));
        record_.u32(0).u8(static_cast<std::uint8_t>(sheet.visibility())).u8(0);
        if (biff8_)
            record_.string8Count(sheet.name());
        else
            record_.bytes8Length(sheet.name(), codePage_);
        emit(Biff::BoundSheet);
    }
}

// ---- Sheets -------------------------------------------------------------------------------

void Writer::writeSheet(const model::Sheet& sheet) {
    writeBof(kSubstreamSheet);
    writeSheetSettings(sheet);
    writeColumns(sheet);
    const UsedArea area = usedArea(sheet);
    writeDimensions(area);
    writeRows(sheet, area);
    writeWindow(sheet);
    writeMerged(sheet);
    emit(Biff::Eof);
}

// GUTS tells Excel how many outline levels to draw room for: the deepest level plus one.
void Writer::writeOutlineLevels(const model::Sheet& sheet) {
    const int rowLevel = sheet.greatestRowOutlineLevel();
    const int columnLevel = sheet.greatestColumnOutlineLevel();
    if (rowLevel == 0 && columnLevel == 0)
        return;
    const auto levels = [](int deepest) {
        return static_cast<std::uint16_t>(deepest > 0 ? deepest + 1 : 0);
    };
    record_.u16(0).u16(0).u16(levels(rowLevel)).u16(levels(columnLevel));
    emit(Biff::Guts);
}

void Writer::writeSheetSettings(const model::Sheet& sheet) {
    writeU16(Biff::CalcMode, 1);
    writeOutlineLevels(sheet);
    record_.u16(0).u16(static_cast<std::uint16_t>(sheet.defaultRowHeight()));
    emit(Biff::DefaultRowHeight);
    if (!biff8_) {
        record_.u16(kDefaultCountry).u16(0);
        emit(Biff::Country);
    }
    writePageTexts(sheet);
    const model::PageSetup& page = sheet.pageSetup();
    for (const auto& [type, margin] : {std::pair{Biff::LeftMargin, page.leftMargin},
                                       std::pair{Biff::RightMargin, page.rightMargin},
                                       std::pair{Biff::TopMargin, page.topMargin},
                                       std::pair{Biff::BottomMargin, page.bottomMargin}}) {
        record_.f64(margin);
        emit(type);
    }
    if (sheet.isProtected())
        writeU16(Biff::Protect, 1);
    constexpr std::uint16_t kDefaultColumnWidth = 8;
    writeU16(Biff::DefColWidth, kDefaultColumnWidth);
}

void Writer::writePageTexts(const model::Sheet& sheet) {
    const model::PageSetup& page = sheet.pageSetup();
    for (const auto& [type, text] : {std::pair{Biff::Header, std::u16string_view(page.header)},
                                     std::pair{Biff::Footer, std::u16string_view(page.footer)}}) {
        if (text.empty())
            continue;
        const std::u16string_view kept = text.substr(0, kMaxPageText);
        if (kept.size() < text.size())
            ++pageTextsCut_;
        if (biff8_)
            record_.string16Count(kept);
        else
            record_.bytes8Length(kept, codePage_);
        emit(type);
    }
}

void Writer::writeColumns(const model::Sheet& sheet) {
    for (const ColumnRun& run : columnRuns(sheet)) {
        record_.u16(static_cast<std::uint16_t>(run.first))
            .u16(static_cast<std::uint16_t>(run.last));
        record_.u16(static_cast<std::uint16_t>(run.width)).u16(xfOf(run.record.style));
        record_.u16(run.record.flags).u16(0);
        emit(Biff::ColInfo);
    }
}

UsedArea Writer::usedArea(const model::Sheet& sheet) const {
    UsedArea area;
    bool any = false;
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        const int last = sheet.lastUsedColumn(r);
        if (last < 0)
            continue;
        const int first = sheet.nextUsed(r, -1);
        if (!any)
            area.firstRow = r;
        area.firstColumn = any ? std::min(area.firstColumn, first) : first;
        area.endColumn = std::max(area.endColumn, last + 1);
        area.endRow = r + 1;
        any = true;
    }
    return area;
}

void Writer::writeDimensions(const UsedArea& area) {
    if (biff8_)
        record_.u32(static_cast<std::uint32_t>(area.firstRow))
            .u32(static_cast<std::uint32_t>(area.endRow));
    else
        record_.u16(static_cast<std::uint16_t>(area.firstRow))
            .u16(static_cast<std::uint16_t>(area.endRow));
    record_.u16(static_cast<std::uint16_t>(area.firstColumn))
        .u16(static_cast<std::uint16_t>(area.endColumn))
        .u16(0);
    emit(Biff::Dimensions);
}

// Rows in blocks of 32: the ROW records of a block, then the cells of its rows.
void Writer::writeRows(const model::Sheet& sheet, const UsedArea& area) {
    const int lastCellRow = area.endRow - 1;
    std::vector<int> block;
    int blockStart = 0;
    const auto flush = [&] {
        for (const int r : block)
            writeRow(sheet, r);
        for (const int r : block)
            writeCells(sheet, r);
        block.clear();
    };
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        if (!rowWanted(sheet, r, lastCellRow))
            continue;
        if (r >= blockStart + kRowsPerBlock) {
            flush();
            blockStart = r - r % kRowsPerBlock;
        }
        block.push_back(r);
    }
    flush();
}

void Writer::writeRow(const model::Sheet& sheet, int row) {
    const model::Row& record = *sheet.rowAt(row);
    const int last = sheet.lastUsedColumn(row);
    const int first = last < 0 ? 0 : sheet.nextUsed(row, -1);
    std::uint16_t options = record.flags | kRowOptionsAlways;
    if (record.style != 0)
        options |= model::kRowHasStyle;
    record_.u16(static_cast<std::uint16_t>(row)).u16(static_cast<std::uint16_t>(first));
    record_.u16(static_cast<std::uint16_t>(last + 1));
    record_.u16(static_cast<std::uint16_t>(sheet.rowHeight(row))).u16(0).u16(0);
    record_.u16(options).u16(record.style != 0 ? xfOf(record.style) : 0);
    emit(Biff::Row);
}

// Numbers that have an RK form go out compactly: a run of them side by side as one MULRK, a
// lone one as RK.
void Writer::writeCells(const model::Sheet& sheet, int row) {
    const int last = sheet.lastUsedColumn(row);
    std::vector<CompactNumber> run;
    const auto flushRun = [&] {
        writeCompactNumbers(row, run);
        run.clear();
    };
    for (int c = std::max(0, sheet.firstColumn(row)); c <= last; ++c) {
        const model::Cell& cell = sheet.readCell(c, row);
        if (const std::optional<std::uint32_t> rk = compactForm(cell)) {
            run.push_back({c, xfOf(cell.style), *rk});
            continue;
        }
        flushRun();
        writeCell(c, row, cell);
    }
    flushRun();
}

std::optional<std::uint32_t> Writer::compactForm(const model::Cell& cell) {
    const CellValue& value = cell.value.kind == ValueKind::FormulaLink
                                 ? model::formulaStore()[cell.value.asInteger()].result
                                 : cell.value;
    if (!isNumber(value.kind))
        return std::nullopt;
    return rkEncoding(numberOf(value));
}

void Writer::writeCompactNumbers(int row, std::span<const CompactNumber> run) {
    if (run.empty())
        return;
    if (run.size() == 1) {
        cellHeader(run[0].column, row, run[0].xf).u32(run[0].rk);
        emit(Biff::Rk);
        return;
    }
    record_.u16(static_cast<std::uint16_t>(row)).u16(static_cast<std::uint16_t>(run[0].column));
    for (const CompactNumber& number : run)
        record_.u16(number.xf).u32(number.rk);
    record_.u16(static_cast<std::uint16_t>(run.back().column));
    emit(Biff::MulRk);
}

RecordBuilder& Writer::cellHeader(int column, int row, std::uint16_t xf) {
    return record_.u16(static_cast<std::uint16_t>(row))
        .u16(static_cast<std::uint16_t>(column))
        .u16(xf);
}

void Writer::writeCell(int column, int row, const model::Cell& cell) {
    const std::uint16_t xf = xfOf(cell.style);
    if (cell.value.kind == ValueKind::FormulaLink)
        writeValue(column, row, xf, model::formulaStore()[cell.value.asInteger()].result);
    else if (cell.value.kind != ValueKind::Empty || cell.hasOwnStyle())
        writeValue(column, row, xf, cell.value);
}

void Writer::writeValue(int column, int row, std::uint16_t xf, const CellValue& value) {
    cellHeader(column, row, xf);
    if (isNumber(value.kind)) {
        record_.f64(numberOf(value));
        emit(Biff::Number);
    } else if (value.kind == ValueKind::Boolean || value.kind == ValueKind::Error) {
        record_.u8(static_cast<std::uint8_t>(value.asInteger()));
        record_.u8(value.kind == ValueKind::Error ? 1 : 0);
        emit(Biff::BoolErr);
    } else if (value.kind == ValueKind::Text && biff8_) {
        record_.u32(strings_.numberOf(value.asInteger()));
        emit(Biff::LabelSst);
    } else if (value.kind == ValueKind::Text) {
        // A BIFF5 label is one record: a longer text is cut to what the record holds.
        constexpr std::size_t kLabelRoom = kMaxRecordData - 8;
        std::string bytes = codePage_.encode(textOf(value));
        if (bytes.size() > kLabelRoom) {
            bytes.resize(kLabelRoom);
            ++labelsCut_;
        }
        record_.u16(static_cast<std::uint16_t>(bytes.size()));
        record_.bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        emit(Biff::Label);
    } else {
        emit(Biff::Blank);
    }
}

void Writer::writeWindow(const model::Sheet& sheet) {
    const model::SheetView& view = sheet.view();
    const bool frozen = view.rowsFrozen || view.columnsFrozen;
    std::uint16_t options = kWindow2Always;
    if (view.gridlinesShown)
        options |= kShowGridlines;
    if (view.titlesShown)
        options |= kShowTitles;
    if (view.zeroValuesShown)
        options |= kShowZeroValues;
    if (book_.activeSheet() == &sheet)
        options |= kActiveSheet;
    if (frozen)
        options |= kFrozen;
    const int top = view.rowsFrozen ? view.firstFrozenRow : view.topRow;
    const int left = view.columnsFrozen ? view.firstFrozenColumn : view.leftColumn;
    record_.u16(options).u16(static_cast<std::uint16_t>(top)).u16(static_cast<std::uint16_t>(left));
    record_.u32(kAutomaticGridColour);
    if (biff8_)
        record_.zeros(8);
    emit(Biff::Window2);

    record_.u16(static_cast<std::uint16_t>(sheet.zoom())).u16(100);
    emit(Biff::Scl);

    if (frozen) {
        const int columns =
            view.columnsFrozen ? view.lastFrozenColumn - view.firstFrozenColumn + 1 : 0;
        const int rows = view.rowsFrozen ? view.lastFrozenRow - view.firstFrozenRow + 1 : 0;
        const int activePane = columns == 0 ? 2 : rows == 0 ? 1 : 0;
        record_.u16(static_cast<std::uint16_t>(columns)).u16(static_cast<std::uint16_t>(rows));
        record_.u16(static_cast<std::uint16_t>(view.rowsFrozen ? view.lastFrozenRow + 1 : 0));
        record_.u16(static_cast<std::uint16_t>(view.columnsFrozen ? view.lastFrozenColumn + 1 : 0));
        record_.u8(static_cast<std::uint8_t>(activePane)).u8(0);
        emit(Biff::Pane);
    }

    constexpr std::uint8_t kLowerRightPane = 3;
    const model::RangeRef& selection = view.selection;
    record_.u8(kLowerRightPane)
        .u16(view.activeRow)
        .u16(static_cast<std::uint16_t>(view.activeColumn));
    record_.u16(0).u16(1).u16(selection.firstRow).u16(selection.lastRow);
    record_.u8(static_cast<std::uint8_t>(selection.firstColumn))
        .u8(static_cast<std::uint8_t>(selection.lastColumn));
    emit(Biff::Selection);
}

void Writer::writeMerged(const model::Sheet& sheet) {
    const auto& ranges = sheet.mergedRanges();
    const int count = ranges.size();
    for (int first = 0; first < count; first += kMergedPerRecord) {
        const int end = std::min(count, first + kMergedPerRecord);
        record_.u16(static_cast<std::uint16_t>(end - first));
        for (int i = first; i < end; ++i) {
            const model::RangeRef& range = ranges[i];
            record_.u16(range.firstRow).u16(range.lastRow);
            record_.u16(static_cast<std::uint16_t>(range.firstColumn))
                .u16(static_cast<std::uint16_t>(range.lastColumn));
        }
        emit(Biff::MergedCells);
    }
}

} // namespace

bool writeWorkbookStream(model::Workbook& book, io::ByteStream& stream, BiffVersion version,
                         SheetScope scope, io::Warnings* warnings) {
    Writer writer(book, stream, version, scope);
    const bool written = writer.run();
    if (warnings)
        writer.reportCuts(*warnings);
    return written;
}

} // namespace vexa::excel
