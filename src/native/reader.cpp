// Reads native workbook streams (layouts in writer.cpp and native_internal.h). Whatever the
// input, the reader never reads outside a record: every record is read whole into one
// buffer and taken apart by a bounds-checked cursor; a count, number or length that does not
// fit what was read before fails the read with code 13.

#include "native_internal.h"

#include "formula/code.h"
#include "formula/code_verifier.h"
#include "formula/function_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vexa::native {
namespace {

using formula::Opcode;
using model::CellValue;
using model::ErrorCode;
using model::ValueKind;

// A Call of such a function only marks the read, so that a successful result asks the caller to
// recalculate.
bool isVolatile(std::uint16_t function) {
    return formula::functionReads(function) == formula::FunctionReads::Volatile;
}

// A value embedded in code from a file may not claim a text or a formula record: freeing the
// code would release what it names.
bool holdsNoReference(const CellValue& value) {
    // Only these kinds pass; Text and every formula kind make checkCode fail.
    switch (value.kind) {
    case ValueKind::Empty:
    case ValueKind::Boolean:
    case ValueKind::Error:
    case ValueKind::Number:
    case ValueKind::Integer:
    case ValueKind::DateTime:
        return true;
    default:
        return false;
    }
}

// File numbers of one table and where each went. A table takes no more entries than its
// count record announced.
struct Table {
    // -1 while no count record has been read: hasRoom is then false, so entries that come before
    // their count fail, yet complete() still holds.
    std::int64_t announced = -1;
    // to[n] is where file number n went: a pool handle, a name, book, style, font or format index.
    std::vector<std::int32_t> to;

    // A second count for the same table, or a negative one, fails the read.
    bool announce(std::int64_t count) {
        if (announced >= 0 || count < 0)
            return false;
        announced = count;
        return true;
    }
    bool hasRoom() const {
        return announced >= 0 && static_cast<std::int64_t>(to.size()) < announced;
    }
    // A table whose count never came counts as complete, so finish holds only announced tables to
    // their counts.
    bool complete() const {
        return announced < 0 || static_cast<std::int64_t>(to.size()) == announced;
    }
    // Checked against the entries mapped so far, not the announced count, so a record may name
    // only entries read before it.
    bool holds(std::int64_t number) const {
        return number >= 0 && number < static_cast<std::int64_t>(to.size());
    }
    std::int32_t at(std::int64_t number) const { return to[static_cast<std::size_t>(number)]; }
};

// A Name record held back until every announced name has been read.
struct PendingName {
    std::u16string name;
    std::vector<std::uint8_t> code; // empty for a deleted name
};

// One read of a native stream. run reads the header, then passes each record to dispatch until
// End, a pending code or the end of input. The tables map the file's numbers to workbook handles
// as records arrive. In block mode the same records land at the active cell of the active sheet.
class Reader {
public:
    // The buffer holds the largest record data, so any 16-bit record length fits. blockOnly marks
    // a clipboard paste.
    Reader(model::Workbook& book, io::ByteStream& stream, platform::Host& host,
           bool blockOnly = false)
        : book_(book), stream_(stream), host_(host), buffer_(kMaxRecordData),
          blockOnly_(blockOnly) {}
    // Also when the read is cut short by exhaustion, so that pasting leaves no stray entries.
    ~Reader() { releaseReadEntries(); }
    // Not copyable: a copy's destructor would release the read entries a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    ReadResult run();

private:
    // The code for any record that fails its checks; readRecords uses it whenever dispatch answers
    // false.
    bool bad() {
        model::setError(ErrorCode::FileRead);
        return false;
    }
    bool readHeader();
    void readRecords(ReadResult& result);
    bool dispatch(Record type, RecordData data);
    bool finish();

    // Workbook records.
    bool readProtection(RecordData& data);
    bool readDigest(RecordData& data);
    bool readBlock(RecordData& data);
    bool readExternalBook(RecordData& data);
    bool readText(RecordData& data);
    bool readName(RecordData& data);
    bool installNames();
    bool readCode(RecordData& data);
    bool checkCode(std::span<const std::uint8_t> code);
    void translateCode(std::span<std::uint8_t> code);
    std::int32_t addCode(std::span<const std::uint8_t> code, std::int32_t references);
    bool readSheetName(RecordData& data);
    bool readFont(RecordData& data);
    bool readNumberFormat(RecordData& data);
    bool readDateTimeFormat(RecordData& data);
    bool readStyle(RecordData& data);
    bool readPalette(RecordData& data);

    // Sheet records.
    bool beginSheet();
    model::Sheet* currentSheet();
    bool readScroll(RecordData& data);
    bool readView(RecordData& data);
    bool readPageText(RecordData& data, std::u16string& text);
    bool readSheetState(RecordData& data);
    bool readTask(RecordData& data);
    bool readColumns(RecordData& data);
    bool readRow(RecordData& data);
    bool readEntry(RecordData& data, CellEntry& entry);
    void storeEntry(model::Sheet& sheet, int column, int row, const CellEntry& entry);
    CellValue ownedValue(const CellValue& value) const;
    void storeStyleOnly(model::Sheet& sheet, int column, int row, std::int16_t style);
    bool readMerged(RecordData& data);
    bool readValidation(RecordData& data);
    bool readAutoFilter(RecordData& data);
    bool readFilterColumn(RecordData& data);
    bool takeRuleFormula(RecordData& data, std::int32_t& handle);
    void placeValidation(model::Sheet& sheet, const model::ValidationRule& rule,
                         const MergedEntry& entry, int place);
    bool placeInBlock(int& column, int& row) const;
    // A stored range where it lands: none when it is inverted or leaves the grid or the block.
    std::optional<model::RangeRef> placedRange(const MergedEntry& entry) const;
    std::int16_t styleOf(std::uint16_t number) const;

    void activateAfterReading();
    void releaseReadEntries();

    model::Workbook& book_;
    io::ByteStream& stream_;
    platform::Host& host_;
    std::vector<std::uint8_t> buffer_;
    // Writer version from the header; below kFormatVersion the ActiveSheet record is ignored.
    std::uint16_t version_ = 0;

    bool blockOnly_ = false;
    // Any value but 0, including -1 when no record 44 came, makes the digest record ask for a
    // password.
    int passwordSwitch_ = -1; // -1 until record 44
    // The transform may start only once; a second digest record fails the read.
    bool transformStarted_ = false;
    bool block_ = false;
    // Set by the first count record; a Block record after it fails, so a block's header must
    // precede its tables.
    bool tablesStarted_ = false;
    BlockRecord blockHeader_{};
    // Size of the pasted block; a stored row count of 0 stands for every row of the sheet.
    int blockColumns_ = 0;
    int blockRows_ = 0;
    // The active cell of the target sheet, where the block's top-left cell lands.
    int targetColumn_ = 0;
    int targetRow_ = 0;

    Table texts_, names_, codes_, books_, styles_, fonts_, formats_;
    std::vector<PendingName> pendingNames_;
    // In whole mode the first external-book record is passed over; file book number 0 maps to
    // index 0 through the entry run puts in books_.
    bool sawThisBook_ = false;
    // Sheet whose records are being read; -1 before the first BeginSheet, when sheet records fail.
    int sheet_ = -1;
    // From the ActiveSheet record; -1 leads activateAfterReading to the first visible sheet.
    int activeIndex_ = -1;
    // Validation entries of the current sheet: where the stream's entries start in its list,
    // and the list places of those read so far, ascending.
    int validationBase_ = 0;
    std::vector<int> validationPlaces_;
    // Set when any checked code calls a volatile function.
    bool volatile_ = false;
};

// ---- the record loop --------------------------------------------------------------------

bool Reader::readHeader() {
    io::RecordHeader frame{0, 0};
    // A stream that yields no frame fails without setting a code.
    if (stream_.read(&frame, sizeof frame) == 0)
        return false;
    // Only the header record may come first; anything else is not this format.
    if (frame.type != static_cast<std::uint16_t>(Record::Header)) {
        model::setError(ErrorCode::NotVexaFormat);
        return false;
    }
    stream_.read(buffer_.data(), frame.length);
    RecordData data({buffer_.data(), frame.length});
    // A header shorter than HeaderRecord leaves the cursor bad; extra bytes after it are ignored.
    const auto header = data.take<HeaderRecord>();
    if (stream_.failed() || !data.ok())
        return bad();
    version_ = header.version;
    // A newer writer is accepted with a warning while this version can still open it. For example,
    // lossless 4 with openable 3 warns and reads on, while lossless 4 with openable 4 gives
    // NewerVersion.
    if (header.losslessVersion > kFormatVersion) {
        if (tooNewToOpen(header)) {
            model::setError(ErrorCode::NewerVersion);
            return false;
        }
        host_.showMessage(platform::MessageKind::Warning,
                          model::utf16FromUtf8(model::errorText(ErrorCode::NewerVersionLossy)));
    }
    return true;
}

ReadResult Reader::run() {
    ReadResult result;
    // File book number 0 maps to book index 0 before any record is read.
    books_.to.push_back(0);
    if (!readHeader())
        return result;
    readRecords(result);
    // A code left pending by any record makes the read fail even after a complete End.
    result.ok = result.ok && !model::errorPending();
    // needsRecalculation and pastedBlock are reported only for a successful read.
    result.needsRecalculation = result.ok && volatile_;
    result.pastedBlock = result.ok && block_;
    return result;
}

void Reader::readRecords(ReadResult& result) {
    // Stops at the first pending code, so a record that set a specific code (a wrong password, a
    // block out of bounds) ends the read with that code.
    while (!model::errorPending()) {
        std::uint16_t type = 0;
        std::uint16_t length = 0;
        // When no further record can be read, ok stays false: the stream ended without an End
        // record.
        if (!stream_.readRecord(type, length, buffer_))
            break;
        // Data after the End means a damaged length made some other bytes look like it.
        if (type == static_cast<std::uint16_t>(Record::End)) {
            result.ok = stream_.atEnd() ? finish() : bad();
            break;
        }
        // A failing record sets FileRead, which stops the loop at its next check.
        if (!dispatch(static_cast<Record>(type), RecordData({buffer_.data(), length})))
            bad();
    }
}

bool Reader::dispatch(Record type, RecordData data) {
    // Reads the i32 count of a table; a negative or repeated count fails.
    const auto count = [&](Table& table) {
        tablesStarted_ = true;
        const auto announced = data.take<std::int32_t>();
        return data.ok() && table.announce(announced);
    };
    // A clipboard block may not reach the whole-workbook records: its header comes first. Nor
    // does a block ever carry a password layer.
    if (blockOnly_ && !block_ && type != Record::CodePage && type != Record::Block)
        return false;
    // Checked also after the Block record, so a protection layer fails anywhere in a clipboard
    // stream.
    if (blockOnly_ && (type == Record::Protection || type == Record::Digest))
        return false;
    // Set by the cases that need the current sheet; such a record before the first BeginSheet
    // fails.
    model::Sheet* sheet = nullptr;
    switch (type) {
    case Record::Protection:
        return readProtection(data);
    case Record::Digest:
        return readDigest(data);
    case Record::CodePage: {
        const auto codePage = data.take<std::int32_t>();
        // A clipboard paste reads the code page but keeps the workbook's own.
        if (!blockOnly_)
            book_.setCodePage(codePage);
        return data.ok();
    }
    case Record::Block:
        return readBlock(data);
    case Record::ExternalBookCount:
        return count(books_);
    case Record::ExternalBook:
        return readExternalBook(data);
    case Record::TextCount:
        return count(texts_);
    case Record::Text:
        return readText(data);
    case Record::NameCount:
        return count(names_) && installNames();
    case Record::Name:
        return readName(data);
    case Record::CodeCount:
        return count(codes_);
    case Record::Code:
        return readCode(data);
    case Record::StructureProtection:
        // Only the value 1 turns protection on; any other value turns it off.
        book_.setStructureProtected(data.take<std::uint16_t>() == 1);
        return data.ok();
    case Record::Task:
        return readTask(data);
    case Record::SheetName:
        return readSheetName(data);
    case Record::TableCounts: {
        // Also locks out a later Block record. The fourth count, formatsAgain, is not used.
        tablesStarted_ = true;
        const auto counts = data.take<TableCountsRecord>();
        return data.ok() && styles_.announce(counts.styles) && fonts_.announce(counts.fonts) &&
               formats_.announce(counts.formats);
    }
    case Record::Font:
        return readFont(data);
    case Record::NumberFormat:
        return readNumberFormat(data);
    case Record::DateTimeFormat:
        return readDateTimeFormat(data);
    case Record::Style:
        return readStyle(data);
    case Record::Palette:
        return readPalette(data);
    case Record::SheetTabs:
        book_.setSheetTabsShown(data.take<std::int32_t>() != 0);
        return data.ok();
    case Record::BeginSheet:
        return beginSheet();
    case Record::Scroll:
        return readScroll(data);
    case Record::View:
        return readView(data);
    case Record::SheetProtection:
        if (!(sheet = currentSheet()))
            return false;
        // In block mode sheet settings are read and checked but not applied; the page records
        // below do the same.
        if (!block_)
            sheet->setProtected(data.take<std::uint16_t>() == 1);
        return data.ok();
    case Record::HeaderText:
    case Record::FooterText:
        if (!(sheet = currentSheet()))
            return false;
        return readPageText(data, type == Record::HeaderText ? sheet->pageSetup().header
                                                             : sheet->pageSetup().footer);
    case Record::LeftMargin:
    case Record::RightMargin:
    case Record::TopMargin:
    case Record::BottomMargin: {
        if (!(sheet = currentSheet()))
            return false;
        model::PageSetup& setup = sheet->pageSetup();
        // The index below is the type's distance from LeftMargin, so the four margin types must be
        // consecutive in this order in records.def.
        double* margins[] = {&setup.leftMargin, &setup.rightMargin, &setup.topMargin,
                             &setup.bottomMargin};
        const double margin = data.take<double>();
        if (!block_)
            *margins[static_cast<int>(type) - static_cast<int>(Record::LeftMargin)] = margin;
        return data.ok();
    }
    case Record::PageSetup:
        if (!(sheet = currentSheet()))
            return false;
        if (!block_)
            sheet->pageSetup().words = data.take<model::PageSetupWords>();
        return data.ok();
    case Record::SheetState:
        return readSheetState(data);
    case Record::Columns:
        return readColumns(data);
    case Record::Row:
        return readRow(data);
    case Record::Merged:
        return readMerged(data);
    case Record::Validation:
        return readValidation(data);
    case Record::AutoFilter:
        return readAutoFilter(data);
    case Record::FilterColumn:
        return readFilterColumn(data);
    case Record::ActiveSheet:
        // A record shorter than ActiveSheetRecord makes the first sheet active instead of failing.
        activeIndex_ = data.remaining() >= sizeof(ActiveSheetRecord)
                           ? data.take<ActiveSheetRecord>().index.get()
                           : 0;
        return true;
    default:
        // Other extension records make the first sheet active; other types are skipped.
        if (static_cast<std::uint16_t>(type) >= 0x8000)
            activeIndex_ = 0;
        return true;
    }
}

// ---- protection ---------------------------------------------------------------------------

bool Reader::readProtection(RecordData& data) {
    const auto words = data.take<ProtectionRecord>();
    if (!data.ok())
        return false;
    // Only the switch stays in the reader; the words and stored digest go to the workbook so that
    // saving can write them back.
    passwordSwitch_ = words.passwordSwitch;
    model::FileProtection& protection = book_.protection();
    protection.keyWordA = words.keyWordA;
    protection.keyWordB = words.keyWordB;
    protection.storedDigest = words.storedDigest;
    return true;
}

bool Reader::readDigest(RecordData& data) {
    const auto digest = data.take<std::int32_t>();
    // A digest record after the transform has started fails the read.
    if (!data.ok() || transformStarted_)
        return false;
    model::FileProtection& protection = book_.protection();
    KeyBytes keys;
    // With switch 1 the password is asked for and the keys come from the accepted text. With
    // switch 0 the keys come from the low bytes of the key words, and the stored digest becomes
    // the workbook's.
    if (passwordSwitch_ != 0) {
        protection.digest = digest;
        if (!askPassword(book_, host_, keys))
            return true; // the pending code ends the read
    } else {
        keys = keyBytesFromWords(protection.keyWordA, protection.keyWordB);
        protection.digest = protection.storedDigest;
    }
    // Every record after this one is read through the transform.
    stream_.startTransform(keys.k1, keys.k2);
    transformStarted_ = true;
    return true;
}

// ---- block header -----------------------------------------------------------------------

bool Reader::readBlock(RecordData& data) {
    blockHeader_ = data.take<BlockRecord>();
    // A Block record is valid only once, before any table count and before any sheet begins.
    if (!data.ok() || block_ || tablesStarted_ || sheet_ >= 0)
        return false;
    model::Sheet* target = book_.activeSheet();
    if (!target)
        return false;
    block_ = true;
    blockColumns_ = blockHeader_.columns;
    blockRows_ = blockHeader_.rows == 0 ? model::kRowCount : blockHeader_.rows.get();
    // A block of zero columns fails.
    if (blockColumns_ == 0)
        return false;
    model::SheetView& view = target->view();
    targetColumn_ = view.activeColumn;
    targetRow_ = view.activeRow;
    // Take an active cell at row 10, column 2 and a block of 3 rows by 4 columns: it lands on rows
    // 10 to 12, columns 2 to 5. Past the grid, SelectionOutOfBounds is set, and answering true
    // keeps that code from being replaced by FileRead.
    if (targetColumn_ + blockColumns_ > model::kColumnCount ||
        targetRow_ + blockRows_ > model::kRowCount) {
        model::setError(ErrorCode::SelectionOutOfBounds);
        return true;
    }
    const model::RangeRef area{static_cast<std::uint16_t>(targetRow_),
                               static_cast<std::int16_t>(targetColumn_),
                               static_cast<std::uint16_t>(targetRow_ + blockRows_ - 1),
                               static_cast<std::int16_t>(targetColumn_ + blockColumns_ - 1)};
    // Pasting over part of a merged range is refused the same way, with CannotFillMerged.
    if (target->mergedOverlaps(area)) {
        model::setError(ErrorCode::CannotFillMerged);
        return true;
    }
    // The target area becomes the selection before any cell is written.
    view.selection = area;
    // Pasted rules replace those of the target, also where the block has none.
    if (book_.pasteOptions().validation)
        target->validations().cut(area);
    return true;
}

// ---- texts, names, code -------------------------------------------------------------------

bool Reader::readExternalBook(RecordData& data) {
    // i32 sheet count, the full path as a wide string, then that many sheet names; nothing may
    // follow.
    const auto sheetCount = data.take<std::int32_t>();
    const std::u16string full = data.takeWideString();
    std::vector<std::u16string> sheets;
    for (std::int32_t i = 0; i < sheetCount && data.ok(); ++i)
        sheets.push_back(data.takeWideString());
    if (!data.ok() || sheetCount < 0 || !data.atEnd())
        return false;
    // The first such record of a whole workbook adds no mapping: book number 0 already maps to
    // index 0.
    if (!block_ && !sawThisBook_) {
        sawThisBook_ = true;
        return true;
    }
    // In block mode a book fails once the mapped books, the preset number 0 included, exceed the
    // announced count; without a count record every one fails.
    if (block_ && static_cast<std::int64_t>(books_.to.size()) > books_.announced)
        return false;
    // Splits after the last slash or backslash: u"dir/a.vxa" gives the folder u"dir/" and the name
    // u"a.vxa", and a bare name has an empty folder.
    const std::size_t slash = full.find_last_of(u"\\/");
    const std::size_t split = slash == std::u16string::npos ? 0 : slash + 1;
    const int index = book_.findOrAddExternalBook(full.substr(0, split), full.substr(split));
    if (index < 0)
        return true;
    // A book the workbook already knows keeps its sheet list.
    if (book_.externalBook(index).sheets.empty())
        book_.externalBook(index).sheets = std::move(sheets);
    books_.to.push_back(index);
    return true;
}

bool Reader::readText(RecordData& data) {
    // The whole record is one counted string; extra bytes fail.
    const std::u16string text = data.takeCountedString();
    if (!data.ok() || !data.atEnd() || !texts_.hasRoom())
        return false;
    // The pool entry starts with one reference, which the reader holds until releaseReadEntries.
    const std::int32_t handle =
        model::stringPool().add(text.c_str(), (text.size() + 1) * sizeof(char16_t), 1);
    if (handle == model::kNoHandle)
        return true;
    texts_.to.push_back(handle);
    return true;
}

bool Reader::readName(RecordData& data) {
    PendingName pending;
    pending.name = data.takeCountedString();
    // A record that ends after the name is a deleted name. Otherwise a u32 length must cover
    // exactly the rest of the record, and a length of 0 fails.
    if (!data.atEnd()) {
        const auto length = data.take<std::uint32_t>();
        if (length != data.remaining() || length == 0)
            return false;
        const auto code = data.takeBytes(length);
        pending.code.assign(code.begin(), code.end());
    }
    // Installed and waiting names together must stay below the count; before any count, announced
    // is -1, so every name fails.
    const auto held = static_cast<std::int64_t>(names_.to.size() + pendingNames_.size());
    if (!data.ok() || held >= names_.announced)
        return false;
    pendingNames_.push_back(std::move(pending));
    // The last announced name triggers the installation.
    return installNames();
}

// Names are installed once the last announced one is read, because their code may use
// names that come after them.
bool Reader::installNames() {
    const auto held = static_cast<std::int64_t>(names_.to.size() + pendingNames_.size());
    // Waits until the pending names reach the count, then installs them all at once.
    if (pendingNames_.empty() || held != names_.announced)
        return true;
    std::vector<bool> install;
    // The first pass gives every pending name its index, so the code checked in the second pass
    // may name any of them, even one later in the file.
    for (const PendingName& pending : pendingNames_) {
        const int existing = book_.findName(pending.name);
        // In a whole read an existing name fails the read; a pasted block reuses it and keeps its
        // definition.
        if (existing >= 0 && !block_)
            return false;
        install.push_back(existing < 0);
        names_.to.push_back(existing >= 0 ? existing
                                          : book_.setName(pending.name, model::kNoHandle));
        if (names_.to.back() < 0)
            return true;
    }
    for (std::size_t i = 0; i < pendingNames_.size(); ++i) {
        std::vector<std::uint8_t>& code = pendingNames_[i].code;
        // Deleted names and reused names get no code.
        if (code.empty() || !install[i])
            continue;
        if (!checkCode(code))
            return false;
        translateCode(code);
        // The code block enters the pool with one reference, which the name keeps.
        book_.setName(pendingNames_[i].name, addCode(code, 1));
    }
    pendingNames_.clear();
    return true;
}

// Safe to run (see verifyCode), and every text, name and book number within what the stream
// has given so far.
bool Reader::checkCode(std::span<const std::uint8_t> code) {
    if (!formula::verifyCode(code, formula::CodeKind::Formula))
        return false;
    bool valid = true;
    formula::walkCode(code, [&](Opcode opcode, std::size_t at) {
        switch (opcode) {
        case Opcode::Text: {
            const auto number = formula::readOperand<std::int32_t>(code, at + 1);
            // -1 is the empty text and needs no entry.
            valid = valid && (number == -1 || texts_.holds(number));
            break;
        }
        case Opcode::Name:
            // A name number must already have an index, which installNames gives every name before
            // it checks any code.
            valid = valid && names_.holds(formula::readOperand<std::uint16_t>(code, at + 1));
            break;
        case Opcode::QualifiedCell:
        case Opcode::QualifiedRange:
            valid = valid &&
                    books_.holds(formula::readOperand<formula::QualifiedRef>(code, at + 1).book);
            break;
        case Opcode::Value:
            valid = valid && holdsNoReference(formula::readOperand<CellValue>(code, at + 1));
            break;
        case Opcode::Call:
            // Not a check: a call of a volatile function only marks the read for recalculation.
            volatile_ = volatile_ || isVolatile(formula::readOperand<std::uint16_t>(code, at + 1));
            break;
        default:
            break;
        }
    });
    return valid;
}

// File numbers to pool handles, name indices and book indices; each text gains a reference.
void Reader::translateCode(std::span<std::uint8_t> code) {
    formula::walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode == Opcode::Text) {
            const auto number = formula::readOperand<std::int32_t>(code, at + 1);
            // The empty text (-1) becomes kNoHandle.
            const std::int32_t handle = number < 0 ? model::kNoHandle : texts_.at(number);
            // The code takes its own reference on each text it names, apart from the reader's.
            model::stringPool().addRef(handle);
            formula::writeOperand(code, at + 1, handle);
        } else if (opcode == Opcode::Name) {
            const auto number = formula::readOperand<std::uint16_t>(code, at + 1);
            formula::writeOperand(code, at + 1, static_cast<std::uint16_t>(names_.at(number)));
        } else if (opcode == Opcode::QualifiedCell || opcode == Opcode::QualifiedRange) {
            auto ref = formula::readOperand<formula::QualifiedRef>(code, at + 1);
            // The book index is stored in one byte of the operand.
            ref.book = static_cast<std::uint8_t>(books_.at(ref.book));
            formula::writeOperand(code, at + 1, ref);
        }
    });
}

std::int32_t Reader::addCode(std::span<const std::uint8_t> code, std::int32_t references) {
    // The pool entry is a u32 code length followed by the code, so a 12-byte code becomes a
    // 16-byte entry.
    std::vector<std::uint8_t> block(sizeof(std::uint32_t) + code.size());
    const auto length = static_cast<std::uint32_t>(code.size());
    std::memcpy(block.data(), &length, sizeof length);
    std::memcpy(block.data() + sizeof length, code.data(), code.size());
    return model::formulaPool().add(block.data(), block.size(), references);
}

bool Reader::readCode(RecordData& data) {
    const auto length = data.take<std::uint32_t>();
    // The u32 length must cover exactly the rest of the record, and the code table must have been
    // announced with room left.
    if (!data.ok() || length != data.remaining() || !codes_.hasRoom())
        return false;
    const auto bytes = data.takeBytes(length);
    std::vector<std::uint8_t> code(bytes.begin(), bytes.end());
    if (!checkCode(code))
        return false;
    translateCode(code);
    // This one reference belongs to the reader; each formula cell adds its own in storeEntry.
    const std::int32_t handle = addCode(code, 1);
    if (handle != model::kNoHandle)
        codes_.to.push_back(handle);
    return true;
}

// ---- styles, fonts, formats ---------------------------------------------------------------

bool Reader::readSheetName(RecordData& data) {
    const std::u16string name = data.takeCountedString();
    if (!data.ok())
        return false;
    // A pasted block keeps the target's sheets.
    if (block_)
        return true;
    // Names equal but for case cannot both stand; the later sheet takes a free default name
    // rather than the whole file being refused.
    if (book_.findSheet(name) >= 0) {
        const std::u16string freeName = book_.defaultSheetName();
        host_.showMessage(platform::MessageKind::Warning,
                          model::utf16FromUtf8(model::errorText(ErrorCode::SheetNameExists)) +
                              u" \"" + name + u"\" is read as \"" + freeName + u"\".");
        book_.addSheet(freeName);
        return true;
    }
    book_.addSheet(name);
    return true;
}

bool Reader::readFont(RecordData& data) {
    // Zero-filled, so the save number, which the file does not carry, starts at 0.
    model::FontRecord font{};
    const auto bytes = data.takeBytes(kFontRecordSize);
    // The record must be exactly the file's font size.
    if (!data.ok() || !data.atEnd() || !fonts_.hasRoom())
        return false;
    std::memcpy(&font, bytes.data(), kFontRecordSize);
    constexpr std::uint8_t kLongestFaceName = 31;
    if (font.faceNameLength > kLongestFaceName)
        font.faceNameLength = kLongestFaceName;
    // A whole read adds every font; a pasted block first looks for an equal font in the target.
    fonts_.to.push_back(block_ ? book_.findOrAddFont(font) : book_.addFont(font));
    return true;
}

bool Reader::readNumberFormat(RecordData& data) {
    const auto marker = data.take<std::uint8_t>();
    const auto options = data.take<std::uint8_t>();
    model::NumberFormat format;
    format.positivePrefix = data.takeWideString();
    format.positiveSuffix = data.takeWideString();
    format.negativePrefix = data.takeWideString();
    format.negativeSuffix = data.takeWideString();
    // Markers 0 to 9 give a count of decimals, 254 the text format and 255 General; any other
    // marker fails.
    const bool known = marker == kTextFormatMarker || marker == kGeneralFormatMarker || marker <= 9;
    if (!data.ok() || !data.atEnd() || !known || !formats_.hasRoom())
        return false;
    if (marker == kTextFormatMarker)
        format.kind = model::FormatKind::Text;
    format.general = marker == kGeneralFormatMarker;
    // Marker 2 with options 0x03 reads as two decimals with percent and thousands separators.
    format.decimals = marker <= 9 ? marker : 0;
    format.percent = (options & kPercentOption) != 0;
    format.thousands = (options & kThousandsOption) != 0;
    // Equal formats share one entry, in whole reads as well.
    formats_.to.push_back(book_.findOrAddFormat(format));
    return true;
}

bool Reader::readDateTimeFormat(RecordData& data) {
    model::NumberFormat format;
    format.kind = model::FormatKind::DateTime;
    // The date picture and then the time picture; nothing may follow.
    format.datePicture = data.takeWideString();
    format.timePicture = data.takeWideString();
    if (!data.ok() || !data.atEnd() || !formats_.hasRoom())
        return false;
    formats_.to.push_back(book_.findOrAddFormat(format));
    return true;
}

bool Reader::readStyle(RecordData& data) {
    auto style = data.take<model::StyleRecord>();
    if (!data.ok() || !data.atEnd() || !styles_.hasRoom())
        return false;
    // Font and format numbers are file numbers and become workbook indices; a number not yet read
    // falls back to 0.
    style.font = static_cast<std::uint16_t>(fonts_.holds(style.font) ? fonts_.at(style.font) : 0);
    style.numberFormat = static_cast<std::uint16_t>(
        formats_.holds(style.numberFormat) ? formats_.at(style.numberFormat) : 0);
    // The save number is not taken from the file.
    style.saveIndex = 0;
    styles_.to.push_back(block_ ? book_.findOrAddStyle(style) : book_.addStyle(style));
    return true;
}

bool Reader::readPalette(RecordData& data) {
    const auto record = data.take<PaletteRecord>();
    // The count must equal model::kPaletteSize, and the record then holds four bytes per colour.
    if (!data.ok() || record.count != model::kPaletteSize)
        return false;
    if (block_)
        return true;
    model::Palette& palette = book_.palette();
    for (int i = 0; i < model::kPaletteSize; ++i) {
        const auto* rgb = record.colours[i];
        // Red goes to the low byte: red 0x10, green 0x20, blue 0x30 give 0x302010; the fourth byte
        // is ignored.
        palette.colours[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    }
    palette.changed = true;
    return true;
}

// ---- sheets ---------------------------------------------------------------------------------

bool Reader::beginSheet() {
    // The sheet records of a block apply to the active sheet.
    if (block_) {
        sheet_ = book_.activeSheet()->index();
    } else {
        // Each BeginSheet takes the next sheet that a SheetName record created; more sheets than
        // names fail.
        if (++sheet_ >= book_.sheetCount())
            return false;
        book_.activateSheet(sheet_);
    }
    // This sheet's validation places count from the entries it already holds.
    validationBase_ = book_.sheet(sheet_).validations().size();
    validationPlaces_.clear();
    return true;
}

model::Sheet* Reader::currentSheet() {
    return sheet_ >= 0 && sheet_ < book_.sheetCount() ? &book_.sheet(sheet_) : nullptr;
}

namespace {

// A column number from a file, kept inside the grid.
std::int16_t gridColumn(std::uint16_t value) {
    // A value past the grid becomes the last column, so a stored 0xFFFF reads as kLastColumn.
    return static_cast<std::int16_t>(std::min<int>(value, model::kLastColumn));
}

} // namespace

bool Reader::readScroll(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto scroll = data.take<ScrollRecord>();
    if (!sheet || !data.ok())
        return false;
    if (block_)
        return true;
    const std::uint16_t firstRow = scroll.firstRow;
    const std::uint16_t lastRow = scroll.lastRow;
    const std::uint16_t firstColumn = scroll.firstColumn;
    const std::uint16_t lastColumn = scroll.lastColumn;
    model::SheetView& view = sheet->view();
    view.topRow = scroll.topRow;
    view.leftColumn = gridColumn(scroll.leftColumn);
    // An inverted selection is put in order, not refused: rows 9 to 3 read as 3 to 9.
    view.selection =
        model::RangeRef{std::min(firstRow, lastRow), gridColumn(std::min(firstColumn, lastColumn)),
                        std::max(firstRow, lastRow), gridColumn(std::max(firstColumn, lastColumn))};
    // The active cell is the selection's last corner.
    view.activeRow = view.selection.lastRow;
    view.activeColumn = view.selection.lastColumn;
    return true;
}

bool Reader::readView(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto record = data.take<ViewRecord>();
    if (!sheet || !data.ok())
        return false;
    if (block_)
        return true;
    constexpr int kSmallestZoom = 10;
    constexpr int kLargestZoom = 400;
    const std::int32_t zoom = record.zoom;
    // Zoom is clamped: 5 reads as 10 and 1000 as 400.
    sheet->setZoom(std::clamp(zoom, kSmallestZoom, kLargestZoom));
    model::SheetView& view = sheet->view();
    view.gridlinesShown = record.gridlines != 0;
    view.titlesShown = false;
    view.zeroValuesShown = record.zeroValues != 0;
    view.columnsFrozen = record.columnsFrozen != 0;
    view.rowsFrozen = record.rowsFrozen != 0;
    view.firstFrozenRow = record.firstFrozenRow;
    view.firstFrozenColumn = gridColumn(record.firstFrozenColumn);
    view.lastFrozenRow = record.lastFrozenRow;
    view.lastFrozenColumn = gridColumn(record.lastFrozenColumn);
    // The first scrolled column follows the frozen ones: with columns 0 to 2 frozen and leftColumn
    // 0, leftColumn becomes 3. This adjusts the values the Scroll record set, which a later Scroll
    // record would overwrite.
    if (view.columnsFrozen)
        view.leftColumn = std::max<std::int16_t>(
            view.leftColumn, gridColumn(static_cast<std::uint16_t>(view.lastFrozenColumn + 1)));
    // Skipped when the frozen rows reach the last row, where the next row would lie outside the
    // grid.
    if (view.rowsFrozen && view.lastFrozenRow < model::kLastRow)
        view.topRow = std::max<std::uint16_t>(view.topRow,
                                              static_cast<std::uint16_t>(view.lastFrozenRow + 1));
    return true;
}

bool Reader::readPageText(RecordData& data, std::u16string& text) {
    const auto units = data.take<std::uint32_t>();
    // A u32 unit count, then exactly that many UTF-16 units, with no terminator.
    if (!data.ok() || data.remaining() != static_cast<std::size_t>(units) * sizeof(char16_t))
        return false;
    if (block_)
        return true;
    text.resize(units);
    std::memcpy(text.data(), data.takeBytes(data.remaining()).data(), units * sizeof(char16_t));
    return true;
}

// A pasted block brings cells, never tasks.
bool Reader::readTask(RecordData& data) {
    const auto head = data.take<TaskRecordHead>();
    model::Task task;
    task.name = data.takeCountedString();
    task.menuText = data.takeOptionalCountedString();
    const auto event = data.take<std::int32_t>();
    task.code = data.takeOptionalCountedString();
    // The event cells must form valid TaskCells; the tap and menu flags are not used.
    const std::optional<model::TaskCells> cells = model::taskCellsFromRecord(head.cells);
    // Events 0 through Hold are known; any other value fails the read.
    const bool knownEvent =
        event >= 0 && event <= static_cast<std::int32_t>(model::TaskEvent::Hold);
    if (!data.ok() || !data.atEnd() || !cells || !knownEvent)
        return false;
    task.event = static_cast<model::TaskEvent>(event);
    task.cells = *cells;
    if (!block_)
        book_.tasks().push_back(std::move(task));
    return true;
}

bool Reader::readSheetState(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto state = data.take<std::int32_t>();
    // Visibility must be 0, 1 or 2.
    if (!sheet || !data.ok() || state < 0 || state > 2)
        return false;
    if (!block_)
        sheet->setVisibility(static_cast<model::SheetVisibility>(state));
    return true;
}

std::int16_t Reader::styleOf(std::uint16_t number) const {
    // 0xFFFF is a cell without a style of its own; a number not yet mapped falls back to style 0.
    if (number == kNoStyleNumber)
        return model::kNoStyle;
    return static_cast<std::int16_t>(styles_.holds(number) ? styles_.at(number) : 0);
}

bool Reader::placeInBlock(int& column, int& row) const {
    if (!block_)
        return true;
    // With the target at column 3, row 10, an entry at column 1, row 2 lands at column 4, row 12;
    // a position past the block's size fails.
    if (column >= blockColumns_ || row >= blockRows_)
        return false;
    column += targetColumn_;
    row += targetRow_;
    return true;
}

std::optional<model::RangeRef> Reader::placedRange(const MergedEntry& entry) const {
    int firstColumn = entry.firstColumn;
    int lastColumn = entry.lastColumn;
    int firstRow = entry.firstRow;
    int lastRow = entry.lastRow;
    // Whole-mode ranges are checked for order and last column only; block ranges are checked
    // against the block as well.
    if (firstRow > lastRow || firstColumn > lastColumn || lastColumn > model::kLastColumn ||
        !placeInBlock(firstColumn, firstRow) || !placeInBlock(lastColumn, lastRow))
        return std::nullopt;
    return model::RangeRef{
        static_cast<std::uint16_t>(firstRow), static_cast<std::int16_t>(firstColumn),
        static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)};
}

bool Reader::readColumns(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto run = data.take<ColumnsRecord>();
    int first = run.firstColumn;
    int last = run.lastColumn;
    // Column records have no row, so row 0 lets placeInBlock check and shift the columns alone.
    int row = 0;
    if (!sheet || !data.ok() || first > last || last > model::kLastColumn ||
        !placeInBlock(first, row) || !placeInBlock(last, row))
        return false;
    // A paste without formats checks the record but leaves the columns as they are.
    if (block_ && !book_.pasteOptions().formats)
        return true;
    sheet->setColumnRecord(first, last,
                           model::ColumnRecord{run.width, styleOf(run.style), run.flags});
    return true;
}

bool Reader::readEntry(RecordData& data, CellEntry& entry) {
    if (!takeCellEntry(data, entry))
        return false;
    if (entry.value.kind == ValueKind::Text) {
        // For a text, the entry holds the file's text number; here it becomes the reader's pool
        // handle.
        const std::int32_t number = entry.value.asInteger();
        if (number != -1 && !texts_.holds(number))
            return false;
        entry.value = CellValue::text(number < 0 ? model::kNoHandle : texts_.at(number));
    }
    // A formula must name a code block already read.
    return !entry.isFormula || codes_.holds(entry.code);
}

// A copy of a stored value that holds its own reference.
CellValue Reader::ownedValue(const CellValue& value) const {
    // The cell then owns a reference of its own; the reader's is released at the end of the read.
    if (value.kind == ValueKind::Text)
        model::stringPool().addRef(value.asInteger());
    return value;
}

void Reader::storeStyleOnly(model::Sheet& sheet, int column, int row, std::int16_t style) {
    // The cell's content stays as it is read; only the style changes.
    model::Cell cell = sheet.readCell(column, row);
    cell.style = style;
    sheet.writeCellRaw(column, row, cell);
}

void Reader::storeEntry(model::Sheet& sheet, int column, int row, const CellEntry& entry) {
    // A whole read uses default-constructed options; a paste follows the workbook's paste options.
    const model::PasteOptions options = block_ ? book_.pasteOptions() : model::PasteOptions{};
    // Without formats, the cell keeps the style the target already shows there.
    const std::int16_t style = options.formats
                                   ? styleOf(entry.style)
                                   : static_cast<std::int16_t>(sheet.formatStyle(column, row));
    const bool empty = !entry.isFormula && entry.value.kind == ValueKind::Empty;
    // Without contents, or for an empty entry under skipEmpty, only the style may change.
    if (!options.contents || (options.skipEmpty && empty)) {
        if (options.formats)
            storeStyleOnly(sheet, column, row, style);
        return;
    }
    // With onlyResults, a formula pastes as its stored result.
    if (!entry.isFormula || options.onlyResults) {
        sheet.writeCell(column, row, model::Cell{ownedValue(entry.value), style});
        return;
    }
    const std::int32_t code = codes_.at(entry.code);
    // The cell's formula takes its own reference on the code block.
    model::formulaPool().addRef(code);
    const CellValue formula = model::newFormulaValue(
        code, model::FormulaOrigin{row, column, sheet.index()}, ownedValue(entry.value));
    // Only a formula link is written; otherwise the cell is left as it was.
    if (formula.kind == ValueKind::FormulaLink)
        sheet.writeCell(column, row, model::Cell{formula, style});
}

bool Reader::readRow(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto header = data.take<RowHeader>();
    // endColumn is one past the last entry, so firstColumn 2 with endColumn 5 carries three
    // entries, for columns 2, 3 and 4.
    if (!sheet || !data.ok() || header.firstColumn > header.endColumn ||
        header.endColumn > model::kColumnCount)
        return false;
    int row = header.row;
    // Placing the row and its last column proves the whole row fits the block; the entries are
    // then shifted by columnShift.
    int column = header.endColumn == 0 ? 0 : header.endColumn - 1;
    if (!placeInBlock(column, row))
        return false;
    const int columnShift = block_ ? targetColumn_ : 0;
    CellEntry entry;
    // Stops at a pending code set while storing.
    for (int c = header.firstColumn; c < header.endColumn && !model::errorPending(); ++c) {
        if (!readEntry(data, entry))
            return false;
        if (!entry.vacant)
            storeEntry(*sheet, c + columnShift, row, entry);
    }
    // Every byte of the record must belong to an entry.
    if (!data.atEnd())
        return false;
    // 0xFFFF in the height word means the record sets no row attributes.
    if (header.height == kNoRowAttributes || (block_ && !book_.pasteOptions().formats))
        return true;
    model::Row* record = sheet->ensureRow(row);
    if (!record)
        return true;
    record->height = header.height;
    // A row without a style (kNoStyle) is stored as style 0.
    record->style = static_cast<std::uint16_t>(std::max<int>(styleOf(header.style), 0));
    // The marker bit is not kept among the row's flags.
    record->flags = static_cast<std::uint16_t>(header.flags & ~kRowRecordMarker);
    // With style 0 the row's has-style flag is cleared, so the two agree.
    if (record->style == 0)
        record->flags &= static_cast<std::uint16_t>(~model::kRowHasStyle);
    return true;
}

bool Reader::readMerged(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto count = data.take<std::uint16_t>();
    // A u16 count, then exactly that many 8-byte entries: 3 ranges need 24 bytes after the count.
    if (!sheet || !data.ok() || data.remaining() != count * sizeof(MergedEntry))
        return false;
    for (int i = 0; i < count; ++i) {
        const std::optional<model::RangeRef> range = placedRange(data.take<MergedEntry>());
        // One bad range fails the whole record.
        if (!range)
            return false;
        if (block_ && !book_.pasteOptions().formats)
            continue;
        sheet->addMerged(*range);
    }
    return true;
}

// A formula of a validation record: u16 byte count, the code, a pad byte after an odd count.
// The code is checked and translated like every code block before the rule takes it.
bool Reader::takeRuleFormula(RecordData& data, std::int32_t& handle) {
    handle = model::kNoHandle;
    const auto length = data.take<std::uint16_t>();
    const auto bytes = data.takeBytes(length);
    // An odd length is followed by one pad byte: length 5 takes 5 code bytes and a pad, 8 bytes
    // with the count.
    if (length % 2 != 0)
        data.take<std::uint8_t>();
    if (!data.ok())
        return false;
    // Count 0 means no formula and leaves kNoHandle.
    if (length == 0)
        return true;
    std::vector<std::uint8_t> code(bytes.begin(), bytes.end());
    if (!checkCode(code))
        return false;
    translateCode(code);
    handle = addCode(code, 1);
    return true;
}

bool Reader::readValidation(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    model::ValidationRule rule;
    rule.flags = data.take<ValidationHead>().flags;
    // The record cannot tell an empty text from an absent one: both read as absent.
    for (auto* text :
         {&rule.inputTitle, &rule.errorTitle, &rule.inputMessage, &rule.errorMessage}) {
        std::u16string read = data.takeWideString();
        if (!read.empty())
            *text = std::move(read);
    }
    std::int32_t code = model::kNoHandle;
    if (!sheet || !takeRuleFormula(data, code))
        return false;
    rule.setFormula1(code);
    if (!takeRuleFormula(data, code))
        return false;
    rule.setFormula2(code);
    const auto items = data.take<std::uint16_t>();
    // A count of 0 leaves the list absent; any items create a list.
    if (items > 0)
        rule.list.emplace();
    for (int i = 0; i < items && data.ok(); ++i)
        rule.list->push_back(data.takeWideString());
    const auto count = data.take<std::uint16_t>();
    // Checked before the ranges are taken, so a count larger than the data fails at once.
    if (!data.ok() || data.remaining() < count * sizeof(MergedEntry))
        return false;
    std::vector<MergedEntry> ranges;
    for (int i = 0; i < count; ++i)
        ranges.push_back(data.take<MergedEntry>());
    // After the ranges, either exactly one u16 place per range follows or nothing does; any other
    // remainder fails.
    const bool placed = data.remaining() == count * sizeof(std::uint16_t);
    if (!placed && !data.atEnd())
        return false;
    if (block_ && !book_.pasteOptions().validation)
        return true;
    for (const MergedEntry& range : ranges) {
        // Without places, each entry gets the largest place, so it follows every entry already
        // read.
        const int place = placed ? data.take<std::uint16_t>() : std::numeric_limits<int>::max();
        // The rule is added once for each of its ranges.
        placeValidation(*sheet, rule, range, place);
    }
    return true;
}

// Inserts an entry among those read before it in the order of their list places. A range
// that is inverted or leaves the grid or the block is dropped.
void Reader::placeValidation(model::Sheet& sheet, const model::ValidationRule& rule,
                             const MergedEntry& entry, int place) {
    const std::optional<model::RangeRef> range = placedRange(entry);
    if (!range)
        return;
    // If the places read so far are 0 and 4, a new place 2 gives index validationBase_ + 1,
    // between them.
    const auto at = std::ranges::upper_bound(validationPlaces_, place);
    const int index = validationBase_ + static_cast<int>(at - validationPlaces_.begin());
    // Keeps the places ascending for the next search.
    validationPlaces_.insert(at, place);
    sheet.validations().add(rule, *range, index);
}

// The filter's records set its range and criteria as they are: the rows' hidden flags come
// from the row records, so nothing is filtered again. A range that is inverted or leaves the
// grid leaves the filter off; a column record of a column outside the range (or with the filter
// off) is passed over. Words the program does not know are kept as read: the filter treats
// them as filtering nothing (kinds) or holding for no cell (operators), and clamps the count.
bool Reader::readAutoFilter(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto record = data.take<AutoFilterRecord>();
    if (!sheet || !data.ok() || !data.atEnd())
        return false;
    const std::uint16_t firstRow = record.firstRow;
    const std::uint16_t lastRow = record.lastRow;
    const std::uint16_t firstColumn = record.firstColumn;
    const std::uint16_t lastColumn = record.lastColumn;
    // A paste never sets a filter; a bad range is passed over without failing the read.
    if (block_ || firstRow > lastRow || firstColumn > lastColumn || lastColumn > model::kLastColumn)
        return true;
    sheet->autoFilter().start(model::RangeRef{firstRow, static_cast<std::int16_t>(firstColumn),
                                              lastRow, static_cast<std::int16_t>(lastColumn)});
    return true;
}

bool Reader::readFilterColumn(RecordData& data) {
    model::Sheet* sheet = currentSheet();
    const auto head = data.take<FilterColumnHead>();
    std::u16string firstText = data.takeWideString();
    std::optional<std::u16string> secondText;
    // A second criterion is present only when bytes remain after the first.
    if (data.ok() && !data.atEnd())
        secondText = data.takeWideString();
    if (!sheet || !data.ok() || !data.atEnd())
        return false;
    model::FilterCriteria* criteria = sheet->autoFilter().criteriaOf(head.column);
    if (block_ || !criteria)
        return true;
    criteria->kind = static_cast<model::FilterKind>(head.kind.get());
    criteria->topCount = head.topCount;
    criteria->largest = head.largest;
    criteria->firstOperator = static_cast<model::FilterOperator>(head.firstOperator.get());
    criteria->both = head.both;
    criteria->secondOperator = static_cast<model::FilterOperator>(head.secondOperator.get());
    // An empty first text reads as no criterion text.
    criteria->firstText = firstText.empty() ? std::nullopt : std::optional(std::move(firstText));
    criteria->secondText = std::move(secondText);
    return true;
}

// ---- the end ------------------------------------------------------------------------------

void Reader::activateAfterReading() {
    // If every sheet is hidden the first is shown, so the search below always finds a visible
    // sheet.
    if (book_.visibleSheetCount() == 0)
        book_.sheet(0).setVisibility(model::SheetVisibility::Visible);
    // Files of older versions always open on their first visible sheet.
    int wanted = version_ < kFormatVersion ? 0 : activeIndex_;
    // An index out of range, or one naming a hidden sheet, falls back to the first visible sheet.
    if (wanted < 0 || wanted >= book_.sheetCount() ||
        book_.sheet(wanted).visibility() != model::SheetVisibility::Visible) {
        wanted = 0;
        while (book_.sheet(wanted).visibility() != model::SheetVisibility::Visible)
            ++wanted;
    }
    book_.activateSheet(wanted);
}

// The reader holds a reference to every text and code block it read until it ends, so that
// a cell written twice cannot free an entry that a later cell names; letting go of them frees
// what nothing else took. Code blocks go first: each lets go of the texts it names.
void Reader::releaseReadEntries() {
    for (std::int32_t handle : codes_.to)
        model::formulaPool().release(handle);
    for (std::int32_t handle : texts_.to)
        model::stringPool().release(handle);
}

bool Reader::finish() {
    // Every announced table must be filled to its count, and no name may still be waiting.
    const bool complete = texts_.complete() && names_.complete() && pendingNames_.empty() &&
                          codes_.complete() && styles_.complete() && fonts_.complete() &&
                          formats_.complete();
    // A clipboard stream must have had its Block record.
    if (!complete || (blockOnly_ && !block_))
        return bad();
    // A pasted block needs none of the workbook checks below.
    if (block_)
        return !model::errorPending();
    constexpr int kFixedFonts = 6;
    // A whole workbook needs at least one sheet, six fonts, one style and every built-in format.
    if (book_.sheetCount() == 0 || book_.fontCount() < kFixedFonts || book_.styleCount() == 0 ||
        book_.formatCount() < model::kBuiltInFormatCount)
        return bad();
    book_.setLastBuiltInFormat(model::kBuiltInFormatCount - 1);
    // With three sheets read, the next new sheet takes number 4.
    book_.setNextSheetNumber(book_.sheetCount() + 1);
    // Recomputed for every sheet once all its rows are in.
    for (int i = 0; i < book_.sheetCount(); ++i)
        book_.sheet(i).recomputeOutlineDepths();
    activateAfterReading();
    return !model::errorPending();
}

} // namespace

ReadResult readStream(model::Workbook& book, io::ByteStream& stream, platform::Host& host) {
    // The Reader lives only for this call, so its destructor lets go of the read entries before
    // the result is returned.
    return model::answerOutOfMemory(ReadResult{}, [&] { return Reader(book, stream, host).run(); });
}

ReadResult pasteBlock(model::Workbook& book, io::ByteStream& stream, platform::Host& host) {
    // The same reader in clipboard mode: it rejects whole-workbook records and keeps the
    // workbook's code page.
    return model::answerOutOfMemory(ReadResult{},
                                    [&] { return Reader(book, stream, host, true).run(); });
}

} // namespace vexa::native
