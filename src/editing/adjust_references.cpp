// The reference adjustment. Every formula's code is walked once; each reference corner is
// resolved to the cell it names and then follows that cell (it lies in the source), becomes
// invalid (it lies in the destination only: the cell is gone), or, for a formula that moves
// itself, has its relative parts corrected so that it keeps naming the same cell.
//
// The adjusted bytes are built in a scratch copy first; only a formula whose code really
// changes is recorded for undo and given code of its own when its block is shared.

#include "structure.h"

#include "formula/code.h"
#include "formula/code_builder.h"
#include "formula/reference.h"

#include <unordered_set>
#include <vector>

namespace vexa::editing {
namespace {

using formula::CellRef;
using formula::Opcode;
using formula::QualifiedRef;
using formula::readOperand;
using formula::writeOperand;

void shiftRowPart(CellRef& ref, int by) {
    ref.rowWord = static_cast<std::uint16_t>(ref.rowWord + by);
}

// The column is the low byte, modulo 256; the flags above it stay.
void shiftColumnPart(CellRef& ref, int by) {
    const int column = (ref.columnWord + by) & 0xFF;
    ref.columnWord = static_cast<std::uint16_t>((ref.columnWord & 0xFF00) | column);
}

// False when the corner now names a cell that is gone.
using CornerRule = bool (*)(const CellMove& move, CellRef& ref, bool onMovedSheet,
                            const model::FormulaOrigin& origin, bool formulaMoves);

// A formula's corner, resolved against the formula's origin.
bool adjustFormulaCorner(const CellMove& move, CellRef& ref, bool onMovedSheet,
                         const model::FormulaOrigin& origin, bool formulaMoves) {
    if (onMovedSheet) {
        const formula::CellPosition target = formula::resolve(ref, origin);
        if (move.source.contains(target.column, target.row)) {
            // A relative part of a moving formula already follows the move.
            if (!(formulaMoves && ref.columnRelative()))
                shiftColumnPart(ref, move.columnShift);
            if (!(formulaMoves && ref.rowRelative()))
                shiftRowPart(ref, move.rowShift);
            return true;
        }
        if (move.destination.contains(target.column, target.row))
            return false;
    }
    if (formulaMoves) {
        if (ref.columnRelative())
            shiftColumnPart(ref, -move.columnShift);
        if (ref.rowRelative())
            shiftRowPart(ref, -move.rowShift);
    }
    return true;
}

// Whether the corner lies in the area when only its absolute parts are known: a relative
// part counts as inside only when the area spans that whole dimension.
bool fixedCornerIn(const Area& area, const CellRef& ref) {
    const bool rowInside = ref.rowRelative()
                               ? area.spansAllRows()
                               : ref.rowWord >= area.firstRow && ref.rowWord <= area.lastRow;
    const int column = ref.columnWord & 0xFF;
    const bool columnInside = ref.columnRelative()
                                  ? area.spansAllColumns()
                                  : column >= area.firstColumn && column <= area.lastColumn;
    return rowInside && columnInside;
}

// A corner of code that no cell owns (a defined name, a validation formula): its relative
// parts are relative to whichever cell evaluates it, so only absolute parts can follow.
bool adjustFixedCorner(const CellMove& move, CellRef& ref, bool onMovedSheet,
                       const model::FormulaOrigin&, bool) {
    if (!onMovedSheet)
        return true;
    if (fixedCornerIn(move.source, ref)) {
        if (!ref.columnRelative())
            shiftColumnPart(ref, move.columnShift);
        if (!ref.rowRelative())
            shiftRowPart(ref, move.rowShift);
        return true;
    }
    return !fixedCornerIn(move.destination, ref);
}

Opcode invalidForm(Opcode opcode) {
    switch (opcode) {
    case Opcode::CellReference:
        return Opcode::InvalidCell;
    case Opcode::RangeReference:
        return Opcode::InvalidRange;
    case Opcode::QualifiedCell:
        return Opcode::InvalidQualifiedCell;
    default:
        return Opcode::InvalidQualifiedRange;
    }
}

// Where the code's references are read from.
struct CodeContext {
    int ownSheet = -1; // the sheet of plain references; -1 when they have none of their own
    model::FormulaOrigin origin;
    bool formulaMoves = false;
};

// Adjusts the references of the code in place.
void adjustCode(std::span<std::uint8_t> code, const CellMove& move, const CodeContext& context,
                CornerRule rule) {
    auto corners = [&](formula::RangeRef& area, bool range, bool onMovedSheet) {
        bool valid = rule(move, area.first, onMovedSheet, context.origin, context.formulaMoves);
        if (range)
            valid &= rule(move, area.second, onMovedSheet, context.origin, context.formulaMoves);
        return valid;
    };
    formula::walkCode(code, [&](Opcode opcode, std::size_t at) {
        bool valid = true;
        switch (opcode) {
        case Opcode::CellReference:
        case Opcode::RangeReference: {
            if (context.ownSheet < 0)
                return;
            formula::RangeRef area{readOperand<CellRef>(code, at + 1), {}};
            const bool range = opcode == Opcode::RangeReference;
            if (range)
                area = readOperand<formula::RangeRef>(code, at + 1);
            valid = corners(area, range, context.ownSheet == move.sheet);
            if (range)
                writeOperand(code, at + 1, area);
            else
                writeOperand(code, at + 1, area.first);
            break;
        }
        case Opcode::QualifiedCell:
        case Opcode::QualifiedRange: {
            auto ref = readOperand<QualifiedRef>(code, at + 1);
            // A span of sheets or another workbook's sheet is not the sheet that changed.
            const bool oneSheet = ref.book == 0 && ref.firstSheet == ref.lastSheet;
            valid = corners(ref.area, opcode == Opcode::QualifiedRange,
                            oneSheet && ref.firstSheet == move.sheet);
            writeOperand(code, at + 1, ref);
            break;
        }
        default:
            return;
        }
        if (!valid)
            code[at] = static_cast<std::uint8_t>(invalidForm(opcode));
    });
}

// A copy of the code for one holder of a shared block: its texts gain a reference each.
// kNoHandle when the pool is full.
std::int32_t codeOfItsOwn(std::span<const std::uint8_t> code) {
    formula::walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode == Opcode::Text)
            model::stringPool().addRef(readOperand<std::int32_t>(code, at + 1));
    });
    return formula::addCodeToPool(code);
}

// Stores adjusted code under a handle: in place when the handle is the only holder's, else as
// a new block. Answers the handle that now holds it (kNoHandle when memory ran out).
std::int32_t storeAdjusted(std::int32_t handle, std::span<const std::uint8_t> adjusted) {
    model::FormulaPool& pool = model::formulaPool();
    if (pool.referenceCount(handle) > 1)
        return codeOfItsOwn(adjusted);
    std::span<std::uint8_t> code = pool.mutableCode(handle);
    std::copy(adjusted.begin(), adjusted.end(), code.begin());
    return handle;
}

class Adjuster {
public:
    Adjuster(model::Workbook& book, const CellMove& move) : book_(book), move_(move) {}

    void adjustFormulas() {
        model::FormulaStore& store = model::formulaStore();
        for (std::int32_t at = book_.chain().head; at != model::kNoHandle; at = store[at].next) {
            if (model::outOfMemoryPending())
                return;
            adjustFormula(at);
        }
    }

    void adjustNames() {
        for (int i = 0; i < book_.nameCount(); ++i) {
            const model::DefinedName& name = book_.name(i);
            if (name.code == model::kNoHandle || !adjustFixed(name.code, CodeContext{}))
                continue;
            const std::int32_t code = storeAdjusted(name.code, scratch_);
            if (code != name.code && code != model::kNoHandle)
                book_.setName(std::u16string(name.name), code);
        }
    }

    void adjustValidationFormulas() {
        std::unordered_set<const model::ValidationRule*> done;
        for (int s = 0; s < book_.sheetCount(); ++s) {
            for (const model::ValidationEntry& entry : book_.sheet(s).validations().entries()) {
                if (!done.insert(entry.rule.get()).second)
                    continue;
                CodeContext context;
                context.ownSheet = s;
                model::ValidationRule& rule = *entry.rule;
                if (adjustFixed(rule.formula1, context))
                    replaceRuleFormula(rule, rule.formula1, &model::ValidationRule::setFormula1);
                if (adjustFixed(rule.formula2, context))
                    replaceRuleFormula(rule, rule.formula2, &model::ValidationRule::setFormula2);
            }
        }
    }

private:
    // Leaves the adjusted code in the scratch buffer; true when it differs.
    bool adjustFixed(std::int32_t handle, const CodeContext& context) {
        if (handle == model::kNoHandle)
            return false;
        return adjustInScratch(handle, context, &adjustFixedCorner);
    }

    bool adjustInScratch(std::int32_t handle, const CodeContext& context, CornerRule rule) {
        const std::span<const std::uint8_t> code = model::formulaPool().code(handle);
        scratch_.assign(code.begin(), code.end());
        adjustCode(scratch_, move_, context, rule);
        return !formula::equalCode(scratch_, code);
    }

    void replaceRuleFormula(model::ValidationRule& rule, std::int32_t handle,
                            void (model::ValidationRule::*set)(std::int32_t)) {
        const std::int32_t code = storeAdjusted(handle, scratch_);
        if (code != handle && code != model::kNoHandle)
            (rule.*set)(code);
    }

    void adjustFormula(std::int32_t handle) {
        model::Formula& f = model::formulaStore()[handle];
        const bool onMovedSheet = f.sheet == move_.sheet;
        // A pasted formula's references were written where it stood before the cut.
        if (move_.pasted && onMovedSheet && move_.destination.contains(f.column, f.row)) {
            f.row = static_cast<std::uint16_t>(f.row - move_.rowShift);
            f.column = static_cast<std::int16_t>(f.column - move_.columnShift);
        }
        CodeContext context;
        context.ownSheet = f.sheet;
        context.origin = f.origin();
        context.formulaMoves = onMovedSheet && move_.source.contains(f.column, f.row);
        if (adjustInScratch(f.code, context, &adjustFormulaCorner)) {
            recordRestore(handle, context);
            const std::int32_t code = storeAdjusted(f.code, scratch_);
            if (code != f.code && code != model::kNoHandle) {
                model::formulaPool().release(f.code);
                f.code = code;
            }
        }
        if (context.formulaMoves) {
            f.row = static_cast<std::uint16_t>(f.row + move_.rowShift);
            f.column = static_cast<std::int16_t>(f.column + move_.columnShift);
        }
    }

    // What puts the unchanged formula back at its origin once the inverse operation has run.
    // The copy shares the code block, so the adjustment that follows writes a copy of its own.
    void recordRestore(std::int32_t handle, const CodeContext& context) {
        ProgramBuilder* undo = undoRecorder();
        if (!undo || (move_.pasted && context.formulaMoves))
            return;
        const model::FormulaOrigin& origin = context.origin;
        const int shift = context.formulaMoves ? 1 : 0;
        const model::Cell cell = book_.sheet(origin.sheet)
                                     .readCell(origin.column + shift * move_.columnShift,
                                               origin.row + shift * move_.rowShift);
        undo->pushShort(origin.sheet);
        undo->call(kActivateSheet);
        undo->pushShort(origin.column);
        undo->pushShort(origin.row);
        undo->pushShort(cell.style);
        undo->pushValue(model::duplicateValue(model::CellValue::formulaLink(handle), origin.column,
                                              origin.row, origin.sheet, nullptr));
        undo->call(kStoreCell);
    }

    model::Workbook& book_;
    const CellMove& move_;
    std::vector<std::uint8_t> scratch_;
};

Area wholeRows(int first, int last) {
    return Area{first, 0, last, model::kLastColumn};
}

Area wholeColumns(int first, int last) {
    return Area{0, first, model::kLastRow, last};
}

} // namespace

// What an insertion pushes off the sheet lies in the destination but not in the source;
// the destination also covers the last n lines when the source is shorter than they are.
CellMove insertionMove(int sheet, bool columns, int first, int last) {
    const int count = last - first + 1;
    const int end = columns ? model::kLastColumn : model::kLastRow;
    CellMove move;
    move.sheet = sheet;
    const int pushedOff = std::min(first + count, end + 1 - count);
    if (columns) {
        move.source = wholeColumns(first, end - count);
        move.destination = wholeColumns(pushedOff, end);
        move.columnShift = count;
    } else {
        move.source = wholeRows(first, end - count);
        move.destination = wholeRows(pushedOff, end);
        move.rowShift = count;
    }
    return move;
}

// The destination covers the deleted lines even when nothing below them moves up.
CellMove deletionMove(int sheet, bool columns, int first, int last) {
    const int count = last - first + 1;
    const int end = columns ? model::kLastColumn : model::kLastRow;
    CellMove move;
    move.sheet = sheet;
    const int destinationEnd = std::max(last, end - count);
    if (columns) {
        move.source = wholeColumns(last + 1, end);
        move.destination = wholeColumns(first, destinationEnd);
        move.columnShift = -count;
    } else {
        move.source = wholeRows(last + 1, end);
        move.destination = wholeRows(first, destinationEnd);
        move.rowShift = -count;
    }
    return move;
}

void adjustReferences(model::Workbook& book, const CellMove& move) {
    Adjuster adjuster(book, move);
    adjuster.adjustFormulas();
    adjuster.adjustNames();
    adjuster.adjustValidationFormulas();
    // Formulas now read other cells: the order and the dependency index are rebuilt.
    book.chain().needsReorder = true;
    book.chain().noteStructureChanged();
}

} // namespace vexa::editing
