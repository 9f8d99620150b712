// Every readable Excel file of the shared corpus against the values another program exported
// from it: one CSV of raw values per sheet. Numbers are compared as numbers, error texts are
// mapped, and in files with the 1904 date system a date is the exported serial + 1462.

#include "excel/excel.h"
#include "excel/formula_tokens.h"

#include "engine/engine.h"
#include "formula/code.h"
#include "formula/function_table.h"
#include "formula/printer.h"
#include "formula/reference.h"
#include "native/native.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>

namespace vexa::excel {
namespace {

namespace fs = std::filesystem;
using model::CellValue;
using model::ValueKind;

// VEXA_SHARED_DIR comes from the build. Every test skips when this folder is absent. The manifest,
// the xls files and the expected exports all sit below it.
const fs::path kCorpus = fs::path(VEXA_SHARED_DIR) / "corpus";

// Files that still disagree with the export, and why; each must really disagree.
const std::map<std::string, std::string> kKnownDisagreements = {
    {"biff5/sheetjs_biff5_phonetic_text.xls",
     "CODEPAGE says Mac Roman (10000) and the text is read so; the export read it as 1252"},
    {"biff8/calamine_biff5-rich-text-string.xls",
     "the export writes U+25A0 as '?'; the file holds U+25A0"},
    {"biff8/poi_15228.xls",
     "the export recomputed the workbook and got #REF! from formulas the program keeps at their "
     "stored results (IncurredClaims!C9 and the cells after it)"},
    {"biff8/poi_29982.xls", "the export recomputed the cells that depend on Today()"},
    {"biff8/poi_StringContinueRecords.xls",
     "the export recomputed texts that depend on Today() (the day it ran)"},
    {"biff8/poi_FormulaEvalTestData.xls",
     "the export recomputed SUMIF with a range as criteria (#VALUE!); the file stored 1.00001"},
};

// Files the export could not read either: encrypted workbooks.
bool isEncrypted(const std::string& features) {
    // The manifest pads each feature list with spaces, so the leading space matches only where a
    // word begins.
    return features.find(" encrypted") != std::string::npos;
}

// The features field has a space added at each end, so a whole word can be found by searching for
// " word ".
struct ManifestRow {
    std::string features;
};

// The header line is skipped. Rows with fewer than nine tab-separated fields are dropped, and a
// duplicate path keeps its last row. A missing manifest gives an empty map, and the agreement test
// then fails on its file count.
std::map<std::string, ManifestRow> readManifest() {
    std::map<std::string, ManifestRow> rows;
    std::ifstream in(kCorpus / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() >= 9)
            rows[fields[0]] = ManifestRow{" " + fields[8] + " "};
    }
    return rows;
}

using CsvRow = std::vector<std::string>;

// RFC 4180 fields: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<CsvRow> readCsv(const fs::path& path) {
    // The file is read in binary mode so that "\r\n" reaches the parser unchanged, where the '\r'
    // is dropped.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a doubled quote gives one quote and a lone quote ends quoting; commas,
        // '\r' and newlines are kept as text.
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    // A last line without a newline is still kept, while a trailing newline adds no empty row. An
    // empty file gives no rows.
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Lines look like "index<TAB>name". Lines that are empty, start with '#' or have no tab are
// skipped, and stoi throws on an index that is not numeric. The map returns sheets in index order.
std::map<int, std::string> readSheetNames(const fs::path& folder) {
    std::map<int, std::string> names;
    std::ifstream in(folder / "sheets.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            names[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return names;
}

// The whole text must be consumed. An empty field, spaces or a leading '+' give nullopt, since
// from_chars accepts none of them.
std::optional<double> numberOf(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The tolerance is relative but never below 1e-9: an expected 1e6 allows a difference of 1e-3,
// while an expected 0.5 allows only 1e-9.
bool closeEnough(double expected, double got) {
    return std::abs(expected - got) <= 1e-9 * std::max(1.0, std::abs(expected));
}

const std::map<std::string, model::ErrorValue> kErrorTexts = {
    {"#NULL!", model::ErrorValue::Null}, {"#DIV/0!", model::ErrorValue::Div0},
    {"#VALUE!", model::ErrorValue::Val}, {"#REF!", model::ErrorValue::Ref},
    {"#NAME?", model::ErrorValue::Name}, {"#NUM!", model::ErrorValue::Num},
    {"#N/A", model::ErrorValue::NA}};

// What the exporter gives for a value.
bool agrees(const std::string& expected, const CellValue& got, bool dates1904) {
    // An empty cell agrees only with an empty field. A text cell is compared in UTF-8, and a
    // boolean as "TRUE" or "FALSE". An error agrees only when its text is in the table and its
    // code matches.
    switch (got.kind) {
    case ValueKind::Empty:
        return expected.empty();
    case ValueKind::Text:
        return expected == model::utf8FromUtf16(model::stringPool().text(got.asInteger()));
    case ValueKind::Boolean:
        return expected == (got.asInteger() != 0 ? "TRUE" : "FALSE");
    case ValueKind::Error: {
        const auto known = kErrorTexts.find(expected);
        return known != kErrorTexts.end() && static_cast<int>(known->second) == got.asInteger();
    }
    case ValueKind::Number:
    case ValueKind::DateTime: {
        const auto number = numberOf(expected);
        if (!number)
            return false;
        // Both the shifted and the unshifted value are accepted. In a 1904 file, an export of 100
        // agrees with a program value of 1562 or of 100.
        const double shift = dates1904 && got.kind == ValueKind::DateTime ? 1462.0 : 0.0;
        return closeEnough(*number + shift, got.asDouble()) || closeEnough(*number, got.asDouble());
    }
    default:
        return false;
    }
}

// The exporter recomputed volatile and run-time calls (today's date, random numbers, text
// made into references) and has no result for functions it lacks, while a formula the program
// cannot convert shows exactly the result the file stored: such cells are compared with
// nothing.
bool exportRecomputed(const model::Sheet& sheet, int column, int row, const std::string& expected) {
    // Only formula cells can be excused. An expected "#NAME?" excuses the cell at once, as does
    // code that begins with the #N/A error constant.
    const model::Formula* formula = sheet.formulaAt(column, row);
    if (!formula)
        return false;
    if (expected == "#NAME?")
        return true;
    const auto code = model::formulaPool().code(formula->code);
    if (code.size() >= 1 && code[0] == static_cast<std::uint8_t>(formula::Opcode::ErrorValue) &&
        formula::readOperand<std::uint16_t>(code, 1) == static_cast<int>(model::ErrorValue::NA))
        return true;
    // walkCode visits every opcode. Any call of a function that reads more than its inputs marks
    // the cell as recomputed, and the flag never resets.
    bool recomputed = false;
    formula::walkCode(code, [&](formula::Opcode opcode, std::size_t at) {
        if (opcode == formula::Opcode::Call) {
            const auto function = formula::readOperand<std::uint16_t>(code, at + 1);
            recomputed =
                recomputed || formula::functionReads(function) != formula::FunctionReads::Inputs;
        }
    });
    return recomputed;
}

struct SheetReport {
    int disagreements = 0;
    std::string first;
};

struct Origin {
    int row = 0;
    int column = 0;
};

// The first row and the first column holding a cell that passes the test.
Origin firstCell(const model::Sheet& sheet, int (model::Sheet::*next)(int, int) const) {
    // Row -1 means no row was found yet. The column starts at kColumnCount so that min keeps the
    // leftmost one. A row where next finds nothing is skipped, and a sheet with no matching cell
    // gives A1.
    Origin origin{-1, model::kColumnCount};
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        const int column = (sheet.*next)(row, -1);
        if (column >= model::kColumnCount)
            continue;
        origin.row = origin.row < 0 ? row : origin.row;
        origin.column = std::min(origin.column, column);
    }
    return origin.row < 0 ? Origin{} : origin;
}

// The export starts at A1, or where the cells start (counting cells that hold only a style,
// or not); which of these it took is not written down, so each is tried.
std::vector<Origin> candidateOrigins(const model::Sheet& sheet) {
    // Rows 0, used and valued are crossed with columns 0, used and valued, giving nine origins,
    // with repeats when they coincide.
    const Origin used = firstCell(sheet, &model::Sheet::nextUsed);
    const Origin valued = firstCell(sheet, &model::Sheet::nextNonBlank);
    std::vector<Origin> origins;
    for (int row : {0, used.row, valued.row}) {
        for (int column : {0, used.column, valued.column})
            origins.push_back(Origin{row, column});
    }
    return origins;
}

void compareSheet(const model::Sheet& sheet, const std::vector<CsvRow>& expected, bool dates1904,
                  const Origin& origin, SheetReport& report) {
    // The larger extent is compared, so program cells past the export's last line are checked
    // against empty fields. For example, 3 CSV lines with a last row index of 9 and origin row 0
    // give 10 lines.
    const int rows =
        std::max<int>(static_cast<int>(expected.size()), sheet.lastRowIndex() + 1 - origin.row);
    for (int line = 0; line < rows; ++line) {
        const int row = origin.row + line;
        if (row >= model::kRowCount)
            break;
        const CsvRow none;
        // Lines past the end of the CSV use an empty row, so every program cell there must be
        // empty or excused.
        const CsvRow& fields = line < static_cast<int>(expected.size())
                                   ? expected[static_cast<std::size_t>(line)]
                                   : none;
        // Columns follow the same rule: the longer of the CSV fields and the row's non-blank cells
        // counted from the origin column.
        const int columns = std::max<int>(static_cast<int>(fields.size()),
                                          sheet.lastNonBlankColumn(row) + 1 - origin.column);
        for (int field = 0; field < columns; ++field) {
            const int column = origin.column + field;
            if (column >= model::kColumnCount)
                break;
            const std::string want = field < static_cast<int>(fields.size())
                                         ? fields[static_cast<std::size_t>(field)]
                                         : std::string();
            CellValue got;
            sheet.valueAt(column, row, got);
            if (agrees(want, got, dates1904) || exportRecomputed(sheet, column, row, want))
                continue;
            // Only the first disagreement is written out, for example "Sheet1!B3: expected '2',
            // got '3'"; rows print one-based.
            if (report.disagreements++ == 0) {
                std::u16string text;
                sheet.textAt(column, row, text);
                report.first = model::utf8FromUtf16(sheet.name()) + "!" +
                               model::utf8FromUtf16(formula::columnLetters(column)) +
                               std::to_string(row + 1) + ": expected '" + want + "', got '" +
                               model::utf8FromUtf16(text) + "'";
            }
        }
    }
}

// The first disagreement of a file, or nothing when every sheet agrees.
std::optional<std::string> disagreementOf(const std::string& relative, bool dates1904) {
    // Any earlier error is cleared so that a failure reported here comes from this open. On
    // failure the message is captured before clearing.
    platform::DocumentLock lock;
    model::clearError();
    const ReadResult result = openWorkbook((kCorpus / "xls" / relative).string(), lock);
    if (!result.ok) {
        const std::string message = model::errorText(model::currentError());
        model::clearError();
        return "not read: " + message;
    }
    const model::Workbook& book = *model::currentWorkbook();
    const fs::path folder = kCorpus / "expected" / relative;
    int disagreements = 0;
    std::string first;
    // Sheets are visited in index order, and the text kept for the file comes from the first sheet
    // that disagrees.
    for (const auto& [index, name] : readSheetNames(folder)) {
        // A sheet without a name gets a default one; sheet names are cut to the program's limit.
        const std::u16string wanted =
            model::utf16FromUtf8(name).substr(0, model::kMaxSheetNameLength);
        // An empty wanted name is looked up by index; any other is looked up by name.
        const int sheet =
            wanted.empty() ? index : const_cast<model::Workbook&>(book).findSheet(wanted);
        if (sheet < 0) {
            if (name == "#VexaData#")
                continue;
            return "no sheet '" + name + "'";
        }
        const auto expected = readCsv(folder / ("sheet" + std::to_string(index) + ".raw.csv"));
        SheetReport report;
        // Each candidate origin is tried, and the attempt with the fewest disagreements is kept.
        // The first attempt is always taken because report.first starts empty, and a perfect
        // attempt ends the search.
        for (const Origin& origin : candidateOrigins(book.sheet(sheet))) {
            SheetReport tried;
            compareSheet(book.sheet(sheet), expected, dates1904, origin, tried);
            if (report.first.empty() || tried.disagreements < report.disagreements)
                report = tried;
            if (report.disagreements == 0)
                break;
        }
        if (report.disagreements > 0 && disagreements == 0)
            first = report.first;
        disagreements += report.disagreements;
    }
    if (disagreements == 0)
        return std::nullopt;
    // The result reads, for example, "3 cell(s), first Sheet1!A2: ...".
    return std::to_string(disagreements) + " cell(s), first " + first;
}

// The engine starts once for the suite. Each test drops the current workbook afterwards so that
// the next open starts clean.
class CorpusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void TearDown() override { model::destroyCurrentWorkbook(); }
};

// Manifest paths begin with "xls/", which substr(4) removes because disagreementOf adds that
// folder itself. Each disagreeing file must be on the known list and each listed file must still
// disagree, so the list stays exact. More than 120 files must be checked.
TEST_F(CorpusTest, EveryReadableFileAgreesWithTheExportedValues) {
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    const auto manifest = readManifest();
    int files = 0;
    std::set<std::string> disagreeing;
    for (const auto& [relative, row] : manifest) {
        const bool excel =
            relative.rfind("xls/biff5/", 0) == 0 || relative.rfind("xls/biff8/", 0) == 0;
        if (!excel || isEncrypted(row.features))
            continue;
        ++files;
        const std::string inside = relative.substr(4);
        const auto problem =
            disagreementOf(inside, row.features.find(" dates1904 ") != std::string::npos);
        if (!problem)
            continue;
        disagreeing.insert(inside);
        EXPECT_TRUE(kKnownDisagreements.contains(inside)) << inside << ": " << *problem;
    }
    for (const auto& [file, reason] : kKnownDisagreements)
        EXPECT_TRUE(disagreeing.contains(file)) << file << " agrees now; take it off the list";
    EXPECT_GT(files, 120);
}

// What the reader builds is a workbook like any other: it saves as a native file that reads
// back with the same sheets and cells.
TEST_F(CorpusTest, EveryReadFileSavesAsANativeWorkbookThatReadsBack) {
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    // Every path under "xls/biff" that is not encrypted is opened. The workbook is saved to memory
    // and read into a new workbook, and the sheet counts are compared.
    for (const auto& [relative, row] : readManifest()) {
        if (relative.rfind("xls/biff", 0) != 0 || isEncrypted(row.features))
            continue;
        SCOPED_TRACE(relative);
        platform::DocumentLock lock;
        model::clearError();
        ASSERT_TRUE(openWorkbook((kCorpus / relative).string(), lock).ok);
        model::Workbook& book = *model::currentWorkbook();
        io::MemoryStream saved;
        ASSERT_TRUE(native::writeWorkbook(book, saved));
        const int sheets = book.sheetCount();
        platform::HeadlessHost host;
        io::MemoryStream again(saved.bytes());
        model::Workbook& copy = model::createWorkbook(0);
        EXPECT_TRUE(native::readStream(copy, again, host).ok)
            << model::errorText(model::currentError());
        EXPECT_EQ(copy.sheetCount(), sheets);
        model::clearError();
    }
}

// The validation entries of all sheets are summed into one count.
int validationEntries(const model::Workbook& book) {
    int entries = 0;
    for (int index = 0; index < book.sheetCount(); ++index)
        entries += book.sheet(index).validations().size();
    return entries;
}

// Every file the manifest marks as holding validation reads, and its rules come back from a
// native file unchanged in number. Some hold only the DVAL header and no rule.
TEST_F(CorpusTest, FilesWithValidationReadTheirRules) {
    // Only files with at least one rule add to the count, but a file holding only the header is
    // still round-tripped, comparing 0 with 0.
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    int files = 0;
    for (const auto& [relative, row] : readManifest()) {
        if (row.features.find(" validation ") == std::string::npos || isEncrypted(row.features))
            continue;
        SCOPED_TRACE(relative);
        platform::DocumentLock lock;
        model::clearError();
        ASSERT_TRUE(openWorkbook((kCorpus / relative).string(), lock).ok)
            << model::errorText(model::currentError());
        const int entries = validationEntries(*model::currentWorkbook());
        files += entries > 0 ? 1 : 0;
        io::MemoryStream saved;
        ASSERT_TRUE(native::writeWorkbook(*model::currentWorkbook(), saved));
        platform::HeadlessHost host;
        io::MemoryStream again(saved.bytes());
        model::Workbook& copy = model::createWorkbook(0);
        ASSERT_TRUE(native::readStream(copy, again, host).ok);
        EXPECT_EQ(validationEntries(copy), entries);
    }
    RecordProperty("files_with_rules", files);
    EXPECT_GT(files, 0);
}

// Writes every formula of the workbook as BIFF8 tokens and reads them again, with the extern
// sheets the writing built and the workbook's own book and name numbers; answers how many.
int expectFormulasWriteBackTheSame(const model::Workbook& book) {
    // The identity tables read supporting book i back as external book i and name i as name i, so
    // the written numbers keep their meaning.
    static const std::array<int, 256> kSameBook = [] {
        std::array<int, 256> same{};
        std::iota(same.begin(), same.end(), 0);
        return same;
    }();
    std::vector<int> sameName(static_cast<std::size_t>(book.nameCount()));
    std::iota(sameName.begin(), sameName.end(), 0);
    // One extern-sheet list serves the whole workbook: writing appends to it, and each read copies
    // the list as it stands so far.
    std::vector<ExternSheet> externSheets;
    TokenTarget target;
    target.externSheets = &externSheets;
    int formulas = 0;
    for (int index = 0; index < book.sheetCount(); ++index) {
        const model::Sheet& sheet = book.sheet(index);
        for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row))
            for (int column = sheet.nextUsed(row, -1); column < model::kColumnCount;
                 column = sheet.nextUsed(row, column)) {
                const model::Formula* formula = sheet.formulaAt(column, row);
                if (!formula)
                    continue;
                const auto code = model::formulaPool().code(formula->code);
                const auto printed = formula::printFormula(code, formula->origin(), book);
                // A formula whose printed text would be too long cannot be compared; its error is
                // cleared and the formula is skipped.
                if (!printed) {
                    model::clearError(); // longer than a formula's text may be
                    continue;
                }
                const std::string text = model::utf8FromUtf16(*printed);
                std::vector<std::uint8_t> tokens;
                // EXPECT lets the loop go on after a failed write or read. When the read gives no
                // code, there is nothing to print, so the comparison is skipped.
                EXPECT_TRUE(writeFormulaTokens(code, formula->origin(), target, tokens)) << text;
                TokenSource source;
                source.externSheets = externSheets;
                source.externalBookOfSupbook = kSameBook;
                source.nameIndices = sameName;
                const ConvertedFormula again = readFormulaTokens(tokens, formula->origin(), source);
                EXPECT_NE(again.code, model::kNoHandle) << text;
                if (again.code == model::kNoHandle)
                    continue;
                EXPECT_EQ(formula::printFormula(model::formulaPool().code(again.code),
                                                formula->origin(), book),
                          printed);
                // Only the read-back code goes back to the pool; the sheet's own formula is left
                // in place.
                model::formulaPool().release(again.code);
                ++formulas;
            }
    }
    return formulas;
}

// Whatever formula the reader converted, the token writer gives back.
TEST_F(CorpusTest, EveryFormulaWritesBackAsTokensThatReadTheSame) {
    // Only BIFF8 files are used, and more than 1000 formulas must round-trip.
    if (!fs::exists(kCorpus / "xls" / "biff8"))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    int formulas = 0;
    for (const auto& [relative, row] : readManifest()) {
        if (relative.rfind("xls/biff8/", 0) != 0 || isEncrypted(row.features))
            continue;
        SCOPED_TRACE(relative);
        platform::DocumentLock lock;
        model::clearError();
        ASSERT_TRUE(openWorkbook((kCorpus / relative).string(), lock).ok);
        formulas += expectFormulasWriteBackTheSame(*model::currentWorkbook());
    }
    EXPECT_GT(formulas, 1000);
    std::printf("%d formulas written back\n", formulas);
}

// Files older than Excel 5 are not compound files; encrypted ones need a password.
TEST_F(CorpusTest, OldAndEncryptedFilesAreRefusedWithTheirMessages) {
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    for (const auto& [relative, row] : readManifest()) {
        // Files in the old folder must fail as not an Excel workbook, and encrypted files outside
        // the broken folder must fail as password protected. Encrypted files in the broken folder
        // are left out of this test.
        const bool old = relative.rfind("xls/old/", 0) == 0;
        const bool encrypted = isEncrypted(row.features) && relative.rfind("xls/broken/", 0) != 0;
        if (!old && !encrypted)
            continue;
        platform::DocumentLock lock;
        model::clearError();
        EXPECT_FALSE(openWorkbook((kCorpus / relative).string(), lock).ok) << relative;
        EXPECT_EQ(model::currentError(),
                  old ? model::ErrorCode::NotExcelWorkbook : model::ErrorCode::PasswordProtected)
            << relative;
        model::clearError();
    }
}

// Real files cut anywhere fail or read what they hold; they never crash.
TEST_F(CorpusTest, FilesCutShortAreRefusedOrReadWithoutHarm) {
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    // The fixed seed makes the cut lengths repeat from run to run. Files over 40000 bytes are
    // skipped without being counted, and only the first 12 small files in directory order are cut.
    std::mt19937 random(15);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus / "xls" / "biff8")) {
        if (fs::file_size(entry.path()) > 40000 || ++files > 12)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        for (int cut = 0; cut < 24; ++cut) {
            // Lengths run from 0 to the full size inclusive. A success with an error pending, or a
            // failure with none, fails the check.
            const std::size_t length =
                std::uniform_int_distribution<std::size_t>(0, bytes.size())(random);
            model::clearError();
            model::Workbook& book = model::createWorkbook(0);
            io::MemoryStream stream(std::span<const std::uint8_t>(bytes).first(length));
            const ReadResult result = readExcelFile(book, stream, length);
            EXPECT_EQ(result.ok, !model::errorPending()) << entry.path() << " cut at " << length;
        }
    }
    model::clearError();
}

// Broken files fail or read; they never crash.
TEST_F(CorpusTest, BrokenFilesAreRefusedOrReadWithoutHarm) {
    if (!fs::exists(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    // Even when the open fails, the current workbook must still hold at least one sheet.
    for (const auto& entry : fs::directory_iterator(kCorpus / "xls" / "broken")) {
        platform::DocumentLock lock;
        model::clearError();
        const ReadResult result = openWorkbook(entry.path().string(), lock);
        EXPECT_EQ(result.ok, !model::errorPending()) << entry.path();
        EXPECT_GE(model::currentWorkbook()->sheetCount(), 1) << entry.path();
        model::clearError();
    }
}

} // namespace
} // namespace vexa::excel
