// Reads the values of one sheet of a native file for the formulas of another workbook that
// refer to it. Only what values need is looked at, in the file's record order: the header,
// the protection words, the texts (kept by number, as cells name them), the sheet names (to
// find the sheet's position) and the row records of that sheet. Reading stops at the first
// record of the sheet after it.

#include "native_internal.h"

namespace vexa::native {
namespace {

using model::CellValue;
using model::ValueKind;

class LinkedSheetReader {
public:
    LinkedSheetReader(io::ByteStream& stream, std::u16string_view sheetName,
                      const model::LinkedValueSink& each)
        : stream_(stream), sheetName_(sheetName), each_(each), buffer_(kMaxRecordData) {}

    bool run();

private:
    enum class Step : std::uint8_t { Next, Done, Failed };

    bool readHeader();
    Step dispatch(Record type, RecordData data);
    Step readDigest(RecordData& data);
    Step readSheetName(RecordData& data);
    Step readRow(RecordData& data);
    void give(int column, int row, const CellEntry& entry);

    io::ByteStream& stream_;
    std::u16string_view sheetName_;
    const model::LinkedValueSink& each_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::u16string> texts_;
    ProtectionRecord protection_{};
    int sheetNames_ = 0; // sheet name records read so far
    int target_ = -1;    // the position of the wanted sheet among them
    int sheet_ = -1;     // the sheet whose records are being read
};

bool LinkedSheetReader::readHeader() {
    std::uint16_t type = 0;
    std::uint16_t length = 0;
    if (!stream_.readRecord(type, length, buffer_))
        return false;
    RecordData data({buffer_.data(), length});
    const auto header = data.take<HeaderRecord>();
    if (type != static_cast<std::uint16_t>(Record::Header) || !data.ok())
        return false;
    if (tooNewToOpen(header)) {
        model::setError(model::ErrorCode::NewerVersion);
        return false;
    }
    return true;
}

bool LinkedSheetReader::run() {
    if (!readHeader())
        return false;
    while (!model::errorPending()) {
        std::uint16_t type = 0;
        std::uint16_t length = 0;
        if (!stream_.readRecord(type, length, buffer_))
            return false;
        switch (dispatch(static_cast<Record>(type), RecordData({buffer_.data(), length}))) {
        case Step::Next:
            break;
        case Step::Done:
            return true;
        case Step::Failed:
            return false;
        }
    }
    return false;
}

LinkedSheetReader::Step LinkedSheetReader::dispatch(Record type, RecordData data) {
    switch (type) {
    case Record::End:
        return Step::Done;
    case Record::Protection:
        protection_ = data.take<ProtectionRecord>();
        return data.ok() ? Step::Next : Step::Failed;
    case Record::Digest:
        return readDigest(data);
    case Record::Text:
        texts_.push_back(data.takeCountedString());
        return data.ok() ? Step::Next : Step::Failed;
    case Record::SheetName:
        return readSheetName(data);
    case Record::BeginSheet:
        // The sheets come in the order of their names: past the wanted one, nothing is left.
        return ++sheet_ > target_ ? Step::Done : Step::Next;
    case Record::Row:
        return sheet_ == target_ ? readRow(data) : Step::Next;
    default:
        return Step::Next;
    }
}

// A file under a password gives nothing: a formula's value never asks the user for one.
LinkedSheetReader::Step LinkedSheetReader::readDigest(RecordData& data) {
    data.take<std::int32_t>();
    if (!data.ok() || protection_.passwordSwitch != 0)
        return Step::Failed;
    const KeyBytes keys = keyBytesFromWords(protection_.keyWordA, protection_.keyWordB);
    stream_.startTransform(keys.k1, keys.k2);
    return Step::Next;
}

LinkedSheetReader::Step LinkedSheetReader::readSheetName(RecordData& data) {
    const std::u16string name = data.takeCountedString();
    if (!data.ok())
        return Step::Failed;
    if (target_ < 0 && model::equalsIgnoringCase(name, sheetName_))
        target_ = sheetNames_;
    ++sheetNames_;
    return Step::Next;
}

LinkedSheetReader::Step LinkedSheetReader::readRow(RecordData& data) {
    const auto header = data.take<RowHeader>();
    if (!data.ok() || header.firstColumn > header.endColumn ||
        header.endColumn > model::kColumnCount)
        return Step::Failed;
    CellEntry entry;
    for (int column = header.firstColumn; column < header.endColumn; ++column) {
        if (!takeCellEntry(data, entry))
            return Step::Failed;
        if (!entry.vacant)
            give(column, header.row, entry);
    }
    return Step::Next;
}

void LinkedSheetReader::give(int column, int row, const CellEntry& entry) {
    CellValue value = entry.value;
    switch (value.kind) {
    case ValueKind::Empty:
        return;
    case ValueKind::Text: {
        const std::int32_t number = value.asInteger();
        if (number == model::kNoHandle) // the empty text
            break;
        if (number < 0 || static_cast<std::size_t>(number) >= texts_.size())
            return;
        value =
            CellValue::text(model::stringPool().addText(texts_[static_cast<std::size_t>(number)]));
        if (value.asInteger() == model::kNoHandle)
            return;
        break;
    }
    default:
        break;
    }
    each_(column, row, value);
}

} // namespace

bool readLinkedSheet(const std::string& path, std::u16string_view sheetName,
                     const model::LinkedValueSink& each) {
    platform::File file = platform::openForReading(path);
    if (!file.isOpen())
        return false;
    io::FileStream stream(file);
    stream.beginBuffering();
    return model::answerOutOfMemory(
        false, [&] { return LinkedSheetReader(stream, sheetName, each).run(); });
}

} // namespace vexa::native
