#pragma once
// The open document: its sheets in tab order, the document-wide tables that cells refer to by
// index (styles, fonts, number formats, palette), defined names, linked workbooks and the
// recalculation chain. One workbook is current at a time.

#include "formula_store.h"
#include "growable_array.h"
#include "number_format.h"
#include "sheet.h"
#include "style.h"
#include "task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa::model {

// The document types, as files and dialogs number them.
enum class FileType : std::uint8_t {
    Native = 0,
    Csv = 1,
    Text = 2,
    Dbf = 3,
    PocketExcel = 4,
    Excel95 = 6,
    Excel97 = 7,
    Xml = 8,
    ExcelLink = 9,
};

inline constexpr int kMaxSheetNameLength = 39;
inline constexpr int kMaxPasswordLength = 19;

struct DefinedName {
    std::u16string name;
    std::int32_t code = kNoHandle; // FormulaPool handle; none once the name is deleted
    std::int32_t mark = -1;        // numbered while a native file is written
};

// The values read from one sheet of a linked workbook. The whole sheet is read at the first
// question about it, so that its file is read once and not once per cell; what it held stays
// for as long as the workbook keeps its list of linked workbooks, even when the file changes.
// A text value holds one StringPool reference while it is kept.
class LinkedSheetValues {
public:
    LinkedSheetValues() = default;
    LinkedSheetValues(const LinkedSheetValues&) = delete;
    LinkedSheetValues& operator=(const LinkedSheetValues&) = delete;
    ~LinkedSheetValues();

    // Whether the sheet was read (successfully or not): a cell missing then stays missing.
    bool loaded() const { return loaded_; }
    void markLoaded() { loaded_ = true; }
    // Takes over the value's reference. A second value for the same cell is dropped. Out of
    // memory sets code 15 and drops the value.
    void store(int column, int row, CellValue value);
    // The value of a cell, holding no reference of its own; null when the sheet has none.
    const CellValue* find(int column, int row) const;

private:
    static std::uint32_t key(int column, int row) {
        return static_cast<std::uint32_t>(column) << 16 | static_cast<std::uint16_t>(row);
    }
    std::unordered_map<std::uint32_t, CellValue> values_;
    bool loaded_ = false;
};

// Takes each value that a linked sheet's file holds, as its reader finds it: column, row and
// the value, whose text (if it is one) holds one StringPool reference that passes on.
using LinkedValueSink = std::function<void(int column, int row, CellValue value)>;

// A workbook that formulas refer to; entry 0 is the workbook itself.
struct ExternalBook {
    std::u16string path;
    std::u16string name;
    std::vector<std::u16string> sheets;
    // The values of sheet `index` of this book, made empty at the first question. Filling the
    // cache changes nothing the workbook shows, so a const book hands it out too.
    LinkedSheetValues& valuesOf(int index) const;

    mutable std::vector<std::unique_ptr<LinkedSheetValues>> values; // by sheet index
};

// The file password and the protection words kept from a file that carried them; the words
// are 0 in a workbook that was not read from such a file.
struct FileProtection {
    std::u16string password; // at most kMaxPasswordLength characters; empty when none
    std::int32_t digest = 0;
    std::int32_t keyWordA = 0;
    std::int32_t keyWordB = 0;
    std::int32_t storedDigest = 0;
};

// What Paste Special takes from a copied block.
struct PasteOptions {
    bool contents = true;
    bool formats = true;
    bool validation = true;
    bool skipEmpty = false;
    bool onlyResults = false;
};

inline constexpr int kDefaultCodePage = 1252;

// Rewrites the sheet references of one compiled code block after sheet `deleted` was
// removed. The formula layer installs it; the model knows no byte code.
using SheetDeletionFixup = void (*)(std::span<std::uint8_t> code, int deleted);
void setSheetDeletionFixup(SheetDeletionFixup fixup);
bool hasSheetDeletionFixup();

class Workbook {
public:
    // With a count above 0: that many sheets with default names, the first active, and the
    // default fonts, style and built-in number formats. With 0: nothing, for file readers.
    explicit Workbook(int sheetCount = 1);
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook();

    // Sheets.
    int sheetCount() const { return sheets_.size(); }
    Sheet& sheet(int index) { return *sheets_[index]; }
    const Sheet& sheet(int index) const { return *sheets_[index]; }
    // Appends a sheet; an empty name gets the default name, a name longer than 39 characters
    // is cut. Answers its index, or -1 when another sheet has the name (code 30) or memory
    // runs out (code 15).
    int addSheet(std::u16string_view name = {});
    std::u16string defaultSheetName();
    int nextSheetNumber() const { return nextSheetNumber_; }
    void setNextSheetNumber(int number) { nextSheetNumber_ = number; }
    // The sheet with that name ignoring case, in this workbook (book 0) or a linked one; a
    // sheet missing from a linked book is added to its list.
    int findSheet(std::u16string_view name, int book = 0);
    // Fails with code 30 when another sheet has the name, with 49 when it is empty.
    bool renameSheet(int index, std::u16string_view name);
    // Removes a sheet and fixes every reference to the sheets after it. The last visible
    // sheet cannot be deleted.
    bool deleteSheet(int index);
    void setHidden(int index, bool hidden);
    int visibleSheetCount() const;
    Sheet* activeSheet() const { return active_; }
    void activateSheet(int index);

    // Defined names. Entries are never removed, so stored indices stay valid.
    int nameCount() const { return static_cast<int>(names_.size()); }
    const DefinedName& name(int index) const { return names_[static_cast<std::size_t>(index)]; }
    int findName(std::u16string_view name) const;
    // Stores compiled code under a name (taking over one reference of the handle): replaces an
    // existing entry of that name or appends one. Answers the entry's index.
    int setName(std::u16string_view name, std::int32_t code);
    void deleteName(int index);

    // Linked workbooks.
    int externalBookCount() const { return static_cast<int>(externalBooks_.size()); }
    ExternalBook& externalBook(int index) {
        return externalBooks_[static_cast<std::size_t>(index)];
    }
    const ExternalBook& externalBook(int index) const {
        return externalBooks_[static_cast<std::size_t>(index)];
    }
    // Compares path and file name ignoring case; appends a new entry when absent.
    int findOrAddExternalBook(std::u16string_view path, std::u16string_view name);

    // Styles, fonts, number formats, palette.
    int styleCount() const { return styles_.size(); }
    const StyleRecord& style(int index) const { return styles_[index]; }
    int findOrAddStyle(const StyleRecord& style);
    int addStyle(const StyleRecord& style);
    int fontCount() const { return fonts_.size(); }
    const FontRecord& font(int index) const { return fonts_[index]; }
    int findOrAddFont(const FontRecord& font);
    int addFont(const FontRecord& font);
    int formatCount() const { return static_cast<int>(formats_.size()); }
    const NumberFormat& format(int index) const {
        return formats_[static_cast<std::size_t>(index)];
    }
    int findOrAddFormat(const NumberFormat& format);
    // Empties the format table down to the built-in formats (file readers start from them).
    bool resetFormats();
    // Gives an existing format another definition, as a file's localized built-in formats do.
    void redefineFormat(int index, const NumberFormat& format);
    // Formats above this index are the user's.
    int lastBuiltInFormat() const { return lastBuiltInFormat_; }
    void setLastBuiltInFormat(int index) { lastBuiltInFormat_ = index; }
    // Removes a user format; styles that used it fall back to format 0, later ones shift down.
    bool deleteFormat(int index);
    Palette& palette() { return palette_; }
    const Palette& palette() const { return palette_; }

    // Document state.
    RecalcChain& chain() { return chain_; }
    const std::u16string& path() const { return path_; }
    void setPath(std::u16string path) { path_ = std::move(path); }
    FileType fileType() const { return fileType_; }
    void setFileType(FileType type) { fileType_ = type; }
    bool structureProtected() const { return structureProtected_; }
    void setStructureProtected(bool on) { structureProtected_ = on; }
    int codePage() const { return codePage_; }
    void setCodePage(int codePage) { codePage_ = codePage; }
    FileProtection& protection() { return protection_; }
    const FileProtection& protection() const { return protection_; }
    PasteOptions& pasteOptions() { return pasteOptions_; }
    bool sheetTabsShown() const { return sheetTabsShown_; }
    void setSheetTabsShown(bool on) { sheetTabsShown_ = on; }
    // The task list, in its order.
    std::vector<Task>& tasks() { return tasks_; }
    const std::vector<Task>& tasks() const { return tasks_; }
    void toggleSheetProtection();
    void toggleWorkbookProtection();
    bool modified() const { return modified_; }
    bool changedMarker() const { return changedMarker_; }
    void clearChangedMarker() { changedMarker_ = false; }
    void setModified(bool on);

private:
    bool appendDefaults();

    GrowableArray<Sheet*> sheets_;
    std::u16string path_;
    FileType fileType_ = FileType::Native;
    std::vector<ExternalBook> externalBooks_;
    int codePage_ = kDefaultCodePage;
    bool structureProtected_ = false;
    std::vector<DefinedName> names_;
    std::vector<Task> tasks_;
    FileProtection protection_;
    Sheet* active_ = nullptr;
    int nextSheetNumber_ = 1;
    GrowableArray<FontRecord> fonts_;
    GrowableArray<StyleRecord> styles_;
    std::vector<NumberFormat> formats_;
    int lastBuiltInFormat_ = -1;
    Palette palette_ = defaultPalette();
    bool modified_ = false;
    bool changedMarker_ = false;
    PasteOptions pasteOptions_;
    bool sheetTabsShown_ = true;
    RecalcChain chain_;
};

// Called before the workbook is replaced or one of its sheets deleted: what was recorded to
// replay later (the undo history, a pending cut) no longer fits the workbook and holds pool
// references that must go before the pools are emptied. The editing layer installs it.
using EditingResetHook = void (*)();
void setEditingResetHook(EditingResetHook hook);

// The current workbook of the application. Replacing it destroys the old one and empties
// both pools.
Workbook* currentWorkbook();
Workbook& createWorkbook(int sheetCount);
void destroyCurrentWorkbook();

} // namespace vexa::model
