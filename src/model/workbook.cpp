/*
 * Implements the workbook: building its default sheets and tables, adding, renaming, deleting and
 * hiding sheets, defined names that hold formula pool handles, linked books, and the style, font
 * and format tables. Deleting a sheet runs in a fixed order: reset editing, destroy the sheet,
 * renumber the later sheets and chain entries, rewrite the live compiled code between pool compact
 * and rebuild, then pick the first visible sheet as active. One workbook is current;
 * createWorkbook destroys the old one and empties both pools before making the next.
 */
#include "workbook.h"

#include "pool.h"
#include "text.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace vexa::model {
namespace {

// Installed by the formula layer; while null, deleteSheet still renumbers chain entries but leaves
// compiled code untouched.
SheetDeletionFixup sheetDeletionFixup = nullptr;
EditingResetHook editingResetHook = nullptr;

// Runs before a sheet is destroyed and before the current workbook is deleted, so recorded edits
// drop their pool references while the pools still exist.
void resetEditing() {
    if (editingResetHook)
        editingResetHook();
}

// Set only by createWorkbook and cleared by destroyCurrentWorkbook; null before the first
// creation.
Workbook* current = nullptr;

} // namespace

void setSheetDeletionFixup(SheetDeletionFixup fixup) {
    sheetDeletionFixup = fixup;
}
bool hasSheetDeletionFixup() {
    return sheetDeletionFixup != nullptr;
}

Workbook::Workbook(int sheetCount) {
    // Entry 0 stands for this workbook itself, so it exists even with a count of 0;
    // findOrAddExternalBook searches from 1.
    externalBooks_.emplace_back();
    if (sheetCount <= 0)
        return;
    // A failing addSheet ends construction early, leaving no active sheet and no default fonts,
    // style or formats.
    for (int i = 0; i < sheetCount; ++i) {
        if (addSheet() < 0)
            return;
    }
    active_ = sheets_[0];
    appendDefaults();
}

// Fonts, then the one default style, then the built-in formats; stops at the first failure and
// answers false.
bool Workbook::appendDefaults() {
    for (const FontRecord& font : defaultFonts()) {
        if (addFont(font) < 0)
            return false;
    }
    if (addStyle(defaultStyle()) < 0)
        return false;
    return resetFormats();
}

Workbook::~Workbook() {
    // Names release their handles first; sheets are then destroyed from the last to the first.
    for (DefinedName& entry : names_)
        formulaPool().release(entry.code);
    for (int i = sheets_.size() - 1; i >= 0; --i)
        destroyObject(sheets_[i]);
}

// ---- sheets -------------------------------------------------------------------------------

// A sheet renamed to a default name, or read from a file under one, keeps it: the number steps
// on past names in use.
std::u16string Workbook::defaultSheetName() {
    // The counter advances past every name tried: with the counter at 2 and "Sheet2" taken,
    // "Sheet3" is answered and the counter ends at 4.
    std::u16string name;
    do
        name = u"Sheet" + decimalText(nextSheetNumber_++);
    while (findSheet(name) >= 0);
    return name;
}

int Workbook::addSheet(std::u16string_view requested) {
    // The name is cut to 39 characters before the duplicate check, so two names sharing their
    // first 39 characters clash.
    std::u16string name = requested.empty()
                              ? defaultSheetName()
                              : std::u16string(requested.substr(0, kMaxSheetNameLength));
    if (findSheet(name) >= 0) {
        setError(ErrorCode::SheetNameExists);
        return -1;
    }
    const int index = sheets_.size();
    Sheet* sheet = createObject<Sheet>(*this, index);
    if (!sheet)
        return -1;
    // A sheet that cannot be stored is destroyed at once, so nothing is left half-added.
    if (!sheets_.append(sheet)) {
        destroyObject(sheet);
        return -1;
    }
    sheet->setName(std::move(name));
    chain_.noteStructureChanged();
    return index;
}

// For book 0 a miss answers -1; for a linked book a miss appends the name, so only an out-of-range
// book answers -1. Asking book 1 holding {"A"} for "b" appends it and answers 1.
int Workbook::findSheet(std::u16string_view name, int book) {
    if (book == 0) {
        for (int i = 0; i < sheets_.size(); ++i) {
            if (equalsIgnoringCase(sheets_[i]->name(), name))
                return i;
        }
        return -1;
    }
    if (book < 0 || book >= externalBookCount())
        return -1;
    std::vector<std::u16string>& known = externalBooks_[static_cast<std::size_t>(book)].sheets;
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (equalsIgnoringCase(known[i], name))
            return static_cast<int>(i);
    }
    known.emplace_back(name);
    return static_cast<int>(known.size()) - 1;
}

bool Workbook::renameSheet(int index, std::u16string_view requested) {
    if (index < 0 || index >= sheetCount())
        return false;
    if (requested.empty()) {
        setError(ErrorCode::InvalidName);
        return false;
    }
    const std::u16string_view name = requested.substr(0, kMaxSheetNameLength);
    const int holder = findSheet(name);
    // A sheet matching its own new name is allowed, so a rename that only changes case succeeds.
    if (holder >= 0 && holder != index) {
        setError(ErrorCode::SheetNameExists);
        return false;
    }
    sheets_[index]->setName(std::u16string(name));
    chain_.noteStructureChanged();
    return true;
}

int Workbook::visibleSheetCount() const {
    return static_cast<int>(std::count_if(sheets_.begin(), sheets_.end(), [](const Sheet* s) {
        return s->visibility() == SheetVisibility::Visible;
    }));
}

bool Workbook::deleteSheet(int index) {
    if (index < 0 || index >= sheetCount())
        return false;
    const bool visible = sheets_[index]->visibility() == SheetVisibility::Visible;
    // Refused with a single sheet, or when deleting the only visible sheet; a hidden sheet can go
    // as long as any other sheet remains.
    if (sheetCount() < 2 || (visible && visibleSheetCount() < 2))
        return false;
    resetEditing();
    destroyObject(sheets_[index]);
    sheets_.removeAt(index);
    chain_.noteStructureChanged();
    // Later sheets move down one place and learn their new index.
    for (int i = index; i < sheets_.size(); ++i)
        sheets_[i]->setIndex(i);
    FormulaStore& store = formulaStore();
    // Chain entries with a sheet number at or above the deleted index drop by one: with sheet 2
    // deleted, an entry on sheet 3 becomes 2.
    for (std::int32_t at = chain_.head; at != kNoHandle; at = store[at].next) {
        if (store[at].sheet >= index)
            --store[at].sheet;
    }
    FormulaPool& pool = formulaPool();
    pool.compact();
    // The fixup runs only on live slots, between compact and rebuild, so each code block is
    // rewritten before the pool is rebuilt.
    if (sheetDeletionFixup) {
        for (std::int32_t handle = 0; handle < pool.slotCount(); ++handle) {
            if (pool.isLive(handle))
                sheetDeletionFixup(pool.mutableCode(handle), index);
        }
    }
    pool.rebuild();
    // The deleted sheet may have been active; the earlier check leaves at least one visible sheet
    // to choose.
    active_ = nullptr;
    for (Sheet* sheet : sheets_) {
        if (sheet->visibility() == SheetVisibility::Visible) {
            active_ = sheet;
            break;
        }
    }
    return true;
}

void Workbook::setHidden(int index, bool hidden) {
    if (index < 0 || index >= sheetCount())
        return;
    Sheet& target = *sheets_[index];
    // Internal sheets are never hidden or shown here.
    if (target.visibility() == SheetVisibility::Internal)
        return;
    // Hiding that would leave no visible sheet is ignored; showing is always allowed.
    if (hidden && visibleSheetCount() < 2)
        return;
    target.setVisibility(hidden ? SheetVisibility::Hidden : SheetVisibility::Visible);
    // The active sheet is always a visible one.
    if (hidden && active_ == &target) {
        for (Sheet* sheet : sheets_) {
            if (sheet->visibility() == SheetVisibility::Visible) {
                active_ = sheet;
                break;
            }
        }
    }
}

void Workbook::activateSheet(int index) {
    if (index < 0 || index >= sheetCount())
        return;
    // Hidden and internal sheets are never made active; the call then changes nothing.
    if (sheets_[index]->visibility() == SheetVisibility::Visible)
        active_ = sheets_[index];
}

// ---- names --------------------------------------------------------------------------------

int Workbook::findName(std::u16string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (equalsIgnoringCase(names_[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

int Workbook::setName(std::u16string_view name, std::int32_t code) {
    // The change is reported even when appending later fails.
    chain_.noteStructureChanged();
    const int existing = findName(name);
    if (existing >= 0) {
        DefinedName& entry = names_[static_cast<std::size_t>(existing)];
        // Replacing releases the old handle and takes the new; the stored spelling becomes the one
        // given.
        formulaPool().release(entry.code);
        entry.name = std::u16string(name);
        entry.code = code;
        return existing;
    }
    try {
        names_.push_back(DefinedName{std::u16string(name), code, -1});
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
        // On failure the new code's reference is released here, so the caller never releases it.
        formulaPool().release(code);
        return -1;
    }
    return nameCount() - 1;
}

void Workbook::deleteName(int index) {
    if (index < 0 || index >= nameCount())
        return;
    DefinedName& entry = names_[static_cast<std::size_t>(index)];
    formulaPool().release(entry.code);
    // The entry stays with no handle, so indices of later names stay valid.
    entry.code = kNoHandle;
    chain_.noteStructureChanged();
}

int Workbook::findOrAddExternalBook(std::u16string_view path, std::u16string_view name) {
    for (std::size_t i = 1; i < externalBooks_.size(); ++i) {
        const ExternalBook& book = externalBooks_[i];
        if (equalsIgnoringCase(book.path, path) && equalsIgnoringCase(book.name, name))
            return static_cast<int>(i);
    }
    try {
        externalBooks_.push_back(ExternalBook{std::u16string(path), std::u16string(name), {}, {}});
        chain_.noteStructureChanged();
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
        return -1;
    }
    return externalBookCount() - 1;
}

// ---- values of linked workbooks ----------------------------------------------------------

LinkedSheetValues::~LinkedSheetValues() {
    // Each kept value gives back the StringPool reference it held.
    for (auto& [key, value] : values_)
        releaseValue(value, nullptr);
}

void LinkedSheetValues::store(int column, int row, CellValue value) {
    try {
        // The first value for a cell wins; a duplicate, like a value that could not be stored, is
        // released below.
        if (values_.try_emplace(key(column, row), value).second)
            return;
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
    }
    releaseValue(value, nullptr);
}

const CellValue* LinkedSheetValues::find(int column, int row) const {
    const auto found = values_.find(key(column, row));
    return found == values_.end() ? nullptr : &found->second;
}

LinkedSheetValues& ExternalBook::valuesOf(int index) const {
    const auto slot = static_cast<std::size_t>(index);
    // Grows on demand: asking for index 3 of an empty list sizes it to 4 and fills only slot 3.
    if (values.size() <= slot)
        values.resize(slot + 1);
    if (!values[slot])
        values[slot] = std::make_unique<LinkedSheetValues>();
    return *values[slot];
}

// ---- styles, fonts, formats ---------------------------------------------------------------

int Workbook::findOrAddStyle(const StyleRecord& style) {
    for (int i = 0; i < styles_.size(); ++i) {
        if (sameStyle(styles_[i], style))
            return i;
    }
    return addStyle(style);
}

int Workbook::addStyle(const StyleRecord& style) {
    // On failure the caller gets the index the style would have had; its write then does
    // nothing because Out of memory is pending.
    const int index = styles_.size();
    styles_.append(style);
    return index;
}

int Workbook::findOrAddFont(const FontRecord& font) {
    for (int i = 0; i < fonts_.size(); ++i) {
        if (sameFont(fonts_[i], font))
            return i;
    }
    return addFont(font);
}

// Appends without looking for an equal font; on failure the index still comes back, as addStyle
// describes.
int Workbook::addFont(const FontRecord& font) {
    const int index = fonts_.size();
    fonts_.append(font);
    return index;
}

int Workbook::findOrAddFormat(const NumberFormat& format) {
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (sameFormat(formats_[i], format))
            return static_cast<int>(i);
    }
    try {
        formats_.push_back(format);
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
    }
    // On failure this answers the last existing index rather than -1.
    return formatCount() - 1;
}

bool Workbook::resetFormats() {
    try {
        formats_ = builtInFormats();
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
        return false;
    }
    // With 50 built-in formats this is 49; anything above is a user format.
    lastBuiltInFormat_ = static_cast<int>(formats_.size()) - 1;
    return true;
}

void Workbook::redefineFormat(int index, const NumberFormat& format) {
    assert(index >= 0 && index < formatCount() && "only a format of the table is redefined");
    try {
        formats_[static_cast<std::size_t>(index)] = format;
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
    }
}

bool Workbook::deleteFormat(int index) {
    // Built-in and out-of-range indices are refused. Deleting 60 moves styles using 60 to format 0
    // and styles using 61 to 60.
    if (index <= lastBuiltInFormat_ || index >= formatCount())
        return false;
    formats_.erase(formats_.begin() + index);
    for (StyleRecord& style : styles_) {
        if (style.numberFormat == index)
            style.numberFormat = 0;
        else if (style.numberFormat > index)
            --style.numberFormat;
    }
    return true;
}

// ---- document state -----------------------------------------------------------------------

void Workbook::toggleSheetProtection() {
    if (!active_)
        return;
    // With no active sheet nothing changes, and the workbook is not marked modified.
    active_->setProtected(!active_->isProtected());
    setModified(true);
}

void Workbook::toggleWorkbookProtection() {
    structureProtected_ = !structureProtected_;
    setModified(true);
}

void Workbook::setModified(bool on) {
    modified_ = on;
    // The marker is set even when clearing the modified flag, and only clearChangedMarker resets
    // it.
    changedMarker_ = true;
}

Workbook* currentWorkbook() {
    return current;
}

void setEditingResetHook(EditingResetHook hook) {
    editingResetHook = hook;
}

void destroyCurrentWorkbook() {
    resetEditing();
    delete current;
    current = nullptr;
    // The pools are emptied after the workbook is deleted, since its destructor still releases
    // handles into them.
    stringPool().destroy();
    formulaPool().destroy();
}

Workbook& createWorkbook(int sheetCount) {
    // The old workbook and both pools are gone before the new workbook is built.
    destroyCurrentWorkbook();
    current = new Workbook(sheetCount);
    return *current;
}

} // namespace vexa::model
