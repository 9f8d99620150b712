// Reads the values of one worksheet of an .xls file for the formulas of another workbook that
// refer to it. The globals are read to their end, collecting the shared strings on the way
// (they come after the sheet list); then the stream moves forward once, to the sheet's BOF,
// and every cell record of the sheet gives its value.
//
// Records read (little-endian; every cell record opens with u16 row, u16 column, u16 XF):
//   record      type    offset  size  meaning
//   BOF         0x0809  0       u16   version: 0x0600 BIFF8, 0x0500 BIFF5
//   EOF         0x000A                end of the globals or of a substream
//   FILEPASS    0x002F                the file is encrypted: nothing is read
//   CODEPAGE    0x0042  0       u16   code page of BIFF5 texts
//   BOUNDSHEET  0x0085  0       u32   stream position of the sheet's BOF
//                       5       u8    sheet type: low 4 bits 0 for a worksheet
//                       6       var   name: BIFF8 string with u8 count, BIFF5 u8-length bytes
//   SST         0x00FC  8       var   the shared strings, continued in CONTINUE records
//   NUMBER      0x0203  6       f64   number
//   RK          0x027E  6       u32   RK number
//   MULRK       0x00BD  2       u16   first column; then n x (u16 XF, u32 RK), u16 last column
//   BOOLERR     0x0205  6       u8    value;  7 u8: 1 when the value is an error code
//   LABEL       0x0204  6       var   text: BIFF8 string with u16 count, BIFF5 u16-length bytes
//   RSTRING     0x00D6  6       var   as LABEL, then formatting runs
//   LABELSST    0x00FD  6       u32   index of a shared string
//   FORMULA     0x0006  6       8     cached result: a double, or with bytes 6-7 0xFFFF the
//                                     type in byte 0 (0 text in the STRING record that comes
//                                     next, 1 boolean, 2 error, 3 empty text), value in byte 2
//   STRING      0x0207  0       var   a formula's text result, as LABEL's text

#include "excel.h"

#include "io/compound_file.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vexa::excel {
namespace {

using model::CellValue;

constexpr std::uint8_t kSheetTypeMask = 0x0F;
constexpr std::uint16_t kNonNumberResult = 0xFFFF;

enum class FormulaResult : std::uint8_t { Text = 0, Boolean = 1, Error = 2, EmptyText = 3 };

// A number no formula can make (NaN, an infinity) stands as the error Num.
CellValue numberValue(double number) {
    return std::isfinite(number) ? CellValue::number(number)
                                 : CellValue::error(model::ErrorValue::Num);
}

class LinkedSheetReader {
public:
    LinkedSheetReader(io::ByteStream& stream, BiffVersion version, std::u16string_view sheetName,
                      const model::LinkedValueSink& each)
        : records_(stream), version_(version), sheetName_(sheetName), each_(each) {}

    bool run();

private:
    bool readGlobals();
    void readBoundSheet();
    bool readSheet();
    void readCell(Biff type);
    void giveFormulaResult(int column, int row, std::span<const std::uint8_t> result);
    std::optional<std::u16string> formulaText();
    void giveText(int column, int row, const std::u16string& text);
    std::u16string cellText(BiffData& data);
    const io::CodePage& codePage();

    RecordReader records_;
    BiffVersion version_;
    std::u16string_view sheetName_;
    const model::LinkedValueSink& each_;
    std::optional<io::CodePage> codePage_;
    std::vector<std::u16string> shared_;
    std::optional<std::uint32_t> sheetPosition_;
};

bool LinkedSheetReader::run() {
    if (!readGlobals())
        return false;
    if (!sheetPosition_)
        return true;
    io::ByteStream& stream = records_.stream();
    if (*sheetPosition_ < stream.position())
        return false; // a sheet inside the globals: the stream moves only forward
    stream.seek(*sheetPosition_);
    return readSheet();
}

bool LinkedSheetReader::readGlobals() {
    if (!records_.next() || records_.type() != static_cast<std::uint16_t>(Biff::Bof))
        return false;
    const std::uint16_t bofVersion = records_.cursor().u16();
    if (bofVersion == kBofBiff8 || bofVersion == kBofBiff5)
        version_ = bofVersion == kBofBiff8 ? BiffVersion::Biff8 : BiffVersion::Biff5;
    while (records_.next()) {
        switch (static_cast<Biff>(records_.type())) {
        case Biff::Eof:
            return true;
        case Biff::FilePass:
            return false;
        case Biff::CodePage:
            codePage_.emplace(records_.cursor().u16());
            break;
        case Biff::BoundSheet:
            readBoundSheet();
            break;
        case Biff::Sst:
            if (!readSharedStrings(records_, [&](std::u16string&& text) {
                    shared_.push_back(std::move(text));
                    return true;
                }))
                return false;
            break;
        default:
            break;
        }
    }
    return false;
}

void LinkedSheetReader::readBoundSheet() {
    BiffData data = records_.cursor();
    const std::uint32_t position = data.u32();
    data.skip(1);
    const std::uint8_t type = data.u8();
    const std::u16string name =
        version_ == BiffVersion::Biff8 ? data.string8Count() : data.bytes8Length(codePage());
    if (data.ok() && (type & kSheetTypeMask) == 0 && !sheetPosition_ &&
        model::equalsIgnoringCase(name, sheetName_))
        sheetPosition_ = position;
}

// Embedded charts bring their own BOF ... EOF inside the sheet; their records are passed over.
bool LinkedSheetReader::readSheet() {
    if (!records_.next() || records_.type() != static_cast<std::uint16_t>(Biff::Bof))
        return false;
    int depth = 0;
    while (records_.next()) {
        const auto type = static_cast<Biff>(records_.type());
        if (type == Biff::Bof)
            ++depth;
        else if (type == Biff::Eof && depth-- == 0)
            return true;
        else if (depth == 0)
            readCell(type);
    }
    return false;
}

void LinkedSheetReader::readCell(Biff type) {
    BiffData data = records_.cursor();
    const int row = data.u16();
    const int column = data.u16();
    CellValue value;
    switch (type) {
    case Biff::Number:
        data.skip(2);
        value = numberValue(data.f64());
        break;
    case Biff::Rk:
        data.skip(2);
        value = numberValue(rkNumber(data.u32()));
        break;
    case Biff::MulRk: {
        constexpr std::size_t kEntryBytes = 6;
        const std::size_t count = data.remaining() / kEntryBytes;
        for (std::size_t i = 0; i < count && data.ok(); ++i) {
            data.skip(2);
            const CellValue number = numberValue(rkNumber(data.u32()));
            if (data.ok())
                each_(column + static_cast<int>(i), row, number);
        }
        return;
    }
    case Biff::BoolErr: {
        data.skip(2);
        const std::uint8_t stored = data.u8();
        value = data.u8() != 0 ? CellValue::error(static_cast<model::ErrorValue>(stored))
                               : CellValue::boolean(stored != 0);
        break;
    }
    case Biff::Label:
    case Biff::RString: {
        data.skip(2);
        const std::u16string text = cellText(data);
        if (data.ok())
            giveText(column, row, text);
        return;
    }
    case Biff::LabelSst: {
        data.skip(2);
        const std::uint32_t index = data.u32();
        if (data.ok() && index < shared_.size())
            giveText(column, row, shared_[index]);
        return;
    }
    case Biff::Formula: {
        data.skip(2);
        const auto result = data.bytes(8);
        if (data.ok())
            giveFormulaResult(column, row, result);
        return;
    }
    default:
        return;
    }
    if (data.ok() && value.kind != model::ValueKind::Empty)
        each_(column, row, value);
}

void LinkedSheetReader::giveFormulaResult(int column, int row,
                                          std::span<const std::uint8_t> result) {
    if ((result[6] | result[7] << 8) != kNonNumberResult) {
        each_(column, row, numberValue(BiffData(result).f64()));
        return;
    }
    switch (static_cast<FormulaResult>(result[0])) {
    case FormulaResult::Text:
        if (const std::optional<std::u16string> text = formulaText())
            giveText(column, row, *text);
        return;
    case FormulaResult::Boolean:
        each_(column, row, CellValue::boolean(result[2] != 0));
        return;
    case FormulaResult::Error:
        each_(column, row, CellValue::error(static_cast<model::ErrorValue>(result[2])));
        return;
    case FormulaResult::EmptyText:
        each_(column, row, CellValue::text(model::kNoHandle));
        return;
    }
}

// The STRING record that follows a formula with a text result; the records of a shared or
// array formula may come between. Any other record is given back: the text is missing.
std::optional<std::u16string> LinkedSheetReader::formulaText() {
    while (records_.next()) {
        switch (static_cast<Biff>(records_.type())) {
        case Biff::ShrFmla:
        case Biff::Array:
        case Biff::Table:
            continue;
        case Biff::String: {
            BiffData data = records_.cursor();
            std::u16string text = cellText(data);
            if (!data.ok())
                return std::nullopt;
            return text;
        }
        default:
            records_.putBack();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A text that cannot be had (no memory) leaves the cell out; code 15 is pending then.
void LinkedSheetReader::giveText(int column, int row, const std::u16string& text) {
    const std::int32_t handle = model::stringPool().addText(text);
    if (handle != model::kNoHandle || text.empty())
        each_(column, row, CellValue::text(handle));
}

std::u16string LinkedSheetReader::cellText(BiffData& data) {
    return version_ == BiffVersion::Biff8 ? data.string16Count() : data.bytes16Length(codePage());
}

// BIFF8 texts are UTF-16: the converter is opened only for a BIFF5 file.
const io::CodePage& LinkedSheetReader::codePage() {
    if (!codePage_)
        codePage_.emplace();
    return *codePage_;
}

// The size of the compound file, which its reader checks every sector number against.
std::optional<std::uint64_t> fileSize(const std::string& path) {
    std::error_code failed;
    const std::uint64_t size = std::filesystem::file_size(path, failed);
    if (failed) {
        model::setError(model::ErrorCode::FileOpen);
        return std::nullopt;
    }
    return size;
}

bool readLinkedFile(const std::string& path, std::u16string_view sheetName,
                    const model::LinkedValueSink& each) {
    // Only regular files: a FIFO or a device named as a linked file must not block the lookup.
    platform::File file = platform::openForReading(path);
    const std::optional<std::uint64_t> size = file.isOpen() ? fileSize(path) : std::nullopt;
    if (!size)
        return false;
    io::FileStream container(file);
    container.beginBuffering();
    io::CompoundFile compound;
    if (!compound.open(container, *size))
        return false;
    BiffVersion version = BiffVersion::Biff8;
    std::unique_ptr<io::ByteStream> stream = compound.openStream(u"Workbook");
    if (!stream) {
        version = BiffVersion::Biff5;
        stream = compound.openStream(u"Book");
    }
    if (!stream) {
        model::setError(model::ErrorCode::NotExcelWorkbook);
        return false;
    }
    stream->beginBuffering();
    return LinkedSheetReader(*stream, version, sheetName, each).run();
}

} // namespace

bool readLinkedSheet(const std::string& path, std::u16string_view sheetName,
                     const model::LinkedValueSink& each) {
    return model::answerOutOfMemory(false, [&] { return readLinkedFile(path, sheetName, each); });
}

} // namespace vexa::excel
