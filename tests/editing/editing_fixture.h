/*
 * Base fixture for the editing tests: SetUp installs locale settings, formula hooks and undo
 * operations before creating the workbook, and TearDown destroys it; the helpers turn A1 names
 * into positions with parseCellName so tests can type, read, style and select cells by name.
 */
#pragma once
// A workbook of two sheets with the undo operations installed and an empty history, and
// helpers that name cells in A1 form.

#include "display/display.h"
#include "editing/editing.h"
#include "formula/cell_entry.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/reference.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::editing {

using test::u16;
using test::u8;

class EditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        display::install(display::LocaleSettings{});
        formula::installModelHooks();
        installUndoOperations();
        book = &model::createWorkbook(2);
        // Cleared after the workbook is created, so stepCount and the undo labels count only the
        // test's own steps.
        clearHistory();
    }
    void TearDown() override {
        clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    static formula::CellPosition at(const char* cell) {
        const auto position = formula::parseCellName(u16(cell));
        EXPECT_TRUE(position.has_value()) << cell;
        // A bad name fails the test but yields a default position so the caller can go on.
        return position.value_or(formula::CellPosition{});
    }
    void type(const char* cell, const char* text, int sheet = 0) {
        const formula::CellPosition p = at(cell);
        ASSERT_TRUE(typeIntoCell(*book, sheet, p.column, p.row, u16(text))) << cell << " " << text;
    }
    // The cell as the edit line shows it: a formula's text, else its display text.
    std::string shown(const char* cell, int sheet = 0) {
        const formula::CellPosition p = at(cell);
        const model::Sheet& s = book->sheet(sheet);
        if (const model::Formula* f = s.formulaAt(p.column, p.row)) {
            // Printed against the formula's origin, so relative references come out named from the
            // cell that holds them.
            const auto text =
                formula::printFormula(model::formulaPool().code(f->code), f->origin(), *book);
            return text ? u8(*text) : "print error";
        }
        std::u16string text;
        s.textAt(p.column, p.row, text);
        return u8(text);
    }
    // Always the display text, so a formula gives its result: =A1*2 over 5 reads 10 here but =A1*2
    // in shown.
    std::string computed(const char* cell, int sheet = 0) {
        const formula::CellPosition p = at(cell);
        std::u16string text;
        book->sheet(sheet).textAt(p.column, p.row, text);
        return u8(text);
    }
    int styleOf(const char* cell, int sheet = 0) {
        const formula::CellPosition p = at(cell);
        return book->sheet(sheet).readCell(p.column, p.row).style;
    }
    static model::RangeRef range(const char* first, const char* last) {
        const formula::CellPosition a = at(first);
        const formula::CellPosition b = at(last);
        // RangeRef takes first row, first column, last row, last column, in that order.
        return model::RangeRef{
            static_cast<std::uint16_t>(a.row), static_cast<std::int16_t>(a.column),
            static_cast<std::uint16_t>(b.row), static_cast<std::int16_t>(b.column)};
    }

    void select(const char* first, const char* last) {
        // Writes the active sheet's selection, not sheet 0's by index.
        book->activeSheet()->view().selection = range(first, last);
    }

    // Set from createWorkbook; TearDown ends it through destroyCurrentWorkbook, not through this
    // pointer.
    model::Workbook* book = nullptr;
};

} // namespace vexa::editing
