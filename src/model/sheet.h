#pragma once
// A worksheet: a sparse grid of 65536 rows by 256 columns. Rows that never held anything have
// no record; a row keeps one array of cell slots from column 0 to its last used column.
// Every other layer reads and writes cells through the operations here.

#include "auto_filter.h"
#include "formula_store.h"
#include "growable_array.h"
#include "validation.h"
#include "value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vexa::model {

class Workbook;

// Row flags: the layout of the flags of an Excel ROW record.
inline constexpr std::uint16_t kRowOutlineMask = 0x0007;
inline constexpr std::uint16_t kRowCollapsed = 0x0010;
inline constexpr std::uint16_t kRowHidden = 0x0020;
inline constexpr std::uint16_t kRowCustomHeight = 0x0040;
inline constexpr std::uint16_t kRowHasStyle = 0x0080;
// Bits 0-14 of a row height are twips; bit 15 is carried from Excel files and ignored.
inline constexpr std::uint16_t kRowHeightMask = 0x7FFF;

struct Row {
    GrowableArray<Cell> cells; // size = last column held + 1
    std::uint16_t height = 0;
    std::uint16_t flags = 0;
    std::uint16_t style = 0;
    std::int16_t firstColumn = 0;    // slots below it are vacant
    std::uint16_t nonBlankCount = 0; // cells of the row that hold a value
};

// Column flags: the layout of the options of an Excel COLINFO record.
inline constexpr std::uint16_t kColumnHidden = 0x0001;
inline constexpr std::uint16_t kColumnOutlineMask = 0x0700;
inline constexpr std::uint16_t kColumnCollapsed = 0x1000;

struct ColumnRecord {
    std::int32_t width = -1; // -1 or 0: the default width
    std::int16_t style = 0;
    std::uint16_t flags = 0;
};
static_assert(sizeof(ColumnRecord) == 8);

inline constexpr std::uint16_t kInitialDefaultColumnWidth = 2300;
inline constexpr std::uint16_t kInitialDefaultRowHeight = 255;

enum class SheetVisibility : std::uint8_t { Visible = 0, Hidden = 1, Internal = 2 };

// Where the user dragged the input tip of data validation, in pixels of the grid area. Until
// placed is set, each tip goes beside the active cell.
struct TipPosition {
    bool placed = false;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0; // exclusive
    std::int32_t bottom = 0;
};

// What the grid shows of a sheet, kept with the sheet in its document. The zoom is kept
// beside it in the sheet.
struct SheetView {
    bool columnsFrozen = false;
    bool rowsFrozen = false;
    std::uint16_t firstFrozenRow = 0;
    std::int16_t firstFrozenColumn = 0;
    std::uint16_t lastFrozenRow = 0;
    std::int16_t lastFrozenColumn = 0;
    std::int16_t leftColumn = 0;
    std::uint16_t topRow = 0;
    bool gridlinesShown = true;
    bool titlesShown = false;
    bool zeroValuesShown = true;
    // The range record is packed; here it keeps the alignment of its fields, so that
    // references to them (std::max, std::min) stay valid.
    alignas(std::uint16_t) RangeRef selection{}; // the cell A1
    std::uint16_t activeRow = 0;
    std::int16_t activeColumn = 0;
    TipPosition inputTip;
};

#pragma pack(push, 1)
// The page-setup words of a sheet in their stored order; only their defaults are interpreted.
struct PageSetupWords {
    std::int32_t first = 0;
    std::uint8_t reserved[8] = {};
    std::int32_t words[8] = {0, 1, 1, 100, 0, 1, 0, 1};
};
#pragma pack(pop)
static_assert(sizeof(PageSetupWords) == 44);

// Printing settings; margins in inches.
struct PageSetup {
    double leftMargin = 0.75;
    double rightMargin = 0.75;
    double topMargin = 1.0;
    double bottomMargin = 1.0;
    std::u16string header;
    std::u16string footer;
    PageSetupWords words;
};

// What the evaluator, charts and tasks read from a sheet (also from the sheets of linked
// workbooks). Column first, then row.
class CellSource {
public:
    virtual ~CellSource() = default;
    // The cell's value; a formula cell gives its cached result; an absent cell Empty.
    // The copy holds no reference of its own.
    virtual void valueAt(int column, int row, CellValue& out) const = 0;
    virtual void textAt(int column, int row, std::u16string& out) const = 0;
    // The highest row whose cell in the column is non-blank (any column for kAnyColumn).
    virtual int lastRow(int column) const = 0;
};
inline constexpr int kAnyColumn = 0x8000;

// Turns a value into the text shown for a cell with the given style, for a width in
// characters. The display layer installs it; until then a plain rendering is used.
using DisplayTextFunction = std::u16string (*)(const Workbook& book, const CellValue& value,
                                               int style, int width);
void setDisplayTextFunction(DisplayTextFunction function);
bool hasDisplayTextFunction(); // false while the plain rendering answers

class Sheet final : public CellSource {
public:
    Sheet(Workbook& book, int index);
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;
    ~Sheet() override;

    // Identity and state.
    Workbook& workbook() const { return book_; }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    const std::u16string& name() const { return name_; }
    void setName(std::u16string name) { name_ = std::move(name); }
    SheetVisibility visibility() const { return visibility_; }
    void setVisibility(SheetVisibility visibility) { visibility_ = visibility; }
    bool isProtected() const { return protected_; }
    void setProtected(bool on) { protected_ = on; }
    int zoom() const { return zoom_; }
    void setZoom(int percent) { zoom_ = percent; }
    // The zoom to return to when full screen ends.
    int fullScreenZoom() const { return fullScreenZoom_; }
    void setFullScreenZoom(int percent) { fullScreenZoom_ = percent; }
    SheetView& view() { return view_; }
    const SheetView& view() const { return view_; }
    PageSetup& pageSetup() { return pageSetup_; }
    const PageSetup& pageSetup() const { return pageSetup_; }

    // Cell source.
    void valueAt(int column, int row, CellValue& out) const override;
    void textAt(int column, int row, std::u16string& out) const override;
    int lastRow(int column) const override;

    // Cell access. An absent row or a column outside first column .. size-1 is an absent cell.
    Cell* cellAt(int column, int row);
    const Cell* cellAt(int column, int row) const;
    Cell readCell(int column, int row) const;
    // The Formula record of a formula cell; null for other and absent cells.
    Formula* formulaAt(int column, int row) const;
    ValueKind kindAt(int column, int row) const;
    bool isNonBlank(int column, int row) const;
    bool hasOwnStyle(int column, int row) const;
    bool isUsed(int column, int row) const;
    // Stores a whole slot, releasing the old value and registering a new formula.
    void writeCell(int column, int row, const Cell& cell);
    // The same without releasing or registering: for values the caller already owns.
    void writeCellRaw(int column, int row, const Cell& cell);
    Cell* ensureCell(int column, int row);
    int displayStyle(int column, int row) const;
    int formatStyle(int column, int row) const;
    void setCellStyle(int column, int row, int style);
    // Exchanges two cells and moves the origins of their formula records with them.
    void swapCells(int column1, int row1, int column2, int row2);

    // Rows.
    bool rowExists(int row) const;
    Row* ensureRow(int row);
    const Row* rowAt(int row) const;
    int rowLength(int row) const;
    int rowCount() const { return rows_.size(); }
    int lastRowIndex() const;
    int nextRow(int row) const;
    int previousRow(int row) const;
    int firstColumn(int row) const;
    int nextNonBlank(int row, int column) const;
    int previousNonBlank(int row, int column) const;
    int nextUsed(int row, int column) const;
    int previousUsed(int row, int column) const;
    int lastNonBlankColumn(int row) const;
    int lastUsedColumn(int row) const;
    // Constant time: the sheet counts the non-blank cells of every row and column as cells are
    // stored (every write goes through one place), so tasks may ask after each change.
    int lastNonBlankColumnInSheet() const;
    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int twips);
    // Set by the user: fitting row heights then keeps the default row height as it is.
    bool hasCustomDefaultRowHeight() const { return customDefaultRowHeight_; }
    void setCustomDefaultRowHeight(bool on) { customDefaultRowHeight_ = on; }
    int rowHeight(int row) const;
    int visibleRowHeight(int row) const;
    void setRowHeight(int row, int twips, bool custom);
    bool isCustomHeight(int row) const;
    bool isRowHidden(int row) const;
    int rowOutlineLevel(int row) const;
    void setRowHidden(int row, bool hidden);

    // Columns.
    int defaultColumnWidth() const { return defaultColumnWidth_; }
    void setDefaultColumnWidth(int width);
    int columnWidth(int column) const;
    int visibleColumnWidth(int column) const;
    void setColumnWidth(int first, int last, int width);
    int columnStyle(int column) const;
    void setColumnStyle(int first, int last, int style);
    bool isColumnHidden(int column) const;
    void setColumnHidden(int first, int last, bool hidden);
    int columnOutlineLevel(int column) const;
    void setColumnOutlineLevel(int first, int last, int level);
    ColumnRecord columnRecord(int column) const;
    // Stores one record over the columns first..last as it is, as file readers need.
    void setColumnRecord(int first, int last, const ColumnRecord& record);
    int columnRecordCount() const { return columns_.size(); }

    // Moves to the edge of a block of data; the other coordinate stays fixed.
    int edgeDown(int column, int row) const;
    int edgeUp(int column, int row) const;
    int edgeRight(int column, int row) const;
    int edgeLeft(int column, int row) const;
    // The block of data around a cell; none when the cell's row holds no non-blank cell.
    std::optional<RangeRef> dataRegion(int column, int row) const;

    // Merged ranges; the ranges of a sheet never overlap.
    const GrowableArray<RangeRef>& mergedRanges() const { return merged_; }
    bool addMerged(const RangeRef& range);
    // The position of the first merged range holding the cell, or -1.
    int mergedRangeAt(int column, int row, RangeRef* range = nullptr) const;
    bool mergedOverlaps(const RangeRef& range) const;
    void removeMergedWithin(const RangeRef& range);
    RangeRef expandToMerged(RangeRef range) const;
    // Rows (or columns) [at, at + count) were inserted (count > 0) or deleted (count < 0).
    void shiftMergedRows(int at, int count);
    void shiftMergedColumns(int at, int count);

    // Structure. Inserting opens count empty rows (columns) at `at`; they copy the record of
    // the row (column) before them, so a hidden or resized neighbour passes its state on, and
    // whatever is pushed past the last row (column) is released. Deleting releases the rows
    // (columns) first..last and closes the gap. Merged and validation ranges shift with the
    // cells. Formula records keep their origins and code: the reference adjustment of the
    // editing layer moves them, since it must know where each formula stood before.
    void insertRows(int at, int count);
    void deleteRows(int first, int last);
    void insertColumns(int at, int count);
    void deleteColumns(int first, int last);

    // Data-validation rules and the ranges they cover.
    ValidationList& validations() { return validations_; }
    const ValidationList& validations() const { return validations_; }

    AutoFilter& autoFilter() { return autoFilter_; }
    const AutoFilter& autoFilter() const { return autoFilter_; }

    // The greatest row and column outline levels in use, kept for the outline bars; the
    // outline commands recompute them when they end.
    int rowOutlineDepth() const { return rowOutlineDepth_; }
    int columnOutlineDepth() const { return columnOutlineDepth_; }
    void setRowOutlineDepth(int depth) { rowOutlineDepth_ = static_cast<std::int16_t>(depth); }
    void setColumnOutlineDepth(int depth) {
        columnOutlineDepth_ = static_cast<std::int16_t>(depth);
    }
    // The greatest level the rows (the column records) hold now, read from the flags.
    int greatestRowOutlineLevel() const;
    int greatestColumnOutlineLevel() const;
    // Both depths become the greatest levels in use, as after a file was read.
    void recomputeOutlineDepths();

private:
    Row* rowRecord(int row) const;
    void store(int column, int row, const Cell& cell, bool releaseAndRegister);
    bool growRow(Row& row, int slots);
    ColumnRecord* ensureColumnRecords(int last);
    // Applies a change to the records of the columns first..last (clamped to the grid).
    template <class Change> void changeColumns(int first, int last, Change change);
    int nextMatching(int row, int column, bool (Cell::*test)() const) const;
    int previousMatching(int row, int column, bool (Cell::*test)() const) const;
    void destroyRows();
    void shiftMerged(int at, int count, bool rows);
    void countNonBlank(Row& record, int column, int row, bool was, bool now);
    // Structure helpers: they keep the non-blank counts but leave the last non-blank row to
    // findLastNonBlankRow, which the structural operations call once at their end.
    void releaseSlots(Row& record, int first, int last);
    void freeRowRecord(int row);
    void copyRowRecordInto(int from, int first, int last);
    void shiftColumnRecords(int at, int count);
    void findLastNonBlankRow();
    void noteStructureChanged();

    Workbook& book_;
    int index_;
    std::u16string name_;
    GrowableArray<Row*> rows_;
    std::array<std::int32_t, kColumnCount> nonBlankInColumn_{};
    int lastNonBlankRow_ = -1;
    std::uint16_t defaultColumnWidth_ = kInitialDefaultColumnWidth;
    GrowableArray<ColumnRecord> columns_;
    bool protected_ = false;
    GrowableArray<RangeRef> merged_;
    ValidationList validations_;
    AutoFilter autoFilter_;
    std::int16_t rowOutlineDepth_ = 0;
    std::int16_t columnOutlineDepth_ = 0;
    std::uint16_t defaultRowHeight_ = kInitialDefaultRowHeight;
    bool customDefaultRowHeight_ = false;
    SheetVisibility visibility_ = SheetVisibility::Visible;
    int zoom_ = 100;
    int fullScreenZoom_ = 100;
    SheetView view_;
    PageSetup pageSetup_;
};

// The cell reads are inline: the evaluator makes one for nearly every cell reference it runs.
inline Row* Sheet::rowRecord(int row) const {
    if (row < 0 || row >= rows_.size())
        return nullptr;
    return rows_[row];
}

inline Cell* Sheet::cellAt(int column, int row) {
    Row* record = rowRecord(row);
    if (!record || column < record->firstColumn || column >= record->cells.size())
        return nullptr;
    return &record->cells[column];
}

inline const Cell* Sheet::cellAt(int column, int row) const {
    return const_cast<Sheet*>(this)->cellAt(column, row);
}

inline void Sheet::valueAt(int column, int row, CellValue& out) const {
    const Cell* cell = cellAt(column, row);
    if (!cell) {
        out = CellValue::empty();
        return;
    }
    out = cell->value.kind == ValueKind::FormulaLink
              ? formulaStore()[cell->value.asInteger()].result
              : cell->value;
}

// Pixel widths and heights of the grid.
int rowHeightPixels(int twips);
int rowHeightPrinterPixels(int twips, int pixelsPerInch);
// zeroDigitPixels: the pixel width of "0" in the default font, measured at start-up.
int columnWidthPixels(int width, double zeroDigitPixels);

} // namespace vexa::model
